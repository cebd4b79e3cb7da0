#pragma once
// A lecture of four known colour bars, packed with our own tool, and the first picture the engine paints of
// it (with the graph of the GPU or the CPU surface).
#include "player/av.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVector>

namespace colourbars {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Left to right, each a quarter of the width.
QVector<QColor> Colours();

// Encodes two seconds of the bars (with a tone) at pixelFormat ("yuv420p", "yuv420p10le") and packs them
// into out; false with a reason in error.
bool Make(const QString &out, const QString &pixelFormat, QString *error);

// Plays the packed file in the engine with the process settings' vgpu as it is and returns a painted
// frame; null on failure.
av::Frame Paint(const QString &noltPath);

// Whether the picture shows the bars: the centre of each bar within tolerance of its colour.
bool ShowsBars(const QImage &picture, int tolerance, QString *why);

}  // namespace colourbars
