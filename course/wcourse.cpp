/*
 * Shows one course in the course list as a tile whose labels are made lazily. The constructor
 * keeps the course's name, description, folder and ids, lowercases the search keys and asks for
 * tap-and-hold gestures. Build makes the name and description. SetProgress stores the learner's
 * progress, and ShowProgress adds the bar, the count and the "stopped at" line the first time the
 * course lists any item. A left click emits OpenRequested. A right click or a held tap opens Menu,
 * whose actions open site pages, show or move the storage folder, or confirm deletion through a
 * WDialog.
 */
#include "course/wcourse.h"

#include "base/platform.h"
#include "base/site.h"
#include "course/coursedoc.h"
#include "course/ldesc.h"
#include "course/refresh.h"
#include "course/wprogress.h"
#include "store/courses.h"
#include "store/settings.h"
#include "widgets/richtext.h"
#include "widgets/waction.h"
#include "widgets/wdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Put in front of label text so that it takes the interface direction, as in the content rows.
QString DirectionMark()
{
    return (!gSettings || gSettings->ltr) ? QString(QChar(0x200E)) : QString(QChar(0x200F));
}

// Publisher text may carry links; only web and mail addresses are handed to the desktop.
void OpenSafeLink(const QString &link)
{
    const QUrl url(link);
    // Lowercased so that "HTTPS:" matches too; any other scheme, such as file, is dropped without
    // a message.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        Platform::OpenUrl(url.toString());
}

}  // namespace

WCourse::WCourse(const QByteArray &lid, const QByteArray &cid, const QString &path, const QJsonObject &info,
                 QWidget *parent)
    : WSearch(parent),
      title(info.value(QStringLiteral("name")).toString()),
      description(info.value(QStringLiteral("desc")).toString()),
      path(path),
      lid(lid),
      cid(cid)
{
    setObjectName(QStringLiteral("course"));
    nameKey = title.toLower();
    descKey = description.toLower();
    grabGesture(Qt::TapAndHoldGesture);
}

void WCourse::Build()
{
    // name doubles as the built flag, so each accessor can call Build first.
    if (name)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);

    name = new QLabel(this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    name->setCursor(Qt::PointingHandCursor);
    // A course added from its link has no document until its first opening; its tile still needs a face.
    const QString shown = title.isEmpty() ? tr("New Course.") : title;
    // The direction mark is measured with the text, which is shortened beyond 2300 pixels.
    name->setText(QApplication::fontMetrics().elidedText(DirectionMark() + shown, Qt::ElideRight, 2300));
    name->setToolTip(nameKey);

    desc = new LDesc(this);
    desc->setObjectName(QStringLiteral("desc"));
    // Pictures of the description only from the course's own data folder.
    desc->setText(QStringLiteral("<div style='line-height: 1.1;'>") + DirectionMark()
                  + RichText::Safe(description, QDir(QDir(path).filePath(QStringLiteral("data"))))
                  + QStringLiteral("</div>"));
    desc->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    desc->setContentsMargins(0, 0, 0, 0);
    connect(desc, &QLabel::linkActivated, this, &OpenSafeLink);

    layout->addWidget(name);
    layout->addWidget(desc);
    // Shows progress stored by a SetProgress that came before the build.
    ShowProgress();
}

QLabel *WCourse::NameLabel()
{
    Build();
    return name;
}

QLabel *WCourse::DescLabel()
{
    Build();
    return desc;
}

WProgress *WCourse::ProgressBar()
{
    Build();
    return bar;
}

QLabel *WCourse::DoneLabel()
{
    Build();
    return doneLabel;
}

QLabel *WCourse::StoppedLabel()
{
    Build();
    return stoppedLabel;
}

void WCourse::SetProgress(const Progress::Course &value)
{
    progress = value;
    // Before the build the value is only stored; Build shows it.
    if (name)
        ShowProgress();
}

void WCourse::ShowProgress()
{
    // A course that lists nothing hides whichever parts already exist; they are null if nothing
    // was ever listed.
    if (progress.listed <= 0) {
        for (QWidget *part : {static_cast<QWidget *>(bar), static_cast<QWidget *>(doneLabel),
                              static_cast<QWidget *>(stoppedLabel)})
            if (part)
                part->hide();
        return;
    }
    // Made once and appended under the description; the cast holds because Build gave the tile a
    // QVBoxLayout.
    if (!bar) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 2, 0, 0);
        line->setSpacing(8);
        bar = new WProgress(WProgress::CourseBar, this);
        doneLabel = new QLabel(this);
        doneLabel->setObjectName(QStringLiteral("done"));
        line->addWidget(bar, 1);
        line->addWidget(doneLabel);
        stoppedLabel = new QLabel(this);
        stoppedLabel->setObjectName(QStringLiteral("done"));
        stoppedLabel->setTextFormat(Qt::PlainText);  // an item name is the publisher's text
        static_cast<QVBoxLayout *>(layout())->addLayout(line);
        layout()->addWidget(stoppedLabel);
    }
    // Clamped so that the bar never passes full: done 12 of 10 listed shows 10 of 10, full and
    // finished; 3 of 4 gives a share of three quarters of kWhole, multiplied in 64 bits.
    const int done = std::min(progress.done, progress.listed);
    const QString count = tr("Done %1 Of %2.").arg(done).arg(progress.listed);
    bar->SetShare(int(qint64(done) * Progress::kWhole / progress.listed), done == progress.listed);
    bar->setAccessibleName(count);
    bar->show();
    doneLabel->setText(count);
    doneLabel->show();
    // Elided to the tile's width when it is laid out; the tool tip keeps the whole name.
    const QString stopped = progress.title.isEmpty() ? QString() : tr("Stopped %1.").arg(progress.title);
    // Shortened beyond 300 pixels; the tool tip keeps the whole text.
    stoppedLabel->setText(QApplication::fontMetrics().elidedText(DirectionMark() + stopped, Qt::ElideRight, 300));
    stoppedLabel->setToolTip(stopped);
    stoppedLabel->setVisible(!stopped.isEmpty());
}

bool WCourse::event(QEvent *event)
{
    // A disabled tile lets gestures through. The menu opens once, when the hold starts, at the hot
    // spot, which is in screen coordinates like the mouse path's mapToGlobal. Later states of the
    // same hold are swallowed as well.
    if (event->type() == QEvent::Gesture && isEnabled()) {
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (QGesture *hold = gestures->gesture(Qt::TapAndHoldGesture)) {
            if (hold->state() == Qt::GestureStarted)
                Menu(hold->hotSpot().toPoint());
            return true;
        }
    }
    return WSearch::event(event);
}

void WCourse::mouseReleaseEvent(QMouseEvent *event)
{
    // A disabled tile ignores clicks of every button.
    if (!isEnabled())
        return;
    if (event->button() == Qt::LeftButton)
        emit OpenRequested(lid, cid);
    else if (event->button() == Qt::RightButton)
        Menu(mapToGlobal(event->localPos().toPoint()));
}

QString WCourse::SupportPageUrl() const
{
    return SiteUrl(QLatin1Char('/') + CourseDoc::IdHex(lid) + QLatin1Char('/') + CourseDoc::IdHex(cid));
}

QString WCourse::DownloadPageUrl() const
{
    // The access segment comes from the stored package information of lid.
    const QString segment = Refresh::AccessSegment(CourseDoc::ParseObject(Store::Packages::Info(lid)));
    if (segment.isEmpty())
        return QString();  // "<lid>//#<cid>" leads nowhere
    // For example "/<lid hex>/<segment>/#<cid hex>" on the site.
    return SiteUrl(QLatin1Char('/') + CourseDoc::IdHex(lid) + QLatin1Char('/') + segment + QStringLiteral("/#") +
                   CourseDoc::IdHex(cid));
}

void WCourse::OpenSupportPage()
{
    Platform::OpenUrl(SupportPageUrl());
}

void WCourse::OpenDownloadPage()
{
    const QString url = DownloadPageUrl();
    if (!url.isEmpty()) {
        Platform::OpenUrl(url);
        return;
    }
    // The dialog belongs to the window, not to the tile, so the message does not depend on the
    // tile's lifetime.
    auto *dialog = new WDialog(window());
    dialog->AddButton(tr("Close"));
    dialog->ShowMessage(tr("No Access."), true);
}

void WCourse::ShowStorageLocation()
{
    // When the desktop cannot open the folder, the path is shown with a Copy button; the lambda
    // holds its own copy of the path.
    if (Platform::OpenFolder(path))
        return;
    auto *dialog = new WDialog(window());
    const QString shown = path;
    dialog->AddButton(tr("Copy"), [shown] { QApplication::clipboard()->setText(shown); });
    dialog->ShowMessage(shown.toHtmlEscaped(), true);
}

void WCourse::ChangeStorageLocation(const QString &folder)
{
    // An empty folder is what a cancelled chooser returns; nothing changes then.
    if (folder.isEmpty())
        return;
    Store::Courses::SetPath(lid, cid, folder);
    path = folder;
}

void WCourse::AskDeleteFiles()
{
    auto *dialog = new WDialog(window());
    dialog->AddButton(tr("Cancel"));
    const QString folder = path;
    // The list may rebuild and delete this tile while the dialog is open; the guard then skips the
    // signal, and the folder is the one from when the dialog was opened.
    dialog->AddButton(tr("Delete Files"), [self = QPointer<WCourse>(this), folder] {
        if (self)
            emit self->DeleteFilesRequested(self->lid, self->cid, folder);
    });
    dialog->ShowMessage(tr("Delete %1 Files?").arg(nameKey.toHtmlEscaped()), true);
}

void WCourse::AskDeleteCourse()
{
    auto *dialog = new WDialog(window());
    dialog->AddButton(tr("Cancel"));
    // Same guard: the tile may be gone when the button is pressed.
    QPointer<WCourse> self(this);
    dialog->AddButton(tr("Delete Course"), [self] {
        if (!self)
            return;
        Store::Courses::Remove(self->lid, self->cid);
        // Not at once: the list that answers rebuilds its tiles, this one among them.
        QTimer::singleShot(1, self, [self] { emit self->Deleted(self->lid, self->cid); });
    });
    dialog->ShowMessage(tr("Delete %1 Course?").arg(nameKey.toHtmlEscaped()), true);
}

void WCourse::Menu(const QPoint &globalPos)
{
    // The menu deletes itself when closed; its actions capture this, and the menu is the tile's
    // child, so it cannot outlive the tile.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    new WAction(menu, tr("Support Page"), [this] { OpenSupportPage(); });
    new WAction(menu, tr("Download Page"), [this] { OpenDownloadPage(); });
    new WAction(menu, tr("Show Storage Location"), [this] { ShowStorageLocation(); });
    new WAction(menu, tr("Change Storage Location"), [this] {
        // The chooser starts at the present folder; a cancel returns empty and leaves the course
        // where it is.
        ChangeStorageLocation(QFileDialog::getExistingDirectory(window(), tr("Choose New Location"), path,
                                                                QFileDialog::ShowDirsOnly));
    });
    new WAction(menu, tr("Delete Files"), [this] { AskDeleteFiles(); });
    new WAction(menu, tr("Delete Course"), [this] { AskDeleteCourse(); });
    menu->popup(globalPos);
}
