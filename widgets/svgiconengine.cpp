/*
 * Draws icons from the SVG bytes given at construction: paint parses them into a new renderer on
 * each call and draws nothing when they are invalid, and pixmap rasterises through paint onto a
 * transparent image.
 */
#include "widgets/svgiconengine.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

SVGIconEngine::SVGIconEngine(const QByteArray &svg) : data(svg) {}

void SVGIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    QSvgRenderer renderer(data);
    if (renderer.isValid())
        renderer.render(painter, rect);
}

QPixmap SVGIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    if (size.isEmpty())
        return QPixmap();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter is scoped so it has ended before the image is turned into a pixmap.
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    return QPixmap::fromImage(image);
}

QIconEngine *SVGIconEngine::clone() const
{
    return new SVGIconEngine(*this);
}
