/*
 * Caches heightForWidth results in a ring of eight width and height pairs. The ring is cleared
 * when the text or margins differ from those last measured, or on any change event.
 */
#include "course/ldesc.h"

#include <QEvent>

LDesc::LDesc(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

int LDesc::heightForWidth(int width) const
{
    if (text() != measuredText || contentsMargins() != measuredMargins) {
        for (Height &known : heights)
            known = Height();
        measuredText = text();
        measuredMargins = contentsMargins();
    }
    for (const Height &known : heights)
        if (known.width == width)
            return known.height;
    const int height = QLabel::heightForWidth(width);
    // A ninth distinct width overwrites the oldest entry, because next wraps from 7 back to 0.
    heights[next] = {width, height};
    next = (next + 1) % kWidths;
    return height;
}

void LDesc::changeEvent(QEvent *event)
{
    // Font, style, direction and the like change the measure; none of them comes often.
    for (Height &known : heights)
        known = Height();
    QLabel::changeEvent(event);
}
