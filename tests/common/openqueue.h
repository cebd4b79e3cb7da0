#pragma once
// A frame queue with no sound device behind it that takes every frame at once and never pauses: the
// pipeline runs as fast as it decodes. Header only and free of QtTest, so the fuzz targets use it too.
#include "player/framequeue.h"

class OpenQueue : public FrameQueue {
public:
    explicit OpenQueue(int sampleRate) : sampleRate(sampleRate) {}

    QAudioDeviceInfo Device(const QString &) override { return {}; }
    // 16-bit stereo at the rate given.
    QAudioFormat Preferred(const QAudioDeviceInfo &) override
    {
        QAudioFormat f;
        f.setSampleRate(sampleRate);
        f.setChannelCount(2);
        f.setSampleType(QAudioFormat::SignedInt);
        f.setSampleSize(16);
        return f;
    }
    void Start(const QAudioDeviceInfo &, const QAudioFormat &) override { running = true; }
    void Push(av::Frame) override {}
    void Clear() override {}
    unsigned Size() override { return 0; }
    void DrainWait() override {}
    void Stop() override { running = false; }
    bool Running() override { return running; }
    bool Playing() override { return true; }
    void SetPlaying(bool) override {}
    bool Resync() override { return false; }
    void SetResync() override {}

protected:
    const int sampleRate;
    bool running = false;
};
