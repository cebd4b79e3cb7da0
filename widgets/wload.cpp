/*
 * Draws the spinner from one looping animation value running from 0 to 2 every two seconds:
 * ArcStart and ArcSpan turn it into the arc's position and length, and paintEvent draws that arc,
 * then the percentage. SetProgress starts the loop and shows the widget until progress reaches 1,
 * when Stop halts and hides it.
 */
#include "widgets/wload.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QVariantAnimation>
#include <QtMath>

WLoad::WLoad(QWidget *parent, int diameter, int lineWidth, int textSize, const QColor &arcColor,
             const QColor &backgroundColor)
    : QWidget(parent),
      diameter(diameter),
      lineWidth(lineWidth),
      textSize(textSize),
      arcColor(arcColor),
      backgroundColor(backgroundColor),
      animation(new QVariantAnimation(this))
{
    // The side leaves room for half the pen width on each side of the circle, plus one pixel of
    // margin on each side.
    const int side = diameter + lineWidth + 2;
    setFixedSize(side, side);
    square = rect();
    animation->setStartValue(0.0);
    animation->setEndValue(2.0);
    animation->setDuration(2000);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        value = v.toDouble();
        update();
    });
    hide();
}

void WLoad::SetProgress(double p)
{
    progress = p;
    if (p >= 1) {
        Stop();
        return;
    }
    if (animation->state() != QAbstractAnimation::Running)
        animation->start();
    // The fixed size makes this the whole widget; kept so a resized spinner still draws centred.
    const int side = qMin(width(), height());
    square = QRect((width() - side) / 2, (height() - side) / 2, side, side);
    show();
    update();
}

void WLoad::Stop()
{
    animation->stop();
    hide();
}

bool WLoad::Running() const
{
    return animation->state() == QAbstractAnimation::Running;
}

QString WLoad::Text() const
{
    if (progress <= 0)
        return QString();
    return QStringLiteral("%1%").arg(qRound(progress * 100));
}

int WLoad::ArcStart(double v, int t)
{
    // The start turns 225 degrees over the first half and 495 more over the second, 720 per loop,
    // while t / 2 adds a steady turn; e.g. v = 1.5 gives 472.5 degrees, and at t = 1000 the result
    // is -(500 + 7560) = -8060, negative running clockwise.
    const double d = v <= 1 ? 225 * v : 225 + 495 * (v - 1);
    return -qRound(t / 2 + 16 * d);
}

int WLoad::ArcSpan(double v)
{
    // The span grows from 45 to 315 degrees as v reaches 1 and shrinks back to 45 at 2; e.g. v =
    // 0.5 gives 180 degrees, returned as -2880.
    const double s = v <= 1 ? 45 + 270 * v : 315 - 270 * (v - 1);
    return -qRound(16 * s);
}

QRect WLoad::ArcRect() const
{
    return QRect((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
}

void WLoad::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (backgroundColor.isValid())
        painter.fillRect(square, backgroundColor);

    QPen pen(arcColor, lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawArc(ArcRect(), ArcStart(value, animation->currentTime()), ArcSpan(value));

    const QString text = Text();
    if (text.isEmpty())
        return;
    pen.setColor(QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(pen);
    QFont font = painter.font();
    font.setWeight(75);
    font.setPixelSize(qMax(1, textSize));
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, text);
}
