/*
 * Helpers for tests that work the settings pane with real mouse input and record every row
 * inserted into the configs table, using a trigger in the same database. WatchWrites has to run
 * first: until then probe_writes may not exist, and Writes and AllWrites then return empty lists.
 * It also empties the log, so earlier inserts, StoreRow's among them, are not counted. All queries
 * go through the default database connection. Drag and Release share heldAt, so Release lets go at
 * the point where the last Drag stopped.
 */
#include "settingsprobe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVariant>
#include <QWindow>

namespace settingsprobe {

// The && chain stops at the first failing statement and returns false. IF NOT EXISTS means a
// second call neither fails nor adds a second trigger, so each insert is still logged once.
bool WatchWrites()
{
    QSqlQuery q;
    // REPLACE deletes the old row and inserts the new one, so every save is one insert.
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS probe_writes (n INTEGER PRIMARY KEY, key TEXT, val BLOB)")) &&
           q.exec(QStringLiteral("DELETE FROM probe_writes")) &&
           q.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS probe_count AFTER INSERT ON configs BEGIN "
                                 "INSERT INTO probe_writes (key, val) VALUES (new.key, new.val); END"));
}

QByteArrayList Writes(const QString &key)
{
    QByteArrayList values;
    QSqlQuery q;
    // n is an INTEGER PRIMARY KEY that grows with each logged insert, so ordering by it gives the
    // order of the writes.
    q.prepare(QStringLiteral("SELECT val FROM probe_writes WHERE key = ? ORDER BY n"));
    q.addBindValue(key);
    // If the query fails, for example when WatchWrites never ran, the result is an empty list, the
    // same as for no writes.
    if (q.exec())
        while (q.next())
            values << q.value(0).toByteArray();
    return values;
}

QStringList AllWrites()
{
    QStringList all;
    QSqlQuery q;
    if (q.exec(QStringLiteral("SELECT key, val FROM probe_writes ORDER BY n")))
        while (q.next())
            all << q.value(0).toString() + QLatin1Char('=') + QString::fromUtf8(q.value(1).toByteArray());
    return all;
}

QByteArray Stored(const QString &key)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT val FROM configs WHERE key = ?"));
    q.addBindValue(key);
    // A failed query and an absent row both give the same marker.
    if (!q.exec() || !q.next())
        return "<missing>";
    return q.value(0).toByteArray();
}

void StoreRow(const QString &key, const QByteArray &value)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    // The result of exec is ignored. With the trigger in place this write is logged too, which is
    // why tests call WatchWrites again after it.
    q.exec();
}

void Reveal(QWidget *widget)
{
    // Only the nearest enclosing scroll area is scrolled. A widget with no scroll area above it is
    // left as it is.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(widget);
            // Events are processed so the new scroll position is in effect before any click is
            // computed from it.
            QApplication::processEvents();
            return;
        }
}

bool Choose(QComboBox *box, const QString &text)
{
    Reveal(box);
    // findText matches the text exactly and case-sensitively. On no match, false is returned
    // before any popup opens.
    const int row = box->findText(text);
    if (row < 0)
        return false;
    box->showPopup();
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    const QModelIndex index = view->model()->index(row, box->modelColumn());
    // The row is scrolled into view first so that its visualRect lies inside the viewport.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The list follows the hovering pointer; the release picks the row under it.
    QMouseEvent hover(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &hover);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // True only if the popup closes within the wait, which shows that the click was taken as a
    // choice.
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

namespace {

// The pixel column of the slider where the handle's centre sits for value.
int ColumnOf(QSlider *slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = value;
    option.sliderValue = value;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // Example: the groove starts at x 0 and is 110 px wide, and the handle is 10 px wide, so span
    // is 100. For range 0..100 and value 30, this returns 0 + 5 + 30 = 35. Only widths are used,
    // so the result is a column of a horizontal slider.
    const int span = groove.width() - handle.width();
    return groove.x() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
}

// Where the last Drag left the pointer, in the slider's window.
QPoint heldAt;

}  // namespace

void Drag(QSlider *slider, int value, bool release)
{
    Reveal(slider);
    // Through the window, as the mouse does, so the pane's kinetic scroller sees the drag too.
    QWidget *top = slider->window();
    QWindow *window = top->windowHandle();
    const int y = slider->height() / 2;
    auto at = [&](int x) { return slider->mapTo(top, QPoint(x, y)); };
    // The press lands on the handle where the current value puts it, so the slider grabs its
    // handle instead of paging.
    const int start = slider->value();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at(ColumnOf(slider, start)));
    // Five moves at 10 ms each, at fifths of the distance. Example: from 10 to 60 they aim at 20,
    // 30, 40, 50 and 60. Integer division truncates uneven steps.
    for (int i = 1; i <= 5; ++i) {
        QTest::qWait(10);
        QTest::mouseMove(window, at(ColumnOf(slider, start + (value - start) * i / 5)));
    }
    // Pixels and values do not map one to one: a few single-pixel steps settle on the value.
    int x = ColumnOf(slider, value);
    // At most 20 one-pixel moves, each toward the target. If the value is still off after that,
    // the pointer simply stays where it ended.
    for (int nudge = 0; nudge < 20 && slider->value() != value; ++nudge) {
        x += slider->value() < value ? 1 : -1;
        QTest::mouseMove(window, at(x));
    }
    // Stored in window coordinates so Release sends its event to the same spot, possibly from a
    // later call.
    heldAt = at(x);
    if (release)
        Release(slider);
}

void Release(QSlider *slider)
{
    // Called without a prior Drag, the release goes to a default-constructed point.
    QTest::mouseRelease(slider->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, heldAt);
}

}  // namespace settingsprobe
