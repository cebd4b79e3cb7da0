// Fetch throughput: a 200 MB media file from nginx (the delivery configuration of deploy/nginx/) on
// loopback, once through Downloader into a file and once through curl, in the same run. Prints MB/s of
// each and their ratio; the file written by the fetcher is checked against the source.
//   fetch_bench [--mb N] [--rounds N]
#include "base/brand.h"
#include "player/downloader.h"
#include "player/mediafile.h"
#include "tests/common/nginxprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kMid = QStringLiteral("be0c4be0c4be0c4be0c4be0c");
const QString kPrefix = QStringLiteral("0a0b0c0d0e0f101112131415/1/161718191a1b1c1d1e1f2021/");

bool MakeSource(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    auto *random = QRandomGenerator::global();
    for (qint64 left = bytes; left > 0; left -= block.size()) {
        random->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (left == bytes)
            block[0] = 3;  // format version: a 184-byte header
        if (file.write(block.constData(), qMin<qint64>(left, block.size())) < 0)
            return false;
    }
    // Written back now, not while the rounds run.
    return file.flush() && fsync(file.handle()) == 0;
}

bool SameFiles(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 22) != fb.read(1 << 22))
            return false;
    return true;
}

double MBps(qint64 bytes, qint64 ns) { return ns > 0 ? double(bytes) / 1e6 / (double(ns) / 1e9) : 0; }

// Nanoseconds, or -1 on failure. One fetcher for the whole run, as the player keeps one for its life.
qint64 ThroughDownloader(Downloader &downloader, MediaFile &file, const QString &target, qint64 size, int *requests)
{
    file.Close();
    QFile::remove(target);
    if (!file.Open(target))
        return -1;
    QElapsedTimer clock;
    clock.start();
    downloader.StartFile(kMid, size - Downloader::HeaderLength(3), 1);
    while (downloader.Busy())
        QThread::usleep(500);
    const qint64 ns = clock.nsecsElapsed();
    *requests = downloader.RequestCount();
    return downloader.Error() == 0 && downloader.Received() == size ? ns : -1;
}

qint64 ThroughCurl(const NginxProcess &nginx, const QString &target)
{
    const QString url = QStringLiteral("http://") + nginx.hostTemplate().arg(0) + kPrefix + kMid +
                        QStringLiteral(".nolt?bytes=0&r=0&f=3&v=%1").arg(Brand::protocolVersion);
    QElapsedTimer clock;
    clock.start();
    const int code = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-sf"), QStringLiteral("-o"), target, url});
    const qint64 ns = clock.nsecsElapsed();
    return code == 0 ? ns : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int mbAt = args.indexOf(QStringLiteral("--mb"));
    const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const qint64 size = qint64(mbAt > 0 ? args.value(mbAt + 1).toInt() : 200) * 1000 * 1000;
    const int rounds = qMax(1, roundsAt > 0 ? args.value(roundsAt + 1).toInt() : 4);

    QTemporaryDir hostDir, userDir;
    if (!hostDir.isValid() || !userDir.isValid() || !QDir(hostDir.path()).mkpath(kPrefix)) {
        std::fprintf(stderr, "no temporary folders\n");
        return 1;
    }
    const QString source = hostDir.filePath(kPrefix + kMid + QStringLiteral(".nolt"));
    if (!MakeSource(source, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    NginxProcess nginx;
    if (!nginx.start(hostDir.path())) {
        std::fprintf(stderr, "nginx did not start: %s\n", qPrintable(nginx.errorText()));
        return 1;
    }

    const QString ownTarget = userDir.filePath(kMid + QStringLiteral(".nolt"));
    const QString curlTarget = userDir.filePath(QStringLiteral("curl.out"));
    MediaFile file;
    Downloader downloader(file, nginx.hostTemplate());
    downloader.SetPathPrefix(kPrefix);
    // One untimed pass of each warms the page cache, nginx and the network manager's first set-up.
    int requests = 0;
    if (ThroughCurl(nginx, curlTarget) < 0 || ThroughDownloader(downloader, file, ownTarget, size, &requests) < 0) {
        std::fprintf(stderr, "the warm-up fetch failed\n");
        return 1;
    }
    QFile::remove(curlTarget);
    std::printf("fetch of %.0f MB from nginx on 127.0.0.1, %d rounds\n", double(size) / 1e6, rounds);
    double bestOwn = 0, bestCurl = 0, sumOwn = 0, sumCurl = 0;
    for (int round = 1; round <= rounds; ++round) {
        // Alternate who goes first, so neither always meets the other's dirty pages being written back.
        qint64 own = -1, curl = -1;
        if (round % 2 == 0)
            curl = ThroughCurl(nginx, curlTarget);
        own = ThroughDownloader(downloader, file, ownTarget, size, &requests);
        if (round % 2 == 1)
            curl = ThroughCurl(nginx, curlTarget);
        if (own < 0 || !SameFiles(source, ownTarget)) {
            std::fprintf(stderr, "the fetcher's copy is wrong or incomplete\n");
            return 1;
        }
        if (curl < 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        QFile::remove(curlTarget);
        const double ownRate = MBps(size, own), curlRate = MBps(size, curl);
        bestOwn = qMax(bestOwn, ownRate);
        bestCurl = qMax(bestCurl, curlRate);
        sumOwn += ownRate;
        sumCurl += curlRate;
        std::printf("round %d: Downloader %8.1f MB/s (%d request%s)   curl %8.1f MB/s   ratio %.2f\n", round, ownRate,
                    requests, requests == 1 ? "" : "s", curlRate, ownRate / curlRate);
    }
    std::printf("mean:    Downloader %8.1f MB/s   curl %8.1f MB/s   ratio %.2f\n", sumOwn / rounds, sumCurl / rounds,
                sumOwn / sumCurl);
    std::printf("best:    Downloader %8.1f MB/s   curl %8.1f MB/s   ratio %.2f\n", bestOwn, bestCurl,
                bestOwn / bestCurl);
    return 0;
}
