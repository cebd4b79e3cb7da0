/*
 * Switches between a 36-pixel label alone and a 170-pixel label with a slider as the pointer
 * enters and leaves; the slider covers indexes 0 to 35 and starts at 5, the 1.0x rate.
 */
#include "player/wrate.h"

#include <QHBoxLayout>

WRate::WRate(QWidget *parent)
    : QWidget(parent), slider(new WSlider(0, 35, 5, this)), label(new QLabel(RateText(5), this))
{
    setFixedSize(restWidth, 40);
    slider->hide();
    label->setFixedSize(36, 16);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("background: #DDD; color: #111; border-radius: 3px; font-size: 12px; "
                                        "padding: 2px 3px; font-weight: bold"));

    // The bottom margin lines the label up with the icons of the buttons beside it.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 14);
    row->setSpacing(6);
    row->addWidget(slider);
    row->addWidget(label);
}

QString WRate::RateText(int step)
{
    // Rounded to one decimal: index 12 gives (12 + 5) / 10 = 1.7, shown as "1.7x".
    return QString::asprintf("%01.1fx", RateOf(step));
}

void WRate::SetRateText(int step)
{
    label->setText(RateText(step));
}

void WRate::enterEvent(QEvent *event)
{
    // The wider fixed width is what gives the slider room; leaveEvent hides it and restores the
    // label-only width.
    setFixedWidth(hoverWidth);
    slider->show();
    QWidget::enterEvent(event);
}

void WRate::leaveEvent(QEvent *event)
{
    slider->hide();
    setFixedWidth(restWidth);
    QWidget::leaveEvent(event);
}
