#pragma once
#include "player/filtergraphs.h"

#include <QImage>
#include <QString>
#include <QVector>

// What one item needs from the settings and the course, copied on the GUI thread when it is opened: the
// pipeline reads only this copy, never the live settings a pane may be assigning meanwhile.
struct ItemSettings {
    GraphSettings graphs;
    QString device = QStringLiteral("Default Output Device");  // adevice
    bool lowVariant = false;                                    // vlow
    int cacheMiB = 2;                                           // pcache
    bool continuePlayback = false;                              // pcont: resume where the item was left
    QString courseFolder;
    QString pathPrefix;        // the course's path on the delivery hosts
    QVector<QImage> overlays;  // composited onto the video; none: a fully transparent image

    // GUI thread: from the process settings (defaults without them). The engine's one reader of that object.
    static ItemSettings Current();
};
