#pragma once
// A source that appends a known file to the media file from a thread of its own, the way the delivery
// fetcher does: chunk by chunk, under the file lock, counting `received` after each write. It can hold
// still at a byte count (stallAt) while staying busy, end early, or fail.
#include "player/fetcher.h"
#include "player/mediafile.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <thread>

class GrowingFetcher : public Fetcher {
public:
    GrowingFetcher(MediaFile &file, QByteArray content, int chunk, int intervalMs, qint64 stallAt = -1)
        : stallAt(stallAt), file(file), content(std::move(content)), chunk(chunk), intervalMs(intervalMs)
    {
    }
    ~GrowingFetcher() override { StopFile(); }

    bool StartFile(const QString &, qint64, int) override
    {
        StopFile();
        file.Truncate();
        received = 0;
        stopping = false;
        busy = true;
        writer = std::thread([this] { Run(); });
        return false;
    }
    void SetPathPrefix(const QString &) override {}
    void StopFile() override
    {
        stopping = true;
        if (writer.joinable())
            writer.join();
        busy = false;
    }
    qint64 Received() const override { return received; }
    bool HeaderReady() const override { return received > 0; }
    int Error() const override { return error; }
    bool Busy() const override { return busy; }
    QString Message() const override { return QStringLiteral("slow host"); }

    std::atomic<qint64> received{0};
    std::atomic<int> error{0};
    std::atomic<bool> busy{false};
    std::atomic<qint64> stallAt;
    std::atomic<bool> endAtStall{false};  // at the stall point the transfer ends instead of waiting
    std::atomic<int> errorAtStall{0};     // with endAtStall: the code it ends with, set just before busy clears
    std::atomic<int> startDelayMs{0};     // the first bytes arrive this late

private:
    void Run()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(startDelayMs));
        while (!stopping && received < content.size()) {
            const qint64 limit = stallAt < 0 ? content.size() : std::min<qint64>(stallAt, content.size());
            if (received < limit) {
                const qint64 n = std::min<qint64>(chunk, limit - received);
                if (!file.WriteAt(received, content.constData() + received, n)) {
                    error = 13;
                    break;
                }
                received += n;
            } else if (endAtStall) {
                error = errorAtStall.load();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
        busy = false;
    }

    MediaFile &file;
    const QByteArray content;
    const int chunk;
    const int intervalMs;
    std::atomic<bool> stopping{false};
    std::thread writer;
};
