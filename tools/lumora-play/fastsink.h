#pragma once
#include "player/audiosink.h"

// Takes every byte at once, so playback runs as fast as decoding allows (measurements only).
class FastSink : public AudioSink {
public:
    explicit FastSink(int bytesPerSecond) : bytesPerSecond(bytesPerSecond) {}
    void Start(int bufferBytes) override { buffer = bufferBytes > 0 ? bufferBytes : bytesPerSecond / 10; }
    int Error() const override { return 0; }
    int BufferSize() const override { return buffer; }
    int PeriodSize() const override { return buffer / 4 > 0 ? buffer / 4 : 1; }
    int BytesFree() const override { return buffer; }
    qint64 Write(const char *, qint64 size) override { return size; }

private:
    int bytesPerSecond;
    int buffer = 0;
};
