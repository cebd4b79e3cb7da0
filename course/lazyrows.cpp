#include "course/lazyrows.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

// A row's place in its list's layout: the estimated height until the row is made, then the row itself.
class LazyRows::Slot : public QLayoutItem {
public:
    Slot(LazyRows *owner, QWidget *container, QWidget *row)
        : owner(owner), container(container), row(row), item(row)
    {
    }
    ~Slot() override
    {
        if (owner && owner->slotOf.value(row) == this)
            owner->slotOf.remove(row);
    }

    // A hidden row has no size, as with a widget's own layout item.
    QSize sizeHint() const override { return made ? item.sizeHint() : QSize(0, Height()); }
    QSize minimumSize() const override { return made ? item.minimumSize() : QSize(0, Height()); }
    QSize maximumSize() const override
    {
        return made ? item.maximumSize() : isEmpty() ? QSize(0, 0) : QSize(QLAYOUTSIZE_MAX, Height());
    }
    Qt::Orientations expandingDirections() const override
    {
        return made ? item.expandingDirections() : Qt::Orientations();
    }
    // A row hidden by a search takes no room, made or not.
    bool isEmpty() const override { return row->isHidden(); }
    void setGeometry(const QRect &rect) override
    {
        at = rect;
        if (made)
            item.setGeometry(rect);
    }
    QRect geometry() const override { return made ? item.geometry() : at; }
    bool hasHeightForWidth() const override { return made && item.hasHeightForWidth(); }
    int heightForWidth(int width) const override { return made ? item.heightForWidth(width) : -1; }
    // Also for a row not made: a box layout gives no room to a hidden item only when it has a widget.
    QWidget *widget() override { return row; }
    void invalidate() override { item.invalidate(); }

    int Height() const { return owner && !isEmpty() ? owner->estimate : 0; }

    QPointer<LazyRows> owner;
    QWidget *container;
    QWidget *row;
    bool made = false;
    QWidgetItem item;
    QRect at;
};

LazyRows::LazyRows(QScrollArea *area, int estimate) : QObject(area), area(area), estimate(estimate)
{
    area->viewport()->installEventFilter(this);
}

LazyRows::~LazyRows()
{
    for (Slot *slot : qAsConst(slotOf))
        slot->owner = nullptr;
    delete shelf;
}

void LazyRows::Reset(QWidget *newBody)
{
    for (Slot *slot : qAsConst(slotOf))
        slot->owner = nullptr;  // the old layouts go with the old body
    slotOf.clear();
    containers.clear();
    if (body)
        body->removeEventFilter(this);
    // Deleted later, right before the old body it belongs to (SetBody follows): unmade rows live here.
    if (shelf)
        shelf->deleteLater();
    shelf = nullptr;
    body = newBody;
    measured = false;
    heights.clear();
    madeCount = 0;
    if (body) {
        body->installEventFilter(this);
        Watch(body);
    }
}

QWidget *LazyRows::Shelf()
{
    if (!shelf) {
        shelf = new QWidget;  // never shown; a top-level widget, so no pane polishes what it holds
        // Nor its own styling request, which would style every row it holds.
        QCoreApplication::removePostedEvents(shelf, QEvent::PolishRequest);
    }
    return shelf;
}

void LazyRows::Watch(QWidget *container)
{
    if (!containers.isEmpty() && containers.last() == container)
        return;  // rows come in list order: mostly the list of the row before
    for (const QPointer<QWidget> &known : qAsConst(containers))
        if (known == container)
            return;
    containers.append(container);
    if (container != body)
        container->installEventFilter(this);
}

void LazyRows::Reserve(int rows)
{
    slotOf.reserve(slotOf.size() + rows);
}

void LazyRows::AddShelved(QBoxLayout *layout, QWidget *row)
{
    QWidget *container = layout->parentWidget();
    Watch(container);
    if (row->parentWidget() != Shelf())
        row->setParent(Shelf());  // not hidden explicitly: it counts as shown until a search hides it
    // Every new widget asks to be styled on the next turn of the event loop; a shelved row is styled
    // when it is made and shown.
    QCoreApplication::removePostedEvents(row, QEvent::PolishRequest);
    auto *slot = new Slot(this, container, row);
    slotOf.insert(row, slot);
    layout->addItem(slot);
}

bool LazyRows::Made(const QWidget *row) const
{
    const Slot *slot = slotOf.value(row);
    return !slot || slot->made;
}

bool LazyRows::Make(QWidget *row)
{
    Slot *slot = slotOf.value(row);
    if (!slot)
        return false;
    if (!slot->made)
        MakeSlot(slot);
    return true;
}

void LazyRows::SetShown(QWidget *row, bool shown)
{
    Slot *slot = slotOf.value(row);
    if (!slot || slot->made) {
        row->setVisible(shown);
        return;
    }
    if (row->isHidden() == !shown)
        return;
    // What showing or hiding does to a child of a widget that was never shown, without the styling.
    row->setAttribute(Qt::WA_WState_ExplicitShowHide, true);
    row->setAttribute(Qt::WA_WState_Hidden, !shown);
    if (QLayout *layout = slot->container->layout())
        layout->invalidate();
    Schedule();
}

void LazyRows::MakeSlot(Slot *slot)
{
    QWidget *row = slot->row;
    const bool hidden = row->isHidden();
    if (build)
        build(row);
    row->setParent(slot->container);  // leaves it hidden
    slot->made = true;
    if (!hidden)
        row->show();
    ++madeCount;
    slot->invalidate();
    if (QLayout *layout = slot->container->layout())
        layout->invalidate();
    if (!measured && !hidden) {
        const int width = slot->container->width();
        const int height =
            row->hasHeightForWidth() && width > 0 ? row->heightForWidth(width) : row->sizeHint().height();
        if (height > 0)
            ++heights[height];
    }
}

void LazyRows::Measure()
{
    // The rows made first tell the height the others get until they are made: the most common one,
    // as rows differ a little by what they show (a lock, a time, a description).
    if (measured || heights.isEmpty())
        return;
    measured = true;
    int best = estimate, count = 0;
    for (auto it = heights.constBegin(); it != heights.constEnd(); ++it)
        if (it.value() > count) {
            best = it.key();
            count = it.value();
        }
    heights.clear();
    if (best == estimate)
        return;
    estimate = best;
    for (const QPointer<QWidget> &container : qAsConst(containers))
        if (container && container->layout())
            container->layout()->invalidate();
}

void LazyRows::Schedule()
{
    if (scheduled)
        return;
    scheduled = true;
    QTimer::singleShot(0, this, [this] {
        scheduled = false;
        Fill();
    });
}

void LazyRows::Fill()
{
    QWidget *viewport = area->viewport();
    if (filling || !body || !viewport->isVisible() || !body->isVisible())
        return;
    filling = true;
    // Half a view above and below, so that a short scroll finds its rows made.
    const int margin = viewport->height() / 2;
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bool madeAny = false;
        // A made row in the view keeps its place on the screen: rows made above it rarely have
        // exactly the estimated height, and the list under the reader's eyes would jump.
        QPointer<QWidget> anchor = Anchor();
        const int anchorY = anchor ? anchor->mapTo(viewport, QPoint(0, 0)).y() : 0;
        for (int c = 0; c < containers.size(); ++c) {
            QWidget *container = containers.at(c);
            if (!container || !container->isVisible() || !container->layout())
                continue;
            const QPoint origin = container->mapFrom(viewport, QPoint(0, 0));
            const QRect view(origin.x(), origin.y() - margin, viewport->width(), viewport->height() + 2 * margin);
            QLayout *layout = container->layout();
            for (int i = 0, n = layout->count(); i < n; ++i) {
                auto *slot = dynamic_cast<Slot *>(layout->itemAt(i));
                if (!slot || slot->made || slot->isEmpty())
                    continue;
                const QRect place = slot->geometry();
                if (!place.isValid() || place.bottom() < view.top())
                    continue;
                if (place.top() > view.bottom())
                    break;
                MakeSlot(slot);
                madeAny = true;
            }
        }
        Measure();
        if (!madeAny)
            break;
        if (anchor) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (const int moved = anchor->mapTo(viewport, QPoint(0, 0)).y() - anchorY)
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + moved);
        }
    }
    filling = false;
}

QWidget *LazyRows::Anchor() const
{
    // Taken before any row is made: showing a row lays its list out at once.
    QWidget *viewport = area->viewport();
    for (const QPointer<QWidget> &container : containers) {
        if (!container || !container->isVisible() || !container->layout())
            continue;
        const int top = container->mapFrom(viewport, QPoint(0, 0)).y();
        QLayout *layout = container->layout();
        for (int i = 0, n = layout->count(); i < n; ++i) {
            auto *slot = dynamic_cast<Slot *>(layout->itemAt(i));
            if (!slot || !slot->made || slot->isEmpty())
                continue;
            const QRect place = slot->geometry();
            if (place.top() >= top + viewport->height())
                break;
            if (place.bottom() >= top)
                return slot->row;
        }
    }
    return nullptr;
}

bool LazyRows::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:  // also a segment that opens: its rows show with it, as they always did
        Fill();
        break;
    case QEvent::Move:  // the scroll area scrolls by moving the body
    case QEvent::Resize:
        if (watched == body || watched == area->viewport())
            Fill();
        else
            Schedule();
        break;
    case QEvent::LayoutRequest:
        Schedule();
        break;
    default:
        break;
    }
    return false;
}
