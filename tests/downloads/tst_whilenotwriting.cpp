// Deleting files the download queue may be writing: the queue holds its worker while they go, and what
// it does next must wait for the held transfer's own end, or a file that completed meanwhile is fetched
// again into the place just emptied. Real store, real files, real HTTP on 127.0.0.1.
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/downloader.h"
#include "tests/common/faulthost.h"
#include "tests/common/queuerows.h"
#include "tests/common/tempstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
const QByteArray kMid = QByteArray::fromHex("00112233445566778899aa01");
const QString kSegment = QStringLiteral("0123456789abcdef0123456789abcdef");
constexpr qint64 kPayload = 300000;
constexpr int kVersion = 3;

QByteArray MediaBytes(qint64 payload)
{
    QByteArray bytes(int(Downloader::HeaderLength(kVersion) + payload), '\0');
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes[0] = char(kVersion);
    return bytes;
}

// Waits for done without running this thread's events, so the queue's reports stay where they are.
bool WaitHere(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(30000))
            return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

class TestWhileNotWriting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deletedWhileHeld_data();
    void deletedWhileHeld();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<FaultHost> host;
    QThread hostThread;  // the host serves while this thread holds its events back
    QByteArray content;

    QString FilePath() const { return QDir(folder->path()).filePath(QString::fromLatin1(kMid.toHex()) + ".nolt"); }
};

void TestWhileNotWriting::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(InsertCourse(kLid, kCid, folder->path(), kSegment));
    QVERIFY(InsertDownload(kLid, kCid, kMid, kPayload, "First"));
    content = MediaBytes(kPayload);
}

void TestWhileNotWriting::cleanup()
{
    hostThread.quit();
    hostThread.wait();
    host.reset();
    folder.reset();
    store.reset();
    qunsetenv("LUMORA_DELIVERY");
}

void TestWhileNotWriting::deletedWhileHeld_data()
{
    QTest::addColumn<bool>("whole");  // the held transfer has every byte of the file, its reply still open
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("fileAfter");
    // Cut short by the hold: the entry stays listed and is fetched again, from its first byte.
    QTest::newRow("held mid-file") << false << 0 << true;
    // Done as the hold came: the entry is done; the file the user deleted stays deleted.
    QTest::newRow("whole when held") << true << 0 << false;
}

void TestWhileNotWriting::deletedWhileHeld()
{
    QFETCH(bool, whole);
    QFETCH(int, rowsAfter);
    QFETCH(bool, fileAfter);
    // The host promises two bytes more than the file takes (as much as the worker lets pass before it
    // knows the header's length), so a transfer with every byte of the file stays open.
    const qint64 sent = whole ? content.size() : 5000;
    host = std::make_unique<FaultHost>();
    host->SetScript({FaultHost::Answer::StallAfter(sent)});
    host->SetContent(whole ? content + QByteArray(2, 'x') : content);
    host->moveToThread(&hostThread);
    hostThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(host.get(), [&] { listening = host->Listen(); }, Qt::BlockingQueuedConnection);
    QVERIFY(listening);
    qputenv("LUMORA_DELIVERY", host->Template().toUtf8());

    SDownloads pane;
    pane.SetRetryPause(50);
    pane.SetClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    pane.SetSchedule(0, 24);
    // The bytes arrive while the queue has not yet heard of them: with every byte on disk, the report that
    // says so is still on its way when the files are deleted.
    QVERIFY(WaitHere([&] { return QFileInfo(FilePath()).size() == sent; }));
    QVERIFY(pane.Worker()->Busy());
    QCOMPARE(pane.Rows().size(), 1);

    bool removed = false;
    pane.WhileNotWriting(kLid, kCid, kMid, [this, &removed] { removed = QFile::remove(FilePath()); });
    QVERIFY(removed);
    QVERIFY(!pane.Paused());

    QTRY_COMPARE(pane.Rows().size(), rowsAfter);
    QTRY_VERIFY(!pane.Worker()->Busy());
    QCOMPARE(QFile::exists(FilePath()), fileAfter);
    if (fileAfter)
        QCOMPARE(QFileInfo(FilePath()).size(), qint64(content.size()));
}

QTEST_MAIN(TestWhileNotWriting)
#include "tst_whilenotwriting.moc"
