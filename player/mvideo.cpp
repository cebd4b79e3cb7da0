/*
 * Shared surface behaviour: Start drops the old picture or hides the widget; SetFrame takes the
 * frame and repaints.
 */
#include "player/mvideo.h"

#include <QWidget>

void MVideo::Start(int width, int height)
{
    if (width <= 0) {
        Widget()->hide();
        return;
    }
    frame.reset();
    videoWidth = width;
    videoHeight = height;
    Widget()->show();
    Widget()->update();
}

void MVideo::SetFrame(AVFrame *next)
{
    frame.reset(next);
    Widget()->update();
}
