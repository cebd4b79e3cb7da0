#pragma once
#include "player/av.h"

#include <QPoint>
#include <QSize>

class QWidget;

// A video surface: the widget on which decoded pictures appear. Not a QObject; the surfaces put it
// before their widget base. GUI thread only.
class MVideo {
public:
    virtual ~MVideo() = default;

    // Moves and resizes the surface widget within the player page.
    virtual void SetGeometry(const QPoint &position, const QSize &size) = 0;
    // width > 0: shows the surface, drops the last picture and keeps the video size; otherwise hides it.
    virtual void Start(int width, int height);
    // The frame belongs to the surface after this call (until the next one or the surface's end).
    virtual void SetFrame(AVFrame *frame);
    virtual QWidget *Widget() = 0;

    const AVFrame *Frame() const { return frame.get(); }
    QSize VideoSize() const { return QSize(videoWidth, videoHeight); }

protected:
    av::Frame frame;
    int videoWidth = 0;
    int videoHeight = 0;
};
