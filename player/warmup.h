#pragma once
#include "player/filtergraphs.h"

#include <QString>

// Pays, once per process and off the GUI thread, what the first opening of an item would otherwise wait
// for: Qt's audio back end (its plugin, the sound server's connection, the device and its preferred
// format) and FFmpeg's first use of the decoders, the scaler and the filters. Runs on the decoder thread,
// where the audio back end is used from afterwards. Any failure is left to the real opening to report.
void WarmPlayback(const QString &device, const GraphSettings &settings);
