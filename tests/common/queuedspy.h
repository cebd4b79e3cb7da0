#pragma once
// Records a worker's signal on the test's thread. QSignalSpy records on the sending thread, so a test that
// reads it while the worker goes on sending races with it; this spy's list is only touched here. `sent`
// counts on the sending thread, for a test that must know what went out while its own thread is busy.
#include <QList>
#include <QObject>
#include <QVariant>
#include <atomic>
#include <type_traits>

class QueuedSpy : public QObject, public QList<QList<QVariant>> {
public:
    template <typename Sender, typename... Args>
    QueuedSpy(Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) {
            append(QList<QVariant>{QVariant::fromValue(std::decay_t<Args>(args))...});
        }, Qt::QueuedConnection);
        connect(sender, signal, this, [this] { ++sent; }, Qt::DirectConnection);
    }
    std::atomic<int> sent{0};
};
