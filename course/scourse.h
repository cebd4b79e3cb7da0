#pragma once
// The course content pane: the open course's segments and item rows, built from the course document.
// Rows ask the pane, and the pane says what the learner wants by its signals; the window acts on them.
// GUI thread only; the rows live until the next Load.
#include "store/progress.h"
#include "widgets/wspane.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class LazyRows;
class WContent;
class WMedia;
class WSegment;

class SCourse : public WSPane {
    Q_OBJECT
public:
    explicit SCourse(QWidget *parent = nullptr);

    // Replaces the rows by those of the document: listing, numbering, segments and gates; then shows
    // the pane. account is the package's account record (`confs`, `exams`).
    void Load(const QDir &folder, const QJsonObject &info, const QJsonArray &data, const QJsonObject &account);

    QDir Folder() const { return folder; }
    // Every item row built by the last Load, in document order, and every segment.
    const QList<WContent *> &Items() const { return items; }
    const QList<WSegment *> &Segments() const { return segments; }
    // Makes the item rows as they come near the view; the rows' records exist from the Load on.
    LazyRows *Rows() const { return rows; }

    // Searches the records: rows whose widgets are not made yet are found too.
    void Search(const QString &query) override;

    // From now on the pane keeps the course's summary for the course list under (lid, cid): it stores
    // it at once and marks the item the learner stopped at last time (MarkResume).
    void TrackCourse(const QByteArray &lid, const QByteArray &cid);
    // Marks the row of id as where the learner stopped: highlighted like the open item, its segment
    // open, scrolled into view and focused, so that Enter or a click resumes it. The next row that
    // becomes current clears the mark. Nothing happens for an id the course does not list.
    void MarkResume(const QByteArray &id);
    WContent *ResumeItem() const { return resumeItem; }
    // Items done and listed, and the item opened last.
    Progress::Course Summary() const;

    // Called by the rows.
    void ItemCurrent(WContent *item);
    void ItemDoneChanged(WContent *item);
    void RequestOpen(WContent *item);
    void RequestDownload(WMedia *media, int variant);
    void RequestDelete(WMedia *media);

signals:
    void OpenRequested(WContent *item);
    void DownloadRequested(WMedia *media, int variant);
    void DeleteRequested(WMedia *media);
    void CloseRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void SaveSummary();
    void ShowResume();

    LazyRows *rows;
    QDir folder;
    QByteArray lid;  // of the tracked course; empty until TrackCourse
    QByteArray cid;
    QByteArray lastId;
    QString lastTitle;
    WContent *resumeItem = nullptr;
    bool marking = false;  // MarkResume makes a row current without the learner opening it
    QList<WContent *> items;
    QList<WSegment *> segments;
};
