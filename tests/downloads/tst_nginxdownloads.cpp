// The download queue against the delivery host's own nginx configuration on 127.0.0.1: a packed lecture
// is fetched whole, a partial one resumes from its stored length, and a file the host lacks marks its row.
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/downloader.h"
#include "tests/common/mediafixture.h"
#include "tests/common/nginxprocess.h"
#include "tests/common/queuerows.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Identifiers for the course and its three media items. The host gets files for kWhole and
// kResumed only, so the request for kAbsent finds nothing and is answered with 404.
const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
const QByteArray kWhole = QByteArray::fromHex("00112233445566778899aa01");
const QByteArray kResumed = QByteArray::fromHex("00112233445566778899aa02");
const QByteArray kAbsent = QByteArray::fromHex("00112233445566778899aa03");
// The segment lies between the lid and cid folders in the host path, and InsertCourse stores the
// same value with the course. The queue can then build the path that the host layout below
// mirrors.
const QString kSegment = QStringLiteral("0123456789abcdef0123456789abcdef");

// The same name is used on the host and in the player's folder, so a finished download can be
// compared byte for byte with its source.
QString Name(const QByteArray &mid)
{
    return QString::fromLatin1(mid.toHex()) + QStringLiteral(".nolt");
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing download fails the comparison with
    // source instead of aborting the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestNginxDownloads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void queueFetchesResumesAndMarks();

private:
    QTemporaryDir hostDir;  // the delivery host's course folders
    QTemporaryDir userDir;  // the player's course folder
    QByteArray source;
    NginxProcess nginx;
};

void TestNginxDownloads::initTestCase()
{
    // The host folders are nested as lid/segment/cid, the path the queue requests.
    const QString prefix = QString::fromLatin1(kLid.toHex()) + "/" + kSegment + "/" + QString::fromLatin1(kCid.toHex());
    QVERIFY(QDir(hostDir.path()).mkpath(prefix));
    const QString packed = hostDir.path() + "/" + prefix + "/" + Name(kWhole);
    QVERIFY(mediafixture::Synth(packed, 20, QStringLiteral("320x240")));
    // kResumed is a byte copy of kWhole, so both downloads must end equal to the same source.
    QVERIFY(QFile::copy(packed, hostDir.path() + "/" + prefix + "/" + Name(kResumed)));
    source = ReadFile(packed);
    // Keeps the partial file at one third of source well away from both zero and the whole length.
    QVERIFY(source.size() > 100000);
    QVERIFY2(nginx.start(hostDir.path()), qPrintable(nginx.errorText()));
}

void TestNginxDownloads::queueFetchesResumesAndMarks()
{
    TempStore store;
    QVERIFY(store.Open());
    QVERIFY(InsertCourse(kLid, kCid, userDir.path(), kSegment));
    // AddDownload takes the size without the header, and the header length depends on the version
    // byte at offset 0.
    const qint64 size = source.size() - Downloader::HeaderLength(source.at(0));
    // A third of the file, rounded down, is written ahead of time, so the queue must ask the host
    // to resume from exactly this length.
    const qint64 stored = source.size() / 3;
    {
        QFile partial(userDir.filePath(Name(kResumed)));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(source.left(int(stored)));
    }
    // The queue reads its host template from this variable, so it has to be set before the pane
    // exists.
    qputenv("LUMORA_DELIVERY", nginx.hostTemplate().toUtf8());

    SDownloads pane;
    // The clock is fixed at 23:30, so the 23–24 window set below contains it and the queue starts
    // at once.
    pane.SetClock([] { return QDateTime(QDate(2026, 3, 10), QTime(23, 30)); });
    // The missing item is queued first. After its 404 the queue must still go on to the other two
    // and leave only this row.
    pane.AddDownload(kLid, kCid, kAbsent, 0, size, "Not on the host");
    pane.AddDownload(kLid, kCid, kWhole, 0, size, "Whole");
    pane.AddDownload(kLid, kCid, kResumed, 0, size, "Resumed");
    pane.SetSchedule(23, 24);
    // The two good rows are removed as they complete. The 30 s timeout leaves room for real HTTP
    // transfers.
    QTRY_COMPARE_WITH_TIMEOUT(pane.Rows().size(), 1, 30000);
    QTRY_VERIFY(!pane.Worker()->Busy());
    QCOMPARE(pane.Rows().at(0)->mid, kAbsent);
    QCOMPARE(pane.Rows().at(0)->Error(), 404);
    QVERIFY(!pane.ResetButton()->isHidden());
    QCOMPARE(ReadFile(userDir.filePath(Name(kWhole))), source);
    QCOMPARE(ReadFile(userDir.filePath(Name(kResumed))), source);
    // nginx logs the range offset sent for the partial file, which shows that it was resumed and
    // not fetched again from byte 0.
    QVERIFY(nginx.accessLog().contains(QStringLiteral("bytes=%1").arg(stored)));
    // Cleared so the value does not reach anything run later in this process.
    qunsetenv("LUMORA_DELIVERY");
}

QTEST_MAIN(TestNginxDownloads)
#include "tst_nginxdownloads.moc"
