#pragma once
#include <mutex>

// Makes the end of a QThread's run visible to ThreadSanitizer. QThread::wait() ends on Qt's own futex,
// which the race detector cannot see in a Qt that is not built for it, so everything the thread did would
// look unordered with what the waiter does next. The run holds this lock for its whole length (Hold, first
// thing in run) and the waiter takes it once after wait() (Joined).
class RunFence {
public:
    std::unique_lock<std::mutex> Hold() { return std::unique_lock<std::mutex>(lock); }
    void Joined() { std::lock_guard<std::mutex> ended(lock); }

private:
    std::mutex lock;
};
