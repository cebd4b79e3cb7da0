#pragma once
#include <QtGlobal>

// Where the player writes interleaved samples: the sound device normally, or a sink that takes bytes at once
// for measurements. Made, used and destroyed on the player thread only.
class AudioSink {
public:
    virtual ~AudioSink() = default;

    // Opens the output with a buffer of about bufferBytes. Afterwards Error() tells whether it worked.
    virtual void Start(int bufferBytes) = 0;
    // 0 while all is well (an underrun is no error), else the output's error code.
    virtual int Error() const = 0;
    virtual int BufferSize() const = 0;  // as granted by the output
    virtual int PeriodSize() const = 0;  // bytes of one write
    virtual int BytesFree() const = 0;
    virtual qint64 Write(const char *data, qint64 size) = 0;
};
