/*
 * Builds a video or audio row from its entry and serves the file names, paths and host masks the
 * player and downloads use, choosing between the normal and the low-complexity variant. The
 * constructor reads the two sizes and host masks, the chapters and the captions; Variant picks the
 * index the size, host and file-name helpers use. A right click or a tap-and-hold opens a menu
 * built from the file's state on disk, whose entries hand downloads and deletions to the pane.
 */
#include "course/wmedia.h"

#include "course/coursedoc.h"
#include "course/scourse.h"
#include "store/settings.h"
#include "widgets/waction.h"
#include "widgets/wdialog.h"

#include <QFileInfo>
#include <QGestureEvent>
#include <QJsonArray>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTapAndHoldGesture>
#include <algorithm>

// `time` is divided by 1000 with integer division, so 90500 gives 90, and the same value goes in
// as both base-row numbers.
WMedia::WMedia(SCourse *pane, const QJsonObject &entry, int number, const QDir &folder, QWidget *parent)
    : WContent(pane, entry, number, ItemKind::Media, CourseDoc::Int(entry.value(QLatin1String("time"))) / 1000,
               CourseDoc::Int(entry.value(QLatin1String("time"))) / 1000, parent),
      audio(entry.value(QLatin1String("type")).toString() == QLatin1String("aud")),
      picture(entry.value(QLatin1String("img")).toString()),
      folder(folder)
{
    const QJsonArray size = entry.value(QLatin1String("size")).toArray();
    const QJsonArray cdn = entry.value(QLatin1String("cdn")).toArray();
    // Only the first two entries of `size` and `cdn` are read, one per variant; any further
    // entries are ignored.
    for (int i = 0; i < 2; ++i) {
        sizes[i] = CourseDoc::Int(size.at(i));
        hosts[i] = CourseDoc::Int(cdn.at(i));
    }
    const QJsonArray items = entry.value(QLatin1String("items")).toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject chapter = value.toObject();
        chapters.append({chapter.value(QLatin1String("name")).toString(),
                         CourseDoc::Int(chapter.value(QLatin1String("time")))});
    }
    ReadCaptions(entry.value(QLatin1String("subs")).toArray());
    grabGesture(Qt::TapAndHoldGesture);
}

void WMedia::ReadCaptions(const QJsonArray &subs)
{
    for (const QJsonValue &value : subs) {
        const QJsonObject sub = value.toObject();
        const QString file = sub.value(QLatin1String("file")).toString();
        QString lang = sub.value(QLatin1String("lang")).toString().trimmed();
        // Caption entries whose file is not a plain name are dropped before the language is looked
        // at.
        if (!CourseDoc::IsPlainName(file))
            continue;  // the file could not be fetched into data/ anyway
        // A caption without a language uses its file name as label and as key for the duplicate
        // check below.
        if (lang.isEmpty())
            lang = file;
        // The first file listed for a language wins; "EN" and "en" count as the same language.
        const bool known = std::any_of(captions.begin(), captions.end(), [&lang](const CaptionFile &c) {
            return c.lang.compare(lang, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            captions.append({lang, file});
    }
}

QString WMedia::CaptionPath(int index) const
{
    if (index < 0 || index >= captions.size())
        return QString();
    return QDir(folder.filePath(QStringLiteral("data"))).filePath(captions[index].file);
}

QString WMedia::PicturePath() const
{
    if (!CourseDoc::IsPlainName(picture))
        return QString();
    return QDir(folder.filePath(QStringLiteral("data"))).filePath(picture);
}

int WMedia::Variant() const
{
    // The low variant is used only when the settings exist, ask for it, and the item has a low
    // size; with sizes {5000, 0} the answer stays 0.
    return gSettings && gSettings->vlow && sizes[1] != 0 ? 1 : 0;
}

QString WMedia::FileName(int variant) const
{
    // The "L" suffix keeps the two variants of one item in different files in the same folder.
    return IdHex() + (variant ? QStringLiteral("L.nolt") : QStringLiteral(".nolt"));
}

int WMedia::HostMask() const
{
    // A mask of 0 or below becomes 1; for example hosts {0, 6} in variant 0 gives 1.
    return std::max(1, hosts[Variant()]);
}

MediaRef WMedia::Ref()
{
    // Both variants are copied regardless of Variant.
    MediaRef ref;
    ref.media = this;
    ref.mid = id;
    for (int i = 0; i < 2; ++i) {
        ref.size[i] = sizes[i];
        ref.cdn[i] = hosts[i];
    }
    return ref;
}

QMenu *WMedia::BuildMenu()
{
    const int variant = Variant();
    const QFileInfo file(FilePath(variant));
    // A missing file counts as 0 bytes, so it is offered for download and not for deletion.
    const qint64 present = file.exists() ? file.size() : 0;
    auto *menu = new QMenu(this);
    // Complete means the header too, whose length the file's first byte tells.
    if (present < MediaFileLength(file.filePath(), sizes[variant]))
        new WAction(menu, tr("Add to Download List"), [this, variant] {
            // The pane is checked when the action fires, not when the menu is built.
            if (Pane())
                Pane()->RequestDownload(this, variant);
        });
    if (file.exists())
        new WAction(menu, tr("Delete File"), [this] { ConfirmDelete(); });
    // A menu with no entry is deleted here and null is returned, which Menu takes as nothing to
    // show.
    if (menu->actions().isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void WMedia::Menu(const QPoint &globalPos)
{
    QMenu *menu = BuildMenu();
    if (!menu)
        return;
    // The popup deletes itself once closed, since Menu keeps no pointer to it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void WMedia::ConfirmDelete()
{
    auto *dialog = new WDialog(window());
    dialog->AddButton(tr("Cancel"));
    // The row may be gone (a course reload) by the time the user confirms.
    dialog->AddButton(tr("Delete File"), [row = QPointer<WMedia>(this)] {
        if (row && row->Pane())
            row->Pane()->RequestDelete(row);
    });
    dialog->ShowMessage(tr("Delete %1 File?").arg(name.toHtmlEscaped()), true);
}

bool WMedia::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        // A disabled row swallows gestures, so no menu opens on it.
        if (!isEnabled())
            return true;
        auto *gestures = static_cast<QGestureEvent *>(event);
        if (auto *hold = static_cast<QTapAndHoldGesture *>(gestures->gesture(Qt::TapAndHoldGesture))) {
            // Only the started state opens the menu, so one hold opens one menu; later states of
            // the same gesture are accepted and ignored.
            if (hold->state() == Qt::GestureStarted)
                Menu(hold->position().toPoint());
            gestures->accept(hold);
            return true;
        }
    }
    // Every other event, and a gesture event without a tap-and-hold, goes to the base row.
    return WContent::event(event);
}

void WMedia::mouseReleaseEvent(QMouseEvent *event)
{
    // Left release opens the item, right release shows the menu under the pointer; other buttons
    // do nothing here.
    if (event->button() == Qt::LeftButton)
        Open();
    else if (event->button() == Qt::RightButton)
        Menu(mapToGlobal(event->localPos().toPoint()));
}
