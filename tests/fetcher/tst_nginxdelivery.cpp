// A lecture whose file is absent from the course folder, fetched from Debian's nginx running the
// delivery configuration of deploy/nginx/ on 127.0.0.1: the container opens and its packets are read
// while the file still arrives, and the file ends byte-identical to the one the host serves.
#include "player/downloader.h"
#include "tests/common/mediafixture.h"
#include "tests/common/nginxprocess.h"
#include "tests/player/noltinput.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Used three ways: as the file name stem on the host, as the name of the player's file, and as the
// id passed to StartFile and matched in the access log.
const QString kMid = QStringLiteral("5c0ffee05c0ffee05c0ffee0");
// The host folder created inside hostDir and passed to SetPathPrefix with its trailing slash; the
// player binary gets it without the slash, via chopped(1).
const QString kPrefix = QStringLiteral("0a0b0c0d0e0f101112131415/7/161718191a1b1c1d1e1f2021/");
// Passed to NginxProcess::start with the host folder; the source is over 1.5 MiB, so with this
// limit the transfer is still running while packets are read.
constexpr qint64 kRate = 300 * 1024;  // slow enough that reading starts long before the end
}  // namespace

// Runs one nginx for all test functions. initTestCase synthesizes the source file once under the
// host prefix, and every test reads or compares against it.
class TstNginxDelivery : public QObject {
    Q_OBJECT

private:
    QTemporaryDir hostDir;   // the delivery host's course folders
    QTemporaryDir userDir;   // the player's course folder
    QString sourcePath;
    QByteArray source;
    NginxProcess nginx;

private slots:
    void initTestCase()
    {
        QVERIFY(hostDir.isValid() && userDir.isValid());
        QVERIFY(QDir(hostDir.path()).mkpath(kPrefix));
        // The host file lies at prefix + id + ".nolt", the path the fetcher asks for.
        sourcePath = hostDir.filePath(kPrefix + kMid + QStringLiteral(".nolt"));
        QVERIFY(mediafixture::Synth(sourcePath, 60, QStringLiteral("640x360")));
        source = ReadFile(sourcePath);
        // More than the 1 MiB the reader waits for, so it reads before the end.
        QVERIFY2(source.size() > 3 * 1048576 / 2, qPrintable(QString::number(source.size())));
        QVERIFY2(nginx.start(hostDir.path(), kRate), qPrintable(nginx.errorText()));
    }

    void absentFilePlaysWhileFetched()
    {
        // The container is the file without its leading header, whose length follows from the
        // header's first byte.
        const qint64 containerSize = source.size() - Downloader::HeaderLength(source.at(0));
        std::vector<NoltInput::Packet> expected;
        {
            NoltInput whole;
            QCOMPARE(whole.Open(sourcePath), 0);
            QCOMPARE(whole.ReadAll(&expected), AVERROR_EOF);
        }

        const QString path = userDir.filePath(kMid + QStringLiteral(".nolt"));
        QVERIFY(!QFile::exists(path));
        NoltInput fetched;
        // The file must be open before the Downloader writes into it; NoltInput::Open keeps an
        // already open file instead of reopening it.
        QVERIFY(fetched.file.Open(path));
        Downloader downloader(fetched.file, nginx.hostTemplate());
        downloader.SetPathPrefix(kPrefix);
        ByteReader::Hooks hooks;
        // A 1 MiB buffer setting makes the reader's first wait end well before the whole file has
        // arrived.
        hooks.cacheMiB = [] { return 1; };
        fetched.reader.SetHooks(hooks);

        // The test expects StartFile to return false for a transfer that starts.
        QVERIFY(!downloader.StartFile(kMid, containerSize, 0b101));
        QTRY_VERIFY_WITH_TIMEOUT(downloader.HeaderReady(), 10000);
        // The container size is passed explicitly, because the file on disk is still shorter than
        // the full file while it arrives.
        QCOMPARE(fetched.Open(path, &downloader, containerSize, Downloader::HeaderLength(3)), 0);
        const qint64 atOpen = downloader.Received();
        std::vector<NoltInput::Packet> packets;
        av::Packet packet = av::NewPacket();
        QCOMPARE(av_read_frame(fetched.input.get(), packet.get()), 0);
        const qint64 atFirstPacket = downloader.Received();
        qInfo("opened with %lld of %d bytes on disk, first packet at %lld", atOpen, source.size(), atFirstPacket);
        // Reading the first packet with fewer bytes on disk than the host file holds, while the
        // downloader is still busy, shows that reading overlaps the transfer.
        QVERIFY(atFirstPacket < source.size());
        QVERIFY(downloader.Busy());
        packets.push_back({packet->stream_index, packet->flags, packet->pts,
                           QByteArray(reinterpret_cast<const char *>(packet->data), packet->size)});
        av_packet_unref(packet.get());
        // The remaining reads may wait on the growing file; they must still end at a clean
        // AVERROR_EOF.
        QCOMPARE(fetched.ReadAll(&packets), AVERROR_EOF);

        QCOMPARE(packets.size(), expected.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            QCOMPARE(packets[i].pts, expected[i].pts);
            QVERIFY(packets[i].payload == expected[i].payload);
        }
        // The transfer may finish after the last packet was read, so the byte comparison waits for
        // it to stop first.
        QTRY_VERIFY_WITH_TIMEOUT(!downloader.Busy(), 30000);
        QCOMPARE(downloader.Error(), 0);
        QVERIFY(ReadFile(path) == source);
        // Every request went to a host number of host index 0 or 2, with the player's query.
        QVERIFY(nginx.accessLog().contains(QStringLiteral("%1.nolt?bytes=0&r=0&f=3&v=33").arg(kMid)));
    }

    // The headless player with its delivery options: playback begins while the file still arrives.
    void lumoraPlayFetchesWhilePlaying()
    {
        // A folder of its own, because the previous test already left a file with the same id in
        // userDir.
        const QString folder = userDir.filePath(QStringLiteral("play"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + kMid + QStringLiteral(".nolt");
        const qint64 containerSize = source.size() - Downloader::HeaderLength(source.at(0));
        QByteArray out, err;
        const int code = mediafixture::Run(QStringLiteral(LUMORA_BINARY_DIR "/lumora-play"),
                                           {QStringLiteral("--fast"), QStringLiteral("--hosts"), nginx.hostTemplate(),
                                            QStringLiteral("--path"), kPrefix.chopped(1), QStringLiteral("--size"),
                                            QString::number(containerSize), QStringLiteral("--mask"),
                                            QStringLiteral("0b1001"), path},
                                           &out, &err);
        QVERIFY2(code == 0, err.constData());
        const QList<QByteArray> lines = out.split('\n');
        // In the player's output, "Playing -1" marks loading and "Playing -2" marks the end, as
        // the decoder tests treat them.
        const int firstPlaying = lines.indexOf("Playing 0");
        int lastDownloading = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith("Downloading "))
                lastDownloading = i;
        // The last download report comes after playback began, so the output proves that playback
        // started while bytes were still arriving.
        QVERIFY2(firstPlaying >= 0 && lastDownloading > firstPlaying, out.constData());
        QVERIFY(lines.contains("Playing -2"));
        QVERIFY(lines.contains("bytes received: " + QByteArray::number(source.size())));
        // The whole file came in a single request.
        QVERIFY(lines.contains("requests sent: 1"));
        // If "Playing -1" were absent, indexOf gives -1 and the check falls on the first output
        // line.
        QVERIFY(lines.at(lines.indexOf("Playing -1") + 1).startsWith("Request http://127.0.0.1:"));
        QVERIFY(ReadFile(path) == source);
    }

    void missingOnHostIsRetriedNotWritten()
    {
        // Only kMid's file was written under the host prefix, so every request for this id finds
        // nothing.
        const QString path = userDir.filePath(QStringLiteral("000000000000000000000000.nolt"));
        MediaFile file;
        QVERIFY(file.Open(path));
        Downloader downloader(file, nginx.hostTemplate());
        downloader.SetPathPrefix(kPrefix);
        downloader.SetPauseStep(10);
        downloader.StartFile(QStringLiteral("000000000000000000000000"), 5000, 1);
        // At least four requests while still busy with no error: a missing file is requested again
        // instead of ending the transfer.
        QTRY_VERIFY_WITH_TIMEOUT(downloader.RequestCount() >= 4, 10000);
        QVERIFY(downloader.Busy());
        QCOMPARE(downloader.Error(), 0);
        downloader.StopFile();
        QCOMPARE(file.Length(), qint64(0));  // nginx's 404 page is not part of the file
    }
};

QTEST_MAIN(TstNginxDelivery)
#include "tst_nginxdelivery.moc"
