// A soak of the scheduled download queue: several lectures on the list, each served by its own delivery
// host behind one address, every host answering with a seeded random mix of cut transfers, stalls, clean
// but short answers, answers from the file's start whatever was asked, 3xx host switches, 400s, 404s,
// 500s and slow answers. A 404 or 500 ends its entry with that status on the row, as designed; like a
// user the test then presses "Reset Errors". Every file must end byte-identical, the list and its table
// empty, nothing may hang, and the GUI thread's timer keeps firing throughout, while the user pauses and
// resumes the queue and plays the item being fetched. LUMORA_SOAK_SEED picks another mix; the seed and the
// faults are printed.
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/downloader.h"
#include "tests/common/deliveryrouter.h"
#include "tests/common/faulthost.h"
#include "tests/common/guibeat.h"
#include "tests/common/queuerows.h"
#include "tests/common/soakfigures.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
constexpr int kLectures = 5;
constexpr int kFaultsPerLecture = 24;
constexpr int kIdleTimeoutMs = 800;  // a stalled transfer costs this much
constexpr int kBudgetMs = 90000;

struct Lecture {
    qint64 listenedAt = 0;  // on the soak's clock: the host's request times count from here
    QByteArray mid;
    QByteArray media;
    FaultHost host;
    QStringList kinds;      // of the scripted answers, in order
    QVector<int> statuses;  // the status each scripted answer carries, 0 for none
};

// A fault drawn from the seeded generator: its script entry, its name, and the status it carries.
void AddFault(QRandomGenerator &random, Lecture &lecture, QList<FaultHost::Answer> &script, int &stalls)
{
    const qint64 at = random.bounded(65536);  // inside most transfers' remainder
    static const int kRedirects[] = {301, 302, 303, 307};
    auto add = [&](const FaultHost::Answer &answer, const QString &kind, int status = 0) {
        script << answer;
        lecture.kinds << kind;
        lecture.statuses << status;
    };
    switch (random.bounded(16)) {
    case 0:
    case 1:
    case 2: add(FaultHost::Answer::CutAfter(at), "cut"); break;
    case 3:
        // Each stall costs a whole idle time-out.
        if (stalls++ < 3)
            add(FaultHost::Answer::StallAfter(at), "stall");
        else
            add(FaultHost::Answer::CutAfter(at), "cut");
        break;
    case 4:
    case 5: add(FaultHost::Answer::ShortAfter(at), "short"); break;
    case 6:
    case 7:
    case 8: {
        const int status = kRedirects[random.bounded(4)];
        add(FaultHost::Answer::Code(status), "3xx", status);
        break;
    }
    case 9: add(FaultHost::Answer::Code(400), "400", 400); break;
    case 10:
    case 11: add(FaultHost::Answer::Code(404), "404", 404); break;
    case 12:
    case 13: add(FaultHost::Answer::Code(500), "500", 500); break;
    case 14: add(FaultHost::Answer::FromStart(), "whole"); break;  // a host that ignores "bytes"
    default:
        // A slow answer completes the file and leaves the rest of the script unused, so it is rare.
        add(FaultHost::Answer::Trickle(4096 + int(random.bounded(12288)), 5 + int(random.bounded(15))), "slow");
    }
}

}  // namespace

class TestQueueSoak : public QObject {
    Q_OBJECT
private slots:
    void queueSurvivesRandomFaults();
    void endReportWhileWorkerWindsDown_data();
    void endReportWhileWorkerWindsDown();
};

void TestQueueSoak::queueSurvivesRandomFaults()
{
    const quint32 seed = soakfigures::Seed(5, "queue soak");
    QRandomGenerator random(seed);

    TempStore store;
    QVERIFY(store.Open());
    QTemporaryDir course;
    QVERIFY(course.isValid());
    QVERIFY(InsertCourse(kLid, kCid, course.path()));

    DeliveryRouter router;
    QVERIFY(router.Listen());
    QElapsedTimer soakClock;
    soakClock.start();
    std::vector<std::unique_ptr<Lecture>> lectures;
    for (int n = 0; n < kLectures; ++n) {
        auto lecture = std::make_unique<Lecture>();
        lecture->mid = QByteArray::fromHex("00112233445566778899aa00");
        lecture->mid[11] = char(n + 1);
        const qint64 payload = 200000 + random.bounded(300000);
        lecture->media = QByteArray(int(Downloader::HeaderLength(3) + payload), '\0');
        random.fillRange(reinterpret_cast<quint32 *>(lecture->media.data()), lecture->media.size() / 4);
        lecture->media[0] = char(3);

        QList<FaultHost::Answer> script;
        int stalls = 0;
        for (int i = 0; i < kFaultsPerLecture; ++i)
            AddFault(random, *lecture, script, stalls);
        lecture->host.SetContent(lecture->media);
        lecture->host.SetScript(script);
        QVERIFY(lecture->host.Listen());
        lecture->listenedAt = soakClock.elapsed();
        router.Route(QString::fromLatin1(lecture->mid.toHex()) + ".nolt", &lecture->host);

        QVERIFY(InsertDownload(kLid, kCid, lecture->mid, payload, QStringLiteral("Lecture %1").arg(n + 1)));
        lectures.push_back(std::move(lecture));
    }
    auto lectureOf = [&](const WDownload *row) -> Lecture * {
        for (const auto &lecture : lectures)
            if (lecture->mid == row->mid)
                return lecture.get();
        return nullptr;
    };

    qputenv("LUMORA_DELIVERY", router.Template().toUtf8());
    auto unset = qScopeGuard([] { qunsetenv("LUMORA_DELIVERY"); });
    SDownloads pane;
    pane.SetRetryPause(50);
    pane.Worker()->SetIdleTimeout(kIdleTimeoutMs);
    QCOMPARE(pane.Rows().size(), kLectures);

    GuiBeat beat;  // must keep ticking while the queue works
    pane.SetSchedule(0, 24);  // the whole day: the window is open now
    QVERIFY(pane.InWindow());

    // Meanwhile the user now and then pauses the queue and goes on, or plays the very item being
    // fetched: the queue lets go of its file before playback may open it, and takes up the list again
    // when playback closes.
    QRandomGenerator userChoices(seed);
    int pauses = 0;
    int handOvers = 0;
    QVector<qint64> interruptions;  // when the user stopped the queue, on the soak's clock
    int stillOpen = 0;  // hand-overs that returned while the worker still held the file
    qint64 longestHandOver = 0;
    QTimer user;
    user.setSingleShot(true);
    connect(&user, &QTimer::timeout, this, [&] {
        if (pane.Paused()) {
            pane.PauseButton()->click();
        } else if (userChoices.bounded(2) == 0 || !pane.Current() || !pane.Worker()->Busy()) {
            interruptions << soakClock.elapsed();
            pane.PauseButton()->click();
            ++pauses;
        } else {
            interruptions << soakClock.elapsed();
            QElapsedTimer waited;
            waited.start();
            pane.SetPaused(true, pane.Current()->mid);
            longestHandOver = std::max(longestHandOver, waited.elapsed());
            stillOpen += pane.Worker()->Busy();
            ++handOvers;
            QTimer::singleShot(100 + int(userChoices.bounded(200)), &pane, [&pane] { pane.SetPaused(false); });
        }
        user.start(200 + int(userChoices.bounded(600)));
    });
    user.start(300);

    // The queue rests once every remaining row carries an error: nothing starts until Reset Errors.
    auto resting = [&] {
        if (pane.Worker()->Busy())
            return false;
        for (const WDownload *row : pane.Rows())
            if (row->Error() <= 0)
                return false;
        return true;
    };
    int resets = 0;
    int rowErrors = 0;
    while (!pane.Rows().isEmpty()) {
        const int left = int(std::max<qint64>(kBudgetMs - beat.ElapsedMs(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(pane.Rows().isEmpty() || resting(), left);
        if (pane.Rows().isEmpty())
            break;
        // Each row shows the status its host answered last, and the button to clear it is offered.
        for (const WDownload *row : pane.Rows()) {
            const Lecture *lecture = lectureOf(row);
            QVERIFY(lecture);
            const int answered = lecture->host.Requests().size() - 1;
            QVERIFY(answered >= 0 && answered < lecture->statuses.size());
            QCOMPARE(row->Error(), lecture->statuses.at(answered));
            QVERIFY(row->Error() == 404 || row->Error() == 500);
            QVERIFY(!row->ErrorIcon()->isHidden());
            ++rowErrors;
        }
        QVERIFY(!pane.ResetButton()->isHidden());
        pane.ResetButton()->click();
        QVERIFY(pane.ResetButton()->isHidden());
        ++resets;
    }
    beat.Stop();
    user.stop();

    QMap<QString, int> injected;  // the scripted answers the hosts actually gave
    int requests = 0;
    for (const auto &lecture : lectures) {
        const auto &seen = lecture->host.Requests();
        requests += seen.size();
        // A stop by the user between two requests ends the entry whatever the answer said; it starts anew.
        auto interrupted = [&](int i) {
            const qint64 from = lecture->listenedAt + seen.at(i).atMs - 5;
            const qint64 to = lecture->listenedAt + seen.at(i + 1).atMs + 5;
            return std::any_of(interruptions.cbegin(), interruptions.cend(),
                               [&](qint64 at) { return at >= from && at <= to; });
        };
        for (int i = 0; i < std::min(int(lecture->kinds.size()), int(seen.size())); ++i) {
            ++injected[lecture->kinds.at(i)];
            if (i + 1 >= seen.size() || interrupted(i))
                continue;
            // A 3xx names the host of the next request, which starts a new round.
            if (lecture->kinds.at(i) == "3xx") {
                QCOMPARE(seen.at(i + 1).host, lecture->statuses.at(i) - 300);
                QCOMPARE(seen.at(i + 1).Value("r"), qint64(0));
            }
            // A 400 empties the file; the next request starts over from byte 0 with version 0.
            if (lecture->kinds.at(i) == "400") {
                QCOMPARE(seen.at(i + 1).Value("bytes"), qint64(0));
                QCOMPARE(seen.at(i + 1).Value("f"), qint64(0));
            }
        }
        QFile done(QDir(course.path()).filePath(QString::fromLatin1(lecture->mid.toHex()) + ".nolt"));
        QVERIFY(done.open(QIODevice::ReadOnly));
        QVERIFY2(done.readAll() == lecture->media, qPrintable(QString::fromLatin1(lecture->mid.toHex())));
    }
    QCOMPARE(Column(QStringLiteral("SELECT COUNT(*) FROM downloads")).toInt(), 0);
    QCOMPARE(router.Unrouted(), 0);
    QVERIFY(!pane.Worker()->Busy());
    QVERIFY2(beat.LongestGapMs() < 5000, qPrintable(QString::number(beat.LongestGapMs())));
    QVERIFY(beat.Ticks() > 0);
    QCOMPARE(stillOpen, 0);

    int total = 0;
    const QString counts = soakfigures::Counts(injected, &total);
    std::printf("queue soak: %d lectures, %d faults injected (%s), %d requests, %d HTTPS attempts refused, "
                "%d row errors shown and reset %d times, %d pauses, %d hand-overs to playback (longest wait %lld ms), "
                "all byte-identical in %lld ms; GUI timer fired %d times, longest gap %lld ms\n",
                kLectures, total, qPrintable(counts), requests, router.Refused(), rowErrors, resets, pauses, handOvers,
                longestHandOver, beat.ElapsedMs(), beat.Ticks(), beat.LongestGapMs());
}

void TestQueueSoak::endReportWhileWorkerWindsDown_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("file complete at its turn") << true;
    QTest::newRow("transfer ended short") << false;
}

void TestQueueSoak::endReportWhileWorkerWindsDown()
{
    // The GUI thread may take a worker's end report before the worker has gone on to its next statement.
    // A slot run by the worker inside the report (a direct connection) holds it there, as a busy machine
    // can: the queue must still take up the next entry.
    QFETCH(bool, complete);
    TempStore store;
    QVERIFY(store.Open());
    QTemporaryDir course;
    QVERIFY(InsertCourse(kLid, kCid, course.path()));
    const QByteArray first = QByteArray::fromHex("00112233445566778899aa01");
    const QByteArray second = QByteArray::fromHex("00112233445566778899aa02");
    constexpr qint64 kPayload = 100000;
    QByteArray media(int(Downloader::HeaderLength(3) + kPayload), '\x5a');
    media[0] = char(3);
    QVERIFY(InsertDownload(kLid, kCid, first, kPayload, QStringLiteral("First")));
    QVERIFY(InsertDownload(kLid, kCid, second, kPayload, QStringLiteral("Second")));
    if (complete) {
        QFile done(QDir(course.path()).filePath(QString::fromLatin1(first.toHex()) + ".nolt"));
        QVERIFY(done.open(QIODevice::WriteOnly));
        QCOMPARE(done.write(media), qint64(media.size()));
    }

    FaultHost host;
    host.SetContent(media);
    QVERIFY(host.Listen());
    if (!complete)
        host.SetScript({FaultHost::Answer::ShortAfter(1000)});  // the first transfer ends early, cleanly
    qputenv("LUMORA_DELIVERY", host.Template().toUtf8());
    auto unset = qScopeGuard([] { qunsetenv("LUMORA_DELIVERY"); });
    SDownloads pane;
    std::atomic<int> held{0};
    connect(pane.Worker(), &SDownloader::Report, pane.Worker(), [&held](qint64, double fraction, int code, int) {
        // The first end report: an end code, or a file found complete.
        if ((code != 0 || fraction >= 1) && held++ == 0)
            QThread::msleep(300);  // the GUI thread handles the report meanwhile
    }, Qt::DirectConnection);
    pane.SetSchedule(0, 24);
    QTRY_VERIFY_WITH_TIMEOUT(pane.Rows().isEmpty(), 20000);
    QVERIFY(held > 0);
    for (const QByteArray &mid : {first, second}) {
        QFile file(QDir(course.path()).filePath(QString::fromLatin1(mid.toHex()) + ".nolt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == media);
    }
}

QTEST_MAIN(TestQueueSoak)
#include "tst_queuesoak.moc"
