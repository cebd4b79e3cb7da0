#include "course/scourses.h"

#include "app/bbutton.h"
#include "app/win.h"
#include "course/coursedoc.h"
#include "course/wcourse.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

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
}

bool SCourses::Reload()
{
    ClearSearch();
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(15);
    SetBody(list);

    QSqlQuery q;
    failed = false;
    if (!q.exec(QStringLiteral("SELECT courses.lid, courses.cid, courses.path, courses.info FROM courses "
                               "INNER JOIN packages ON packages.lid = courses.lid ORDER BY courses.last DESC"))) {
        failed = true;
        if (win)
            win->DbError(q.lastError());
        return false;
    }
    int tiles = 0;
    while (q.next()) {
        layout->addWidget(new WCourse(win, q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toString(),
                                      CourseDoc::ParseObject(q.value(3).toByteArray()), list));
        ++tiles;
    }
    if (tiles == 0)
        return false;
    layout->addStretch();
    show();
    setEnabled(true);
    return true;
}

void SCourses::Search(const QString &query)
{
    for (WCourse *tile : Body()->findChildren<WCourse *>(QString(), Qt::FindDirectChildrenOnly))
        tile->Search(query);
}
