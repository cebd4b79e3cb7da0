#include "player/mvideoc.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

MVideoC::MVideoC(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the page handles clicks, drags and hovering
    hide();
}

void MVideoC::SetGeometry(const QPoint &position, const QSize &size)
{
    area = QRect(QPoint(0, 0), size);
    setGeometry(QRect(position, size));
}

void MVideoC::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only RGB pictures can be wrapped; anything else (a graph built for the other surface) shows black.
    if (!frame || frame->format != AV_PIX_FMT_RGB32 || !frame->data[0] || frame->width <= 0 || frame->height <= 0) {
        painter.fillRect(area, Qt::black);
        return;
    }
    const QImage image(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, image, image.rect());
}

void MVideoC::resizeEvent(QResizeEvent *event)
{
    area = QRect(QPoint(0, 0), event->size());
    QWidget::resizeEvent(event);
}
