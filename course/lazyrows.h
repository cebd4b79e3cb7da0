#pragma once
// Rows of a long pane list made as they come near the view. A course or a library holds thousands of
// rows; building, styling and laying out the widgets of all of them at once took seconds. Each row
// takes its place in the list's layout at once (so order, search and the scroll range work on all of
// them), with an estimated height until it is made. Until then the record waits on a hidden shelf
// outside the pane's widget tree, where the style sheet never polishes it; it moves into the list when
// it is made. GUI thread only.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QBoxLayout;
class QScrollArea;
class QWidget;

class LazyRows : public QObject {
    Q_OBJECT
public:
    // estimate: the height a row is given until the first row made tells the real one.
    LazyRows(QScrollArea *area, int estimate);
    ~LazyRows() override;

    // Builds a row's insides; called once, just before the row is first made.
    std::function<void(QWidget *)> build;

    // Starts over for a new body: the shelf of the old one is deleted later, as the old body is.
    void Reset(QWidget *body);
    // Appends a record (made on the shelf or moved there) to the layout as a row not made yet.
    void AddShelved(QBoxLayout *layout, QWidget *row);
    // Where shelved rows wait; a row may be made with it as its parent. Lives until the next Reset.
    QWidget *Shelf();
    // Room for this many more rows.
    void Reserve(int rows);

    // Makes the row now (it is to be shown, focused or scrolled to); false for a row not listed here.
    bool Make(QWidget *row);
    bool Made(const QWidget *row) const;
    // Shows or hides a row for a search. A row not made yet only records it: showing it the usual way
    // would style it, and a search over thousands of rows would style them all.
    void SetShown(QWidget *row, bool shown);

    // Makes every row that lies in or near the view; runs by itself when the list scrolls, resizes or
    // changes.
    void Fill();
    int Estimate() const { return estimate; }
    int MadeCount() const { return madeCount; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Slot;
    friend class Slot;

    void Watch(QWidget *container);
    void Schedule();
    void MakeSlot(Slot *slot);
    void Measure();
    // The first made row in the view, which Fill keeps in its place.
    QWidget *Anchor() const;

    QScrollArea *area;
    QPointer<QWidget> body;
    QPointer<QWidget> shelf;
    QList<QPointer<QWidget>> containers;  // widgets whose layouts hold slots, in list order
    QHash<const QWidget *, Slot *> slotOf;  // a slot leaves it when its layout deletes it
    int estimate;
    bool measured = false;  // the estimate comes from made rows
    QHash<int, int> heights;  // of the rows made so far, while not measured: how many of each
    bool filling = false;
    bool scheduled = false;
    int madeCount = 0;
};
