#pragma once
#include "app/win.h"
#include "player/decoder.h"

#include <QtTest>

// Opens an item as a click would, once the engine has taken the opens before it. The window refuses a
// click while two opens are still queued, so a slow first open (a cold start, a loaded machine) would
// otherwise make a test skip the item it meant to open.
inline void OpenWhenEngineIdle(Win &win, WContent *item)
{
    QVERIFY2(QTest::qWaitFor([&win] { return win.Engine()->pendingOpens.load() == 0; }, 30000),
             "the engine never took the earlier opens");
    win.OpenItem(item);
}
