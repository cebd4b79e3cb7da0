#pragma once
#include <QString>

// Ends playback of one item: thrown on the decoder thread and caught by Decoder::PlayItem, which reports it
// through Error unless the stop was asked for. Code 0 means "stopped" and is never shown.
// Never thrown through FFmpeg: its callbacks keep the triple and return an AVERROR instead.
struct EX {
    int code = 0;
    int value = 0;    // an FFmpeg error, a file error number or a count
    QString message;  // often empty
};
