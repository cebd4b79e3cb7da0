#pragma once
// A timer on the GUI thread for soak tests: while workers fetch, its ticks must keep arriving. Not a speed
// figure: a long gap means something blocked the thread.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class GuiBeat : public QObject {
public:
    explicit GuiBeat(int intervalMs = 20, QObject *parent = nullptr);
    void Stop() { timer.stop(); }
    int Ticks() const { return ticks; }
    qint64 LongestGapMs() const { return longestGap; }
    qint64 ElapsedMs() const { return clock.elapsed(); }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    int ticks = 0;
};
