// The download queue and its pane: the daily window by an injected clock, the worker's requests and end
// rules against a delivery host that fails on cue, the rows' states, and the hand-over of a file to
// playback. Real store, real files, real HTTP on 127.0.0.1.
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/downloader.h"
#include "tests/common/faulthost.h"
#include "tests/common/storequery.h"
#include "tests/common/queuerows.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"
#include "widgets/wload.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

// Registers the answer type with the meta-type system, so it can be carried in QVariant and in
// QtTest data columns.
Q_DECLARE_METATYPE(FaultHost::Answer)

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("161718191a1b1c1d1e1f2021");
// Two media items of the same course. The queue handles them in table order, so kMid1 is asked for
// first when it is inserted first.
const QByteArray kMid1 = QByteArray::fromHex("00112233445566778899aa01");
const QByteArray kMid2 = QByteArray::fromHex("00112233445566778899aa02");
const QString kSegment = QStringLiteral("0123456789abcdef0123456789abcdef");
// Payload length without the header. It is also the size stored in every inserted entry.
constexpr qint64 kPayload = 300000;

using Answers = QList<FaultHost::Answer>;

// A media file as the hosts serve it: the version byte, the rest of its header, then the payload.
QByteArray MediaBytes(int version, qint64 payload, quint32 seed)
{
    // The total length is the header length for this version plus the payload, so a completed
    // download has to reproduce this exact length.
    QByteArray bytes(int(Downloader::HeaderLength(version) + payload), '\0');
    QRandomGenerator random(seed);
    // Only whole 32-bit words are filled, so up to three trailing bytes stay zero. A fixed seed
    // gives the same bytes on every run.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    // Byte 0 is overwritten after the fill because the downloader takes the version from the first
    // byte of a file.
    bytes[0] = char(version);
    return bytes;
}

int EntryCount()
{
    // Finished and removed downloads leave the table, so this count shows how many entries are
    // still queued or failed.
    return Column(QStringLiteral("SELECT COUNT(*) FROM downloads")).toInt();
}

// How many descriptors of this process point at path: the worker's open file shows here.
int OpenDescriptors(const QString &path)
{
    // Each /proc/self/fd entry is a link to the absolute, resolved path of the open file. The
    // canonical form of path is therefore needed for a match.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is included so that link entries are listed even when Qt does not treat them as plain
    // files or folders.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            ++count;
    }
    return count;
}

// Builds a local date-time. Minutes, seconds and milliseconds default to zero.
QDateTime At(int year, int month, int day, int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
}

}  // namespace

class TestSDownloads : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowExample();
    void windowRules_data();
    void windowRules();
    void windowTimerFires();
    void noticesFollowScheduleAndList();
    void pauseIconFollowsState_data();
    void pauseIconFollowsState();
    void downloadCompletesByteIdentical();
    void requestCarriesVersionAndOffset_data();
    void requestCarriesVersionAndOffset();
    void redirectGoesToNamedHost();
    void status400EmptiesFileAndStartsOver();
    void status404MarksRowAndMovesOn();
    void allRowsInErrorWaitForReset();
    void completeFileIsRemovedWithoutRequest();
    void failuresWithoutStatusRetryAlternatingScheme();
    void openFailureShowsOnRow();
    void answerFromWrongOffsetIsRefused();
    void writeFailureShowsWhenStopped();
    void duplicateAddChangesNothing();
    void deleteButtonStopsAndMovesOn();
    void scheduleOffStopsAndKeepsPartial();
    void courseGoneIsTakenOffAndSaid();
    void playbackOfDownloadingItemWaitsForWorker_data();
    void playbackOfDownloadingItemWaitsForWorker();
    void rowNameElidedWithFullTooltip();
    void rowNameElidedAgainstDrawnFont();
    void rowNameShownAsWritten();
    void rowErrorTooltips();
    void rowsLoadInTableOrder();

private:
    // Held by pointer so that init and cleanup can build and tear down a fresh store, folder, host
    // and pane around each test function.
    std::unique_ptr<TempStore> store;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<FaultHost> host;
    std::unique_ptr<SDownloads> pane;
    // The English translator makes the notice and tooltip texts match the English strings compared
    // below.
    QTranslator english;
    // The bytes the host serves: what each finished file must equal.
    QByteArray content;

    // The light variant ("low") gets an extra "L" before the extension, so both variants of one
    // item can sit in the same folder.
    QString FilePath(const QByteArray &mid, bool low = false) const
    {
        return QDir(folder->path()).filePath(QString::fromLatin1(mid.toHex()) + (low ? "L" : "") + ".nolt");
    }
    QByteArray OnDisk(const QByteArray &mid) const
    {
        QFile file(FilePath(mid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray &mid, const QByteArray &bytes) const
    {
        QFile file(FilePath(mid));
        // A failing QVERIFY here returns only from this helper. The test function goes on, and the
        // failure is still recorded.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    void InsertEntry(const QByteArray &mid, const QString &name, const QByteArray &cid = kCid) const
    {
        QSqlQuery q;
        // The entry is written straight into the table, without AddDownload, so the pane picks it
        // up when it is built and loads its rows.
        q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(cid);
        q.addBindValue(mid);
        q.addBindValue(0);
        q.addBindValue(kPayload);
        q.addBindValue(name);
        QVERIFY(q.exec());
    }
    // A pane whose clock stands at noon; the window is opened by the caller's SetSchedule.
    void MakePane()
    {
        pane = std::make_unique<SDownloads>();
        // A short retry pause keeps the tests that retry after a failure quick.
        pane->SetRetryPause(50);
        // Noon lies inside the all-day window from OpenWindow and outside the evening windows some
        // tests set.
        pane->SetClock([] { return At(2026, 3, 10, 12); });
    }
    void OpenWindow() { pane->SetSchedule(0, 24); }
    // One value per request, in the order they reached the host, so a whole retry sequence can be
    // compared at once.
    QVector<qint64> Values(const char *key) const
    {
        QVector<qint64> values;
        for (const auto &request : host->Requests())
            values.append(request.Value(key));
        return values;
    }
};

void TestSDownloads::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(InsertCourse(kLid, kCid, folder->path(), kSegment));
    host = std::make_unique<FaultHost>();
    QVERIFY(host->Listen());
    // Version 3 content with seed 7. Tests that need another version replace it with SetContent
    // before the pane starts.
    content = MediaBytes(3, kPayload, 7);
    host->SetContent(content);
    // Points the queue at this host's port. Each test gets a new host, so the variable is set anew
    // each time.
    qputenv("LUMORA_DELIVERY", host->Template().toUtf8());
    QVERIFY(english.load(QStringLiteral(":/qm/English")));
    QCoreApplication::installTranslator(&english);
}

void TestSDownloads::cleanup()
{
    // The pane goes first so that its worker stops before the host, the course folder and the
    // store it uses are removed.
    pane.reset();
    host.reset();
    folder.reset();
    store.reset();
    QCoreApplication::removeTranslator(&english);
    qunsetenv("LUMORA_DELIVERY");
}

void TestSDownloads::windowExample()
{
    MakePane();
    // A mutable clock: the lambda reads now by reference, so moving now moves the pane's time.
    QDateTime now = At(2026, 3, 10, 21);
    pane->SetClock([&now] { return now; });
    pane->SetSchedule(22, 24);
    QVERIFY(!pane->InWindow());
    // Wakes fall one second after a boundary. From 21:00 the wake is 22:00:01, so the timer
    // interval is 3600 s + 1 s = 3601000 ms.
    QCOMPARE(pane->NextWake(), At(2026, 3, 10, 22, 0, 1));
    QCOMPARE(pane->WindowTimer()->interval(), 3601000);
    QVERIFY(pane->WindowTimer()->isSingleShot());

    // The clock jumps to the wake, and UpdateWindow is called by hand instead of waiting an hour
    // for the timer.
    now = pane->NextWake();
    pane->UpdateWindow();
    QVERIFY(pane->InWindow());
    // An end hour of 24 means midnight at the start of the next day, so the next wake is 00:00:01
    // of that day.
    QCOMPARE(pane->NextWake(), At(2026, 3, 11, 0, 0, 1));

    now = pane->NextWake();
    pane->UpdateWindow();
    QVERIFY(!pane->InWindow());
    // Once the window has closed, the next wake is the following day's start plus one second.
    QCOMPARE(pane->NextWake(), At(2026, 3, 11, 22, 0, 1));
}

void TestSDownloads::windowRules_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("till");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QDateTime>("wake");

    // The boundary instants count as outside: exactly 09:00 is outside, 09:00:00.001 is inside,
    // and exactly 17:00 is outside again. Each wake is the next boundary plus one second.
    QTest::newRow("before the start") << 9 << 17 << At(2026, 3, 10, 8) << false << At(2026, 3, 10, 9, 0, 1);
    QTest::newRow("inside") << 9 << 17 << At(2026, 3, 10, 12) << true << At(2026, 3, 10, 17, 0, 1);
    QTest::newRow("after the end") << 9 << 17 << At(2026, 3, 10, 18) << false << At(2026, 3, 11, 9, 0, 1);
    QTest::newRow("exactly at the start") << 9 << 17 << At(2026, 3, 10, 9) << false << At(2026, 3, 10, 9, 0, 1);
    QTest::newRow("one ms after the start") << 9 << 17 << At(2026, 3, 10, 9, 0, 0, 1) << true
                                            << At(2026, 3, 10, 17, 0, 1);
    QTest::newRow("exactly at the end") << 9 << 17 << At(2026, 3, 10, 17) << false << At(2026, 3, 11, 9, 0, 1);
    // A 0–24 window contains every time of day. Its next wake is the following midnight plus one
    // second.
    QTest::newRow("whole day") << 0 << 24 << At(2026, 3, 10, 0, 30) << true << At(2026, 3, 11, 0, 0, 1);
    // The wake after the last hour of the year falls on the first day of the next year.
    QTest::newRow("last hour of the year") << 23 << 24 << At(2026, 12, 31, 23, 30) << true
                                           << At(2027, 1, 1, 0, 0, 1);
    // A stored end that the settings would never offer is brought up to one hour after the start.
    QTest::newRow("end before start") << 22 << 5 << At(2026, 3, 10, 22, 30) << true << At(2026, 3, 10, 23, 0, 1);
}

void TestSDownloads::windowRules()
{
    QFETCH(int, from);
    QFETCH(int, till);
    QFETCH(QDateTime, now);
    QFETCH(bool, inside);
    QFETCH(QDateTime, wake);
    MakePane();
    pane->SetClock([now] { return now; });
    pane->SetSchedule(from, till);
    QCOMPARE(pane->InWindow(), inside);
    QCOMPARE(pane->NextWake(), wake);
    // The timer must be armed for exactly the gap to the wake. Before the start, 08:00 to 09:00:01
    // gives 3601000 ms.
    QCOMPARE(pane->WindowTimer()->interval(), int(now.msecsTo(wake)));
}

void TestSDownloads::windowTimerFires()
{
    // A clock that runs from 21:59:59.5: the real timer must open the window about 1.5 s later.
    MakePane();
    QElapsedTimer elapsed;
    elapsed.start();
    // The lambda holds a copy of the started timer, which keeps its start point, so the clock
    // advances in real time from 0.5 s before 22:00.
    pane->SetClock([elapsed] { return At(2026, 3, 10, 21, 59, 59, 500).addMSecs(elapsed.elapsed()); });
    pane->SetSchedule(22, 23);
    QVERIFY(!pane->InWindow());
    // The 22:00:01 wake is about 1.5 s away, so the real single-shot timer has to fire well within
    // the 10 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(pane->InWindow(), 10000);
    QCOMPARE(pane->NextWake().time(), QTime(23, 0, 1));
    // Running inside the window shows the "_on" form of the pause icon.
    QCOMPARE(pane->PauseButton()->IconName(), QStringLiteral("pause_on"));
}

void TestSDownloads::noticesFollowScheduleAndList()
{
    MakePane();
    // A start hour of -1 turns the schedule off.
    pane->SetSchedule(-1, 0);
    // Off and empty: both notices, off first, and no Pause/Download button.
    QVERIFY(!pane->OffNotice()->isHidden());
    QVERIFY(!pane->EmptyNotice()->isHidden());
    QVERIFY(pane->PauseButton()->isHidden());
    QVERIFY(pane->ResetButton()->isHidden());
    auto *layout = pane->layout();
    // The off notice comes first, then the empty notice, then the scroll area holding the rows.
    QVERIFY(layout->indexOf(pane->OffNotice()) < layout->indexOf(pane->EmptyNotice()));
    QVERIFY(layout->indexOf(pane->EmptyNotice()) < layout->indexOf(pane->ScrollArea()));
    QVERIFY(pane->OffNotice()->text().contains("Scheduled download is disabled."));
    QVERIFY(pane->EmptyNotice()->text().contains("No file has been added to the download list."));
    QCOMPARE(pane->Title(), QStringLiteral("Download List"));
    QCOMPARE(pane->HelpButton()->toolTip(), QStringLiteral("Download Help"));
    QVERIFY(SDownloads::HelpUrl().endsWith("/player/help/downloads"));

    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, "First");
    QVERIFY(pane->EmptyNotice()->isHidden());
    // No request is made while the schedule is off, even with an entry queued.
    QCOMPARE(host->Requests().size(), 0);  // off: nothing is fetched

    // With the clock at noon, 22–23 is on but outside the window: the Pause button appears, yet
    // nothing is fetched.
    pane->SetSchedule(22, 23);
    QVERIFY(pane->OffNotice()->isHidden());
    QVERIFY(!pane->PauseButton()->isHidden());

    // Removing the row also deletes its table entry, so the list is empty again.
    pane->RemoveDownload(pane->Rows().at(0));
    QVERIFY(!pane->EmptyNotice()->isHidden());
    QCOMPARE(EntryCount(), 0);
}

void TestSDownloads::pauseIconFollowsState_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("icon");
    // The icon base follows the paused state (pause or play), and "_on" is added inside the
    // window. Hour 8 lies outside 10–14 and hour 12 inside it.
    QTest::newRow("running, outside") << false << 8 << "pause";
    QTest::newRow("running, inside") << false << 12 << "pause_on";
    QTest::newRow("paused, outside") << true << 8 << "play";
    QTest::newRow("paused, inside") << true << 12 << "play_on";
}

void TestSDownloads::pauseIconFollowsState()
{
    QFETCH(bool, paused);
    QFETCH(int, hour);
    QFETCH(QString, icon);
    MakePane();
    pane->SetClock([hour] { return At(2026, 3, 10, hour); });
    pane->SetSchedule(10, 14);
    if (paused)
        pane->PauseButton()->click();
    QCOMPARE(pane->Paused(), paused);
    QCOMPARE(pane->PauseButton()->IconName(), icon);
}

void TestSDownloads::downloadCompletesByteIdentical()
{
    MakePane();
    OpenWindow();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, "First");
    // The row is there until its file completes, then it is removed with its entry.
    QCOMPARE(pane->Rows().size(), 1);
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(OnDisk(kMid1), content);
    QCOMPARE(EntryCount(), 0);
    QVERIFY(!pane->EmptyNotice()->isHidden());
    QCOMPARE(host->Requests().size(), 1);
    const auto &request = host->Requests().at(0);
    // The path is the host prefix followed by lid, segment and cid, then the item's hex name.
    QCOMPARE(request.path, QStringLiteral("/h0/%1/%2/%3/%4.nolt")
                               .arg(QString(kLid.toHex()), kSegment, QString(kCid.toHex()), QString(kMid1.toHex())));
    // r is the retry number, f the version (3 when there is no file), and bytes the resume offset,
    // 0 with no file.
    QCOMPARE(request.query.toString(), QStringLiteral("r=0&f=3&v=33&bytes=0"));
    QVERIFY(!pane->Worker()->Busy());
}

void TestSDownloads::requestCarriesVersionAndOffset_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("present");  // bytes on disk before the start, -1: no file
    // Five starting points: no file, an empty file, and partial files of three header versions.
    QTest::newRow("no file") << 3 << -1;
    QTest::newRow("empty file") << 3 << 0;
    QTest::newRow("version 1, partial") << 1 << 5000;
    QTest::newRow("version 0, partial") << 0 << 186;
    QTest::newRow("version 2, one byte") << 2 << 1;
}

void TestSDownloads::requestCarriesVersionAndOffset()
{
    QFETCH(int, version);
    QFETCH(int, present);
    // The host content is replaced by one of the row's version, so a partial file and the host
    // agree.
    content = MediaBytes(version, kPayload, 11);
    host->SetContent(content);
    if (present >= 0)
        WriteFile(kMid1, content.left(present));
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 1);
    // A partial file sends the version from its first byte, for example 186 bytes of a version 0
    // file give f=0. With no file or an empty file there is no byte to read, and 3 is sent.
    QCOMPARE(host->Requests().at(0).Value("f"), qint64(present > 0 ? version : 3));
    // The offset is the length on disk, with -1 for no file taken as 0.
    QCOMPARE(host->Requests().at(0).Value("bytes"), qint64(qMax(present, 0)));
    // The whole file has the header length of its version: nothing more, nothing less.
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::redirectGoesToNamedHost()
{
    // Only the first request is answered with 302. The request after the redirect gets the
    // content.
    host->SetScript({FaultHost::Answer::Code(302)});
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 2);
    QCOMPARE(host->Requests().at(0).host, 0);
    // The redirect is followed to host 2, and the retry number stays 0 there.
    QCOMPARE(host->Requests().at(1).host, 2);
    QCOMPARE(host->Requests().at(1).Value("r"), qint64(0));
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::status400EmptiesFileAndStartsOver()
{
    // A partial file the service no longer accepts: it is emptied and fetched again from byte 0.
    WriteFile(kMid1, MediaBytes(1, 10000, 99).left(4000));
    host->SetScript({FaultHost::Answer::Code(400)});
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 2);
    QCOMPARE(host->Requests().at(0).query.toString(), QStringLiteral("r=0&f=1&v=33&bytes=4000"));
    // After the 400 the file is emptied, and the new request goes to host 0 with f=0, bytes=0 and
    // r still 0.
    QCOMPARE(host->Requests().at(1).query.toString(), QStringLiteral("r=0&f=0&v=33&bytes=0"));
    QCOMPARE(host->Requests().at(1).host, 0);
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::status404MarksRowAndMovesOn()
{
    host->SetScript({FaultHost::Answer::Code(404)});
    InsertEntry(kMid1, "Missing");
    InsertEntry(kMid2, "Second");
    MakePane();
    OpenWindow();
    // A QPointer shows whether the failed row widget is ever deleted.
    QPointer<WDownload> failed = pane->Rows().at(0);
    // The second item completes and its row is removed. The failed row stays behind.
    QTRY_COMPARE(pane->Rows().size(), 1);  // the second one completed
    QCOMPARE(pane->Rows().at(0), failed.data());
    QCOMPARE(failed->Error(), 404);
    QVERIFY(failed->ErrorIcon() && !failed->ErrorIcon()->isHidden());
    // isVisibleTo(failed) checks the spinner against its row, independent of whether the pane is
    // shown.
    QVERIFY(!failed->Spinner()->isVisibleTo(failed));
    QVERIFY(!pane->ResetButton()->isHidden());
    QCOMPARE(pane->ResetButton()->toolTip(), QStringLiteral("Reset Errors"));
    QCOMPARE(OnDisk(kMid2), content);
    // Two requests in all: the 404 is not retried.
    QCOMPARE(host->Requests().size(), 2);
    // The failed entry stays in the table, so a reset can queue it again.
    QCOMPARE(EntryCount(), 1);
    QVERIFY(!pane->Worker()->Busy());
}

void TestSDownloads::allRowsInErrorWaitForReset()
{
    // Both items fail, with different statuses, and each row keeps its own code.
    host->SetScript({FaultHost::Answer::Code(404), FaultHost::Answer::Code(410)});
    InsertEntry(kMid1, "One");
    InsertEntry(kMid2, "Two");
    MakePane();
    OpenWindow();
    QTRY_COMPARE(host->Requests().size(), 2);
    QTRY_VERIFY(!pane->Worker()->Busy());
    // The second row's state is set after its request ends, so this waits for it.
    QTRY_COMPARE(pane->Rows().at(1)->Error(), 410);
    QCOMPARE(pane->Rows().at(0)->Error(), 404);

    // Every row failed: a new turn, a pause toggle or a new window start nothing.
    pane->StartNext();
    pane->SetPaused(true);
    pane->SetPaused(false);
    pane->UpdateWindow();
    // The queue stays idle, and no request reaches the host.
    QVERIFY(!pane->Worker()->Busy());
    QCOMPARE(host->Requests().size(), 2);

    // The reset clears every error and starts the worker within the click, so Busy is checked
    // without waiting.
    pane->ResetButton()->click();
    QVERIFY(pane->ResetButton()->isHidden());
    QVERIFY(pane->Worker()->Busy());  // started at once
    QCOMPARE(pane->Rows().at(0)->Error(), 0);
    QVERIFY(pane->Rows().at(0)->ErrorIcon()->isHidden());
    QVERIFY(pane->Rows().at(1)->ErrorIcon()->isHidden());
    // The script is used up, so both items now download fully.
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(OnDisk(kMid1), content);
    QCOMPARE(OnDisk(kMid2), content);
}

void TestSDownloads::completeFileIsRemovedWithoutRequest()
{
    WriteFile(kMid1, content);
    // A file as long as the content, and one longer than it, both count as complete. Each entry is
    // dropped without a request.
    WriteFile(kMid2, content + "trailing");
    InsertEntry(kMid1, "Done");
    InsertEntry(kMid2, "Longer");
    MakePane();
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 0);
    QCOMPARE(EntryCount(), 0);
    // The complete file is left as it was.
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::failuresWithoutStatusRetryAlternatingScheme()
{
    // A transfer cut mid-body has no error status: after the pause the next request carries r + 1, and
    // odd retry numbers go out over HTTPS, which this plain host cannot answer.
    host->SetScript({FaultHost::Answer::CutAfter(1000)});
    InsertEntry(kMid1, "First");
    MakePane();
    // A short idle timeout ends the unanswered HTTPS attempt quickly.
    pane->Worker()->SetIdleTimeout(500);  // the plain host never answers a TLS handshake
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    // The HTTPS attempt (r = 1) never reaches the host as a request it can read.
    QCOMPARE(Values("r"), (QVector<qint64>{0, 2}));
    // The first transfer was cut after 1000 bytes, so the plain retry (r=2) resumes there.
    QCOMPARE(Values("bytes"), (QVector<qint64>{0, 1000}));
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::openFailureShowsOnRow()
{
    // The course folder is a plain file, so the media file cannot be made inside it.
    QFile blocker(folder->path() + "/blocker");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSqlQuery q;
    // With no WHERE clause, every course gets this path. There is only the one course here.
    q.prepare("UPDATE courses SET path = ?");
    q.addBindValue(blocker.fileName());
    QVERIFY(q.exec());
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    WDownload *row = pane->Rows().at(0);
    // Code 2 is the open failure, as the tooltip wording below shows.
    QTRY_COMPARE(row->Error(), 2);
    QVERIFY(!row->ErrorIcon()->isHidden());
    QVERIFY(row->ErrorIcon()->toolTip().startsWith("Error "));
    QVERIFY(row->ErrorIcon()->toolTip().endsWith(" occurred while opening the file."));
    QVERIFY(!pane->ResetButton()->isHidden());
    // The file is opened before any request, so its failure means the host is never asked.
    QCOMPARE(host->Requests().size(), 0);
}

void TestSDownloads::writeFailureShowsWhenStopped()
{
    // Files of this process may not grow past 100000 bytes (the store stays far below): the write that
    // crosses the limit stores only part of what arrived. The transfer is retried like a network failure
    // from what is really on disk, and the write error is what the row shows once the queue stops.
    constexpr qint64 kLimit = 100000;
    // With SIGXFSZ ignored, a write past the limit fails instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = kLimit;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The destructor puts the old limit back on every return, including an early return from a
    // failed QCOMPARE.
    struct Restore {
        rlimit old;
        ~Restore() { setrlimit(RLIMIT_FSIZE, &old); }
    } restore{old};

    InsertEntry(kMid1, "First");
    MakePane();
    pane->Worker()->SetIdleTimeout(300);  // the HTTPS retry in between finds no TLS here
    OpenWindow();
    // At least two requests, since retries can go on while the limit holds.
    QTRY_VERIFY(host->Requests().size() >= 2);
    // The second readable request is r=2 (the HTTPS r=1 is lost) and asks from exactly the 100000
    // bytes that reached the disk.
    QCOMPARE(host->Requests().at(1).Value("r"), qint64(2));
    QCOMPARE(host->Requests().at(1).Value("bytes"), kLimit);
    WDownload *row = pane->Rows().at(0);
    // While retries go on, the row shows no error.
    QCOMPARE(row->Error(), 0);
    pane->SetPaused(true);
    // Once the queue is paused the row shows code 3, the write error.
    QTRY_COMPARE(row->Error(), 3);
    QCOMPARE(row->ErrorIcon()->toolTip(), QStringLiteral("Error %1 occurred while writing the file.").arg(int(QFile::WriteError)));
    QVERIFY(!pane->ResetButton()->isHidden());
    // The file holds exactly the first 100000 bytes and nothing that arrived past the limit.
    QCOMPARE(OnDisk(kMid1), content.left(int(kLimit)));
}

void TestSDownloads::answerFromWrongOffsetIsRefused()
{
    // A host that ignores "bytes" and sends the whole file again: appending it would corrupt the file,
    // so the answer is dropped and retried.
    WriteFile(kMid1, content.left(4000));
    // The first answer is the whole file from byte 0, whatever offset was asked for.
    host->SetScript({FaultHost::Answer::FromStart()});
    InsertEntry(kMid1, "First");
    MakePane();
    pane->Worker()->SetIdleTimeout(300);  // the HTTPS retry in between finds no TLS here
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    // Both readable requests ask for 4000, so the refused answer left the file untouched.
    QCOMPARE(Values("bytes"), (QVector<qint64>{4000, 4000}));
    QCOMPARE(Values("r"), (QVector<qint64>{0, 2}));
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::duplicateAddChangesNothing()
{
    MakePane();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, "First");
    // The same lid, cid, mid and variant are ignored: no second row and no second entry.
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, "First again");
    QCOMPARE(pane->Rows().size(), 1);
    QCOMPARE(EntryCount(), 1);
    // The other variant of the same item is another entry.
    pane->AddDownload(kLid, kCid, kMid1, 1, kPayload / 2, "First, light");
    QCOMPARE(pane->Rows().size(), 2);
    // The new row's id is its table id.
    QCOMPARE(pane->Rows().at(1)->id, Column("SELECT id FROM downloads WHERE low = 1").toLongLong());
}

void TestSDownloads::deleteButtonStopsAndMovesOn()
{
    // The host sends 2000 bytes, then holds the connection open without sending more.
    host->SetScript({FaultHost::Answer::StallAfter(2000)});
    InsertEntry(kMid1, "Stalled");
    InsertEntry(kMid2, "Next");
    MakePane();
    OpenWindow();
    QTRY_COMPARE(QFileInfo(FilePath(kMid1)).size(), qint64(2000));
    QPointer<WDownload> row = pane->Rows().at(0);
    QCOMPARE(row->DeleteButton()->toolTip(), QStringLiteral("Download Delete"));
    // The row and its entry go at once, within the click, and the worker moves on to the next
    // item.
    row->DeleteButton()->click();
    QCOMPARE(pane->Rows().size(), 1);
    QCOMPARE(EntryCount(), 1);
    QTRY_VERIFY(pane->Rows().isEmpty());
    QVERIFY(row.isNull());
    QCOMPARE(OnDisk(kMid2), content);
    // Deleting the row leaves its partial file on disk.
    QCOMPARE(QFileInfo(FilePath(kMid1)).size(), qint64(2000));  // the partial file stays
}

void TestSDownloads::scheduleOffStopsAndKeepsPartial()
{
    // The transfer stops after 30000 bytes, so the row holds a fixed percentage.
    host->SetScript({FaultHost::Answer::StallAfter(30000)});
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    WDownload *row = pane->Rows().at(0);
    QTRY_COMPARE(QFileInfo(FilePath(kMid1)).size(), qint64(30000));
    // The percentage is of the whole file, header included, in integer division: 30000*100 over
    // content.size().
    QTRY_COMPARE(row->PercentLabel()->text(), QString::number(30000 * 100 / content.size()) + "%");
    // Turning the schedule off stops the running transfer.
    pane->SetSchedule(-1, 0);
    QTRY_VERIFY(!pane->Worker()->Busy());
    // -1 marks a row whose transfer was stopped. It keeps its percentage, and its spinner is
    // hidden.
    QTRY_COMPARE(row->Error(), -1);
    QCOMPARE(row->PercentLabel()->text(), QString::number(30000 * 100 / content.size()) + "%");
    QVERIFY(!row->Spinner()->isVisibleTo(row));
    QCOMPARE(pane->Rows().size(), 1);

    // Eligible again, and resumed from where it stopped.
    pane->SetSchedule(0, 24);
    QTRY_VERIFY(pane->Rows().isEmpty());
    // The last request resumes from the 30000 bytes on disk.
    QCOMPARE(host->Requests().last().Value("bytes"), qint64(30000));
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::courseGoneIsTakenOffAndSaid()
{
    // The name is the publisher's text and is shown as it is written.
    InsertEntry(kMid1, "<b>Orphan</b>", QByteArray::fromHex("ffffffffffffffffffffffff"));
    InsertEntry(kMid2, "Kept");
    MakePane();
    // Taken before the window opens, while the orphan is still in Rows.
    QPointer<WDownload> orphan = pane->Rows().at(0);
    OpenWindow();
    QTRY_VERIFY(pane->Rows().isEmpty());
    QCOMPARE(EntryCount(), 0);
    QCOMPARE(OnDisk(kMid2), content);
    // Only the kept item is requested.
    QCOMPARE(host->Requests().size(), 1);
    QVERIFY(orphan);
    // The orphan has left Rows but its widget stays on screen with a notice, until its delete
    // button is clicked.
    QVERIFY(!orphan->isHidden());
    QVERIFY(orphan->Notice());
    QVERIFY(orphan->Notice()->text().contains("no longer in the library"));
    // The accessible name carries the text as shown, so raw tags in it mean they were not applied.
    const QString shown = QAccessible::queryAccessibleInterface(orphan->Notice())->text(QAccessible::Name);
    QVERIFY2(shown.contains("<b>Orphan</b>"), qPrintable(shown));
    orphan->DeleteButton()->click();
    QVERIFY(orphan->isHidden());
}

void TestSDownloads::playbackOfDownloadingItemWaitsForWorker_data()
{
    QTest::addColumn<bool>("sameItem");
    QTest::newRow("the item being downloaded") << true;
    QTest::newRow("another item") << false;
}

void TestSDownloads::playbackOfDownloadingItemWaitsForWorker()
{
    QFETCH(bool, sameItem);
    // The host stops after 5000 bytes, so the worker keeps the file open.
    host->SetScript({FaultHost::Answer::StallAfter(5000)});
    InsertEntry(kMid1, "First");
    MakePane();
    OpenWindow();
    QTRY_COMPARE(QFileInfo(FilePath(kMid1)).size(), qint64(5000));
    // The worker holds exactly one descriptor for the partial file.
    QCOMPARE(OpenDescriptors(FilePath(kMid1)), 1);

    // Keep the worker's loop busy for a while, so a caller that did not wait would find it still open.
    QMetaObject::invokeMethod(pane->Worker(), [] { QThread::msleep(400); }, Qt::QueuedConnection);
    // Pausing for the item being downloaded returns only once the worker has stopped and closed
    // the file. For another item it returns without waiting.
    pane->SetPaused(true, sameItem ? kMid1 : kMid2);
    QVERIFY(pane->Paused());
    QCOMPARE(pane->PauseButton()->IconName(), QStringLiteral("play_on"));
    if (sameItem) {
        // Checked without waiting: the file is already closed when SetPaused returns.
        QVERIFY(!pane->Worker()->Busy());
        QCOMPARE(OpenDescriptors(FilePath(kMid1)), 0);
    } else {
        // The queued sleep keeps the worker busy after the call returns. It stops a little later.
        QVERIFY(pane->Worker()->Busy());
        QTRY_VERIFY(!pane->Worker()->Busy());
    }
    // Either way the row ends up stopped, at -1.
    QTRY_COMPARE(pane->Rows().at(0)->Error(), -1);
    QCOMPARE(host->Requests().size(), 1);

    // Playback closes: the queue resumes from the stored bytes.
    pane->SetPaused(false);
    // Unpausing starts the worker at once.
    QVERIFY(pane->Worker()->Busy());
    QTRY_VERIFY(pane->Rows().isEmpty());
    // The second request resumes from the 5000 bytes on disk.
    QCOMPARE(host->Requests().at(1).Value("bytes"), qint64(5000));
    QCOMPARE(OnDisk(kMid1), content);
}

void TestSDownloads::rowNameElidedWithFullTooltip()
{
    // About 150 characters, far wider than kNameWidth at any usual font.
    const QString longName = QString("A very long lecture title ").repeated(6);
    MakePane();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, longName);
    pane->AddDownload(kLid, kCid, kMid2, 0, kPayload, "Short");
    WDownload *row = pane->Rows().at(0);
    // Elided with a trailing ellipsis (U+2026).
    QVERIFY(row->NameLabel()->text().endsWith(QChar(0x2026)));
    // Measured with the label's own font metrics.
    QVERIFY(row->NameLabel()->fontMetrics().horizontalAdvance(row->NameLabel()->text()) <= WDownload::kNameWidth);
    QCOMPARE(row->NameLabel()->toolTip(), longName);
    QCOMPARE(pane->Rows().at(1)->NameLabel()->text(), QStringLiteral("Short"));
    // A new row has no percentage text, and Spinner and ErrorIcon return null.
    QVERIFY(row->PercentLabel()->text().isEmpty());
    QVERIFY(!row->Spinner());
    QVERIFY(!row->ErrorIcon());
}

void TestSDownloads::rowNameShownAsWritten()
{
    // The publisher's name is text: tags in it are shown, never applied.
    MakePane();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, QStringLiteral("<b>Loops</b> <i>and</i> more"));
    QLabel *name = pane->Rows().at(0)->NameLabel();
    // A plain-text label with the same font and text: an equal size hint means the tags were not
    // rendered.
    QLabel written;
    written.setTextFormat(Qt::PlainText);
    written.setFont(name->font());
    written.setText(name->text());
    QVERIFY(name->text().contains(QStringLiteral("<b>")));
    QCOMPARE(name->sizeHint().width(), written.sizeHint().width());
}

void TestSDownloads::rowNameElidedAgainstDrawnFont()
{
    // The application's style sheet gives labels their font only once they are polished.
    const QString oldSheet = qApp->styleSheet();
    // A large label font that the row only gets once it is polished.
    qApp->setStyleSheet(QStringLiteral("QLabel { font-size: 26px }"));
    MakePane();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, QString("A very long lecture title ").repeated(6));
    pane->resize(350, 400);
    pane->show();
    // Waiting for exposure makes sure the labels are polished with the sheet's font before
    // measuring.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    QLabel *name = pane->Rows().at(0)->NameLabel();
    const int drawn = name->fontMetrics().horizontalAdvance(name->text());
    const bool elided = name->text().endsWith(QChar(0x2026));
    // The pane and the sheet are cleaned up before the checks, since a failing check returns early
    // and would leave the sheet for later tests.
    pane.reset();
    qApp->setStyleSheet(oldSheet);
    QVERIFY(elided);
    QVERIFY2(drawn <= WDownload::kNameWidth, qPrintable(QString::number(drawn)));
}

void TestSDownloads::rowErrorTooltips()
{
    MakePane();
    pane->AddDownload(kLid, kCid, kMid1, 0, kPayload, "First");
    pane->AddDownload(kLid, kCid, kMid2, 0, kPayload, "Second");
    WDownload *row = pane->Rows().at(0);
    // Busy starts the spinner. It also creates the error icon, hidden.
    row->ShowBusy();
    QVERIFY(row->Spinner()->Running());
    // Code 1 is the disk-space failure. The second argument is a detail number.
    row->ShowState(1, 0);
    QVERIFY(!row->Spinner()->Running());
    QCOMPARE(row->ErrorIcon()->toolTip(), QStringLiteral("There was not enough disk space to save the file."));
    // A later HTTP error shows the icon but keeps the earlier message.
    row->ShowBusy();
    QVERIFY(row->ErrorIcon()->isHidden());
    // A status like 404 shows the icon but leaves its tooltip as it was.
    row->ShowState(404, 0);
    QVERIFY(!row->ErrorIcon()->isHidden());
    QCOMPARE(row->ErrorIcon()->toolTip(), QStringLiteral("There was not enough disk space to save the file."));
    // Code 3 is a write failure, and the detail number appears in the text: 28 here.
    row->ShowState(3, 28);
    QCOMPARE(row->ErrorIcon()->toolTip(), QStringLiteral("Error 28 occurred while writing the file."));
    row->ShowState(2, 5);
    QCOMPARE(row->ErrorIcon()->toolTip(), QStringLiteral("Error 5 occurred while opening the file."));

    // Reset clears errors and hides icons; a row that never had one stays without one.
    row->SetPercent(42);
    pane->ResetErrors();
    QCOMPARE(row->Error(), 0);
    QVERIFY(row->ErrorIcon()->isHidden());
    QCOMPARE(row->PercentLabel()->text(), QStringLiteral("42%"));
    // A row that never showed an error still has no icon after the reset.
    QVERIFY(!pane->Rows().at(1)->ErrorIcon());
}

void TestSDownloads::rowsLoadInTableOrder()
{
    // kMid2 is inserted first and gets the lower id. Rows follow the table order, not the mid
    // order.
    InsertEntry(kMid2, "Second id first");
    InsertEntry(kMid1, "Then this");
    MakePane();
    QCOMPARE(pane->Rows().size(), 2);
    QCOMPARE(pane->Rows().at(0)->name, QStringLiteral("Second id first"));
    QCOMPARE(pane->Rows().at(0)->mid, kMid2);
    QCOMPARE(pane->Rows().at(1)->size, kPayload);
    QVERIFY(pane->EmptyNotice()->isHidden());
    // Nothing downloads before a schedule arrives.
    QVERIFY(!pane->Worker()->Busy());
    // With no schedule set the pane is not in a window.
    QVERIFY(!pane->InWindow());
}

QTEST_MAIN(TestSDownloads)
#include "tst_sdownloads.moc"
