// The program killed outright (SIGKILL) while a scheduled download writes, or while viewing reports are
// being stored: on the next start the store opens, the queue entry is still there and the partial file
// resumes from the byte where it stopped, byte-identical; the stored reports are all there, intact, and
// reach the course service. The killed program is this test's own executable started as a child in a
// role, running the real queue or report store on the real store file.
#include "app/brand.h"
#include "download/sdownloads.h"
#include "exam/uploadqueue.h"
#include "player/downloader.h"
#include "store/settings.h"
#include "store/store.h"
#include "tests/common/faulthost.h"
#include "tests/common/queuerows.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/tempstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
const QByteArray kMid = QByteArray::fromHex("00112233445566778899aa01");
constexpr qint64 kPayload = 1500000;
const char kRole[] = "LUMORA_CRASH_ROLE";

QByteArray MediaBytes(quint32 seed)
{
    QByteArray bytes(int(Downloader::HeaderLength(3) + kPayload), '\0');
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes[0] = char(3);
    return bytes;
}

int EntryCount()
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM downloads"));
    return q.next() ? q.value(0).toInt() : -1;
}

// A viewing report payload: the media id, then one (start, end) stretch that numbers the report.
QByteArray ViewingPayload(quint16 n)
{
    QByteArray payload = kMid;
    char pair[4];
    qToBigEndian<quint16>(n, pair);
    qToBigEndian<quint16>(quint16(n + 1), pair + 2);
    return payload.append(pair, 4);
}

// The child: stores viewing reports one after another, as fast as the store takes them, and says
// after each which one is in.
int RunReportsRole()
{
    QCoreApplication::setApplicationName(QLatin1String(Brand::appName));
    if (!OpenStore())
        return 3;
    QNetworkAccessManager network;
    UploadQueue queue(&network, nullptr);
    QTimer next;
    quint16 n = 0;
    QObject::connect(&next, &QTimer::timeout, [&] {
        queue.Upload(-1, ViewingPayload(n), true, kLid, kCid);
        std::printf("%d\n", int(n++));
        std::fflush(stdout);
    });
    next.start(0);
    return QApplication::exec();
}

// The child: the download queue of a running program, on the store under XDG_DATA_HOME.
int RunDownloadRole()
{
    QCoreApplication::setApplicationName(QLatin1String(Brand::appName));
    if (!OpenStore())
        return 3;
    gSettings = new Settings;
    SDownloads pane;
    pane.SetSchedule(0, 24);
    std::printf("running\n");
    std::fflush(stdout);
    return QApplication::exec();
}

}  // namespace

class TestCrashRestart : public QObject {
    Q_OBJECT
private slots:
    void killedWhileDownloadWrites();
    void killedWhileReportsAreStored();
};

void TestCrashRestart::killedWhileDownloadWrites()
{
    TempStore store;
    QVERIFY(store.Open());
    QTemporaryDir course;
    QVERIFY(InsertCourse(kLid, kCid, course.path()));
    QVERIFY(InsertDownload(kLid, kCid, kMid, kPayload, QStringLiteral("Lecture")));
    CloseDefaultStore();

    const QByteArray content = MediaBytes(5);
    FaultHost host;
    host.SetContent(content);
    QVERIFY(host.Listen());
    host.SetScript({FaultHost::Answer::Trickle(8192, 10)});  // slow, so the kill lands mid-file
    const QString path = QDir(course.path()).filePath(QString::fromLatin1(kMid.toHex()) + ".nolt");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, "download");
    env.insert("XDG_DATA_HOME", store.dataHome());
    env.insert("LUMORA_DELIVERY", host.Template());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 100000, 30000);
    child.kill();  // SIGKILL: no close sequence, no flush, no goodbye
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QFile partial(path);
    QVERIFY(partial.open(QIODevice::ReadOnly));
    const QByteArray kept = partial.readAll();
    partial.close();
    QVERIFY2(kept.size() < content.size(), "the kill came too late to test anything");
    QVERIFY(content.startsWith(kept));  // whatever reached the disk is right

    // Next start: the store opens, the entry is still queued, and the file resumes at its end.
    QVERIFY(store.Open());
    QCOMPARE(EntryCount(), 1);
    const int before = host.Requests().size();
    host.SetScript({});
    qputenv("LUMORA_DELIVERY", host.Template().toUtf8());
    {
        SDownloads pane;
        pane.SetSchedule(0, 24);
        QTRY_VERIFY_WITH_TIMEOUT(pane.Rows().isEmpty(), 30000);
    }
    qunsetenv("LUMORA_DELIVERY");
    QCOMPARE(host.Requests().size(), before + 1);
    QCOMPARE(host.Requests().at(before).Value("bytes"), qint64(kept.size()));
    QVERIFY(partial.open(QIODevice::ReadOnly));
    QVERIFY(partial.readAll() == content);
    QCOMPARE(EntryCount(), 0);
    std::printf("crash-restart: killed mid-download at %lld of %lld bytes; resumed byte-identical\n", qint64(kept.size()),
                qint64(content.size()));
}

void TestCrashRestart::killedWhileReportsAreStored()
{
    TempStore store;
    QVERIFY(store.Open());
    CloseDefaultStore();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, "reports");
    env.insert("XDG_DATA_HOME", store.dataHome());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).count('\n') >= 30, 30000);
    child.kill();  // most likely inside an insert: the child does nothing else
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    said += child.readAllStandardOutput();
    const int confirmed = said.count('\n');  // reports the child saw stored before it died

    // Next start: the store opens whole, holds every confirmed report (and at most the one in flight),
    // each intact and in order.
    QVERIFY(store.Open());
    QSqlQuery check(QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    QVector<QByteArray> bodies;
    QSqlQuery rows(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
    while (rows.next())
        bodies.append(rows.value(0).toByteArray());
    QVERIFY2(bodies.size() == confirmed || bodies.size() == confirmed + 1,
             qPrintable(QStringLiteral("%1 stored, %2 confirmed").arg(bodies.size()).arg(confirmed)));
    for (int i = 0; i < bodies.size(); ++i)
        QVERIFY(bodies.at(i) == UploadQueue::Body(-1, kLid, kCid, ViewingPayload(quint16(i))));

    // The queued reports go out and reach the course service, each once.
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    {
        QNetworkAccessManager network;
        UploadQueue queue(&network, nullptr);
        QSignalSpy replied(&queue, &UploadQueue::Replied);
        queue.ResendStored();
        QTRY_COMPARE_WITH_TIMEOUT(replied.count(), bodies.size(), 30000);
        for (const auto &reply : replied)
            QVERIFY(reply.at(1).toBool());
    }
    qunsetenv("LUMORA_SERVICE");
    QSqlQuery left(QStringLiteral("SELECT COUNT(*) FROM uploads"));
    QVERIFY(left.next());
    QCOMPARE(left.value(0).toInt(), 0);
    const auto received = service.rows(QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT stretches) AS d FROM reports"));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().value("n").toInt(), bodies.size());
    QCOMPARE(received.first().value("d").toInt(), bodies.size());
    std::printf("crash-restart: killed after %d confirmed reports; %d stored, all sent and received once\n", confirmed,
                int(bodies.size()));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qgetenv(kRole) == "download")
        return RunDownloadRole();
    if (qgetenv(kRole) == "reports")
        return RunReportsRole();
    TestCrashRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashrestart.moc"
