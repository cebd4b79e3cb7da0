/*
 * Wraps a QAudioOutput in push mode: Start sets the buffer size and opens the output, and Write
 * pushes bytes into the QIODevice that start returned.
 */
#include "player/qtaudiosink.h"

#include <QAudioOutput>

QtAudioSink::QtAudioSink(const QAudioDeviceInfo &device, const QAudioFormat &format)
    : output(std::make_unique<QAudioOutput>(device, format))
{
}

QtAudioSink::~QtAudioSink()
{
    output->stop();
}

void QtAudioSink::Start(int bufferBytes)
{
    output->setBufferSize(bufferBytes);
    io = output->start();
}

int QtAudioSink::Error() const
{
    const QAudio::Error error = output->error();
    // An underrun is not treated as a failure, but a start that returned no device reports
    // OpenError even when Qt reports no error.
    if (error == QAudio::NoError || error == QAudio::UnderrunError)
        return io ? 0 : int(QAudio::OpenError);
    return int(error);
}

int QtAudioSink::BufferSize() const
{
    return output->bufferSize();
}

int QtAudioSink::PeriodSize() const
{
    return output->periodSize();
}

int QtAudioSink::BytesFree() const
{
    return output->bytesFree();
}

qint64 QtAudioSink::Write(const char *data, qint64 size)
{
    return io ? io->write(data, size) : -1;
}
