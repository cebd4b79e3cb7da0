// The delivery fetcher and the download queue on a volume that is really full: a small tmpfs mounted for the test (skipped
// where mounting is not permitted). Too little room up front ends with 14 before any request; a volume
// that fills up while bytes arrive ends with 13; nothing is ever reported complete that is not, and once
// room is made again the same file resumes and ends byte-identical.
#include "base/platform.h"
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/downloader.h"
#include "player/mediafile.h"
#include "base/playerror.h"
#include "tests/common/faulthost.h"
#include "tests/common/tempstore.h"

#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QString kName = QStringLiteral("00112233445566778899aabb");
const qint64 kVolume = 2 * 1024 * 1024;

// Version-3 media bytes: the fetcher looks at nothing but the version byte and the length.
QByteArray Media(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    bytes[0] = char(3);
    return bytes;
}

// Writes into a filler file until the volume refuses; returns the bytes written.
qint64 FillUp(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return -1;
    const QByteArray block(4096, 'x');
    qint64 total = 0;
    while (filler.write(block) == block.size())
        total += block.size();
    return total;
}

}  // namespace

class TestDiskFull : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tooLittleRoomBeforeTheFirstRequest();
    void volumeFillsWhileBytesArrive();
    void scheduledDownload_data();
    void scheduledDownload();

private:
    QString Folder() const { return mount.filePath(QStringLiteral("course/data")); }
    QTemporaryDir mount;
    bool mounted = false;
};

void TestDiskFull::init()
{
    QVERIFY(mount.isValid());
    QProcess run;
    run.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=" + QString::number(kVolume), "tmpfs",
                                        mount.path()});
    mounted = run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (!mounted)
        QSKIP("mounting a small tmpfs is not permitted here");
    QVERIFY(QDir().mkpath(Folder()));
}

void TestDiskFull::cleanup()
{
    if (mounted)
        QProcess::execute(QStringLiteral("umount"), {mount.path()});
    mounted = false;
}

void TestDiskFull::tooLittleRoomBeforeTheFirstRequest()
{
    const QByteArray media = Media(3 * 1024 * 1024, 1);
    FaultHost host;
    host.SetContent(media);
    QVERIFY(host.Listen());
    MediaFile file;
    QVERIFY(file.Open(QDir(Folder()).filePath(kName + ".nolt")));
    Downloader downloader(file, host.Template());
    const qint64 free = Platform::FreeBytes(file.Path());
    QVERIFY(free > 0 && free <= kVolume);
    try {
        downloader.StartFile(kName, media.size() - Downloader::HeaderLength(3), 1);
        QFAIL("a file larger than the volume was started");
    } catch (const EX &ex) {
        QCOMPARE(ex.code, 14);
        QCOMPARE(ex.value, int((media.size() - free + 1048575) / 1048576));
        QCOMPARE(ex.message, QStorageInfo(mount.path()).rootPath() + QChar(0x200E));
    }
    QCOMPARE(host.Requests().size(), 0);
    QVERIFY(!downloader.Busy());
    QVERIFY(!downloader.HeaderReady());
    QCOMPARE(QFileInfo(file.Path()).size(), 0);
}

void TestDiskFull::volumeFillsWhileBytesArrive()
{
    const QByteArray media = Media(1024 * 1024, 2);
    const qint64 containerSize = media.size() - Downloader::HeaderLength(3);
    FaultHost host;
    host.SetContent(media);
    QVERIFY(host.Listen());
    // Slow enough that the volume is full long before the file is.
    host.SetScript({FaultHost::Answer::Trickle(16 * 1024, 20)});
    MediaFile file;
    QVERIFY(file.Open(QDir(Folder()).filePath(kName + ".nolt")));
    auto downloader = std::make_unique<Downloader>(file, host.Template());
    downloader->SetPauseStep(10);
    downloader->StartFile(kName, containerSize, 1);
    QTRY_VERIFY(downloader->Received() > 64 * 1024);

    const QString filler = mount.filePath(QStringLiteral("filler"));
    QVERIFY(FillUp(filler) > 0);  // something else on the machine takes the rest of the volume
    QTRY_COMPARE_WITH_TIMEOUT(downloader->Error(), 13, 20000);
    QTRY_VERIFY(!downloader->Busy());
    QVERIFY(downloader->Received() < media.size());
    QVERIFY(QFileInfo(file.Path()).size() < media.size());
    const QByteArray kept = [&] {
        QFile f(file.Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(media.startsWith(kept));  // what was written is right; only the rest is missing

    // Room again: the same file resumes where it stopped and ends byte-identical.
    QVERIFY(QFile::remove(filler));
    host.SetScript({});
    const int before = host.Requests().size();
    downloader->StartFile(kName, containerSize, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!downloader->Busy(), 20000);
    QCOMPARE(downloader->Error(), 0);
    QCOMPARE(host.Requests().at(before).Value("bytes"), qint64(kept.size()));
    downloader.reset();
    QFile done(file.Path());
    QVERIFY(done.open(QIODevice::ReadOnly));
    QVERIFY(done.readAll() == media);
}

void TestDiskFull::scheduledDownload_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fillDuring");
    QTest::addColumn<QString>("tip");  // the row's error tool tip (no translation installed)
    QTest::newRow("too little room up front") << 3 * 1024 * 1024 << false << "File Space.";
    // Retrying a write the full volume refused would only fail again.
    QTest::newRow("volume fills while bytes arrive") << 1024 * 1024 << true << "File Space.";
}

// The download queue with its course folder on the small volume: the row shows the error, its entry
// stays queued and the partial file is never taken for a finished one.
void TestDiskFull::scheduledDownload()
{
    QFETCH(int, size);
    QFETCH(bool, fillDuring);
    QFETCH(QString, tip);
    const QByteArray lid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
    const QByteArray cid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
    const QByteArray mid = QByteArray::fromHex("00112233445566778899aa01");
    const QByteArray media = Media(size, 3);
    TempStore store;
    QVERIFY(store.Open());
    QSqlQuery q;
    q.prepare("INSERT INTO packages (lid, info) VALUES (?, '{\"seg\":\"0123456789abcdef0123456789abcdef\"}')");
    q.addBindValue(lid);
    QVERIFY(q.exec());
    q.prepare("INSERT INTO courses (lid, cid, path) VALUES (?, ?, ?)");
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(Folder());
    QVERIFY(q.exec());
    FaultHost host;
    host.SetContent(media);
    QVERIFY(host.Listen());
    if (fillDuring)
        host.SetScript({FaultHost::Answer::Trickle(16 * 1024, 20)});
    qputenv("LUMORA_DELIVERY", host.Template().toUtf8());
    const QString path = QDir(Folder()).filePath(QString::fromLatin1(mid.toHex()) + ".nolt");
    {
        SDownloads pane;
        pane.SetRetryPause(50);
        pane.Worker()->SetIdleTimeout(300);  // the retry over HTTPS finds no TLS here
        pane.SetSchedule(0, 24);
        pane.AddDownload(lid, cid, mid, 0, media.size() - Downloader::HeaderLength(3), QStringLiteral("Lecture"));
        QCOMPARE(pane.Rows().size(), 1);
        // The error icon is made with the first error.
        auto tipShown = [&pane] {
            const QLabel *icon = pane.Rows().size() == 1 ? pane.Rows().first()->ErrorIcon() : nullptr;
            return icon && !icon->isHidden() ? icon->toolTip() : QString();
        };
        if (fillDuring) {
            QTRY_VERIFY(QFileInfo(path).size() > 64 * 1024);
            QVERIFY(FillUp(mount.filePath(QStringLiteral("filler"))) > 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(tipShown(), tip, 20000);
    }
    qunsetenv("LUMORA_DELIVERY");
    QSqlQuery left(QStringLiteral("SELECT COUNT(*) FROM downloads"));
    QVERIFY(left.next());
    QCOMPARE(left.value(0).toInt(), 1);  // still queued: nothing was reported complete
    QVERIFY(QFileInfo(path).size() < media.size());
    if (fillDuring) {
        QFile partial(path);
        QVERIFY(partial.open(QIODevice::ReadOnly));
        QVERIFY(media.startsWith(partial.readAll()));
    }
}

QTEST_MAIN(TestDiskFull)
#include "tst_diskfull.moc"
