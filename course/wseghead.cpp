/*
 * The head row of a segment: an elided name with the full name as tooltip, a done counter, and an
 * arrow whose icon follows the open state and whose opacity follows clickability. Left clicks
 * reach the owning segment's Toggle only while the head is clickable, which the segment sets
 * through SetClickable.
 */
#include "course/wseghead.h"

#include "course/wsegment.h"
#include "widgets/icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

WSegHead::WSegHead(WSegment *segment, const QString &name)
    : QWidget(segment), arrow(new QLabel(this)), doneLabel(new QLabel(this)), segment(segment)
{
    setObjectName(QStringLiteral("head"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 0);
    layout->setSpacing(0);
    // The name is elided at the right to a width measured in MeasuringFont; the tooltip keeps the
    // full text.
    auto *label = new QLabel(MeasuringFont().elidedText(name, Qt::ElideRight, 2300), this);
    label->setObjectName(QStringLiteral("name"));
    label->setToolTip(name);
    layout->addWidget(label);
    layout->addStretch();
    doneLabel->setObjectName(QStringLiteral("done"));
    doneLabel->setContentsMargins(8, 2, 6, 0);
    // The counter stays hidden until SetDone reports at least one listed row.
    doneLabel->hide();
    layout->addWidget(doneLabel);
    layout->addWidget(arrow);
    // ArrowOpacity reads this effect back, so it starts at full opacity.
    opacity = new QGraphicsOpacityEffect(arrow);
    opacity->setOpacity(1);
    arrow->setGraphicsEffect(opacity);
    SetArrow(false);
}

void WSegHead::SetClickable(bool value)
{
    clickable = value;
    opacity->setOpacity(value ? 0.999 : 0.3);
}

void WSegHead::SetDone(int done, int listed)
{
    doneLabel->setText(tr("Done %1 Of %2.").arg(done).arg(listed));
    // SetDone(2, 5) shows 2 of 5; a listed count of 0 hides the label.
    doneLabel->setVisible(listed > 0);
}

qreal WSegHead::ArrowOpacity() const
{
    return opacity->opacity();
}

void WSegHead::SetArrow(bool open)
{
    arrow->setPixmap(iconMap.value(open ? QStringLiteral("dw") : QStringLiteral("uw")));
}

void WSegHead::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release on a clickable head toggles; other buttons and a locked head do nothing.
    if (event->button() == Qt::LeftButton && clickable)
        segment->Toggle();
}
