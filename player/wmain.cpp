/*
 * Lays out the player page as child widgets that all cover it, kept in order with raise, lower and
 * stackUnder: the logo and still picture at the bottom, the video surface with its caption layer,
 * the text, exam, loading and error overlays, and the head and foot bars on top. Each Show method
 * first calls CloseOverlays, which resets the page flags and hides the overlays. OnStarted picks
 * between the surface and a still picture and starts the captions; OnPaint then feeds frames to
 * the surface and their time to the caption layer. A caption file not yet on disk is polled once a
 * second until it appears or the wait runs out.
 */
#include "player/wmain.h"

#include "widgets/bbutton.h"
#include "widgets/merror.h"
#include "widgets/mload.h"
#include "course/wmedia.h"
#include "player/mcaptions.h"
#include "player/mimage.h"
#include "player/mvideoc.h"
#include "player/mvideog.h"
#include "exam/mexam.h"
#include "exam/mtext.h"
#include "player/wfoot.h"
#include "player/whead.h"
#include "player/wlogo.h"
#include "store/settings.h"

#include <QFileInfo>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

namespace {
// The notice hides 4000 ms after the latest ShowNotice, because each call restarts the single-shot
// timer.
constexpr int kNoticeMs = 4000;
constexpr int kNoticeTop = 80;  // below the head bar
constexpr int kNoticeMargin = 10;

// How long a caption file may still be on its way (the course opening fetches it with the pictures).
constexpr int kCaptionWaitTicks = 20;
// Twenty one-second ticks: LoadCaptions gives up on a missing file about twenty seconds after it
// started waiting.
constexpr int kCaptionWaitMs = 1000;
}  // namespace

WMain::WMain(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("main"));
    setMinimumSize(250, 197);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // Siblings created later paint over earlier ones, so this order is the starting stack: the
    // logo lowest, then the overlays, then the bars, the side button and the notice.
    logo = new WLogo(this);
    image = new MImage(this);
    captionLayer = new MCaptions(this);  // stays right above the surface, below every overlay and bar
    text = new MText(this);
    text->hide();
    exam = new MExam(this);
    exam->hide();
    loading = new MLoad(this);
    error = new MError(this);
    head = new WHead(this);
    foot = new WFoot(this);
    foot->hide();
    // captionWait repeats every second until LoadCaptions or WaitForCaptions stops it.
    captionWait.setInterval(kCaptionWaitMs);
    connect(&captionWait, &QTimer::timeout, this, &WMain::WaitForCaptions);
    connect(foot, &WFoot::CaptionsChosen, this, &WMain::ChooseCaptions);

    sideButton = new BButton(QStringLiteral("side_on"), tr("Toggle Sidebar"), 22, 34, 34, 0, this);
    sideButton->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.4); border-radius: 3px"));
    sideButton->hide();
    // The three icons are loaded once, so UpdateSidebarIcons only switches between them.
    sideIcon = BButton::ResourceIcon(QStringLiteral("side"));
    sideOnIcon = BButton::ResourceIcon(QStringLiteral("side_on"));
    sideOnVerticalIcon = BButton::ResourceIcon(QStringLiteral("side_on_v"));

    notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setStyleSheet(QStringLiteral(
        "background: rgba(0, 0, 0, 0.7); color: #FFF; border-radius: 4px; padding: 6px 12px; font-size: 14px"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);  // the picture under it keeps its clicks
    notice->hide();
    noticeTimer = new QTimer(this);
    noticeTimer->setSingleShot(true);
    noticeTimer->setInterval(kNoticeMs);
    connect(noticeTimer, &QTimer::timeout, notice, &QWidget::hide);

    // The floating button and the foot bar's side button both emit the same SideBarToggled.
    connect(sideButton, &QPushButton::clicked, this, &WMain::SideBarToggled);
    connect(foot->SideButton(), &QPushButton::clicked, this, &WMain::SideBarToggled);
}

void WMain::ShowNotice(const QString &text)
{
    // The text is kept in full because PlaceNotice may put a shortened copy in the label and must
    // start from the original on every resize.
    noticeText = text;
    notice->setAccessibleName(text);
    PlaceNotice();
    notice->show();
    notice->raise();
    // start restarts a running timer, so a second notice gets its own full four seconds.
    noticeTimer->start();
}

void WMain::OnNoSound()
{
    // A late report of an item already left must not cover the page shown now.
    if (!mediaOpen)
        return;
    ShowNotice(tr("No sound output: playing without sound"));
}

void WMain::PlaceNotice()
{
    // One line, centred; on a page too narrow for the whole text it ends with an ellipsis.
    notice->ensurePolished();
    notice->setText(noticeText);
    const int full = notice->sizeHint().width();
    const int room = qMax(0, width() - 2 * kNoticeMargin);
    if (full > room) {
        // padding is the label's width beyond the bare text, and it is taken off the room before
        // eliding: with a room of 300 and a padding of 24, the text is cut to fit 276 pixels.
        const int padding = full - notice->fontMetrics().horizontalAdvance(noticeText);
        notice->setText(notice->fontMetrics().elidedText(noticeText, Qt::ElideRight, qMax(0, room - padding)));
    }
    const int w = qMin(full, room);
    // On a 400-wide page the room is 380; a 200-wide label starts at x 100, 80 pixels below the
    // top.
    notice->setGeometry((width() - w) / 2, kNoticeTop, w, notice->sizeHint().height());
}

void WMain::ShowLoading(double fraction, const QString &message)
{
    loading->ShowLoading(fraction, message);
    loading->raise();
}

void WMain::ShowError(int kind, int value, const QString &text)
{
    error->Show(kind, value, text);
    error->raise();
}

// Activity shows the bars at once and resets the count. Only the third quiet call in a row hides
// them; later quiet calls push the count past 3 and do nothing.
void WMain::ShowControls(bool activity)
{
    if (activity) {
        idleTicks = 0;
        ApplyControls(true);
        return;
    }
    if (++idleTicks == 3)
        ApplyControls(false);
}

void WMain::ApplyControls(bool shown)
{
    // The foot bar shows only once an item has started, while the head bar follows shown alone.
    foot->setVisible(itemStarted && shown);
    head->setVisible(shown);
    // This runs after the visibility change, because the reserve depends on whether the foot bar
    // is hidden.
    UpdateCaptionReserve();
    if (shown) {
        foot->raise();
        head->raise();
    }
    QWidget *top = window();
    // The pointer is blanked only while the top window is full screen and the bars are hidden; in
    // every other case the arrow returns.
    const bool blank = top && top->isFullScreen() && !shown;
    top->setCursor(blank ? Qt::BlankCursor : Qt::ArrowCursor);
}

void WMain::CloseOverlays()
{
    // With these flags cleared, late frames are freed in OnPaint and late no-sound reports stay
    // silent.
    itemStarted = false;
    mediaOpen = false;
    videoStarted = false;
    loading->HideLoading();
    error->hide();
    image->hide();
    text->hide();
    exam->hide();
    foot->hide();
    sideButton->hide();
    notice->hide();
    noticeTimer->stop();
    if (surface)
        surface->Start(0, 0);
    // A null item empties the caption files, stops any wait, hands the foot bar an empty language
    // list and hides the caption layer.
    StartCaptions(nullptr);
}

void WMain::ShowLogo()
{
    CloseOverlays();
    logo->show();
    // Lowering puts the logo under every other child.
    logo->lower();
}

void WMain::ShowCoursePicture()
{
    CloseOverlays();
    logo->hide();
    ShowPicture(coursePicture);
}

void WMain::ShowPicture(const QString &name)
{
    image->SetImage(name);
    // The picture goes directly under the head bar, so the head bar stays over it.
    if (image->isVisible())
        image->stackUnder(head);
}

void WMain::SetCourse(const QString &pictureFolder, const QString &defaultPicture)
{
    image->SetFolder(pictureFolder);
    coursePicture = defaultPicture;
}

void WMain::PrepareSurface()
{
    // Without a settings store the CPU surface is made.
    const bool gpu = gSettings && gSettings->vgpu;
    const int quality = gSettings ? gSettings->vquality : 1;
    // A surface made with the same GPU flag and quality is kept as it is.
    if (surface && gpu == surfaceGpu && quality == surfaceQuality)
        return;
    if (surface) {
        surface->Widget()->hide();
        // The old widget disappears at once and is deleted when control returns to the event loop.
        surface->Widget()->deleteLater();
    }
    if (gpu)
        surface = new MVideoG(quality, this);
    else
        surface = new MVideoC(this);
    surfaceGpu = gpu;
    surfaceQuality = quality;
    // Above the logo and the picture, below the bars and overlays; the captions right above it.
    surface->Widget()->stackUnder(loading);
    // The caption layer is restacked after the surface, so it ends up between the surface and the
    // loading overlay.
    captionLayer->stackUnder(loading);
}

void WMain::OpenMedia(WMedia *)
{
    mediaOpen = true;
    loading->HideLoading();
    PrepareSurface();
}

void WMain::OnStarted(WMedia *media, int width, int height)
{
    itemStarted = true;
    mediaOpen = true;
    videoSize = QSize(width, height);
    if (media) {
        // Each chapter becomes a slider mark with its name and time.
        QVector<WSlider::Mark> marks;
        for (const WMedia::Chapter &c : media->chapters)
            marks.append({c.name, c.time});
        foot->SetMedia(media->name, media->duration, marks);
    }
    loading->HideLoading();
    image->hide();
    logo->hide();
    // Only a positive width on a non-audio item counts as video: an audio item reporting width
    // 1920 still takes the still-picture path.
    videoStarted = width > 0 && (!media || !media->audio);
    if (!videoStarted) {
        if (surface)
            surface->Start(0, 0);
        // The item's own picture is preferred, and the course picture is the fallback.
        ShowPicture(media && !media->picture.isEmpty() ? media->picture : coursePicture);
    } else {
        if (!surface)  // started without OpenMedia; settings changed since then wait for the next item
            PrepareSurface();
        surface->Start(width, height);
    }
    StartCaptions(videoStarted ? media : nullptr);
    idleTicks = 0;
    ApplyControls(true);
    // Relayout fits the surface and the caption layer to the new video size.
    Relayout();
}

void WMain::OnPaint(AVFrame *frame)
{
    // The frame has been handed over, so any frame that arrives while no video item plays is freed
    // here.
    if (!itemStarted || !videoStarted || !surface) {
        av_frame_free(&frame);
        return;
    }
    // The captions follow the picture's own time, so seeks, pauses and rates move both alike.
    if (frame->pts != AV_NOPTS_VALUE && frame->time_base.num > 0 && frame->time_base.den > 0) {
        // Media time in milliseconds, rounded to nearest: pts 4500 in a 1/90000 time base gives
        // 50.
        pictureMs = av_rescale_q(frame->pts, frame->time_base, AVRational{1, 1000});
        captionLayer->SetTime(pictureMs);
    }
    surface->SetFrame(frame);
    loading->HideLoading();
}

void WMain::StartCaptions(WMedia *media)
{
    captionFiles = media ? media->captions : QVector<WMedia::CaptionFile>();
    captionFolder = media ? media->folder.filePath(QStringLiteral("data")) : QString();
    // -1 means no frame of this item has been shown yet, so LoadCaptions sets no time.
    pictureMs = -1;
    QStringList languages;
    QString chosen;
    const QString wanted = gSettings ? gSettings->psubs : QString();
    for (const WMedia::CaptionFile &c : captionFiles) {
        languages.append(c.lang);
        // The first case-insensitive match wins and keeps the item's own spelling: a stored "en"
        // selects an item's "EN".
        if (chosen.isEmpty() && !wanted.isEmpty() && c.lang.compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = c.lang;
    }
    foot->SetCaptions(languages, chosen);
    LoadCaptions(chosen);
    captionLayer->setVisible(!captionFiles.isEmpty());
}

void WMain::ChooseCaptions(const QString &language)
{
    // Unlike StartCaptions, this match is case-sensitive.
    const bool offered = std::any_of(captionFiles.begin(), captionFiles.end(),
                                     [&language](const WMedia::CaptionFile &c) { return c.lang == language; });
    // An empty language means captions off and is always accepted.
    if (!language.isEmpty() && !offered)
        return;  // a language the item does not have: nothing to show, nothing to keep
    if (gSettings)
        gSettings->Set(SettingKeys::psubs, language);
    // The foot bar keeps its language list and only moves its selection.
    foot->SetCaptions(foot->CaptionLanguages(), language);
    LoadCaptions(language);
}

void WMain::LoadCaptions(const QString &language)
{
    captionWait.stop();
    captionLanguage = language;
    captionLayer->Clear();
    if (language.isEmpty())
        return;
    QString path;
    // With two files for one language, the last one listed is used.
    for (const WMedia::CaptionFile &c : captionFiles)
        if (c.lang == language)
            path = QDir(captionFolder).filePath(c.file);
    const Captions captions = Captions::Load(path);
    switch (captions.State()) {
    case Captions::Ready:
        captionLayer->SetCaptions(captions);
        if (pictureMs >= 0)  // paused: the picture stays, its cue shows at once
            captionLayer->SetTime(pictureMs);
        if (captions.IsPartial())
            captionLayer->ShowNotice(tr("Captions Partial %1.").arg(language));
        break;
    case Captions::Missing:
        // Each new wait starts from zero, so it gets its full twenty ticks.
        captionWaitTicks = 0;
        captionWait.start();
        break;
    default:
        captionLayer->ShowNotice(tr("Captions Broken %1.").arg(language));
        break;
    }
}

void WMain::WaitForCaptions()
{
    for (const WMedia::CaptionFile &c : captionFiles)
        if (c.lang == captionLanguage && QFileInfo::exists(QDir(captionFolder).filePath(c.file))) {
            LoadCaptions(captionLanguage);
            return;
        }
    // The notice comes on the twentieth tick without the file.
    if (++captionWaitTicks < kCaptionWaitTicks)
        return;
    captionWait.stop();
    captionLayer->ShowNotice(tr("Captions Missing %1.").arg(captionLanguage));
}

void WMain::UpdateCaptionReserve()
{
    // While the foot bar shows, the cues move up above it instead of hiding under its controls.
    const QRect layer = captionLayer->geometry();
    // Example: a layer ending at y 699 over a foot bar at y 650 is covered by 50 pixels; the
    // reserve is capped at half the layer, at most 100 for a layer 200 high.
    const int covered = !foot->isHidden() ? layer.bottom() + 1 - foot->y() : 0;
    captionLayer->SetBottomReserve(std::min(covered, layer.height() / 2));
}

void WMain::ShowText(WText *item)
{
    CloseOverlays();
    logo->hide();
    text->Show(item);
    text->raise();
    // The head bar is raised after the text viewer so it stays on top.
    head->raise();
}

void WMain::ShowExam(WExam *item)
{
    CloseOverlays();
    logo->hide();
    exam->Show(item);
    head->raise();
}

void WMain::SetSidebarIcon(bool shown)
{
    sidebarShown = shown;
    UpdateSidebarIcons();
}

void WMain::SetSidebarVertical(bool vertical)
{
    sidebarVertical = vertical;
    UpdateSidebarIcons();
}

void WMain::UpdateSidebarIcons()
{
    // A hidden sidebar gets the "side" icon; a shown one gets "side_on_v" when vertical, "side_on"
    // otherwise. Both buttons always show the same icon.
    const QIcon &icon = !sidebarShown ? sideIcon : sidebarVertical ? sideOnVerticalIcon : sideOnIcon;
    sideButton->setIcon(icon);
    foot->SideButton()->setIcon(icon);
}

QRect WMain::VideoRect(int w, int h, int vw, int vh)
{
    // With no usable video size the surface fills the whole area.
    if (vw <= 0 || vh <= 0)
        return QRect(0, 0, w, h);
    // Nearest integer, halves upward.
    const int sw = int((qint64(h) * vw * 2 + vh) / (2 * qint64(vh)));
    const int sh = int((qint64(w) * vh * 2 + vw) / (2 * qint64(vw)));
    if (h < sh)
        return QRect((w - sw) / 2, 0, sw, h);
    return QRect(0, (h - sh) / 2, w, sh);
}

void WMain::Relayout()
{
    const int w = width();
    const int h = height();
    logo->setGeometry(0, 0, w, h);
    head->setGeometry(0, 0, w, head->height());
    // The surface and the caption layer are placed only while a video item plays.
    if (surface && videoStarted) {
        const QRect r = VideoRect(w, h, videoSize.width(), videoSize.height());
        surface->SetGeometry(r.topLeft(), r.size());
        captionLayer->setGeometry(r);
    }
    for (QWidget *overlay : {static_cast<QWidget *>(loading), static_cast<QWidget *>(error), static_cast<QWidget *>(image),
                             static_cast<QWidget *>(text), static_cast<QWidget *>(exam)})
        overlay->setGeometry(0, 0, w, h);
    // The side button sits 48 pixels in from the right and bottom edges.
    sideButton->move(w - 48, h - 48);
    foot->setGeometry(0, h - foot->height(), w, foot->height());
    // Placing the notice again refits its elided text to the new width.
    if (notice->isVisible())
        PlaceNotice();
    // This runs last, once the caption layer and the foot bar are in their new places.
    UpdateCaptionReserve();
}

void WMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}
