/*
 * A clickable frame with a centred spinner and label. SetBusy restarts the spinner from zero or
 * stops it, and mouseReleaseEvent emits Clicked only while the frame is not busy.
 */
#include "widgets/bload.h"

#include "widgets/wload.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

BLoad::BLoad(const QString &text, QWidget *parent) : QFrame(parent)
{
    spinner = new WLoad(this, 12, 2, 0, QColor(0xFF, 0xFF, 0xFF));
    label = new QLabel(text, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 7);
    row->setSpacing(6);
    // The stretches on both sides keep the spinner and the label centred as one group.
    row->addStretch();
    row->addWidget(spinner);
    row->addWidget(label);
    row->addStretch();
    setCursor(Qt::PointingHandCursor);
}

void BLoad::SetBusy(bool on)
{
    busy = on;
    if (on)
        spinner->SetProgress(0);
    else
        spinner->Stop();
}

void BLoad::SetText(const QString &text)
{
    label->setText(text);
}

QString BLoad::Text() const
{
    return label->text();
}

void BLoad::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The release must land inside the frame, so pressing and then dragging out cancels the click.
    if (!busy && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit Clicked();
}
