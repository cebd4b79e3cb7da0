/*
 * Shows a still picture for an item. SetImage loads it from the course folder and computes a
 * heavily blurred copy once. paintEvent fills black, draws the blurred copy over the whole widget
 * at 80% opacity, then draws the picture scaled into a centred square. An empty name or a failed
 * load hides the widget.
 */
#include "player/mimage.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

namespace {

QPixmap Blur(const QPixmap &source, qreal radius)
{
    // Blurs through a temporary graphics scene; the output is filled black first, so anything the
    // blur leaves uncovered is black rather than transparent.
    QGraphicsScene scene;
    auto *item = new QGraphicsPixmapItem(source);  // owned by the scene
    auto *effect = new QGraphicsBlurEffect;        // owned by the item
    effect->setBlurRadius(radius);
    effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(effect);
    scene.addItem(item);
    QPixmap out(source.size());
    out.fill(Qt::black);
    QPainter painter(&out);
    scene.render(&painter, QRectF(), QRectF(0, 0, source.width(), source.height()));
    return out;
}

}  // namespace

MImage::MImage(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the page handles clicks, drags and hovering
    hide();
}

void MImage::SetFolder(const QString &path) { folder = QDir(path); }

void MImage::SetImage(const QString &name)
{
    // Both pixmaps are cleared first, so an empty name or a failed load hides the widget instead
    // of keeping the previous picture.
    picture = QPixmap();
    blurred = QPixmap();
    if (!name.isEmpty())
        picture.load(folder.filePath(name));
    if (picture.isNull()) {
        hide();
        return;
    }
    // The blur is computed once per image rather than on every paint.
    blurred = Blur(picture, 60);
    show();
    update();
}

QRect MImage::BackdropRect(const QSize &size)
{
    const int w = size.width(), h = size.height();
    const int e = qMax(w, h);
    const int f = e / 60;
    // For a 1200x600 widget: e is 1200 and f is 20, giving the rectangle (-20, -300, 1220, 1240),
    // which reaches past every edge.
    return QRect((w - e) / 2 - f, (h - e) / 2, e + f, e + 2 * f);
}

QRect MImage::PictureRect(const QSize &size)
{
    const int w = size.width(), h = size.height();
    const int g = qMin(w, h);
    // The square's side is two thirds of the shorter side: 1200x600 gives side 400 at (400, 100).
    const int s = g - g / 3;
    return QRect((w - s) / 2, (h - s) / 2, s, s);
}

void MImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The backdrop is drawn at 80% opacity over the black fill, which darkens it.
    painter.setOpacity(0.8);
    painter.drawPixmap(BackdropRect(size()), blurred);
    painter.setOpacity(1);
    painter.drawPixmap(PictureRect(size()), picture);
}
