/*
 * Adds and checks lumora-play's delivery options and, when they are set, hands a Downloader to the
 * decoder. Read fills Settings only when at least one of the four options is given, and then
 * requires a host template and a size. Prepare checks the file name, gives the downloader to the
 * decoder and fills the media reference from the name, size and mask. PrintTotals reports the
 * downloader's counters at the end, through the pointer Prepare returned.
 */
#include "fetchplay.h"

#include "player/decoder.h"
#include "player/downloader.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <cstdio>
#include <memory>

namespace fetchplay {

void AddOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {QStringLiteral("hosts"), QStringLiteral("fetch the missing part from delivery hosts at this address template "
                                                 "(as LUMORA_DELIVERY, %1 = host number)"), QStringLiteral("TEMPLATE")},
        {QStringLiteral("path"), QStringLiteral("the course's path on the hosts: lid/segment/cid"), QStringLiteral("PATH")},
        {QStringLiteral("size"), QStringLiteral("container size of the file in bytes (with --hosts)"), QStringLiteral("BYTES")},
        {QStringLiteral("mask"), QStringLiteral("delivery host mask of the file: decimal, 0x.. or 0b.. (default 0)"), QStringLiteral("M")},
    });
}

bool Read(const QCommandLineParser &parser, Settings *settings, QString *error)
{
    // With none of the four options, Settings keeps its defaults and Active() stays false.
    const bool any = parser.isSet(QStringLiteral("hosts")) || parser.isSet(QStringLiteral("path")) ||
                     parser.isSet(QStringLiteral("size")) || parser.isSet(QStringLiteral("mask"));
    if (!any)
        return true;
    settings->hosts = parser.value(QStringLiteral("hosts"));
    // The template must contain %1 and no scheme; a value holding "://" is refused.
    if (!settings->hosts.contains(QStringLiteral("%1")) || settings->hosts.contains(QStringLiteral("://"))) {
        *error = QStringLiteral("--hosts needs a template without scheme holding %1, e.g. 127.0.0.1:8200/h%1/");
        return false;
    }
    settings->path = parser.value(QStringLiteral("path"));
    // A non-empty path always ends in '/' after this.
    if (!settings->path.isEmpty() && !settings->path.endsWith(QLatin1Char('/')))
        settings->path += QLatin1Char('/');
    bool ok = false;
    settings->size = parser.value(QStringLiteral("size")).toLongLong(&ok);
    // The size must be positive and must still fit in an int with 186 bytes added.
    if (!ok || settings->size <= 0 || settings->size > INT_MAX - 186) {
        *error = QStringLiteral("--hosts needs --size, the container size in bytes");
        return false;
    }
    if (parser.isSet(QStringLiteral("mask"))) {
        const QString mask = parser.value(QStringLiteral("mask"));
        // Decimal, 0x hex or 0b binary (the way masks are written in the course documents' notes).
        settings->mask = mask.startsWith(QStringLiteral("0b")) ? mask.mid(2).toInt(&ok, 2) : mask.toInt(&ok, 0);
        if (!ok) {
            *error = QStringLiteral("--mask must be a number");
            return false;
        }
    }
    return true;
}

bool Prepare(Decoder &decoder, const Settings &settings, const QString &file, QObject *context, MediaRef *ref,
             Downloader **fetcher, QString *error)
{
    const QFileInfo info(file);
    // Only 24 lower-case hex digits plus .nolt pass, because the name becomes the 12-byte media id
    // below.
    static const QRegularExpression name(QStringLiteral("^[0-9a-f]{24}\\.nolt$"));
    if (!name.match(info.fileName()).hasMatch() || !info.absoluteDir().exists()) {
        *error = QStringLiteral("with --hosts the file must be named by its item id (24 hex digits).nolt "
                                "in an existing folder: %1").arg(file);
        return false;
    }
    // *fetcher is set before the move into the decoder, so it keeps a plain pointer to the object
    // the decoder then holds.
    auto downloader = std::make_unique<Downloader>(decoder.File(), settings.hosts,
                                                   [&decoder] { decoder.AvailableSeconds(); });
    *fetcher = downloader.get();
    // Both connections name context as receiver, so the printing runs on context's thread and ends
    // when context is destroyed.
    QObject::connect(downloader.get(), &Downloader::Sent, context, [](const QUrl &url, int timeoutMs) {
        std::printf("Request %s (time-out %d ms)\n", qUtf8Printable(url.toString()), timeoutMs);
        std::fflush(stdout);
    });
    QObject::connect(&decoder, &Decoder::Downloading, context, [](int seconds) {
        std::printf("Downloading %d\n", seconds);
        std::fflush(stdout);
    });
    decoder.SetFetcher(std::move(downloader));
    decoder.SetContext(info.absolutePath(), settings.path);
    // completeBaseName drops ".nolt" and the 24 hex digits become 12 bytes. Only the first variant
    // (index 0) gets the size and mask.
    ref->mid = QByteArray::fromHex(info.completeBaseName().toLatin1());
    ref->size[0] = settings.size;
    ref->cdn[0] = settings.mask;
    return true;
}

void PrintTotals(const Downloader &fetcher)
{
    std::printf("bytes received: %lld\nrequests sent: %d\n", static_cast<long long>(fetcher.Received()),
                fetcher.RequestCount());
    std::fflush(stdout);
}

}  // namespace fetchplay
