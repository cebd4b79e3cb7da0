#pragma once
// One item row of the course content pane and the record behind it (media, text or exam). Built by
// SCourse::Load, owned by the pane's body and deleted with the next load. GUI thread only.
// The record fields are set when the record is made and not changed afterwards (gate and segment by
// the pane while it walks the document). The row's widgets are made when the row first comes near
// the view (BuildRow, through the pane's LazyRows) and its description label when the row first
// becomes current: a course holds thousands of rows, and search, numbering, gating and progress work
// on the records.
#include "course/itemkind.h"
#include "widgets/wsearch.h"

#include <QByteArray>
#include <QJsonObject>

class QLabel;
class SCourse;
class WProgress;
class WExam;
class WSegment;

class WContent : public WSearch {
    Q_OBJECT
public:
    using Kind = ItemKind;

    QString IdHex() const;
    SCourse *Pane() const { return pane; }
    bool Current() const { return current; }

    // Marks the row as the open item (bold, highlighted, description shown) or clears it; while a row
    // is current its segment is open and cannot be closed.
    void SetCurrent(bool current);

    // Makes the row's line (name, time, icon) unless it is there already; the pane calls it before the
    // row is first shown.
    void BuildRow();

    // The row's widgets, made when first asked for; time and description may be null.
    QLabel *NameLabel();
    QLabel *TimeLabel();
    QLabel *IconLabel();
    QLabel *DescLabel();
    // The lock of a row whose gate exam is not passed yet; null for a row without a gate.
    QLabel *LockLabel();
    // True while the row's gate exam stands between the user and the item.
    bool Locked() const;

    // What the learner has done here: the share watched (media) or read (pages) in thousandths, kept
    // in the record so that a segment counts its rows before they are built. An exam is done when
    // passed, a media or text item from 90 %.
    int Watched() const { return watched; }
    bool Done() const;
    // Sets the share; the row's mark, the segment's count and the pane's course summary follow.
    void SetWatched(int permille);
    // The row's mark: untouched, a thin bar or a check (made with the row).
    WProgress *Mark();
    int Number() const { return number; }
    // "N. name", as the row and the course list name the item.
    QString NumberedName() const;

    // Search rules of a row; the visibility of a row not made yet is only recorded.
    bool Search(const QString &query) override;

    // "h:mm:ss" without a leading "0:" or "0:0"; empty from 24 hours on.
    static QString DurationText(qint64 seconds);
    // True when the HTML fragment holds no visible character (markup and white space only).
    static bool IsBlank(const QString &html);

    ItemKind kind;
    int duration;             // seconds for media and text items; minutes for exams (time allowed)
    QByteArray id;            // the entry's `_id`, 12 bytes
    WExam *gate = nullptr;    // the prerequisite exam that must be passed first, or null
    WSegment *segment = nullptr;  // the segment that holds the row, null at the top level
    QString type;             // the entry's `type` ("vid", "aud", "txt", "dls", "exm")
    QString name;             // the entry's `name` as written (the row shows it numbered and shortened)

protected:
    // shownSeconds is what the time label shows (0 or less: no label).
    // parent: where the record waits until its row is made (the pane's shelf), or null.
    WContent(SCourse *pane, const QJsonObject &entry, int number, ItemKind kind, int duration, qint64 shownSeconds,
             QWidget *parent = nullptr);

    void mouseReleaseEvent(QMouseEvent *event) override;
    // Enter resumes the row the pane marked as where the learner stopped; other keys go on to the window.
    void keyPressEvent(QKeyEvent *event) override;
    void Open();
    void ShowProgress();
    // Done() may have changed: the segment recounts and the pane's summary follows.
    void DoneChanged();

private:
    void BuildDesc();
    void ShowLock();

    QLabel *descLabel = nullptr;
    SCourse *pane;
    bool current = false;
    QLabel *nameLabel = nullptr;  // null until BuildRow
    QLabel *timeLabel = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *lockLabel = nullptr;  // made with the row when it has a gate
    WProgress *mark = nullptr;
    int watched = 0;
    int number;
    qint64 shownSeconds;
    QString desc;          // `desc` as written, for the label
    QString pictureFolder;  // where the description's pictures may come from
    enum { DescUnknown, DescBlank, DescShown } descState = DescUnknown;
};
