// The program killed outright (SIGKILL) while a scheduled download writes, while viewing reports are
// being stored, or while a lecture plays: on the next start the store opens, the queue entry is still
// there and the partial file resumes from the byte where it stopped, byte-identical; the stored reports
// are all there, intact, and reach the course service; the lecture that was playing keeps its position
// and the stretches watched up to the last few seconds. The killed program is this test's own executable started as a child in a
// role, running the real queue or report store on the real store file.
#include "app/win.h"
#include "app/wside.h"
#include "base/brand.h"
#include "course/scourse.h"
#include "course/wmedia.h"
#include "download/sdownloads.h"
#include "exam/uploadqueue.h"
#include "player/decoder.h"
#include "player/downloader.h"
#include "store/settings.h"
#include "store/store.h"
#include "tests/common/coursefixture.h"
#include "tests/common/faulthost.h"
#include "tests/common/mediafixture.h"
#include "tests/common/queuerows.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The lecture the player plays while its file is still arriving.
const QByteArray kVideo = QByteArray::fromHex("5a5a5a5a5a5a5a5a5a5a5a01");
constexpr int kLectureSeconds = 60;
constexpr int kFirstWatch = 7;  // seconds watched before the item is closed and its report stored
constexpr int kSecondWatch = 14;  // seconds played after reopening before the kill

// A course folder for the reference service: one video item whose file the delivery host holds.
bool WriteServiceCourse(const QString &folder, qint64 containerSize)
{
    const QJsonArray data{QJsonObject{{"_id", QString::fromLatin1(kVideo.toHex())},
                                      {"type", "vid"},
                                      {"name", "Lecture"},
                                      {"stat", 1},
                                      {"time", kLectureSeconds * 1000},
                                      {"size", QJsonArray{containerSize, 0}},
                                      {"cdn", QJsonArray{1, 0}}}};
    return coursefixture::WriteServedCourse(folder, kLid, kCid, 7000, QJsonObject{{"name", "Course"}}, data);
}

WMedia *FindVideo(Win &win)
{
    for (WContent *item : win.Side()->CoursePane()->Items())
        if (item->id == kVideo)
            return qobject_cast<WMedia *>(item);
    return nullptr;
}

// The child: the real window playing the lecture while its file arrives. It watches a stretch, closes
// the item (the viewing report is stored; the service refuses it), opens the item again and plays on
// until it is killed. It says what it does, one line at a time.
int RunPlayRole()
{
    QCoreApplication::setApplicationName(QLatin1String(Brand::appName));
    if (!OpenStore())
        return 3;
    gSettings = new Settings;
    gSettings->pratea = true;
    gSettings->vgpu = false;
    gSettings->pcache = 1;  // the smallest read-ahead, so playing starts after one MiB
    auto say = [](const QByteArray &line) {
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    };
    Win win;
    int phase = 0;  // 0 opening the course, 1 first watch, 2 playing again
    QObject::connect(win.Engine(), &Decoder::Playing, &win, [&](int second, bool) {
        if (second < 0)
            return;
        if (phase == 1 && second >= kFirstWatch) {
            phase = 2;
            WMedia *media = win.CurrentMedia();
            win.CloseMedia(false, false);
            say("closed " + QByteArray::number(second));
            win.OpenItem(media);
        } else if (phase == 2) {
            say("playing " + QByteArray::number(second));
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &win, [&] {
        if (!win.CourseOpen() || !win.Side()->isEnabled())
            return;
        poll.stop();
        WMedia *media = FindVideo(win);
        if (!media) {
            say("no video");
            return;
        }
        phase = 1;
        win.OpenItem(media);
    });
    win.Course(kLid, kCid, false);
    poll.start(20);
    return QApplication::exec();
}

// Starts this test program again as a child that takes the given role in the given profile.
void StartChild(QProcess &child, const char *role, const QString &dataHome,
                const QList<QPair<QString, QString>> &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRole, QString::fromLatin1(role));
    env.insert("XDG_DATA_HOME", dataHome);
    for (const auto &pair : extra)
        env.insert(pair.first, pair.second);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestCrashRestart : public QObject {
    Q_OBJECT
private slots:
    void killedWhileDownloadWrites();
    void killedWhileReportsAreStored();
    void killedWhilePlaying();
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
    StartChild(child, "download", store.dataHome(), {{"LUMORA_DELIVERY", host.Template()}});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 100000, 30000);
    child.kill();  // SIGKILL: no close sequence, no flush, no goodbye
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QByteArray kept = FileBytes(path);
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
    QVERIFY(FileBytes(path) == content);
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
    StartChild(child, "reports", store.dataHome());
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

void TestCrashRestart::killedWhilePlaying()
{
    // A real lecture, packed by our own tool from what Debian's ffmpeg encodes.
    QTemporaryDir work;
    const QString packed = work.filePath("lecture.nolt");
    QVERIFY(mediafixture::Lecture(packed, kLectureSeconds, "640x360", {"-b:v", "700k"}));
    QFile source(packed);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray content = source.readAll();
    QCOMPARE(int(content.at(0)), 3);
    // Well above the read-ahead the player waits for (1 MiB below), so it plays long before the end.
    QVERIFY(content.size() > 4 * 1048576);
    const qint64 containerSize = content.size() - Downloader::HeaderLength(3);

    TempStore store;
    QVERIFY(store.Open());
    const QString course = work.filePath("course");
    QVERIFY(QDir().mkpath(course));
    QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, "{\"name\":\"Course\"}", course));
    CloseDefaultStore();
    QVERIFY(WriteServiceCourse(work.filePath("service"), containerSize));

    // The host sends every answer at about one and a half times the lecture's own pace, so the player
    // plays while the file arrives and is killed long before its end.
    FaultHost host;
    host.SetContent(content);
    QVERIFY(host.Listen());
    constexpr int kStepMs = 50;
    const int chunk = int(content.size() * 3 / 2 / kLectureSeconds * kStepMs / 1000);
    host.SetFallback(FaultHost::Answer::Trickle(chunk, kStepMs));
    const QString path = QDir(course).filePath(QString::fromLatin1(kVideo.toHex()) + ".nolt");

    ServiceProcess refusing;  // reports stay queued while the first run lasts
    QVERIFY2(refusing.start({"--course", work.filePath("service"), "--fail-reports", "-1"}),
             qPrintable(refusing.errorText()));
    QProcess child;
    StartChild(child, "play", store.dataHome(),
               {{"LUMORA_SERVICE", refusing.baseUrl().toString()}, {"LUMORA_DELIVERY", host.Template()}});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    int closedAt = -1;
    int playingAt = -1;
    auto listen = [&] {
        said += child.readAllStandardOutput();
        for (const QByteArray &line : said.split('\n')) {
            if (line.startsWith("closed "))
                closedAt = line.mid(7).toInt();
            else if (line.startsWith("playing "))
                playingAt = line.mid(8).toInt();
        }
        // Playing again, well past where it was closed.
        return (closedAt >= 0 && playingAt >= closedAt + kSecondWatch) || child.state() != QProcess::Running;
    };
    QTRY_VERIFY_WITH_TIMEOUT(listen(), 60000);
    QVERIFY2(child.state() == QProcess::Running, said.constData());
    child.kill();  // SIGKILL while the lecture plays and its file arrives
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    listen();  // what it said before it died
    refusing.stop();

    const QByteArray kept = FileBytes(path);
    QVERIFY2(kept.size() < content.size(), "the kill came too late to test anything");
    QVERIFY(content.startsWith(kept));  // whatever reached the disk is right
    // Opening the item again went on from what the first opening had stored.
    const int firstRun = host.Requests().size();
    QVERIFY(firstRun >= 2);
    QCOMPARE(host.Requests().first().Value("bytes"), qint64(0));
    QVERIFY(host.Requests().at(1).Value("bytes") > 0);

    // Next start: the store opens whole, with the report of the first watch queued.
    QVERIFY(store.Open());
    QSqlQuery check(QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
    QVERIFY(closedAt >= kFirstWatch);
    QByteArray payload = kVideo;
    char stretch[4];
    qToBigEndian<quint16>(0, stretch);
    qToBigEndian<quint16>(quint16(qRound(closedAt / 5.0)), stretch + 2);
    payload.append(stretch, 4);
    QSqlQuery queued(QStringLiteral("SELECT body FROM uploads ORDER BY id"));
    QVERIFY(queued.next());
    QVERIFY(queued.value(0).toByteArray() == UploadQueue::Body(-1, kLid, kCid, payload));
    queued.finish();

    // The program starts again: the queued report reaches the service, and the lecture opened again
    // asks the host for the rest from the stored length and completes byte-identical.
    ServiceProcess service;
    QVERIFY2(service.start({"--course", work.filePath("service")}), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    qputenv("LUMORA_DELIVERY", host.Template().toUtf8());
    host.SetFallback(FaultHost::Answer::Ok());
    gSettings->pratea = true;
    gSettings->vgpu = false;
    int resumedAt = -1;
    {
        Win win;
        // Both reports go out: the first watch's, and the one the killed run left while it played.
        QTRY_COMPARE_WITH_TIMEOUT(Column(QStringLiteral("SELECT COUNT(*) FROM uploads")).toInt(), 0, 30000);
        resumedAt = Column(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"), {kVideo}).toInt();
        QVERIFY(OpenCourseAndWait(win, kLid, kCid, 30000));
        WMedia *media = FindVideo(win);
        QVERIFY(media);
        win.OpenItem(media);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() == content.size(), 30000);
        QCOMPARE(host.Requests().size(), firstRun + 1);
        QCOMPARE(host.Requests().at(firstRun).Value("bytes"), qint64(kept.size()));
        win.CloseMedia(false, true);
    }
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
    QVERIFY(FileBytes(path) == content);
    // The position the killed run reached, to within the last few seconds, is where the lecture goes on.
    QVERIFY2(resumedAt >= playingAt - 6 && resumedAt <= playingAt + 1,
             qPrintable(QStringLiteral("kept %1, last said %2").arg(resumedAt).arg(playingAt)));
    // The two stored reports go out together, so they may arrive in either order: the first watch's
    // is the one from second 0.
    auto received = service.rows(QStringLiteral("SELECT item, stretches FROM reports WHERE type = 110 ORDER BY id"));
    QCOMPARE(received.size(), 2);
    if (!received.at(0).value("stretches").toString().startsWith(QLatin1String("0-")))
        std::swap(received[0], received[1]);
    QCOMPARE(received.at(0).value("item").toString(), QString::fromLatin1(kVideo.toHex()));
    QCOMPARE(received.at(0).value("stretches").toString(), QStringLiteral("0-%1").arg(qRound(closedAt / 5.0)));
    QCOMPARE(received.at(1).value("item").toString(), QString::fromLatin1(kVideo.toHex()));
    // Reopened where it was closed, played on until the kill: kept up to the last few seconds.
    const QStringList played = received.at(1).value("stretches").toString().split(QLatin1Char('-'));
    QCOMPARE(played.size(), 2);
    QVERIFY2(qAbs(played.at(0).toInt() * 5 - closedAt) <= 3, qPrintable(received.at(1).value("stretches").toString()));
    QCOMPARE(played.at(1).toInt(), qRound(resumedAt / 5.0));
    std::printf("crash-restart: killed while playing at second %d with %lld of %lld bytes; stretches kept up to "
                "second %d (reports %s and %s reached the service), position kept, the file resumed byte-identical\n",
                playingAt, qint64(kept.size()), qint64(content.size()), resumedAt,
                qPrintable(received.at(0).value("stretches").toString()),
                qPrintable(received.at(1).value("stretches").toString()));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qgetenv(kRole) == "download")
        return RunDownloadRole();
    if (qgetenv(kRole) == "reports")
        return RunReportsRole();
    if (qgetenv(kRole) == "play")
        return RunPlayRole();
    TestCrashRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crashrestart.moc"
