#pragma once
// A segment of the course content pane: a head that opens and closes it like an accordion, an optional
// description and the segment's item rows. Starts closed; the description label is made when it first
// opens, the rows' widgets as they come near the view (or all at its first opening, for rows added
// without the pane's LazyRows). GUI thread only.
#include "widgets/wsearch.h"

#include <QList>

class LazyRows;
class QLabel;
class QVBoxLayout;
class WContent;
class WSegHead;

class WSegment : public WSearch {
    Q_OBJECT
public:
    WSegment(const QString &name, const QString &description, QWidget *parent = nullptr);

    // Appends an item row to the segment's content. With rows, the row is made when it comes near the
    // view of the open segment; without, every row is made when the segment first opens.
    void AddItem(WContent *item, LazyRows *rows = nullptr);
    const QList<WContent *> &Items() const { return items; }

    QString Name() const { return name; }
    QString Description() const { return description; }
    bool IsOpen() const { return open; }
    bool HoldsCurrent() const { return holdsCurrent; }

    void SetOpen(bool open);
    void Toggle() { SetOpen(!open); }
    // Called by a row of this segment when it becomes current or stops being current: a current row
    // opens the segment and locks its head; the segment stays open afterwards.
    void HoldCurrent(bool current);
    // Counts the rows that are done into the head ("n of m done"); works on the records, so the count
    // is right before the rows are built.
    void CountDone();
    int DoneCount() const { return doneCount; }

    // Searches every row first; visible when the query is empty, a row matched or its own keys match.
    bool Search(const QString &query) override;

    WSegHead *Head() const { return head; }
    QWidget *Content() const { return content; }
    // Made when first asked for; null when the description is blank.
    QLabel *DescLabel();

private:
    QString name;
    QString description;
    bool open = false;
    bool holdsCurrent = false;
    WSegHead *head;
    QWidget *content;
    QVBoxLayout *contentLayout;
    QLabel *descLabel = nullptr;
    bool descBuilt = false;  // the description label is made (or the description is blank)
    bool rowsBuilt = false;  // the rows' widgets are made (rows not made as they come into view)
    LazyRows *rows = nullptr;
    int doneCount = 0;
    QList<WContent *> items;

    void BuildDesc();
};
