#include "download/sdownloader.h"

#include "base/brand.h"
#include "base/mediaref.h"
#include "base/platform.h"
#include "player/downloader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kLongestHeader = 186;
constexpr int kStopPollMs = 10;
}  // namespace

SDownloader::SDownloader()
{
    connect(this, &SDownloader::OpenQueued, this, &SDownloader::OpenJob, Qt::QueuedConnection);
    connect(this, &SDownloader::AbortQueued, this, &SDownloader::Abort, Qt::QueuedConnection);
    moveToThread(this);
    start();
}

SDownloader::~SDownloader()
{
    running = false;
    quit();
    wait();
    fence.Joined();
}

void SDownloader::run()
{
    const auto held = fence.Hold();
    // Everything the transfer touches is made here, so it belongs to this thread and ends with it.
    QNetworkAccessManager network;
    network.setAutoDeleteReplies(true);
    QTimer retry;
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, this, [this] {
        if (running)
            Request(pausedVersion, pausedHost, pausedRetry);
        else
            Finish();
    });
    manager = &network;
    pause = &retry;
    exec();
    // Going down: nobody is left to take a report.
    active = false;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
    }
    reply = nullptr;
    file.close();
    pause = nullptr;
    manager = nullptr;
    busy = false;
}

void SDownloader::Start(qint64 id, const QString &templateAddress, const QString &filePath, qint64 size)
{
    busy = true;
    running = true;
    {
        std::lock_guard<std::mutex> handing(jobLock);
        jobs.push_back({id, templateAddress, filePath, size});
    }
    emit OpenQueued();
}

void SDownloader::OpenJob()
{
    Job next;
    {
        std::lock_guard<std::mutex> taken(jobLock);
        if (jobs.empty())
            return;
        next = std::move(jobs.front());
        jobs.pop_front();
    }
    Open(next.entry, next.address, next.filePath, next.size);
}

void SDownloader::Stop(bool wait)
{
    running = false;
    emit AbortQueued();
    if (!wait)
        return;
    // The worker's end handling needs nothing from the caller's thread, so this ends.
    while (busy)
        QThread::msleep(kStopPollMs);
}

qint64 SDownloader::ExpectedLength(const QString &filePath, qint64 size)
{
    return MediaFileLength(filePath, size);
}

double SDownloader::Fraction() const
{
    return expected > 0 ? double(file.pos()) / double(expected) : 0.0;
}

void SDownloader::Open(qint64 id, const QString &templateAddress, const QString &filePath, qint64 size)
{
    entry = id;
    address = templateAddress;
    code = -1;
    writeError = 0;
    entrySize = size;
    file.setFileName(filePath);
    // Unbuffered: every arrival reaches the disk at once, and a failed write leaves no bytes in a buffer
    // that the position would already count.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const int detail = file.error();
        file.close();
        busy = false;
        emit Report(entry, 0.0, 2, detail);
        return;
    }
    const qint64 present = file.size();
    int version = kNewestMediaVersion;
    if (present > 0) {
        char first = 0;
        if (file.read(&first, 1) != 1) {
            const int detail = file.error();
            file.close();
            busy = false;
            emit Report(entry, 0.0, 2, detail);
            return;
        }
        version = static_cast<unsigned char>(first);
    }
    expected = size + Downloader::HeaderLength(version);
    if (present >= expected) {
        file.close();
        busy = false;
        emit Report(entry, 1.0, 0, 0);
        return;
    }
    const double fraction = double(present) / double(expected);
    if (!file.seek(present)) {
        const int detail = file.error();
        file.close();
        busy = false;
        emit Report(entry, fraction, 2, detail);
        return;
    }
    const qint64 free = Platform::FreeBytes(filePath);
    if (free >= 0 && free < expected - present) {
        file.close();
        busy = false;
        emit Report(entry, fraction, 1, 0);
        return;
    }
    active = true;
    emit Report(entry, fraction, 0, 0);
    Request(version, 0, 0);
}

void SDownloader::Request(int version, int host, int retry)
{
    QUrl url(address.arg(retry % 2 ? QStringLiteral("s") : QString(), QString::number(host)));
    url.setQuery(QStringLiteral("r=%1&f=%2&v=%3&bytes=%4").arg(retry).arg(version).arg(Brand::protocolVersion).arg(file.pos()));
    QNetworkRequest request(url);
    request.setTransferTimeout(idleTimeoutMs);
    // A 3xx names the host to ask next; it must reach the end rules, not be followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *sent = manager->get(request);
    reply = sent;
    connect(sent, &QNetworkReply::readyRead, this, [this, sent] { OnData(sent); });
    connect(sent, &QNetworkReply::finished, this,
            [this, sent, version, host, retry] { OnFinished(sent, version, host, retry); });
}

void SDownloader::OnData(QNetworkReply *answer)
{
    if (answer != reply || !running)
        return;
    const qint64 position = file.pos();
    QByteArray data = Downloader::TakeBody(answer, position, position == 0 ? entrySize + kLongestHeader : expected);
    if (data.isEmpty())
        return;
    // A file fetched from its first byte takes the header length of the version it arrives in.
    if (file.pos() == 0)
        expected = entrySize + Downloader::HeaderLength(static_cast<unsigned char>(data.at(0)));
    const qint64 room = expected - file.pos();
    const bool overflow = data.size() > room;
    if (overflow)
        data.truncate(int(qMax<qint64>(room, 0)));
    if (file.write(data) != data.size()) {
        code = 3;
        writeError = file.error();
        // The next request asks for what is really on disk.
        file.seek(file.size());
        answer->abort();
        return;
    }
    emit Report(entry, Fraction(), 0, 0);
    if (overflow)
        answer->abort();  // the file is whole; the rest is not ours
}

void SDownloader::OnFinished(QNetworkReply *answer, int version, int host, int retry)
{
    const QNetworkReply::NetworkError networkError = answer->error();
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer == reply)
        reply = nullptr;
    if (!active)
        return;
    // Whole, even if the host then failed to close the transfer cleanly.
    if (file.pos() >= expected) {
        Finish();
        return;
    }
    // Qt leaves an unfollowed 3xx without a network error; the status still decides.
    if (running && (networkError != QNetworkReply::NoError || status >= 300)) {
        if (status >= 300 && status <= 399) {
            Request(version, status - 300, 0);
            return;
        }
        if (status < 300) {
            // A write that failed on a full volume would fail again on every retry: say so instead.
            const qint64 free = code == 3 ? Platform::FreeBytes(file.fileName()) : -1;
            if (free >= 0 && free < expected - file.pos()) {
                code = 1;
                Finish();
                return;
            }
            pausedVersion = version;
            pausedHost = host;
            pausedRetry = retry + 1;
            pause->start(retryPauseMs);
            return;
        }
        if (status == 400) {
            if (file.resize(0) && file.seek(0)) {
                expected = entrySize + Downloader::HeaderLength(kNewestMediaVersion);
                Request(0, 0, 0);
                return;
            }
            code = 400;
        } else {
            code = status;
        }
    }
    Finish();
}

void SDownloader::Abort()
{
    if (reply)
        reply->abort();  // its finished handler ends the transfer
    if (pause && pause->isActive()) {
        pause->stop();
        Finish();
    }
}

void SDownloader::Finish()
{
    if (!active)
        return;
    active = false;
    const double fraction = Fraction();
    // The repositioning after a failed write clears the file's error; the report still names it.
    const int detail = file.error() != QFileDevice::NoError ? int(file.error()) : writeError;
    file.close();
    // Free before the report: the queue may handle it before this thread runs on, and starts the next
    // entry only on a free worker.
    busy = false;
    emit Report(entry, fraction, code, detail);
}
