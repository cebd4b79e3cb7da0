#pragma once
#include "store/progress.h"
#include "widgets/wspane.h"

#include <QHash>
#include <QSqlError>

class BButton;
class LazyRows;
class WCourse;
class QVBoxLayout;

// The course list: one tile per stored course, most recently opened first, filtered by the search.
// It says what the learner wants by its signals and never calls the window. GUI thread only.
class SCourses : public WSPane {
    Q_OBJECT
public:
    explicit SCourses(QWidget *parent = nullptr);

    // Rebuilds the tiles; true (and shown) when there is at least one course.
    bool Reload();
    void Search(const QString &query) override;
    // Every tile of the last Reload, most recent first; a tile joins the list's body when it is made.
    const QList<WCourse *> &Tiles() const { return tiles; }
    // The last Reload failed on the store (and reported it).
    bool Failed() const { return failed; }

    BButton *DownloadsButton() const { return downloadsButton; }
    BButton *SettingsButton() const { return settingsButton; }
    BButton *AddButton() const { return addButton; }

signals:
    void DownloadsRequested();
    void SettingsRequested();
    void AddCourseRequested();
    // A tile was clicked.
    void OpenRequested(const QByteArray &lid, const QByteArray &cid);
    // "Delete Files" was confirmed on a tile. Without a receiver the list removes the folder itself.
    void DeleteFilesRequested(const QByteArray &lid, const QByteArray &cid, const QString &folder);
    // A course row was deleted: the list wants to be shown anew.
    void CourseDeleted(const QByteArray &lid, const QByteArray &cid);
    // Reading the list failed; Failed() tells it too.
    void StoreFailed(const QSqlError &error);

private:
    // A course whose summary was never stored (a store from before, or a course not opened since):
    // counted from its stored document once and kept.
    Progress::Course Summarize(const QByteArray &lid, const QByteArray &cid);

    void Wire(WCourse *tile);

    LazyRows *rows;  // makes the tiles as they come near the view
    QList<WCourse *> tiles;
    QHash<QByteArray, int> shares;  // read when the first course of a reload needs counting
    bool sharesRead = false;
    BButton *downloadsButton;
    BButton *settingsButton;
    BButton *addButton;
    bool failed = false;
};
