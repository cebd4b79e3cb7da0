#pragma once
// Icon engine that draws an icon from SVG text held in memory (icons whose SVG is edited at run time).
#include <QByteArray>
#include <QIconEngine>

class SVGIconEngine : public QIconEngine {
public:
    explicit SVGIconEngine(const QByteArray &svg);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

    const QByteArray &Data() const { return data; }

private:
    QByteArray data;  // implicitly shared between clones
};
