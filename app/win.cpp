/*
 * Builds and drives the frameless main window: a main area for the player, text pages, exams,
 * errors and pictures, and a side pane with the course list and downloads, placed beside or below
 * the main area by width. Opening a course reads its stored row, asks the service for news, then
 * fills the side pane. Opening an item first closes the open one, then checks the exam gate and
 * host access before handing media to the decoder. The decoder's queued signals carry an open
 * number, so signals from an item that has since closed are dropped. Playback positions pass
 * through ViewingRecord into the item's watched share and the upload queue. Until `ready` is set
 * at the end of the constructor, key presses are ignored and a close request is held back.
 */
#include "app/win.h"

#include "app/mpris.h"
#include "app/wside.h"
#include "base/brand.h"
#include "base/platform.h"
#include "base/service.h"
#include "course/coursedoc.h"
#include "course/pictures.h"
#include "course/refresh.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "course/waddcourse.h"
#include "course/wcontent.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wtext.h"
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "exam/mexam.h"
#include "exam/mtext.h"
#include "exam/uploadqueue.h"
#include "exam/viewingrecord.h"
#include "player/decoder.h"
#include "player/downloader.h"
#include "player/wfoot.h"
#include "player/whead.h"
#include "player/wmain.h"
#include "store/courses.h"
#include "store/downloads.h"
#include "store/settings.h"
#include "store/store.h"
#include "store/viewinglog.h"
#include "widgets/bbutton.h"
#include "widgets/icons.h"
#include "widgets/merror.h"
#include "widgets/wdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSizeGrip>
#include <QSqlError>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

namespace {

// Shown in place of the item when no access segment is known and the hosts would be needed.
constexpr int kNoAccessKind = 403;

}  // namespace

Win::Win(QWidget *parent) : QFrame(parent)
{
    // Without a system frame, moving the window is done by the event filter below, and resizing is
    // done by the size grip.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setFocusPolicy(Qt::ClickFocus);
    setLayoutDirection(Qt::LeftToRight);  // the panes mirror themselves
    setMinimumSize(352, 198);
    resize(900, 600);
    MeasuringFont();

    grid = new QGridLayout(this);
    grid->setSpacing(1);
    grid->setContentsMargins(1, 1, 1, 1);
    mainArea = new WMain(this);
    grid->addWidget(mainArea, 0, 0);
    side = new WSide(this);
    ConnectSide();  // before the first list: a store that fails to read it already gets its dialog
    // sizeGrip is still null here, so UpdateLayout skips it; the grip is created below and moved
    // by the next resize.
    UpdateLayout();
    sizeGrip = new QSizeGrip(this);
    sizeGrip->setFixedSize(16, 16);
    // The window is shown and painted before the slower setup below (icon map, course list,
    // decoder), with a wait cursor until the end of the constructor.
    show();
    setCursor(Qt::WaitCursor);
    QApplication::processEvents();

    BuildIconMap();
    side->ShowList();
    mainArea->ShowLogo();
    decoder = new Decoder;
    // The downloader writes into the decoder's own file, and its callback makes the engine look
    // again at how many seconds are available.
    decoder->SetFetcher(std::make_unique<Downloader>(decoder->File(), Service::DeliveryTemplate(),
                                                     [engine = decoder] { engine->AvailableSeconds(); }));

    network = new QNetworkAccessManager(this);
    // Replies are deleted once they have emitted finished, so each handler below reads its reply
    // only inside that slot.
    network->setAutoDeleteReplies(true);
    // A transfer that stalls for 60000 ms, one minute, is aborted.
    network->setTransferTimeout(60000);
    uploads = new UploadQueue(network, this);
    viewing = std::make_unique<ViewingRecord>(uploads);
    pictures = new CoursePictures(network, this);
    connect(pictures, &CoursePictures::Arrived, this, &Win::StateChanged);  // the open item may show it now

    Connect();
    // The decoder works in physical pixels: a 600x400 area at ratio 1.5 asks for 900x600.
    decoder->SetSize(int(mainArea->width() * mainArea->devicePixelRatioF()),
                     int(mainArea->height() * mainArea->devicePixelRatioF()));
    mainArea->setAttribute(Qt::WA_Hover);
    // From here on, clicks, drags, the wheel and resizes on the main area go through eventFilter.
    mainArea->installEventFilter(this);

    ViewingLog::Recover();  // what a run that died while an item played left behind
    uploads->ResendStored();
    // From the event loop: the first request reads the certificate authorities (tens of ms), which
    // the window's first picture need not wait for.
    QTimer::singleShot(0, this, &Win::CheckVersion);

    new Mpris(this);  // the desktop's media keys and sound applet reach the player through it
    // Fires about once a second; timerEvent uses it to hide the controls while something plays.
    coarseTimer = startTimer(1000, Qt::CoarseTimer);
    setCursor(Qt::ArrowCursor);
    ready = true;
    if (closePending)  // the user closed the window while it was being built
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The decoder has no Qt parent, so it is stopped as a final stop and deleted here.
Win::~Win()
{
    if (decoder) {
        decoder->Stop(true);
        delete decoder;
    }
}

void Win::Connect()
{
    WFoot *foot = mainArea->Foot();
    WHead *head = mainArea->Head();
    MError *error = mainArea->Error();

    // Engine signals are queued: one an item sent just before it was closed arrives afterwards and must not
    // act on whatever is open by then.
    connect(decoder, &Decoder::Loading, this, [this](double fraction, const QString &message, int open) {
        if (decoder->IsCurrent(open))
            mainArea->ShowLoading(fraction, message);
    });
    connect(decoder, &Decoder::Error, this, [this](int code, int value, const QString &message, int open) {
        if (!decoder->IsCurrent(open))
            return;
        // keepView false puts the course picture back. currentMedia stays set, so Retry below can
        // reopen the item.
        CloseMedia(false, false);
        side->show();
        mainArea->SetSidebarIcon(true);
        mainArea->ShowError(code, value, message);
    });
    // Not filtered by the open number: the foot's buffered mark follows whatever the engine
    // reports.
    connect(decoder, &Decoder::Downloading, this, [foot](int seconds) { foot->SetAvailable(seconds); });
    connect(decoder, &Decoder::Playing, this, [this](int second, bool seeked, int open) {
        if (decoder->IsCurrent(open))
            OnPlaying(second, seeked);
    });
    connect(decoder, &Decoder::Started, mainArea, [this](WMedia *media, int width, int height, int open) {
        if (decoder->IsCurrent(open))
            mainArea->OnStarted(media, width, height);
    });
    connect(decoder, &Decoder::Paint, mainArea, [this](AVFrame *frame, int open) {
        if (decoder->IsCurrent(open))
            mainArea->OnPaint(frame);
        else
            av_frame_free(&frame);  // the receiver owns it
    });
    connect(decoder, &Decoder::NoSound, mainArea, [this](int open) {
        if (decoder->IsCurrent(open))
            mainArea->OnNoSound();
    });

    connect(head, &WHead::AppClicked, this, [] { Platform::OpenUrl(QLatin1String(Brand::publisherUrl)); });
    connect(head, &WHead::PinClicked, this, &Win::ToggleOnTop);
    connect(head, &WHead::MinimizeClicked, this, &Win::showMinimized);
    connect(head, &WHead::MaximizeClicked, this, &Win::showMaximized);
    connect(head, &WHead::NormalizeClicked, this, &Win::showNormal);
    connect(head, &WHead::FullScreenClicked, this, &Win::showFullScreen);
    connect(head, &WHead::CloseClicked, this, &Win::close);

    // Every toggle request passes -1. Elsewhere, 1 and 0 ask for play and pause.
    connect(foot, &WFoot::PlayToggleRequested, this, [this] { SetPlaying(-1); });
    connect(foot, &WFoot::SeekRequested, this, [this](int value) { decoder->Seek(value, SeekNearest); });
    connect(foot, &WFoot::GainChanged, this, [this](int value) {
        gSettings->pgain = value;
        // The bar works in hundredths, so 80 gives the engine a gain of 0.8.
        decoder->SetGain(value / 100.0);
    });
    connect(foot, &WFoot::RateChanged, this, &Win::Rate);
    connect(mainArea, &WMain::SideBarToggled, this, &Win::ToggleSideBar);

    connect(error, &MError::Retry, this, [this] {
        // The error handler has already cleared currentItem, so OpenItem does not refuse this as
        // the item already open.
        if (currentMedia)
            OpenItem(currentMedia);
    });
    connect(error, &MError::Redownload, this, [this] {
        if (WMedia *media = currentMedia) {
            // When the item is open, DeleteItemFiles closes it first, so the OpenItem that follows
            // is not refused.
            DeleteItemFiles(media);
            OpenItem(media);
        }
    });
    mainArea->Exam()->SetNetwork(network);
    connect(mainArea->Exam(), &MExam::Result, this, &Win::ExamResult);

    connect(error, &MError::GoToExam, this, [this] {
        // OpenItem records the gate even when that gate stops the item, so this leads to the exam
        // that blocked it.
        if (gateItem)
            OpenItem(gateItem);
    });

    foot->SetGain(gSettings->pgain);
    foot->SetRateStep(gSettings->prate);
    // A bar that already held the stored value said nothing: the engine must get it all the same.
    decoder->SetGain(foot->GainValue() / 100.0);
    // A rate step maps to (step + 5) / 10: step 5 plays at 1.0, step 0 at 0.5 and step 15 at 2.0.
    decoder->SetRate((foot->RateStep() + 5) / 10.0);
}

// Wires the course list and the course pane to the window. It runs before the first list is read.
void Win::ConnectSide()
{
    SCourses *courses = side->Courses();
    SCourse *pane = side->CoursePane();
    connect(side, &WSide::AddCourseRequested, this, [this] { ShowAddCourse(); });
    connect(side, &WSide::RestingPageRequested, this, [this] {
        mainArea->ShowLogo();
        mainArea->SetSidebarIcon(true);
    });
    connect(courses, &SCourses::OpenRequested, this,
            [this](const QByteArray &courseLid, const QByteArray &courseCid) { Course(courseLid, courseCid, false); });
    connect(courses, &SCourses::DeleteFilesRequested, this, &Win::DeleteCourseFiles);
    connect(courses, &SCourses::CourseDeleted, side, &WSide::ShowList);
    connect(courses, &SCourses::StoreFailed, this, &Win::DbError);
    connect(pane, &SCourse::OpenRequested, this, &Win::OpenItem);
    connect(pane, &SCourse::DownloadRequested, this, &Win::AddDownload);
    connect(pane, &SCourse::DeleteRequested, this, &Win::DeleteItemFiles);
    connect(pane, &SCourse::CloseRequested, this, [this] { CloseCourse(0); });
}

void Win::UpdateLayout()
{
    // At 650 pixels or less the side pane goes under the main area at full width; above that it
    // sits to the right, fixed at 350.
    const int nowNarrow = width() <= 650 ? 1 : 0;
    // The grid changes only when the width crosses the threshold; other resizes only move the
    // grip.
    if (nowNarrow != narrow) {
        narrow = nowNarrow;
        mainArea->SetSidebarVertical(narrow != 0);
        grid->removeWidget(side);
        if (narrow) {
            side->setMaximumWidth(QWIDGETSIZE_MAX);
            side->setMinimumWidth(0);
            grid->addWidget(side, 1, 0);
        } else {
            side->setFixedWidth(350);
            grid->addWidget(side, 0, 1);
        }
    }
    if (sizeGrip)
        sizeGrip->move(width() - sizeGrip->width(), height() - sizeGrip->height());
}

void Win::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    UpdateLayout();
    // Keeps the grip above the panes, which may have just been re-added to the grid on top of it.
    if (sizeGrip)
        sizeGrip->raise();
}

// A failed request is ignored; the service answer is compared against this build's number.
void Win::CheckVersion()
{
    QNetworkReply *reply = network->get(QNetworkRequest(Service::Endpoint(QStringLiteral("player/"))));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        switch (Service::UpdateFor(reply->readAll(), Brand::buildNumber)) {
        case Service::Update::Required:
            mainArea->ShowError(ErrUpdateRequired);
            // With an update required, the side pane is hidden, so no course can be opened from
            // it.
            side->hide();
            break;
        case Service::Update::Available:
            mainArea->ShowError(ErrUpdateAvailable);
            break;
        case Service::Update::None:
            break;
        }
    });
}

// Returns the state the decoder reports after the request, which is also shown on the foot's
// button.
bool Win::SetPlaying(int mode)
{
    if (!decoder)
        return false;
    mainArea->ShowControls(true);
    playing = decoder->SetPlaying(mode);
    mainArea->Foot()->SetPlayIcon(playing);
    // Progress is saved on every pause, but only after the record has had at least one position.
    if (!playing && viewing->Reported())  // only once the item reported where it is
        KeepProgress();
    // Keep the machine (and, for video, the screen) awake while something plays.
    Platform::KeepAwake(playing);
    emit StateChanged();
    return playing;
}

void Win::Rate(int step)
{
    gSettings->prate = step;
    decoder->SetRate((step + 5) / 10.0);
    // Steps above 5 mean a rate over 1.0. For example, step 6 gives 1.1 and shows the notice,
    // which appears on each such change until its button stores pratea.
    if (gSettings->pratea || step <= 5)
        return;
    auto *notice = new WDialog(this);
    notice->AddButton(tr("Understand"), [] {
        gSettings->Set(SettingKeys::pratea, true);
    });
    notice->ShowMessage(tr("Rate Computation."), true);
}

void Win::ToggleOnTop()
{
    onTop = !onTop;
    Platform::SetTopmost(this, onTop);
    mainArea->Head()->SetPinned(onTop);
}

void Win::ToggleSideBar()
{
    side->setVisible(!side->isVisible());
    mainArea->SetSidebarIcon(side->isVisible());
}

void Win::ToggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void Win::keyPressEvent(QKeyEvent *event)
{
    if (!ready) {
        event->ignore();
        return;
    }
    mainArea->ShowControls(true);
    WFoot *foot = mainArea->Foot();
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        SetPlaying(-1);
        break;
    case Qt::Key_BracketLeft:
        foot->StepRate(-1);
        break;
    case Qt::Key_BracketRight:
        foot->StepRate(1);
        break;
    case Qt::Key_Left:
        // Seeks ten seconds back or forward from the last second the decoder reported. The same is
        // done by the mouse's back and forward buttons.
        decoder->Seek(decoder->lastSecond - 10, SeekBackward);
        break;
    case Qt::Key_Right:
        decoder->Seek(decoder->lastSecond + 10, SeekForward);
        break;
    case Qt::Key_Up:
        foot->StepGain(1);
        break;
    case Qt::Key_Down:
        foot->StepGain(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ToggleFullScreen();
        break;
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        break;
    // Keys not listed are ignored, so they propagate to the parent as usual.
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void Win::mouseReleaseEvent(QMouseEvent *event)
{
    if (!ready)
        return QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::BackButton)
        decoder->Seek(decoder->lastSecond - 10, SeekBackward);
    else if (event->button() == Qt::ForwardButton)
        decoder->Seek(decoder->lastSecond + 10, SeekForward);
    QFrame::mouseReleaseEvent(event);
}

// Events returning true are consumed and never reach the main area. A resize returns false, so the
// main area still lays itself out.
bool Win::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != mainArea)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A left press starts a window drag, except in full screen where the window cannot move.
        dragging = mouse->button() == Qt::LeftButton && !isFullScreen();
        dragOrigin = mouse->globalPos();
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging = false;
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
            ToggleFullScreen();
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            SetPlaying(-1);
        return true;
    case QEvent::MouseMove:
        if (!dragging)
            return false;
        // Moves by the pointer's step since the last event: from origin (100,100) to (110,95), the
        // window shifts by (+10,-5).
        move(pos() + static_cast<QMouseEvent *>(event)->globalPos() - dragOrigin);
        dragOrigin = static_cast<QMouseEvent *>(event)->globalPos();
        return true;
    case QEvent::Wheel:
        mainArea->Foot()->StepGain(static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? 1 : -1);
        return true;
    case QEvent::HoverMove:
        mainArea->ShowControls(true);
        return true;
    case QEvent::Resize:
        decoder->SetSize(int(mainArea->width() * mainArea->devicePixelRatioF()),
                         int(mainArea->height() * mainArea->devicePixelRatioF()));
        return false;
    default:
        return false;
    }
}

void Win::UpdateHeadState()
{
    mainArea->Head()->SetWindowState(isMaximized(), isFullScreen());
    mainArea->ShowControls(true);
}

void Win::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange)
        UpdateHeadState();
    else if (event->type() == QEvent::ActivationChange && gSettings->ppause)
        SetPlaying(isActiveWindow() ? 1 : 0);
    QFrame::changeEvent(event);
}

void Win::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != coarseTimer)
        return QFrame::timerEvent(event);
    // Input shows the controls again through ShowControls(true); this tick hides them while
    // playing.
    if (playing)
        mainArea->ShowControls(false);
}

// Returns false when there is no error. Otherwise it shows a dialog offering to wipe the store and
// restart the app, and returns true.
bool Win::DbError(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    auto *dialog = new WDialog(this);
    dialog->AddButton(tr("Reset APP"), [] {
        ResetStore();
        Platform::StartDetached();
        QCoreApplication::quit();
    });
    dialog->ShowMessage(QStringLiteral("<div>") + tr("DB %1 Error.").arg(int(error.type())) +
                            QStringLiteral("</div>") + error.databaseText() + QLatin1Char(' ') + error.driverText(),
                        true);
    return true;
}

void Win::Upload(int kind, const QByteArray &body, bool storeOnly)
{
    uploads->Upload(kind, body, storeOnly, lid, cid);
}

void Win::ExamResult(WExam *exam, const QByteArray &payload)
{
    // Every result is uploaded, passed or not. Only a pass changes the stored account.
    Upload(UploadQueue::kExamResult, payload, false);
    if (!exam->passed)
        return;
    // The gate reads the exam's passed flag, so the items after it open at once; the account record
    // keeps the pass for the next opening.
    if (Refresh::AddPassedExam(&account, exam->IdHex()))
        DbError(Store::Packages::SetAccount(lid, QJsonDocument(account).toJson(QJsonDocument::Compact)));
}

void Win::OnPlaying(int second, bool seeked)
{
    // -1 and -2 are not positions. -1 starts the viewing record and plays, while -2 pauses. Both
    // bring back the side pane.
    if (second == -1 || second == -2) {
        if (second == -1)
            viewing->Start();
        SetPlaying(second == -1 ? 1 : 0);
        side->show();
        mainArea->SetSidebarIcon(true);
        return;
    }
    // The engine reports from its own thread: what an item sent before it was closed must not count
    // for the next one (or for none).
    if (!viewing->Counting() || !currentItem || currentItem->kind != ItemKind::Media)
        return;
    // At returns whether the progress should be saved now; seeks are passed on so ViewingRecord
    // can treat the jump apart.
    const bool keep = viewing->At(second, seeked);
    if (seeked)
        emit Jumped(second);
    mainArea->Foot()->SetPosition(second);
    if (keep)
        KeepProgress();
}

const QVector<QPair<quint16, quint16>> &Win::Stretches() const
{
    return viewing->Stretches();
}

int Win::MediaLength() const
{
    // Prefers the item's own duration and falls back to what the decoder measured when the item
    // has none.
    return currentItem && currentItem->duration > 0 ? int(currentItem->duration) : decoder->durationSeconds.load();
}

void Win::KeepProgress()
{
    if (!currentItem || currentItem->kind != ItemKind::Media)
        return;
    // Keep may change the share; the item is updated only when Keep returns true.
    int share = currentItem->Watched();
    if (viewing->Keep(MediaLength(), &share))
        currentItem->SetWatched(share);
}

// Shows a dialog and returns true while the open exam is running, so every caller stops. It
// returns false when no exam is open or running.
bool Win::ExamRunning() const
{
    if (!gateItem || currentItem != gateItem || !gateItem->running)
        return false;
    auto *guard = new WDialog(const_cast<Win *>(this));
    guard->AddButton(tr("Close"));
    guard->ShowMessage(tr("Exam Active."), true);
    return true;
}

void Win::FinishOpening(int kind, int value, const QString &text)
{
    QApplication::processEvents();
    // Kind 0 means success. Any other kind is shown as an error and frees the window to open
    // another course.
    if (kind != 0) {
        mainArea->ShowError(kind, value, text);
        courseOpen = false;
    }
    setCursor(Qt::ArrowCursor);
    side->setEnabled(true);
    QApplication::processEvents();
}

void Win::CloseCourse(int kind, int value, const QString &text)
{
    if (!courseOpen)
        return;
    // A user close (kind 0) can be refused by a running exam; a close carrying an error kind goes
    // ahead regardless.
    if (kind == 0 && ExamRunning())
        return;
    // keepView true skips the course picture, since the logo or an error replaces it just below.
    CloseMedia(true, false);
    currentMedia = nullptr;
    courseOpen = false;
    QApplication::processEvents();
    if (kind != 0)
        mainArea->ShowError(kind, value, text);
    else
        mainArea->ShowLogo();
    side->show();
    mainArea->SetSidebarIcon(true);
    side->ShowList();
}

void Win::DeletePackage(const QByteArray &packageId)
{
    // Drops the package from the package, course and download stores, then rebuilds the list
    // without it.
    Store::Packages::Remove(packageId);
    Store::Courses::RemovePackage(packageId);
    Store::Downloads::RemovePackage(packageId);
    side->ShowList();
}

void Win::OpenItem(WContent *item)
{
    // Refused for null, for the item already open, while the decoder has more than one open
    // pending, and during a running exam.
    if (!item || item == currentItem || decoder->pendingOpens > 1 || ExamRunning())
        return;
    CloseMedia(false, false);
    mainArea->ShowLoading(0);
    // The gate is recorded before it is checked, so GoToExam can open it when it turns this item
    // away.
    gateItem = item->gate;
    if (gateItem && !gateItem->passed) {
        mainArea->ShowError(ErrExamGate);
        return;
    }
    // Stops with an access error when the media is neither whole on disk nor reachable without an
    // access segment.
    if (item->kind == ItemKind::Media && AccessMissing(static_cast<WMedia *>(item)))
        return;
    currentItem = item;
    item->SetCurrent(true);
    switch (item->kind) {
    case ItemKind::Media: {
        auto *media = static_cast<WMedia *>(item);
        currentMedia = media;
        viewing->Open(lid, cid, media->id);
        mainArea->OpenMedia(media);
        // Returns only once the scheduled downloader has closed this item's file.
        side->Downloads()->SetPaused(true, media->id);
        decoder->Open(media->Ref());
        break;
    }
    case ItemKind::Text:
        currentMedia = nullptr;
        mainArea->ShowText(static_cast<WText *>(item));
        break;
    case ItemKind::Exam:
        currentMedia = nullptr;
        gateItem = static_cast<WExam *>(item);
        // The exam becomes the gate item itself, so ExamRunning can guard it while it runs.
        mainArea->ShowExam(gateItem);
        break;
    default:
        break;
    }
    emit StateChanged();
}

// keepView false brings back the course picture. final is passed on to both the viewing record and
// the decoder's stop, and is true only when the window closes.
void Win::CloseMedia(bool keepView, bool final)
{
    // Pausing first lets SetPlaying save the progress before the record is closed.
    SetPlaying(0);
    if (!keepView)
        mainArea->ShowCoursePicture();
    if (currentItem) {
        currentItem->SetCurrent(false);
        if (currentItem->kind == ItemKind::Exam && mainArea->Exam()->Item() == currentItem)
            mainArea->Exam()->Leave();
        if (currentItem->kind == ItemKind::Media) {
            auto *media = static_cast<WMedia *>(currentItem);
            int share = media->Watched();
            if (viewing->Close(MediaLength(), &share, final))
                media->SetWatched(share);
            mainArea->Foot()->SetPosition(0);
            decoder->Stop(final);
            // Resumes the downloads that OpenItem paused for this item.
            side->Downloads()->SetPaused(false);
        }
    }
    currentItem = nullptr;
    gateItem = nullptr;
    emit StateChanged();
}

WMedia *Win::CurrentMedia() const
{
    return currentMedia;
}

void Win::DeleteItemFiles(WMedia *media)
{
    if (!media)
        return;
    // Only the item open now is closed; the lecture played last may have been left long ago.
    if (media == currentItem)
        CloseMedia(false, false);
    // Both variants, 0 and 1, are removed, so a second version of the item does not stay behind.
    const QStringList paths{media->FilePath(0), media->FilePath(1)};
    // Files are removed only while the downloader is not writing to this item.
    side->Downloads()->WhileNotWriting(lid, cid, media->id, [&paths] {
        for (const QString &path : paths)
            QFile::remove(path);
    });
}

void Win::DeleteCourseFiles(const QByteArray &courseLid, const QByteArray &courseCid, const QString &folder)
{
    // An empty path would make QDir point at the working directory, which must never be removed.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    side->Downloads()->WhileNotWriting(courseLid, courseCid, QByteArray(), [&folder] { QDir(folder).removeRecursively(); });
}

void Win::closeEvent(QCloseEvent *event)
{
    // The event is always ignored: the window quits through QCoreApplication::quit after cleanup,
    // or stays open.
    event->ignore();
    if (!ready) {
        closePending = true;
        return;
    }
    if (ExamRunning())
        return;
    // The window vanishes first; closing the media and storing uploads happen after it is gone.
    hide();
    QApplication::processEvents();
    // A final close, so the viewing record and the decoder finish for good before the unsent
    // uploads are stored.
    CloseMedia(true, true);
    uploads->StoreUnsent();
    gSettings->Save(SettingKeys::prate);
    gSettings->Save(SettingKeys::pgain);
    QCoreApplication::quit();
}

void Win::Course(const QByteArray &courseLid, const QByteArray &courseCid, bool)
{
    // One opening at a time. While it runs, the side pane is disabled and the cursor waits until
    // FinishOpening.
    if (courseOpen)
        return;
    courseOpen = true;
    setCursor(Qt::WaitCursor);
    side->setEnabled(false);
    mainArea->ShowLoading(0);
    QApplication::processEvents();

    Refresh::Course stored;
    QSqlError error;
    const bool found = Refresh::Load(courseLid, courseCid, &stored, &error);
    if (DbError(error)) {
        courseOpen = false;
        mainArea->ShowLogo();
        FinishOpening(0);
        return;
    }
    if (!found) {
        // With no stored row, the course's package is dropped from every store and a 404 is shown.
        DeletePackage(courseLid);
        FinishOpening(404, 0, tr("Course Missing."));
        return;
    }
    // Sends the stored sync value so the service answers relative to what is already kept.
    QNetworkReply *reply = network->post(Service::PostRequest(), Refresh::CourseRequest(courseLid, courseCid, stored.sync));
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, courseLid, courseCid] { OnCourseAnswer(reply, courseLid, courseCid); });
}

void Win::OnCourseAnswer(QNetworkReply *reply, const QByteArray &courseLid, const QByteArray &courseCid)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error ends the opening with the status as the error kind. With no HTTP status at all
    // (a network failure) the attribute reads 0, so the course opens from the stored row alone.
    if (status >= 300) {
        FinishOpening(status);
        return;
    }
    Refresh::Course course;
    QSqlError error;
    // Read again, since the row may have changed while the request ran.
    if (!Refresh::Load(courseLid, courseCid, &course, &error)) {
        if (DbError(error)) {  // the dialog tells; the opening ends as on the first read's failure
            courseOpen = false;
            mainArea->ShowLogo();
            FinishOpening(0);
            return;
        }
        // The row went away while the request ran.
        DeletePackage(courseLid);
        FinishOpening(404, 0, tr("Course Missing."));
        return;
    }
    courseFolder = QDir(course.path);
    dataFolder = QDir(courseFolder.filePath(QStringLiteral("data")));
    QDir().mkpath(dataFolder.path());
    pictures->SetFolder(dataFolder);
    mainArea->Text()->SetDataFolder(dataFolder);
    mainArea->Exam()->SetCourse(courseLid, dataFolder);
    // The answer is applied only when the transfer succeeded; otherwise the stored row is used as
    // it is.
    if (reply->error() == QNetworkReply::NoError)
        Refresh::ApplyAnswer(courseLid, courseCid, reply->readAll(), &course);

    lid = courseLid;
    cid = courseCid;
    account = course.account;
    courseName = course.info.value(QStringLiteral("name")).toString();
    // An empty segment means no host can be reached, and AccessMissing then allows only files
    // already whole on disk.
    accessSegment = Refresh::AccessSegment(course.package);
    decoder->SetContext(course.path, Refresh::DeliveryPath(lid, cid, accessSegment));
    side->ShowCourse(courseFolder, course.info, course.data, account);
    side->CoursePane()->TrackCourse(lid, cid);
    const QString cover = course.info.value(QStringLiteral("img")).toString();
    // Only a plain name is taken as a file in the data folder; any other cover value leaves no
    // local picture.
    coursePicture = CourseDoc::IsPlainName(cover) ? dataFolder.filePath(cover) : QString();
    mainArea->SetCourse(dataFolder.path(), CourseDoc::IsPlainName(cover) ? cover : QString());
    pictures->Fetch(cover, [this] {
        if (!currentItem)  // the picture may arrive after an item opened
            mainArea->ShowCoursePicture();
    });
    pictures->FetchAll(course.data);
    Refresh::TouchLastOpened(lid, cid);
    // Kind 0: the cursor returns and the side pane is enabled again, with courseOpen left true.
    FinishOpening(0);
}

// Returns true and tells the user when no access segment is known. A media item still passes when
// its file is already whole on disk; nullptr is used for downloads, which always need the hosts.
bool Win::AccessMissing(WMedia *media)
{
    if (!accessSegment.isEmpty())
        return false;
    if (media) {  // a file that is whole on disk needs no host
        const QString path = media->FilePath();
        // A file at least as long as the expected length is whole and plays without any host.
        if (QFileInfo(path).size() >= SDownloader::ExpectedLength(path, media->ExpectedLength()))
            return false;
        mainArea->ShowError(kNoAccessKind, 0, tr("No Access."));
        return true;
    }
    auto *notice = new WDialog(this);
    notice->AddButton(tr("Close"));
    notice->ShowMessage(tr("No Access."), true);
    return true;
}

void Win::AddDownload(WMedia *media, int variant)
{
    if (AccessMissing(nullptr))
        return;
    // Any nonzero variant takes the second size, and 0 takes the first.
    side->Downloads()->AddDownload(lid, cid, media->id, variant, media->sizes[variant ? 1 : 0], media->name);
}

// Brings the window forward, restoring it when minimised, and passes a non-empty link on to the
// add-course dialog.
void Win::OpenLink(const QString &link)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!link.isEmpty())
        ShowAddCourse(link);
}

void Win::ShowAddCourse(const QString &link)
{
    // One dialog at a time: a link that arrives while it is open goes into it.
    if (!addCourse || !addCourse->isVisible()) {
        addCourse = new WAddCourse(this);
        addCourse->setAttribute(Qt::WA_DeleteOnClose);  // dismissed with Escape it would stay, hidden, for good
        connect(addCourse, &WAddCourse::Added, this, [this](const QByteArray &newLid, const QByteArray &newCid) {
            // A link can add a course while another is open: that one closes first, the normal way (the
            // exam guard may keep it). One still opening is left to finish; the new course waits in the list.
            if (courseOpen && side->isEnabled())
                CloseCourse(0);
            // courseOpen is still true when the exam guard refused the close or a course is still
            // opening. The new course then stays in the list unopened.
            if (courseOpen)
                return;
            side->ShowList();
            Course(newLid, newCid, false);
        });
    }
    if (!link.isEmpty())
        addCourse->SetLink(link);
    addCourse->show();
    addCourse->raise();
    addCourse->activateWindow();
}
