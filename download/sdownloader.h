#pragma once
#include "player/runfence.h"

#include <QFile>
#include <QString>
#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Fetches one queued media file at a time into its course folder, from its present length to its end.
// The object moves to its own thread, which runs an event loop and owns the network manager, the reply,
// the file and the retry pause. Start and Stop are called on the GUI thread; everything else runs on the
// worker thread. busy and running are the only fields both threads touch; busy is cleared, with the file
// closed, before the end report is sent.
class SDownloader : public QThread {
    Q_OBJECT
public:
    static constexpr int kIdleTimeoutMs = 30000;
    static constexpr int kRetryPauseMs = 15000;

    // No parent: the object lives in its own thread; its owner deletes it (which ends the thread).
    SDownloader();
    ~SDownloader() override;

    // GUI thread. address holds %1 for the scheme suffix ("" or "s") and %2 for the host number.
    // entry travels back with every report, so a late report never lands on the wrong row.
    void Start(qint64 entry, const QString &address, const QString &filePath, qint64 size);
    // GUI thread. Asks the transfer to end; with wait, returns only once the file is closed.
    void Stop(bool wait);
    bool Busy() const { return busy; }

    // Length the finished file must have: size plus the header of the version in its first byte
    // (the newest version while the file is missing or empty). Any thread.
    static qint64 ExpectedLength(const QString &filePath, qint64 size);

    // The pause before a retry after a failure without an HTTP status (15 s in the program).
    void SetRetryPause(int ms) { retryPauseMs = ms; }
    // How long a transfer may stay idle before it is aborted (30 s in the program).
    void SetIdleTimeout(int ms) { idleTimeoutMs = ms; }

signals:
    // Internal: queued to this object's own thread. A queued call without arguments, connected before the
    // thread started, hands nothing over through Qt's lock, which the race detector cannot see.
    void OpenQueued();
    void AbortQueued();
    // fraction: present length / expected; code 0 for progress, else the end code; detail: the file's
    // error number.
    void Report(qint64 entry, double fraction, int code, int detail);

protected:
    void run() override;

private:
    void Open(qint64 entry, const QString &address, const QString &filePath, qint64 size);
    void OpenJob();
    // The file Start asks for, handed to the worker thread under jobLock.
    struct Job {
        qint64 entry = 0;
        QString address, filePath;
        qint64 size = 0;
    };
    std::mutex jobLock;
    std::deque<Job> jobs;
    void Request(int version, int host, int retry);
    void OnData(QNetworkReply *reply);
    void OnFinished(QNetworkReply *reply, int version, int host, int retry);
    void Abort();
    void Finish();
    double Fraction() const;

    RunFence fence;
    std::atomic<bool> busy{false};
    std::atomic<bool> running{false};
    std::atomic<int> retryPauseMs{kRetryPauseMs};
    std::atomic<int> idleTimeoutMs{kIdleTimeoutMs};

    // Worker thread only.
    qint64 entry = 0;
    qint64 entrySize = 0;
    qint64 expected = 0;
    int code = -1;
    int writeError = 0;
    bool active = false;  // a file is open and its end report is still due
    QString address;
    QFile file{this};  // a child, so it moves to the worker's thread with the object
    QNetworkAccessManager *manager = nullptr;
    QNetworkReply *reply = nullptr;
    QTimer *pause = nullptr;
    int pausedVersion = 0;
    int pausedHost = 0;
    int pausedRetry = 0;
};
