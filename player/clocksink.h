#pragma once
#include "player/audiosink.h"

#include <QtGlobal>
#include <functional>

// Stands in for a sound device that cannot be opened or has failed: it takes bytes at the pace a device
// would play them, measured by the system clock, and discards them, so pictures, position reports and the
// end of the item keep their timing. Player thread only.
class ClockSink : public AudioSink {
public:
    // Nanoseconds from any fixed start; the default is the monotonic system clock.
    using Clock = std::function<qint64()>;

    ClockSink(qint64 bytesPerSecond, int bytesPerFrame, Clock clock = {});

    void Start(int bufferBytes) override;
    int Error() const override { return 0; }
    int BufferSize() const override { return buffer; }
    int PeriodSize() const override { return period; }
    int BytesFree() const override;
    qint64 Write(const char *data, qint64 size) override;

private:
    void Drain() const;

    qint64 bytesPerSecond;
    int bytesPerFrame;
    Clock clock;
    int buffer = 0;
    int period = 0;
    // What a device would still hold: it runs dry while nothing is written (pause), as a real one does.
    mutable double held = 0;
    mutable qint64 lastNs = 0;
};
