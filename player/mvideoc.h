#pragma once
#include "player/mvideo.h"

#include <QRect>
#include <QWidget>

// The CPU surface: paints 32-bit RGB frames (already scaled to about its size by the filter graph) with
// QPainter, wrapping the frame's memory without a copy. GUI thread only.
class MVideoC : public MVideo, public QWidget {
public:
    explicit MVideoC(QWidget *parent = nullptr);

    void SetGeometry(const QPoint &position, const QSize &size) override;
    QWidget *Widget() override { return this; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect area;  // where the picture goes, in the widget's own coordinates
};
