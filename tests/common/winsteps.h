#pragma once
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wcontent.h"
#include "player/decoder.h"
#include "tests/common/dialogs.h"
#include "tests/common/tempstore.h"

#include <QtTest>
#include <memory>

// A window over a private store, for a test class that makes one window per case: OpenStore() in init(),
// MakeWin() in the case, Reset() in cleanup().
class WinFixture {
protected:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<Win> win;

    bool OpenStore()
    {
        store = std::make_unique<TempStore>();
        return store->Open();
    }
    // The window, on the screen.
    void MakeWin()
    {
        win = std::make_unique<Win>();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    }
    // The dialogs the case left open, then the window, then the store.
    void Reset()
    {
        testdialogs::CloseAll();
        win.reset();
        store.reset();
    }
};

// Opens an item as a click would, once the engine has taken the opens before it. The window refuses a
// click while two opens are still queued, so a slow first open (a cold start, a loaded machine) would
// otherwise make a test skip the item it meant to open.
inline void OpenWhenEngineIdle(Win &win, WContent *item)
{
    QVERIFY2(QTest::qWaitFor([&win] { return win.Engine()->pendingOpens.load() == 0; }, 30000),
             "the engine never took the earlier opens");
    win.OpenItem(item);
}

// Opens the stored course (lid, cid) as its tile would and waits until it is open and its pane takes
// clicks; false when that does not happen in time.
inline bool OpenCourseAndWait(Win &win, const QByteArray &lid, const QByteArray &cid, int timeoutMs = 5000)
{
    win.Course(lid, cid, false);
    return QTest::qWaitFor([&win] { return win.CourseOpen() && win.Side()->isEnabled(); }, timeoutMs);
}

// The row of the open course whose identifier is idHex, as T (WMedia, WExam, ...); null when there is none
// or it is of another kind.
template <typename T = WContent>
T *CourseItem(const Win &win, const QString &idHex)
{
    for (WContent *item : win.Side()->CoursePane()->Items())
        if (item->IdHex() == idHex)
            return qobject_cast<T *>(item);
    return nullptr;
}

// Whether a recorded Playing report (second, jumped) reached the second; for a QSignalSpy or a QueuedSpy.
template <typename Spy>
bool Reached(const Spy &playing, int second)
{
    for (const auto &report : playing)
        if (report[0].toInt() >= second)
            return true;
    return false;
}
