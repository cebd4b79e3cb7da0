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

namespace settingsprobe {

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
    q.prepare(QStringLiteral("SELECT val FROM probe_writes WHERE key = ? ORDER BY n"));
    q.addBindValue(key);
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
    q.exec();
}

void Reveal(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(widget);
            QApplication::processEvents();
            return;
        }
}

bool Choose(QComboBox *box, const QString &text)
{
    Reveal(box);
    const int row = box->findText(text);
    if (row < 0)
        return false;
    box->showPopup();
    QAbstractItemView *view = box->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        return false;
    const QModelIndex index = view->model()->index(row, box->modelColumn());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // The list follows the hovering pointer; the release picks the row under it.
    QMouseEvent hover(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &hover);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return QTest::qWaitFor([view] { return !view->isVisible(); });
}

namespace {

void Send(QSlider *slider, QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, slider->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
}

QPoint PointOf(QSlider *slider, int value)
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
    const int span = groove.width() - handle.width();
    const int x = groove.x() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
    return QPoint(x, slider->height() / 2);
}

}  // namespace

void Drag(QSlider *slider, int value, bool release)
{
    Reveal(slider);
    const int start = slider->value();
    const QPoint from = PointOf(slider, start);
    Send(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Several steps, as a hand moves, and a final correction so the handle ends exactly on value.
    for (int i = 1; i <= 5; ++i)
        Send(slider, QEvent::MouseMove, PointOf(slider, start + (value - start) * i / 5), Qt::NoButton, Qt::LeftButton);
    for (int nudge = 0; nudge < 40 && slider->value() != value; ++nudge) {
        const QPoint at = PointOf(slider, value) + QPoint(slider->value() < value ? nudge : -nudge, 0);
        Send(slider, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    if (release)
        Send(slider, QEvent::MouseButtonRelease, PointOf(slider, slider->value()), Qt::LeftButton, Qt::NoButton);
}

}  // namespace settingsprobe
