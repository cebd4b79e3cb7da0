/*
 * Shows the course list pane: Reload reads the stored courses and their stored summaries, makes
 * one tile per row on the LazyRows shelf and wires the tile's signals to the list's own. A course
 * without a stored summary but with a document is counted once by Summarize, which saves the
 * result so later reloads find it. Search only switches the tiles' shown state, so it works before
 * the tiles are built.
 */
#include "course/scourses.h"

#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/refresh.h"
#include "course/wcourse.h"
#include "store/courses.h"
#include "widgets/bbutton.h"

#include <QDir>
#include <QMetaMethod>
#include <QSqlError>
#include <QVBoxLayout>
#include <algorithm>

SCourses::SCourses(QWidget *parent) : WSPane(tr("Courses List"), parent)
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
    // Every shelved widget is a WCourse, since Reload adds nothing else to the rows.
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

    // Reset at each Reload, so Failed describes only the latest one.
    failed = false;
    QVector<Store::Courses::Listed> listed;
    const QSqlError error = Store::Courses::List(&listed);
    // The new empty body stays in place; Failed tells this apart from an empty library.
    if (error.type() != QSqlError::NoError) {
        failed = true;
        emit StoreFailed(error);
        return false;
    }
    const QHash<QByteArray, Progress::Course> summaries = Progress::Courses();
    // Shares are read only when a course needs counting, at most once per Reload.
    sharesRead = false;
    for (const Store::Courses::Listed &row : qAsConst(listed)) {
        // Made on the shelf; the list takes it in when it comes near the view.
        auto *tile = new WCourse(row.lid, row.cid, row.path, CourseDoc::ParseObject(row.info), rows->Shelf());
        Wire(tile);
        // Summaries are keyed by lid followed by cid.
        const auto summary = summaries.constFind(row.lid + row.cid);
        if (summary != summaries.constEnd())
            tile->SetProgress(*summary);
        else if (row.hasDocument)
            tile->SetProgress(Summarize(row.lid, row.cid));
        rows->AddShelved(layout, tile);
        tiles.append(tile);
    }
    // With no courses the list is neither shown nor given a stretch.
    if (tiles.isEmpty())
        return false;
    layout->addStretch();
    show();
    setEnabled(true);
    rows->Fill();  // the tiles in view are there as soon as the list shows
    return true;
}

void SCourses::Wire(WCourse *tile)
{
    connect(tile, &WCourse::OpenRequested, this, &SCourses::OpenRequested);
    connect(tile, &WCourse::Deleted, this, &SCourses::CourseDeleted);
    connect(tile, &WCourse::DeleteFilesRequested, this,
            [this](const QByteArray &lid, const QByteArray &cid, const QString &folder) {
                // The window first takes the folder from the scheduled downloader; a list on its own has none.
                if (isSignalConnected(QMetaMethod::fromSignal(&SCourses::DeleteFilesRequested)))
                    emit DeleteFilesRequested(lid, cid, folder);
                else if (!folder.isEmpty() && QDir(folder).exists())
                    QDir(folder).removeRecursively();
            });
}

Progress::Course SCourses::Summarize(const QByteArray &lid, const QByteArray &cid)
{
    Progress::Course summary;
    Refresh::Course course;
    QSqlError error;
    // A course that cannot be loaded counts 0 of 0 and nothing is saved.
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
        // Segments and entries Classify rejects are not counted, just as the course pane does not
        // make rows for them.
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
