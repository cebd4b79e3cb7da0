#include "course/scourses.h"

#include "app/bbutton.h"
#include "app/win.h"
#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/refresh.h"
#include "course/wcourse.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <algorithm>

SCourses::SCourses(Win *win, QWidget *parent) : WSPane(tr("Courses List"), parent), win(win)
{
    BackButton()->hide();
    downloadsButton = new BButton(QStringLiteral("download"), tr("Scheduled Downloads"), 18, 30);
    settingsButton = new BButton(QStringLiteral("setting"), tr("Settings"), 18, 30);
    addButton = new BButton(QStringLiteral("add"), tr("Add Course"), 18, 30);
    AddHeadButton(addButton);
    AddHeadButton(downloadsButton);
    AddHeadButton(settingsButton);
    connect(downloadsButton, &QPushButton::clicked, this, &SCourses::DownloadsRequested);
    connect(settingsButton, &QPushButton::clicked, this, &SCourses::SettingsRequested);
    connect(addButton, &QPushButton::clicked, this, &SCourses::AddCourseRequested);
    // A library of thousands of courses: tiles are made as they come near the view.
    rows = new LazyRows(ScrollArea(), 60);
    rows->build = [](QWidget *tile) { static_cast<WCourse *>(tile)->Build(); };
}

bool SCourses::Reload()
{
    ClearSearch();
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(15);
    rows->Reset(list);
    tiles.clear();
    SetBody(list);

    QSqlQuery q;
    failed = false;
    // length(data) tells whether a course has a document without reading it.
    if (!q.exec(QStringLiteral("SELECT courses.lid, courses.cid, courses.path, courses.info, length(courses.data) "
                               "FROM courses INNER JOIN packages ON packages.lid = courses.lid "
                               "ORDER BY courses.last DESC"))) {
        failed = true;
        if (win)
            win->DbError(q.lastError());
        return false;
    }
    const QHash<QByteArray, Progress::Course> summaries = Progress::Courses();
    sharesRead = false;
    while (q.next()) {
        const QByteArray lid = q.value(0).toByteArray();
        const QByteArray cid = q.value(1).toByteArray();
        // Made on the shelf; the list takes it in when it comes near the view.
        auto *tile = new WCourse(win, lid, cid, q.value(2).toString(), CourseDoc::ParseObject(q.value(3).toByteArray()),
                                 rows->Shelf());
        const auto summary = summaries.constFind(lid + cid);
        if (summary != summaries.constEnd())
            tile->SetProgress(*summary);
        else if (q.value(4).toLongLong() > 0)
            tile->SetProgress(Summarize(lid, cid));
        rows->AddShelved(layout, tile);
        tiles.append(tile);
    }
    if (tiles.isEmpty())
        return false;
    layout->addStretch();
    show();
    setEnabled(true);
    rows->Fill();  // the tiles in view are there as soon as the list shows
    return true;
}

Progress::Course SCourses::Summarize(const QByteArray &lid, const QByteArray &cid)
{
    Progress::Course summary;
    Refresh::Course course;
    QSqlError error;
    if (!Refresh::Load(lid, cid, &course, &error))
        return summary;
    if (!sharesRead) {
        shares = Progress::Shares();
        sharesRead = true;
    }
    const bool showUnpublished = CourseDoc::ShowsUnpublished(course.account);
    const QJsonArray passed = course.account.value(QLatin1String("exams")).toArray();
    for (const QJsonValue &value : qAsConst(course.data)) {
        const QJsonObject entry = value.toObject();
        const CourseDoc::Entry what = CourseDoc::Classify(entry, showUnpublished);
        if (what != CourseDoc::Entry::Media && what != CourseDoc::Entry::Text && what != CourseDoc::Entry::Exam)
            continue;
        ++summary.listed;
        const QString id = entry.value(QLatin1String("_id")).toString();
        if (what == CourseDoc::Entry::Exam)
            summary.done += std::any_of(passed.begin(), passed.end(), [&id](const QJsonValue &pass) {
                return pass.toString().compare(id, Qt::CaseInsensitive) == 0;
            });
        else
            summary.done += shares.value(CourseDoc::IdBytes(id)) >= Progress::kDonePermille;
    }
    // Kept, so that the document is read once and not at every showing of the list.
    if (summary.listed > 0)
        Progress::SaveCourse(lid, cid, summary);
    return summary;
}

void SCourses::Search(const QString &query)
{
    // On the records: a tile not made yet only records whether it is shown.
    for (WCourse *tile : qAsConst(tiles))
        rows->SetShown(tile, tile->Matches(query));
}
