#include "course/scourse.h"

#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wsegment.h"
#include "course/wtext.h"
#include "widgets/bbutton.h"
#include "widgets/icons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

SCourse::SCourse(QWidget *parent) : WSPane(QString(), parent)
{
    rows = new LazyRows(ScrollArea(), 31);
    rows->build = [](QWidget *row) { static_cast<WContent *>(row)->BuildRow(); };
    connect(BackButton(), &QPushButton::clicked, this, &SCourse::CloseRequested);
}

void SCourse::Load(const QDir &courseFolder, const QJsonObject &info, const QJsonArray &data,
                   const QJsonObject &account)
{
    folder = courseFolder;
    lid.clear();
    cid.clear();
    lastId.clear();
    lastTitle.clear();
    resumeItem = nullptr;
    items.clear();
    segments.clear();
    SetTitle(MeasuringFont().elidedText(info.value(QLatin1String("name")).toString(), Qt::ElideRight, 2300));

    auto *newBody = new QWidget;
    rows->Reset(newBody);
    rows->Reserve(data.size());
    auto *layout = new QVBoxLayout(newBody);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 10);

    const bool showUnpublished = CourseDoc::ShowsUnpublished(account);
    const QJsonArray passed = account.value(QLatin1String("exams")).toArray();
    const QHash<QByteArray, int> shares = Progress::Shares();  // one query for every row of the course
    WSegment *segment = nullptr;
    WExam *gate = nullptr;
    int number = 0;

    for (const QJsonValue &value : data) {
        const QJsonObject entry = value.toObject();
        const CourseDoc::Entry what = CourseDoc::Classify(entry, showUnpublished);
        if (what == CourseDoc::Entry::None)
            continue;
        if (what == CourseDoc::Entry::Segment) {
            segment = new WSegment(entry.value(QLatin1String("name")).toString(),
                                   entry.value(QLatin1String("desc")).toString(), newBody);
            layout->addWidget(segment);
            segments.append(segment);
            continue;
        }

        ++number;  // unknown types use up their number too
        WExam *itemGate = gate;  // an exam is gated by the prerequisite before it, never by itself
        WContent *item = nullptr;
        // Made on the shelf: a row moved there afterwards would be styled twice.
        if (what == CourseDoc::Entry::Media) {
            item = new WMedia(this, entry, number, folder, rows->Shelf());
        } else if (what == CourseDoc::Entry::Text) {
            item = new WText(this, entry, number, folder, rows->Shelf());
        } else if (what == CourseDoc::Entry::Exam) {
            auto *exam = new WExam(this, entry, number, passed, rows->Shelf());
            item = exam;
            if (exam->prerequisite)
                gate = exam;
        }
        if (!item)
            continue;
        if (item->kind != ItemKind::Exam)
            item->SetWatched(shares.value(item->id));  // before it joins its segment: nobody to tell yet
        item->gate = itemGate;
        item->segment = segment;
        if (segment)
            segment->AddItem(item, rows);
        else
            rows->AddShelved(layout, item);  // its widgets wait until it comes near the view
        items.append(item);
    }
    for (WSegment *each : qAsConst(segments))
        each->CountDone();
    layout->addStretch();
    SetBody(newBody);
    show();
    rows->Fill();  // the rows in view are there as soon as the pane shows
}

void SCourse::Search(const QString &query)
{
    for (WContent *item : qAsConst(items))
        if (!item->segment)
            item->Search(query);
    for (WSegment *segment : qAsConst(segments))
        segment->Search(query);
}

void SCourse::RequestOpen(WContent *item)
{
    emit OpenRequested(item);
}

void SCourse::RequestDownload(WMedia *media, int variant)
{
    emit DownloadRequested(media, variant);
}

void SCourse::RequestDelete(WMedia *media)
{
    emit DeleteRequested(media);
}

void SCourse::TrackCourse(const QByteArray &courseLid, const QByteArray &courseCid)
{
    lid = courseLid;
    cid = courseCid;
    Progress::Course stored;
    if (Progress::LoadCourse(lid, cid, &stored)) {
        // The document may have dropped, renamed or renumbered that item since: the tile names it as
        // the rows do now, or not at all.
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&stored](WContent *item) { return item->id == stored.last; });
        if (found != items.end()) {
            lastId = stored.last;
            lastTitle = (*found)->NumberedName();
        }
    }
    SaveSummary();  // the document or the account may have changed since the summary was stored
    if (!lastId.isEmpty())
        MarkResume(lastId);
}

void SCourse::MarkResume(const QByteArray &id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&id](WContent *item) { return item->id == id; });
    if (found == items.end())
        return;
    if (resumeItem && resumeItem != *found)
        resumeItem->SetCurrent(false);
    marking = true;
    (*found)->SetCurrent(true);  // also opens its segment, which builds the rows
    marking = false;
    resumeItem = *found;
    ShowResume();
    // The rows are laid out on the next turn of the event loop; the side bar may still be disabled.
    QTimer::singleShot(0, this, &SCourse::ShowResume);
}

void SCourse::ShowResume()
{
    if (!resumeItem)
        return;
    // The row may just have been made, in a segment that has just opened: lay them out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QWidget *inner = Body(); inner && inner->layout())
        inner->layout()->activate();
    ScrollArea()->ensureWidgetVisible(resumeItem, 0, 40);
    if (isEnabled() && isVisible())
        resumeItem->setFocus(Qt::OtherFocusReason);
}

void SCourse::changeEvent(QEvent *event)
{
    WSPane::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled())
        ShowResume();  // the opening has ended: the mark can take the keyboard now
}

Progress::Course SCourse::Summary() const
{
    Progress::Course summary;
    summary.listed = items.size();
    summary.done = int(std::count_if(items.begin(), items.end(), [](const WContent *item) { return item->Done(); }));
    summary.last = lastId;
    summary.title = lastTitle;
    return summary;
}

void SCourse::SaveSummary()
{
    if (!lid.isEmpty())
        Progress::SaveCourse(lid, cid, Summary());
}

void SCourse::ItemCurrent(WContent *item)
{
    if (marking)
        return;
    if (WContent *marked = resumeItem) {
        resumeItem = nullptr;
        const bool hadKeyboard = marked->hasFocus();
        if (marked != item)
            marked->SetCurrent(false);
        if (hadKeyboard)
            window()->setFocus(Qt::OtherFocusReason);  // the player's keys belong to the window again
    }
    lastId = item->id;
    lastTitle = item->NumberedName();
    // A page counts as read once it is shown; SetWatched stores the summary when that makes it done.
    if (item->kind == ItemKind::Text && !item->Done() && Progress::MarkRead(item->id)) {
        item->SetWatched(Progress::kWhole);
        return;
    }
    SaveSummary();
}

void SCourse::ItemDoneChanged(WContent *)
{
    SaveSummary();
}
