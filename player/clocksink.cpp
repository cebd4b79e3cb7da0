/*
 * A sink with no device, where written bytes drain in real time at bytesPerSecond, timed by the
 * given clock or by the steady clock.
 */
#include "player/clocksink.h"

#include <chrono>

namespace {
constexpr int kPeriodsPerBuffer = 5;

qint64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

ClockSink::ClockSink(qint64 bytesPerSecond, int bytesPerFrame, Clock clock)
    : bytesPerSecond(qMax<qint64>(bytesPerSecond, 1)), bytesPerFrame(qMax(bytesPerFrame, 1)),
      clock(clock ? std::move(clock) : Clock(SteadyNs))
{
}

void ClockSink::Start(int bufferBytes)
{
    // Whole sample frames, so that a period never splits one.
    buffer = qMax(bufferBytes / bytesPerFrame, kPeriodsPerBuffer) * bytesPerFrame;
    // With 4-byte frames and 1000 requested bytes, the buffer is 1000 and the period is 1000 / 4 /
    // 5 * 4 = 200.
    period = buffer / bytesPerFrame / kPeriodsPerBuffer * bytesPerFrame;
    held = 0;
    lastNs = clock();
}

void ClockSink::Drain() const
{
    const qint64 now = clock();
    // At 192000 bytes per second, 10 ms since the last drain removes 1920 bytes, and held never
    // falls below empty.
    held = qMax(0.0, held - double(now - lastNs) * double(bytesPerSecond) / 1e9);
    lastNs = now;
}

int ClockSink::BytesFree() const
{
    Drain();
    return int(qMax(0.0, double(buffer) - held));
}

qint64 ClockSink::Write(const char *, qint64 size)
{
    Drain();
    held += double(size);
    return size;
}
