#pragma once
#include "player/audiosink.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <memory>

class QAudioOutput;
class QIODevice;

// The sound device through Qt's audio output in push mode. Player thread only.
class QtAudioSink : public AudioSink {
public:
    QtAudioSink(const QAudioDeviceInfo &device, const QAudioFormat &format);
    ~QtAudioSink() override;

    void Start(int bufferBytes) override;
    int Error() const override;
    int BufferSize() const override;
    int PeriodSize() const override;
    int BytesFree() const override;
    qint64 Write(const char *data, qint64 size) override;

private:
    std::unique_ptr<QAudioOutput> output;
    QIODevice *io = nullptr;  // owned by the output
};
