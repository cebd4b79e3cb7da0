#pragma once
#include "player/av.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QString>

// The consumer end of a pipeline as the pipeline sees it: a bounded queue of filtered frames with the verbs
// of a packet queue, and the output the audio is shaped for. Player is the real one; tools put their own in.
// Every verb may be called from any thread.
class FrameQueue {
public:
    virtual ~FrameQueue() = default;

    // The output device for the setting's name, and the format it prefers (the audio graph converts to it).
    virtual QAudioDeviceInfo Device(const QString &name) = 0;
    virtual QAudioFormat Preferred(const QAudioDeviceInfo &device) { return device.preferredFormat(); }
    // Once the audio graph is built: starts consuming in this format.
    virtual void Start(const QAudioDeviceInfo &device, const QAudioFormat &format) = 0;

    virtual void Push(av::Frame frame) = 0;  // may wait for room; the queue owns the frame afterwards
    virtual void Clear() = 0;
    virtual unsigned Size() = 0;
    virtual void DrainWait() = 0;            // until everything queued has been played, or the run ends
    virtual void Stop() = 0;

    virtual bool Running() = 0;
    virtual bool Playing() = 0;
    virtual void SetPlaying(bool value) = 0;
    virtual bool Resync() = 0;
    virtual void SetResync() = 0;            // after a seek: the next picture goes out even while paused
    // Before the item's first picture: whether planar pictures become RGB32 as they leave the queue (the CPU
    // surface's graph hands on planar ones). Queues that do not paint keep them as they are.
    virtual void SetConvertPictures(bool) {}
};
