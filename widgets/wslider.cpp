/*
 * Paints the slider itself: paintEvent scales slider units to pixels, lays out the bar as segments
 * between chapter gaps through PaintSegment, then lets the style draw only the handle. The
 * available fraction limits where presses land and how far drags go, and tool-tip events show the
 * chapter under the pointer.
 */
#include "widgets/wslider.h"

#include "base/brand.h"
#include "widgets/sclickable.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace {

// One proxy for all sliders, owned by the application so it outlives every slider.
QStyle *ClickableStyle()
{
    // If the shared style is destroyed the QPointer turns null and a new one is made; the
    // application is set as its parent.
    static QPointer<SClickable> style;
    if (!style)
        style = new SClickable;
    if (!style->parent())
        style->setParent(qApp);
    return style;
}

}  // namespace

WSlider::WSlider(int minimum, int maximum, int value, QWidget *parent)
    : QSlider(Qt::Horizontal, parent),
      trackColor(0x55, 0x55, 0x55),
      availableColor(0xCC, 0xCC, 0xCC),
      playedColor(QLatin1String(Brand::accentColor))
{
    setRange(minimum, maximum);
    setValue(value);
    setFocusPolicy(Qt::NoFocus);
    // The bar is painted from the left; a mirrored slider in a right-to-left interface would move its
    // handle against the painted played part.
    setLayoutDirection(Qt::LeftToRight);
    setStyle(ClickableStyle());
}

void WSlider::SetAvailable(double n)
{
    // A zero maximum gives fraction 0; e.g. n = 30 with maximum 120 gives 0.25.
    available = maximum() == 0 ? 0 : n / maximum();
    update();
}

void WSlider::SetChapters(const QVector<Mark> &marks)
{
    chapters = marks;
    update();
}

QString WSlider::ChapterTitleAt(int x) const
{
    // Uses width - 1, unlike paintEvent, and the last mark in list order that matches wins; e.g.
    // width 101, maximum 100, marks at 20 and 50: x = 30 gives the first title, x = 10 gives " ".
    const double scale = double(width() - 1) / qMax(maximum(), 1);
    QString title = QStringLiteral(" ");
    for (const Mark &mark : chapters) {
        if (qRound(scale * mark.position) <= x)
            title = mark.title;
    }
    return title;
}

bool WSlider::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip && !chapters.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(e);
        QToolTip::showText(help->globalPos(), ChapterTitleAt(help->pos().x()), this);
        return true;
    }
    return QSlider::event(e);
}

void WSlider::PaintSegment(QPainter &painter, int from, int count, int availableEnd, int playedEnd) const
{
    if (count <= 0)
        return;
    // A two-pixel bar just above the middle; track, available and played are filled in that order,
    // each covering the one before.
    const int top = height() / 2 - 1;
    painter.fillRect(from, top, count, 2, trackColor);
    const int availableCount = qMin(count, availableEnd - from);
    if (availableCount > 0)
        painter.fillRect(from, top, availableCount, 2, availableColor);
    const int playedCount = qMin(count, playedEnd - from);
    if (playedCount > 0)
        painter.fillRect(from, top, playedCount, 2, playedColor);
}

void WSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const double scale = double(w) / qMax(maximum(), 1);
    const int availableEnd = qRound(w * available);
    const int playedEnd = qRound(value() * scale);

    int from = 0;
    for (const Mark &mark : chapters) {
        // E.g. width 100, maximum 100, one mark at 40: columns 0 to 38 are painted, 39 and 40 stay
        // empty, and the last segment runs from 41 to 99.
        const int at = qRound(mark.position * scale);
        // Columns at - 1 and at stay empty: the gap that marks the chapter.
        PaintSegment(painter, from, at - from - 1, availableEnd, playedEnd);
        from = at + 1;
    }
    PaintSegment(painter, from, w - from, availableEnd, playedEnd);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// Presses at or right of the available edge are swallowed without reaching QSlider.
void WSlider::mousePressEvent(QMouseEvent *event)
{
    // No jumping into the part that has not arrived yet.
    if (qRound(event->localPos().x()) >= width() * available)
        return;
    QSlider::mousePressEvent(event);
}

void WSlider::mouseMoveEvent(QMouseEvent *event)
{
    const double limit = width() * available;
    if (event->localPos().x() <= limit) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    // Past the edge a copy of the event with x at the limit is passed on, so a drag holds the
    // handle at the available edge; its acceptance is copied back.
    const QPointF local(limit, 0);
    QMouseEvent clamped(event->type(), local, mapToGlobal(local.toPoint()), event->button(), event->buttons(),
                        event->modifiers());
    QSlider::mouseMoveEvent(&clamped);
    event->setAccepted(clamped.isAccepted());
}
