// The delivery fetcher against a real HTTP host on 127.0.0.1 that fails on cue: host rotation, time-outs,
// retries, restarts and stops, with a media file made by the packer as the payload.
#include "base/platform.h"
#include "player/downloader.h"
#include "player/mediafile.h"
#include "base/playerror.h"
#include "tests/common/faulthost.h"
#include "tests/common/mediafixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Registers the answer type with Qt's meta-type system, needed for the Answers column that
// continuesExistingFile_data fills.
Q_DECLARE_METATYPE(FaultHost::Answer)

namespace {

// Stem of every file the rigs create, and the name the fetcher is asked for; hostOrderAndTimeouts
// expects it right after kPrefix in the request path.
const QString kName = QStringLiteral("00112233445566778899aabb");
// Handed to every fetcher through SetPathPrefix; it appears between the host part and kName in
// request paths.
const QString kPrefix = QStringLiteral("0a0b0c0d0e0f101112131415/2/161718191a1b1c1d1e1f2021/");

using Answers = QList<FaultHost::Answer>;

// Builds a script of count identical answers; a count of zero or less gives an empty script.
Answers Repeat(const FaultHost::Answer &answer, int count)
{
    Answers list;
    for (int i = 0; i < count; ++i)
        list.append(answer);
    return list;
}

// A fault host, the media file being completed and a fetcher writing it, torn down in that order's reverse.
struct Rig {
    // The order matters: content is set before the host listens, and the file is opened before the
    // fetcher is built on it. Passing the host as the connection's context drops the lambda with
    // the host as well as with the fetcher.
    Rig(const QString &path, const QByteArray &content)
    {
        host.SetContent(content);
        listening = host.Listen();
        opened = file.Open(path);
        downloader = std::make_unique<Downloader>(file, host.Template());
        downloader->SetPathPrefix(kPrefix);
        QObject::connect(downloader.get(), &Downloader::Sent, &host,
                         [this](const QUrl &, int timeoutMs) { timeouts.append(timeoutMs); });
    }
    // One entry per request the host recorded, in arrival order, taken from that request's value
    // under key; tests read "r", "f", "v" and "bytes".
    QVector<qint64> Values(const char *key) const
    {
        QVector<qint64> values;
        for (const auto &request : host.Requests())
            values.append(request.Value(key));
        return values;
    }
    // Request.host is the name that was asked; in these tests each host has two names, so number /
    // 2 gives the host and the parity gives which of its names was used.
    QVector<int> Hosts() const
    {
        QVector<int> numbers;
        for (const auto &request : host.Requests())
            numbers.append(request.host);
        return numbers;
    }
    // Reads the file back through a separate handle; an unreadable file yields an empty array,
    // which fails the comparisons with media.
    QByteArray OnDisk() const
    {
        QFile copy(file.Path());
        return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    }

    FaultHost host;
    MediaFile file;
    // Declared after host and file so that it is destroyed before the file it writes and the host
    // it talks to.
    std::unique_ptr<Downloader> downloader;
    // Filled from the Sent signal, so it can lag behind host.Requests(); tests wait for its size
    // with QTRY_COMPARE.
    QVector<int> timeouts;  // as the fetcher reported its requests
    bool listening = false;
    bool opened = false;
};

}  // namespace

class TstDownloader : public QObject {
    Q_OBJECT

private:
    QString FreshPath()
    {
        // Each call bumps serial, so every rig gets its own numbered subdirectory and the file
        // name can stay kName.nolt without collisions.
        return dir.filePath(QStringLiteral("%1/%2.nolt").arg(++serial).arg(kName));
    }
    std::unique_ptr<Rig> MakeRig(const QByteArray &existing = {})
    {
        const QString path = FreshPath();
        QDir().mkpath(QFileInfo(path).path());
        // The default {} is a null array, so no file is seeded; an empty but non-null array would
        // still create an empty file.
        if (!existing.isNull()) {
            QFile seed(path);
            if (seed.open(QIODevice::WriteOnly))
                seed.write(existing);
        }
        // Every rig's host serves the same media bytes made in initTestCase.
        return std::make_unique<Rig>(path, media);
    }

    QTemporaryDir dir;
    // The whole synthesized file, header included; the host serves these bytes and the tests
    // compare disk contents against them.
    QByteArray media;
    // Size passed to StartFile: the media size without the version-3 header, since byte 0 of media
    // is checked to be 3.
    qint64 containerSize = 0;
    int serial = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source.nolt"));
        QVERIFY(mediafixture::Synth(source, 4));
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadOnly));
        media = file.readAll();
        QVERIFY(media.size() > 20000);
        // Byte 0 is the version byte; continuesExistingFile and newerVersionRefused rewrite it to
        // seed other versions.
        QCOMPARE(int(media.at(0)), 3);
        containerSize = media.size() - Downloader::HeaderLength(3);
    }

    void hostOrderAndTimeouts()
    {
        auto rig = MakeRig();
        QVERIFY(rig->listening && rig->opened);
        rig->host.SetScript(Repeat(FaultHost::Answer::Code(500), 6));
        // With an empty file StartFile returns false; completeFileSendsNothing shows it returns
        // true once a usable header is on disk. Mask 0b1001 selects hosts 0 and 3.
        QVERIFY(!rig->downloader->StartFile(kName, containerSize, 0b1001));
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        // Six 500s are all transient, so the run still ends without an error code.
        QCOMPARE(rig->downloader->Error(), 0);
        QCOMPARE(rig->OnDisk(), media);

        // Hosts 0 and 3 in either order; each pass alternates between the two names of every host.
        const QVector<int> hosts = rig->Hosts().mid(0, 6);
        const QVector<int> threeFirst{6, 0, 7, 1, 6, 0}, zeroFirst{0, 6, 1, 7, 0, 6};
        QVERIFY2(hosts == threeFirst || hosts == zeroFirst, qPrintable(QString::number(hosts.at(0))));
        // Seven requests: six answered 500, each restarting at byte 0 as "bytes" shows, and the
        // seventh served in full.
        QCOMPARE(rig->Values("r"), (QVector<qint64>{0, 1, 2, 3, 4, 5, 6}));
        QTRY_COMPARE(rig->timeouts.size(), 7);
        // The first four requests cover both names of both hosts at 1000 ms; the next pass rises
        // to 2000 ms.
        QCOMPARE(rig->timeouts.mid(0, 6), (QVector<int>{1000, 1000, 1000, 1000, 2000, 2000}));
        QCOMPARE(rig->Values("f"), QVector<qint64>(7, 3));
        QCOMPARE(rig->Values("v"), QVector<qint64>(7, 33));
        QCOMPARE(rig->Values("bytes"), QVector<qint64>(7, 0));
        QCOMPARE(rig->host.Requests().at(0).path,
                 QStringLiteral("/h%1/%2%3.nolt").arg(hosts.at(0)).arg(kPrefix, kName));
        // Six failures plus the one that succeeded.
        QCOMPARE(rig->downloader->RequestCount(), 7);
    }

    void singleHostTimeouts_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("timeoutMs");
        // The rows fit one more second per two requests on a single host, capped at 20 s: k=17
        // gives 17/2+1 = 9 s, k=38 gives 20 s, and k=41 would give 21 s but stays at 20 s.
        QTest::newRow("k=17") << 17 << 9000;
        QTest::newRow("k=19") << 19 << 10000;
        QTest::newRow("k=37") << 37 << 19000;
        QTest::newRow("k=38") << 38 << 20000;
        QTest::newRow("k=41") << 41 << 20000;
    }
    void singleHostTimeouts()
    {
        QFETCH(int, request);
        QFETCH(int, timeoutMs);
        auto rig = MakeRig();
        // A 500 restarts at once, so the requests run up to k without pauses.
        rig->host.SetScript(Repeat(FaultHost::Answer::Code(500), request));
        // Mask 1 is host 0 alone, so requests alternate between its two names, as the host check
        // below expects.
        rig->downloader->StartFile(kName, containerSize, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 20000);
        QCOMPARE(rig->OnDisk(), media);
        QTRY_COMPARE(rig->timeouts.size(), request + 1);
        QCOMPARE(rig->timeouts.at(request), timeoutMs);
        QCOMPARE(rig->Hosts().at(request), request % 2);
        QCOMPARE(rig->Values("r").at(request), qint64(request));
    }

    void maskWithoutHostsUsesHostZero_data()
    {
        QTest::addColumn<int>("mask");
        // Zero, a negative mask and a mask with no bit among the host bits all fall back to host
        // 0, alternating its two names.
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -3;
        QTest::newRow("only bits above 9") << (1 << 12);
    }
    void maskWithoutHostsUsesHostZero()
    {
        QFETCH(int, mask);
        auto rig = MakeRig();
        rig->host.SetScript(Repeat(FaultHost::Answer::Code(404), 2));
        rig->downloader->StartFile(kName, containerSize, mask);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        QCOMPARE(rig->OnDisk(), media);
        QCOMPARE(rig->Hosts(), (QVector<int>{0, 1, 0}));
        // A 404 is retried like a network failure, after a pause of 0.2 s.
        const auto &requests = rig->host.Requests();
        // The 150 ms floor leaves slack below the 0.2 s pause for timer granularity.
        QVERIFY2(requests.at(1).atMs - requests.at(0).atMs >= 150,
                 qPrintable(QString::number(requests.at(1).atMs - requests.at(0).atMs)));
    }

    void faultsStillComplete()
    {
        auto rig = MakeRig();
        rig->host.SetScript({FaultHost::Answer::CutAfter(1000), FaultHost::Answer::StallAfter(3000),
                             FaultHost::Answer::Code(404), FaultHost::Answer::Code(500),
                             FaultHost::Answer::Trickle(4096, 5)});
        QVERIFY(!rig->downloader->StartFile(kName, containerSize, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 20000);
        QCOMPARE(rig->downloader->Error(), 0);
        // Each request resumes where the last stopped: the cut at 1000 resumes there, the stall
        // adds 3000 for 4000, the 404 retries 4000, the 500 restarts at 0 and the trickle
        // finishes.
        QCOMPARE(rig->Values("bytes"), (QVector<qint64>{0, 1000, 4000, 4000, 0}));
        QCOMPARE(rig->downloader->Received(), qint64(media.size()));
        QVERIFY(rig->OnDisk() == media);
        QVERIFY(rig->downloader->HeaderReady());
    }

    void continuesExistingFile_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<Answers>("script");
        QTest::addColumn<bool>("headerNow");
        QTest::addColumn<QVector<qint64>>("bytes");
        QTest::addColumn<QVector<qint64>>("versions");
        // Three cases: a v3 file is continued from byte 5000 with one request; a v1 file is
        // continued, then a 500 restarts from 0 in v3; a host that answers from the start is
        // refused and asked again from 5000.
        QTest::newRow("v3 continued") << 3 << Answers{} << true << QVector<qint64>{5000} << QVector<qint64>{3};
        QTest::newRow("v1 continued, then 500 restarts in v3")
            << 1 << Answers{FaultHost::Answer::Code(500)} << false << QVector<qint64>{5000, 0}
            << QVector<qint64>{1, 3};
        QTest::newRow("host ignoring bytes is refused") << 3 << Answers{FaultHost::Answer::FromStart()} << true
                                                        << QVector<qint64>{5000, 5000} << QVector<qint64>{3, 3};
    }
    void continuesExistingFile()
    {
        QFETCH(int, version);
        QFETCH(Answers, script);
        QFETCH(bool, headerNow);
        QFETCH(QVector<qint64>, bytes);
        QFETCH(QVector<qint64>, versions);
        QByteArray start = media.left(5000);
        // Seeds the first 5000 bytes with the given version byte in front.
        start[0] = char(version);
        auto rig = MakeRig(start);
        rig->host.SetScript(script);
        // Received counts the seeded 5000 bytes before any request is answered.
        QCOMPARE(rig->downloader->StartFile(kName, containerSize, 1), headerNow);
        QCOMPARE(rig->downloader->Received(), qint64(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        QCOMPARE(rig->Values("bytes"), bytes);
        QCOMPARE(rig->Values("f"), versions);
        QByteArray expected = media;
        // When the final pass kept the seeded version, the file was continued, so its byte 0 is
        // the seeded one rather than media's.
        if (versions.last() == version)
            expected[0] = char(version);  // continued: the first bytes stay those on disk
        QVERIFY(rig->OnDisk() == expected);
    }

    void completeFileSendsNothing()
    {
        auto rig = MakeRig(media);
        QVERIFY(rig->downloader->StartFile(kName, containerSize, 1));
        QVERIFY(!rig->downloader->Busy());
        QVERIFY(rig->downloader->HeaderReady());
        // Waits so that a late request, if one were sent, would be counted.
        QTest::qWait(200);
        QCOMPARE(rig->host.Requests().size(), 0);
    }

    void redirectOnEveryHostEnds580()
    {
        auto rig = MakeRig();
        rig->host.SetFallback(FaultHost::Answer::Code(302));
        // Mask 0b10110 selects hosts 1, 2 and 4; each host is asked once, through one name only.
        rig->downloader->StartFile(kName, containerSize, 0b10110);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        QCOMPARE(rig->downloader->Error(), 580);
        QSet<int> asked;
        for (int number : rig->Hosts())
            asked.insert(number / 2);
        QCOMPARE(asked, (QSet<int>{1, 2, 4}));
        QCOMPARE(rig->host.Requests().size(), 3);
        // A 302 body is never written, so the file stays empty.
        QCOMPARE(rig->file.Length(), qint64(0));  // the redirect pages were not written
    }

    void permanentStatusEnds_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("501") << 501;
        QTest::newRow("503") << 503;
        // These statuses end the run at once with the status as the error, unlike 500, which
        // restarts.
        QTest::newRow("599") << 599;
    }
    void permanentStatusEnds()
    {
        QFETCH(int, status);
        auto rig = MakeRig();
        rig->host.SetFallback(FaultHost::Answer::Code(status));
        rig->downloader->StartFile(kName, containerSize, 0b11);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        QCOMPARE(rig->downloader->Error(), status);
        // The wait gives a retry, if any, time to reach the host.
        QTest::qWait(300);
        QCOMPARE(rig->host.Requests().size(), 1);
        QCOMPARE(rig->file.Length(), qint64(0));
    }

    void messageAfterFiveDoublePasses()
    {
        auto rig = MakeRig();
        // Eight immediate restarts, then 404s: the failure of request 8 pauses 1 s without a message,
        // the failure of request 9 (the fifth double pass over one host) shows it.
        rig->host.SetScript(Repeat(FaultHost::Answer::Code(500), 8));
        rig->host.SetFallback(FaultHost::Answer::Code(404));
        rig->downloader->StartFile(kName, containerSize, 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig->host.Requests().size() >= 9, 10000);
        QTest::qWait(200);
        QCOMPARE(rig->host.Requests().size(), 9);
        // After request 8 fails there is a 1 s pause but no message yet.
        QCOMPARE(rig->downloader->Message(), QString());
        // Request 9 used name 1 of host 0, hence /h1 in the text; the number is Qt's
        // ContentNotFoundError.
        const QString expected = QStringLiteral("Error %1 while downloading from http://127.0.0.1:%2/h1")
                                     .arg(int(QNetworkReply::ContentNotFoundError))
                                     .arg(rig->host.Port());
        QTRY_COMPARE_WITH_TIMEOUT(rig->downloader->Message(), expected, 5000);
        QVERIFY(rig->downloader->Busy());
        // A shown message does not stop the fetcher or set an error.
        QCOMPARE(rig->downloader->Error(), 0);  // transient failures are never errors
    }

    void stopDuringLongPause()
    {
        auto rig = MakeRig();
        // Request 17 fails after 18 requests on one host: a pause of 2 s follows.
        rig->host.SetScript(Repeat(FaultHost::Answer::Code(500), 17));
        rig->host.SetFallback(FaultHost::Answer::Code(404));
        rig->downloader->StartFile(kName, containerSize, 1);
        // Eighteen requests: seventeen 500s with immediate restarts, then one 404 that starts the
        // 2 s pause.
        QTRY_VERIFY_WITH_TIMEOUT(rig->host.Requests().size() >= 18, 10000);
        QTest::qWait(300);
        QVERIFY(rig->downloader->Busy());
        QElapsedTimer clock;
        clock.start();
        rig->downloader->StopFile();
        const qint64 elapsed = clock.elapsed();
        qInfo("stop during a 2 s pause took %lld ms", elapsed);
        QVERIFY(!rig->downloader->Busy());
        // StopFile must cut the pause short instead of waiting it out.
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        QTest::qWait(2200);
        // The pause's end must not send another request after the stop.
        QCOMPARE(rig->host.Requests().size(), 18);
    }

    void stopDuringTransferKeepsWhatArrived()
    {
        auto rig = MakeRig();
        rig->host.SetScript({FaultHost::Answer::Trickle(512, 20)});
        rig->downloader->StartFile(kName, containerSize, 1);
        // Stops partway through a slow transfer, once at least 2048 bytes have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(rig->downloader->Received() >= 2048, 10000);
        QElapsedTimer clock;
        clock.start();
        rig->downloader->StopFile();
        qInfo("stop during a transfer took %lld ms", clock.elapsed());
        QVERIFY(!rig->downloader->Busy());
        const QByteArray disk = rig->OnDisk();
        // What was received before the stop is on disk, and only a prefix of media.
        QCOMPARE(qint64(disk.size()), rig->downloader->Received());
        QVERIFY(disk.size() < media.size());
        QVERIFY(disk == media.left(disk.size()));
        // The stop also closes the connection on the host side.
        QTRY_COMPARE(rig->host.OpenConnections(), 0);
    }

    void shortTransferContinuesFromReceived()
    {
        auto rig = MakeRig();
        rig->host.SetScript({FaultHost::Answer::ShortAfter(2000), FaultHost::Answer::ShortAfter(3000)});
        rig->downloader->StartFile(kName, containerSize, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig->downloader->Busy(), 10000);
        QCOMPARE(rig->downloader->Error(), 0);
        // Each short body is continued from the bytes received: 0, then 2000, then 2000 + 3000 =
        // 5000.
        QCOMPARE(rig->Values("bytes"), (QVector<qint64>{0, 2000, 5000}));
        QVERIFY(rig->OnDisk() == media);
    }

    void newerVersionRefused()
    {
        QByteArray start = media.left(300);
        start[0] = char(4);
        auto rig = MakeRig(start);
        try {
            rig->downloader->StartFile(kName, containerSize, 1);
            // StartFile must throw synchronously for version 4, before any request is sent.
            QFAIL("a version-4 file was accepted");
        } catch (const EX &ex) {
            QCOMPARE(ex.code, 581);
        }
        QVERIFY(!rig->downloader->Busy());
        QCOMPARE(rig->host.Requests().size(), 0);
    }

    void notEnoughSpace()
    {
        auto rig = MakeRig();
        const qint64 huge = qint64(1) << 50;  // more than any test machine's disk
        const qint64 free = Platform::FreeBytes(rig->file.Path());
        QVERIFY(free >= 0);
        try {
            rig->downloader->StartFile(kName, huge, 1);
            QFAIL("a file larger than the disk was started");
        } catch (const EX &ex) {
            QCOMPARE(ex.code, 14);
            // The message is the drive text followed by U+200E, the left-to-right mark.
            QCOMPARE(ex.message, Platform::DriveText(rig->file.Path()) + QChar(0x200E));
            // The expected value rounds the shortfall up to whole mebibytes, e.g. a shortfall of 1
            // byte gives 1; it is clamped to INT_MAX below.
            const qint64 expected = (huge + 184 - free + 1048575) / 1048576;
            // The 64 MiB tolerance absorbs free space changing between the two measurements.
            QVERIFY2(qAbs(ex.value - qMin<qint64>(expected, INT_MAX)) <= 64, qPrintable(QString::number(ex.value)));
        }
        QCOMPARE(rig->host.Requests().size(), 0);
    }

    // Through the engine: the headless player ends with 580 when every host redirects.
    void engineEndsWith580WhenEveryHostRedirects()
    {
        FaultHost host;
        host.SetContent(media);
        QVERIFY(host.Listen());
        host.SetFallback(FaultHost::Answer::Code(302));
        const QString path = FreshPath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QProcess play;
        play.start(QStringLiteral(LUMORA_BINARY_DIR "/lumora-play"),
                   {QStringLiteral("--fast"), QStringLiteral("--hosts"), host.Template(), QStringLiteral("--path"),
                    kPrefix, QStringLiteral("--size"), QString::number(containerSize), QStringLiteral("--mask"),
                    QStringLiteral("0b11"), path});
        QVERIFY(play.waitForStarted());
        // Runs the real player with mask 0b11, so hosts 0 and 1 are each redirected once, giving
        // the two requests checked below.
        QTRY_COMPARE_WITH_TIMEOUT(play.state(), QProcess::NotRunning, 30000);
        const QByteArray errors = play.readAllStandardError();
        // The player exits with 1 and names error 580 on standard error.
        QCOMPARE(play.exitCode(), 1);
        QVERIFY2(errors.contains("lumora-play: error 580 ("), errors.constData());
        QCOMPARE(host.Requests().size(), 2);
        // As with the fetcher alone, redirect bodies leave the file empty.
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }

    void writeFailureEnds13()
    {
        // Writes to /dev/full always fail, which drives the fetcher's write-failure path.
        Rig rig(QStringLiteral("/dev/full"), media);
        QVERIFY(rig.opened);
        rig.downloader->StartFile(kName, containerSize, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.downloader->Busy(), 10000);
        QCOMPARE(rig.downloader->Error(), 13);
        // Received stays 0 because nothing could be written.
        QCOMPARE(rig.downloader->Received(), qint64(0));
    }
};

QTEST_MAIN(TstDownloader)
#include "tst_downloader.moc"
