/*
 * Fetches the missing tail of a media file over HTTP on its own thread and appends each arrival to
 * the shared file. StartFile runs on the calling thread: it reads the version byte already on
 * disk, works out the full length, checks free space, shuffles the host list under handOver and
 * queues Fetch to the fetcher thread. Fetch sends one request per attempt. OnData checks each
 * chunk through TakeBody and writes it, and OnFinished chooses between dropping a host, restarting
 * the file, failing and retrying after a pause. busy stays true from StartFile until a handler on
 * the fetcher thread clears it, and StopFile waits for exactly that.
 */
#include "player/downloader.h"

#include "base/brand.h"
#include "base/platform.h"
#include "player/mediafile.h"
#include "base/playerror.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {
// Used as the header allowance while the version byte is still unknown, and as the on-disk length
// from which a newest-version header counts as ready.
constexpr int kLongestHeader = 186;
// Only bits 0 to 9 of a host mask are read; higher bits are ignored.
constexpr int kHostBits = 10;
// StopFile sleeps this long between its checks of busy.
constexpr int kStopPollMs = 5;
// Bounded, so a disk slower than the network never piles the whole file up in memory.
constexpr qint64 kReadBuffer = 4 << 20;
// Set on a reply once its Content-Range and Content-Length have passed TakeBody's checks, so later
// chunks of the same reply skip them.
const char *const kChecked = "lumoraChecked";
}  // namespace

// The queued connections are made before moveToThread and start, so Fetch and Halt run on the
// fetcher thread once its event loop is running.
Downloader::Downloader(MediaFile &file, const QString &hostTemplate, std::function<void()> written)
    : file(file), hostTemplate(hostTemplate), written(std::move(written))
{
    connect(this, &Downloader::FetchQueued, this, &Downloader::Fetch, Qt::QueuedConnection);
    connect(this, &Downloader::HaltQueued, this, &Downloader::Halt, Qt::QueuedConnection);
    moveToThread(this);
    start();
}

// StopFile comes first, so no transfer touches the file any more; only then is the event loop
// ended and the thread joined.
Downloader::~Downloader()
{
    StopFile();
    quit();
    wait();
    fence.Joined();
}

// The manager and the retry timer live on this thread's stack, so pointers to them are published
// only while exec runs. They are cleared before the objects go out of scope, and an unfinished
// reply is aborted first.
void Downloader::run()
{
    const auto held = fence.Hold();
    // The manager, the timer and every reply belong to this thread and end with it.
    QNetworkAccessManager network;
    QTimer retry;
    retry.setSingleShot(true);
    // When the retry pause ends, the next attempt goes out on the fetcher thread.
    connect(&retry, &QTimer::timeout, this, &Downloader::Fetch);
    manager = &network;
    pause = &retry;
    exec();
    if (reply)
        reply->abort();
    reply = nullptr;
    pause = nullptr;
    manager = nullptr;
}

// Lists the indices of the set bits among the lowest kHostBits. A zero or negative mask, or one
// with none of those bits set, gives the single host 0. Example: mask 0b101 gives [0, 2].
QVector<int> Downloader::HostList(int hostMask)
{
    QVector<int> list;
    if (hostMask > 0)
        for (int i = 0; i < kHostBits; ++i)
            if (hostMask & (1 << i))
                list.append(i);
    if (list.isEmpty())
        list.append(0);
    return list;
}

// hosts must not be empty. Requests go round the hosts in order, and each full round switches
// between the two numbers 2h and 2h+1 of host h. Example: hosts [3, 5] and requests 0 to 3 give 6,
// 10, 7, 11.
int Downloader::HostNumber(const QVector<int> &hosts, int request)
{
    const int count = hosts.size();
    return 2 * hosts.at(request % count) + (request / count) % 2;
}

// Adds one second for every two full rounds of the hosts, capped at kMaxTimeoutMs. Example: with 3
// hosts, requests 0 to 5 get 1000 ms, requests 6 to 11 get 2000 ms, and every request from 114 on
// gets 20000 ms.
int Downloader::TimeoutMs(int request, int hostCount)
{
    return std::min((request / (2 * hostCount) + 1) * 1000, kMaxTimeoutMs);
}

QString Downloader::Message() const
{
    std::lock_guard<std::mutex> locker(messageLock);
    return message;
}

void Downloader::SetMessage(const QString &text)
{
    std::lock_guard<std::mutex> locker(messageLock);
    message = text;
}

// Returns true when the header can be read now: the file is whole, or it starts with the newest
// version and holds at least kLongestHeader bytes. Throws EX when the first byte cannot be read,
// when it names a newer version, or when the drive lacks room for what is missing. When the file
// is whole, no fetch is queued and busy stays false.
bool Downloader::StartFile(const QString &name, qint64 size, int hostMask)
{
    // A transfer still running is ended first; this blocks until the fetcher thread lets go of the
    // file.
    if (busy)
        StopFile();
    error = 0;
    requestCount = 0;
    stopping = false;
    headerReady = false;
    SetMessage({});

    const qint64 length = std::max<qint64>(file.Length(), 0);
    // An empty file is taken as the newest version until its first byte arrives; OnData then
    // recomputes fullLength from that byte.
    int version = kNewestMediaVersion;
    if (length > 0) {
        char first = 0;
        if (file.ReadAt(0, &first, 1) != 1)
            throw EX{ErrFileRead, file.Error(), {}};
        version = static_cast<unsigned char>(first);
    }
    if (version > kNewestMediaVersion)
        throw EX{ErrNewerFile, 0, {}};
    fileVersion = version;
    received = length;
    containerSize = size;
    fullLength = size + HeaderLength(version);
    if (length >= fullLength) {
        headerReady = true;
        return true;
    }

    const qint64 missing = fullLength - length;
    // A negative free count skips the space check.
    const qint64 free = Platform::FreeBytes(file.Path());
    if (free >= 0 && free < missing) {
        // Rounded up: "at least N MB" must never ask for less than is short.
        const qint64 shortMiB = (missing - free + 1048575) / 1048576;
        // Example: 1 byte short gives 1 MiB, and exactly 1048576 bytes short also gives 1. The
        // value is clamped to INT_MAX.
        throw EX{ErrFileSpace, int(std::min<qint64>(shortMiB, INT_MAX)),
                 Platform::DriveText(file.Path()) + QChar(0x200E)};
    }

    {
        // hosts and path are written under handOver, and Fetch takes the same lock before reading
        // them, which orders these writes before its reads.
        std::lock_guard<std::mutex> handing(handOver);
        hosts = HostList(hostMask);
        auto *random = QRandomGenerator::global();
        // Fisher–Yates shuffle. (t * (n + 1)) >> 32 maps the 32-bit random value onto 0..n.
        // Example: n = 3 and t = 2^31 give index 2.
        for (int n = hosts.size() - 1; n >= 1; --n) {
            const quint64 t = random->generate();
            std::swap(hosts[n], hosts[int((t * quint64(n + 1)) >> 32)]);
        }
        path = pathPrefix + name + QStringLiteral(".nolt");
    }
    // busy is set before the fetch is queued, so a StopFile that comes right after waits for it.
    busy = true;
    emit FetchQueued();

    // With fewer bytes, or an older version, the caller must poll HeaderReady, which OnData sets
    // after the first write.
    if (version == kNewestMediaVersion && length >= kLongestHeader) {
        headerReady = true;
        return true;
    }
    return false;
}

// Blocks until the fetcher thread clears busy. It must not run on the fetcher thread itself, whose
// event loop would then never get to Halt. stopping is set before Halt is queued, so any handler
// already queued sees it.
void Downloader::StopFile()
{
    stopping = true;
    emit HaltQueued();
    while (busy)
        QThread::msleep(kStopPollMs);
}

// An aborted reply finishes, and OnFinished then clears busy because stopping is set. A pending
// retry pause is stopped here instead, since its Fetch will not run. A Fetch still queued clears
// busy by itself when it sees stopping.
void Downloader::Halt()
{
    if (reply)
        reply->abort();  // its finished handler clears busy
    if (pause && pause->isActive()) {
        pause->stop();
        busy = false;
    }
}

// Each call sends one GET for the bytes after received, to the host HostNumber picks for request
// number k, and counts the request before sending it.
void Downloader::Fetch()
{
    { std::lock_guard<std::mutex> taken(handOver); }  // what StartFile wrote is seen from here on
    // Ends without a request once a stop is asked for or an error is recorded; a retry timer that
    // fires after a stop ends the transfer this way.
    if (stopping || error != 0) {
        busy = false;
        return;
    }
    // The list starts with at least one host, so it is empty only after redirect answers have
    // removed every one.
    if (hosts.isEmpty()) {
        error = ErrNoHost;
        busy = false;
        return;
    }
    const int k = requestCount;
    const int count = hosts.size();
    const QString host = hostTemplate.arg(HostNumber(hosts, k));
    QUrl url(QStringLiteral("http://") + host);
    // Decoded mode: whatever the course's path holds ('?', '#', '%') stays inside the path.
    url.setPath(url.path() + path, QUrl::DecodedMode);
    url.setQuery(QStringLiteral("bytes=%1&r=%2&f=%3&v=%4")
                     .arg(received.load())
                     .arg(k)
                     .arg(fileVersion.load())
                     .arg(Brand::protocolVersion));
    // hostText is used only in the retry message.
    QString hostText = QStringLiteral("http://") + host;
    if (hostText.endsWith(QLatin1Char('/')))
        hostText.chop(1);

    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs(k, count));
    // Redirects are not followed: OnFinished treats any 3xx as the host lacking the file and drops
    // that host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    requestCount = k + 1;
    QNetworkReply *sent = manager->get(request);
    sent->setReadBufferSize(kReadBuffer);
    reply = sent;
    // The host's position at send time travels with the reply, so OnFinished drops the entry that
    // was asked.
    const int hostIndex = k % count;
    // Each handler captures its own reply, so signals from a reply that has since been replaced
    // are told apart.
    connect(sent, &QNetworkReply::readyRead, this, [this, sent] { OnData(sent); });
    connect(sent, &QNetworkReply::finished, this,
            [this, sent, hostIndex, count, hostText] { OnFinished(sent, hostIndex, count, hostText); });
    emit Sent(url, request.transferTimeout());
}

// Start and length are checked only on the first chunk of a reply, against the position at that
// moment. A missing Content-Range is accepted. Example: at position 1000, an answer of "bytes
// 0-..." is aborted. A Content-Length that would carry position past limit also aborts the reply.
QByteArray Downloader::TakeBody(QNetworkReply *answer, qint64 position, qint64 limit)
{
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (answer->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        answer->readAll();  // an error page is not part of the file
        return {};
    }
    if (!answer->property(kChecked).toBool()) {
        const QByteArray range = answer->rawHeader("Content-Range");
        if (!range.isEmpty()) {
            static const QRegularExpression start(QStringLiteral("^bytes (\\d+)-"));
            const auto match = start.match(QString::fromLatin1(range));
            if (!match.hasMatch() || match.captured(1).toLongLong() != position) {
                answer->abort();
                return {};
            }
        }
        bool known = false;
        const qint64 length = answer->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && position + length > limit) {
            answer->abort();
            return {};
        }
        answer->setProperty(kChecked, true);
    }
    return answer->readAll();
}

void Downloader::OnData(QNetworkReply *answer)
{
    // Chunks from a reply that has been replaced or cleared are ignored.
    if (answer != reply)
        return;
    if (stopping) {
        answer->abort();
        return;
    }
    // Until the first byte names the version, the longer header is allowed for.
    QByteArray data = TakeBody(answer, received, received == 0 ? containerSize + kLongestHeader : fullLength);
    if (data.isEmpty())
        return;
    SetMessage({});
    // Example: an empty file whose first byte is version v gives fullLength = containerSize +
    // HeaderLength(v).
    if (received == 0)
        fullLength = containerSize + HeaderLength(static_cast<unsigned char>(data.at(0)));
    const qint64 room = fullLength - received;
    // Example: with fullLength 1000 and received 990, a 25-byte chunk keeps 10 bytes and then
    // aborts the reply.
    const bool overflow = data.size() > room;
    if (overflow)
        data.truncate(int(std::max<qint64>(room, 0)));
    if (!data.isEmpty()) {
        // A failed write ends the transfer for good: with stopping and error set, the finished
        // handler and any Fetch clear busy without retrying.
        if (!file.WriteAt(received, data.constData(), data.size())) {
            stopping = true;
            error = ErrFileWrite;
            answer->abort();
            return;
        }
        received += data.size();
        headerReady = true;
        // Called on the fetcher thread after every successful write.
        if (written)
            written();
    }
    if (overflow)
        answer->abort();  // the file is whole; whatever else the host sends is not ours
}

// The HTTP status decides the next step. 3xx drops the host and tries again at once, 500 empties
// the file and starts over at the newest version, any other status from 501 up ends with that
// status as the error, and everything else retries after a pause.
void Downloader::OnFinished(QNetworkReply *answer, int hostIndex, int hostCount, const QString &hostText)
{
    const QNetworkReply::NetworkError networkError = answer->error();
    const int status = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // deleteLater, because this runs inside the reply's own finished signal.
    answer->deleteLater();
    if (answer == reply)
        reply = nullptr;

    if (stopping) {
        busy = false;
        return;
    }
    if (received >= fullLength) {
        busy = false;  // whole, even if the host then failed to close the transfer cleanly
        return;
    }
    if (status >= 300 && status <= 399) {
        // Removing a host shifts the later ones down; HostNumber keeps cycling by request count
        // over the shorter list.
        if (hostIndex < hosts.size())
            hosts.remove(hostIndex);
        Fetch();
    } else if (status == 500) {
        // The file is truncated and refetched from byte 0. A failed truncate ends the transfer
        // with ErrFileWrite.
        fileVersion = kNewestMediaVersion;
        received = 0;
        fullLength = containerSize + HeaderLength(kNewestMediaVersion);
        if (file.Truncate())
            Fetch();
        else
            error = ErrFileWrite;
    } else if (status > 500) {
        error = status;
    } else {
        // Network errors, 4xx, and a transfer that ended cleanly before the file was whole: the reader
        // would otherwise wait forever for bytes nobody is fetching.
        Retry(networkError, hostCount, hostText);
    }
    // A retry leaves busy set while its pause runs.
    if (error != 0)
        busy = false;
}

// The pause grows by two steps with every full round of the hosts, from 2 up to 20 steps. Example:
// with 2 hosts and requestCount 4, steps = min(1, 9) * 2 + 2 = 4, which is 400 ms at the player's
// step. The message appears from 12 steps on and is cleared by the next data.
void Downloader::Retry(int networkError, int hostCount, const QString &hostText)
{
    const int steps = std::min(requestCount / (2 * hostCount), 9) * 2 + 2;
    if (steps > 10)
        SetMessage(tr("Error %1 while downloading from %2").arg(networkError).arg(hostText));
    pause->start(steps * pauseStepMs);
}
