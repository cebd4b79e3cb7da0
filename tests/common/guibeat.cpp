/*
 * Watches the GUI thread: each tick records the longest time since the previous tick and counts
 * the ticks.
 */
#include "tests/common/guibeat.h"

#include <algorithm>

GuiBeat::GuiBeat(int intervalMs, QObject *parent) : QObject(parent)
{
    clock.start();
    connect(&timer, &QTimer::timeout, this, [this] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
        ++ticks;
    });
    timer.start(intervalMs);
}
