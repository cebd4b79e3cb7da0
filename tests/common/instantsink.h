#pragma once
// An audio sink that takes every byte at once: for tests that look at how items open or decode, not at
// sound, and need no sound server.
#include "player/audiosink.h"
#include "player/decoder.h"
#include "player/player.h"

#include <memory>

struct InstantSink : AudioSink {
    void Start(int bytes) override { buffer = bytes; }
    int Error() const override { return 0; }
    int BufferSize() const override { return buffer; }
    int PeriodSize() const override { return 4096; }
    int BytesFree() const override { return buffer; }
    qint64 Write(const char *, qint64 size) override { return size; }
    int buffer = 0;

    static void Install(Decoder &decoder)
    {
        decoder.Output().SetSinkFactory([](const QAudioDeviceInfo &, const QAudioFormat &) {
            return std::unique_ptr<AudioSink>(new InstantSink);
        });
    }
};
