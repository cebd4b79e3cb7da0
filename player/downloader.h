#pragma once
#include "base/mediaref.h"
#include "player/fetcher.h"
#include "player/runfence.h"

#include <QNetworkReply>
#include <QString>
#include <QThread>
#include <QUrl>
#include <QVector>
#include <atomic>
#include <functional>
#include <mutex>

class MediaFile;
class QNetworkAccessManager;
class QTimer;

// Completes the playing item's media file from the delivery hosts: asks host after host for the missing
// tail ("?bytes=received"), writes every arrival straight into the shared file under its lock, and retries
// transient failures with growing pauses and time-outs until the file is complete, a host answers with a
// permanent status, every host has said it lacks the file, or the item stops.
//
// The object is moved to its own thread, which owns the network manager, the reply and the retry timer.
// StartFile and StopFile run on the decoder thread; the atomics are read by any thread; hosts, path,
// requestCount and fullLength are written by StartFile while the fetcher thread is idle and used by it
// afterwards; message is guarded by its own lock.
class Downloader : public QThread, public Fetcher {
    Q_OBJECT
public:
    static constexpr int kMaxTimeoutMs = 20000;

    // hostTemplate: the delivery host address without scheme, %1 = host number ("cdn%1.example.org/").
    // written: called on the fetcher thread after each successful write (the decoder's AvailableSeconds).
    // No parent: the object moves to its own thread, so its owner deletes it (the decoder's unique_ptr).
    Downloader(MediaFile &file, const QString &hostTemplate, std::function<void()> written = {});
    ~Downloader() override;

    bool StartFile(const QString &name, qint64 containerSize, int hostMask) override;
    void SetPathPrefix(const QString &prefix) override { pathPrefix = prefix; }
    void StopFile() override;

    qint64 Received() const override { return received; }
    bool HeaderReady() const override { return headerReady; }
    int Error() const override { return error; }
    bool Busy() const override { return busy; }
    QString Message() const override;

    int RequestCount() const { return requestCount; }

    // The rules of the host rotation, shared with anything that must predict a request.
    static QVector<int> HostList(int hostMask);  // before the shuffle
    static int HostNumber(const QVector<int> &hosts, int request);
    static int TimeoutMs(int request, int hostCount);
    static int HeaderLength(int version) { return MediaHeaderLength(version); }
    // The bytes of a successful answer that may be appended to a file of `position` bytes: the answer must
    // start there (a host that ignores "bytes" sends the file from its start) and cannot carry the file past
    // `limit` bytes, else it is aborted. Error pages are drained. Empty when there is nothing to write.
    static QByteArray TakeBody(QNetworkReply *answer, qint64 position, qint64 limit);

    // The pause between retries grows in steps of this many milliseconds (100 in the player).
    void SetPauseStep(int ms) { pauseStepMs = ms; }

signals:
    // Fetcher thread: a request went out (url with its query, the transfer time-out it carries).
    void Sent(const QUrl &url, int timeoutMs);
    // Internal: queued to this object's own thread. A queued call without arguments, connected before the
    // thread started, hands nothing over through Qt's lock, which the race detector cannot see.
    void FetchQueued();
    void HaltQueued();

protected:
    void run() override;

private:
    void Fetch();
    void OnData(QNetworkReply *reply);
    void OnFinished(QNetworkReply *reply, int hostIndex, int hostCount, const QString &hostText);
    void Retry(int networkError, int hostCount, const QString &hostText);
    void Halt();
    void SetMessage(const QString &text);

    MediaFile &file;
    const QString hostTemplate;
    const std::function<void()> written;

    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> headerReady{false};
    std::atomic<int> error{0};
    std::atomic<qint64> received{0};
    std::atomic<int> fileVersion{3};
    std::atomic<int> requestCount{0};
    std::atomic<int> pauseStepMs{100};

    QVector<int> hosts;      // remaining host indices, shuffled
    QString pathPrefix;      // decoder thread, before StartFile
    QString path;
    qint64 containerSize = 0;
    qint64 fullLength = 0;   // header + container; follows the version byte of a file fetched from byte 0

    RunFence fence;
    std::mutex handOver;  // StartFile writes the fields below under it; the fetcher thread takes it in Fetch
    mutable std::mutex messageLock;
    QString message;

    // Fetcher thread only.
    QNetworkAccessManager *manager = nullptr;
    QTimer *pause = nullptr;
    QNetworkReply *reply = nullptr;
};
