// The viewing record of the open media item: which stretches its report names, when the position is due
// to be kept, what the store holds while it plays and after it closes, and a report whose transaction
// failed.
#include "exam/uploadqueue.h"
#include "exam/viewingrecord.h"
#include "store/metas.h"
#include "store/progress.h"
#include "store/viewinglog.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"

#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("111111111111111111111111");
const QByteArray kCid = QByteArray::fromHex("222222222222222222222222");
const QByteArray kMid = QByteArray::fromHex("333333333333333333333333");

struct Report {
    int second;
    bool seeked;
};

QString Text(const QVector<QPair<quint16, quint16>> &stretches)
{
    QStringList parts;
    for (const auto &s : stretches)
        parts << QString("%1-%2").arg(s.first).arg(s.second);
    return parts.join(',');
}

// Reports second by second from `from` to `to`, the first one seeked when asked.
QVector<Report> Run(int from, int to, bool seeked)
{
    QVector<Report> reports;
    for (int second = from; second <= to; ++second)
        reports.append({second, second == from && seeked});
    return reports;
}

int StoredUploads()
{
    return Column("SELECT COUNT(*) FROM uploads").toInt();
}


// Opens the item and plays it second by second from `from` to `to` (the first report a jump unless it is
// second 0). With a length, keeps it in the store whenever a keep is due, as the window does, and leaves
// the last keep's share in *share. False when the store refused a keep.
bool Play(ViewingRecord &record, int from, int to, int length = -1, int *share = nullptr)
{
    record.Open(kLid, kCid, kMid);
    record.Start();
    int kept = 0;
    for (int second = from; second <= to; ++second)
        if (record.At(second, second == from && from != 0) && length >= 0 && !record.Keep(length, share ? share : &kept))
            return false;
    return true;
}
}  // namespace

Q_DECLARE_METATYPE(QVector<Report>)

class TestViewingRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stretchesAndKeeps_data();
    void stretchesAndKeeps();
    void reportsCountOnlyOnceStarted();
    void closedBeforeAnyReportKeepsRememberedPosition_data();
    void closedBeforeAnyReportKeepsRememberedPosition();
    void closedBeforeAnyReportKeepsShare();
    void playingKeepsPendingCopyAndClosingQueuesIt();
    void watchedAddsUpOverRuns();
    void failedCommitNeverNamesARolledBackRow();
    void refusedReportLeavesOneCopyForTheNextStart_data();
    void refusedReportLeavesOneCopyForTheNextStart();
    void acceptedEarlierReportLeavesTheNextRunsCopy();
    void transactionGoneMidCloseSendsTheStoredRow();

private:
    // Closes the record while another connection reads the store, so the close's commit is refused.
    bool CloseWhileRead(ViewingRecord &record, bool storeOnly);

    std::unique_ptr<TempStore> store;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<UploadQueue> uploads;
};

void TestViewingRecord::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    network = std::make_unique<QNetworkAccessManager>();
    uploads = std::make_unique<UploadQueue>(network.get(), nullptr);
}

void TestViewingRecord::cleanup()
{
    uploads.reset();
    network.reset();
    store.reset();
    qunsetenv("LUMORA_SERVICE");
}

void TestViewingRecord::stretchesAndKeeps_data()
{
    QTest::addColumn<QVector<Report>>("reports");
    QTest::addColumn<QString>("stretches");  // recorded when the last report is in, in units of 5 s
    QTest::addColumn<int>("keeps");           // reports that were due to be kept

    QTest::newRow("one run") << Run(0, 30, false) << "" << 7;
    QTest::newRow("seek closes the run") << (Run(0, 30, false) + Run(100, 120, true)) << "0-6" << 12;
    QTest::newRow("a short run is a skip") << (Run(0, 5, false) + Run(200, 230, true)) << "" << 9;
    QTest::newRow("six seconds count") << (Run(0, 6, false) + Run(200, 201, true)) << "0-1" << 3;
    QTest::newRow("seek back") << (Run(50, 80, true) + Run(10, 40, true) + Run(60, 61, true)) << "10-16,2-8" << 15;
    QTest::newRow("from the start until a seek") << (Run(40, 45, false) + Run(0, 0, true)) << "0-9" << 3;
    QTest::newRow("units round to nearest") << (Run(12, 33, true) + Run(0, 0, true)) << "2-7" << 6;
}

void TestViewingRecord::stretchesAndKeeps()
{
    QFETCH(QVector<Report>, reports);
    QFETCH(QString, stretches);
    QFETCH(int, keeps);
    ViewingRecord record(uploads.get());
    record.Open(kLid, kCid, kMid);
    record.Start();
    int due = 0;
    for (const Report &r : reports) {
        if (record.At(r.second, r.seeked)) {
            ++due;
            int share = 0;
            QVERIFY(record.Keep(0, &share));
        }
    }
    QCOMPARE(Text(record.Stretches()), stretches);
    QCOMPARE(due, keeps);
}

void TestViewingRecord::reportsCountOnlyOnceStarted()
{
    ViewingRecord record(uploads.get());
    QVERIFY(!record.Counting());
    record.Open(kLid, kCid, kMid);
    QVERIFY(!record.Counting());  // reports still queued from the item before
    record.Start();
    QVERIFY(record.Counting());
    int share = 0;
    QVERIFY(record.Close(60, &share, true));  // nothing watched: nothing to report
    QCOMPARE(StoredUploads(), 0);
    QVERIFY(!record.Counting());
    QVERIFY(!record.Reported());
    QVERIFY(!record.Keep(60, &share));  // nothing open: nothing stored
    QCOMPARE(Column("SELECT COUNT(*) FROM metas WHERE id = ? AND key = 1", {kMid}).toInt(), 0);
}

void TestViewingRecord::closedBeforeAnyReportKeepsRememberedPosition_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QVector<Report>>("reports");
    QTest::addColumn<int>("stored");  // the position the next opening resumes from

    // Left while it still loaded (a slow host, a click on the next row) or failed before its first second:
    // the place the learner had reached stays.
    QTest::newRow("closed before the engine began it") << false << QVector<Report>() << 1200;
    QTest::newRow("began, closed before the first second") << true << QVector<Report>() << 1200;
    QTest::newRow("resumed where it was") << true << Run(1200, 1203, true) << 1203;
    QTest::newRow("played from the start") << true << Run(0, 2, false) << 2;
}

void TestViewingRecord::closedBeforeAnyReportKeepsRememberedPosition()
{
    QFETCH(bool, started);
    QFETCH(QVector<Report>, reports);
    QFETCH(int, stored);
    QVERIFY(Store::Metas::SetPosition(kMid, 1200));
    ViewingRecord record(uploads.get());
    record.Open(kLid, kCid, kMid);
    if (started)
        record.Start();
    for (const Report &r : reports)
        record.At(r.second, r.seeked);
    int share = 0;
    QVERIFY(record.Close(2400, &share, true));
    QCOMPARE(Store::Metas::Position(kMid), stored);
    QCOMPARE(StoredUploads(), 0);  // nothing long enough to report
}

// Clicked away before the engine began it, the length at hand may still be the item's before (the engine
// resets it only when it takes the open): the row keeps the share it had.
void TestViewingRecord::closedBeforeAnyReportKeepsShare()
{
    Progress::Watched seen;
    seen.Add(0, 30);
    QVERIFY(Progress::SaveWatched(kMid, seen, 500));  // of a 60-second item
    ViewingRecord record(uploads.get());
    record.Open(kLid, kCid, kMid);
    int share = 500;
    QVERIFY(record.Close(600, &share, true));  // the item played before was ten minutes long
    QCOMPARE(share, 500);
    QCOMPARE(Column("SELECT num FROM metas WHERE id = ? AND key = 2", {kMid}).toInt(), 500);
    QCOMPARE(Progress::LoadWatched(kMid).Seconds(), 30);
}

void TestViewingRecord::playingKeepsPendingCopyAndClosingQueuesIt()
{
    ViewingRecord record(uploads.get());
    int share = 0;
    QVERIFY(Play(record, 0, 40, 100, &share));
    QCOMPARE(share, 400);
    QVERIFY(record.Reported());
    // What a crash now would leave: the position and the report closing would have queued.
    QCOMPARE(Store::Metas::Position(kMid), 40);
    QByteArray pending;
    QVERIFY(Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));
    QCOMPARE(pending, UploadQueue::Body(UploadQueue::kViewingReport, kLid, kCid,
                                        UploadQueue::ViewingPayload(kMid, {{0, 8}})));
    QCOMPARE(StoredUploads(), 0);

    record.At(43, false);
    QVERIFY(record.Close(100, &share, true));
    QCOMPARE(share, 430);
    QCOMPARE(Store::Metas::Position(kMid), 43);
    QVERIFY(!Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));
    QCOMPARE(StoredUploads(), 1);
    QCOMPARE(Column("SELECT body FROM uploads").toByteArray(),
             UploadQueue::Body(UploadQueue::kViewingReport, kLid, kCid, UploadQueue::ViewingPayload(kMid, {{0, 9}})));
    QCOMPARE(Column("SELECT num FROM metas WHERE id = ? AND key = 2", {kMid}).toInt(), 430);
}

void TestViewingRecord::watchedAddsUpOverRuns()
{
    struct Step {
        int from, to;
        int length;     // 0: unknown when it closes
        int shareAfter;  // as the row would show it
    };
    // A length unknown at closing keeps the share the row had; watching a part again adds nothing.
    const Step steps[] = {{0, 30, 100, 300}, {20, 50, 100, 500}, {60, 90, 0, 500}, {0, 100, 100, 1000}};
    int share = 0;
    for (const Step &step : steps) {
        ViewingRecord record(uploads.get());
        record.Open(kLid, kCid, kMid);
        record.Start();
        record.At(step.from, true);
        for (int second = step.from + 1; second <= step.to; ++second)
            record.At(second, false);
        QVERIFY(record.Close(step.length, &share, true));
        QCOMPARE(share, step.shareAfter);
    }
    QCOMPARE(Progress::LoadWatched(kMid).Seconds(), 100);
    QCOMPARE(StoredUploads(), 4);
}

// The close's transaction fails at its commit (another connection still reads the store). The report
// must go out as one the store does not hold; sent with the row number the rollback took back, the
// service's yes would delete the next report stored under that number.
void TestViewingRecord::failedCommitNeverNamesARolledBackRow()
{
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    {
        // A short wait for the lock, so the refused commit comes quickly.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
        QVERIFY(db.open());
    }
    QSignalSpy replied(uploads.get(), &UploadQueue::Replied);
    ViewingRecord record(uploads.get());
    QVERIFY(Play(record, 0, 60));

    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(store->storeFile());
        QVERIFY(reader.open());
        QVERIFY(reader.transaction());
        QSqlQuery read(reader);
        QVERIFY(read.exec("SELECT COUNT(*) FROM uploads") && read.next());
        int share = 0;
        QVERIFY(!record.Close(60, &share, false));  // the commit is refused while the reader holds on
        read.finish();
        QVERIFY(reader.rollback());
        reader.close();
    }
    QSqlDatabase::removeDatabase("reader");
    QCOMPARE(StoredUploads(), 0);

    // The next report is stored before the first one's answer comes back.
    uploads->Upload(UploadQueue::kViewingReport, UploadQueue::ViewingPayload(kMid, {{20, 30}}), true, kLid, kCid);
    QCOMPARE(StoredUploads(), 1);
    QTRY_COMPARE(replied.count(), 1);
    QCOMPARE(replied.at(0).at(0).toLongLong(), qint64(-1));
    QVERIFY(replied.at(0).at(1).toBool());
    QCOMPARE(StoredUploads(), 1);  // still there, to be sent at the next start
    const auto reports = service.rows("SELECT stretches FROM reports");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0]["stretches"].toString(), QStringLiteral("0-12"));
}

bool TestViewingRecord::CloseWhileRead(ViewingRecord &record, bool storeOnly)
{
    {
        // A short wait for the lock, so the refused commit comes quickly.
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
        if (!db.open())
            return false;
    }
    bool closed = true;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase("QSQLITE", "reader");
        reader.setDatabaseName(store->storeFile());
        if (!reader.open() || !reader.transaction())
            return false;
        QSqlQuery read(reader);
        if (!read.exec("SELECT COUNT(*) FROM uploads") || !read.next())
            return false;
        int share = 0;
        closed = record.Close(60, &share, storeOnly);
        read.finish();
        reader.rollback();
        reader.close();
    }
    QSqlDatabase::removeDatabase("reader");
    return !closed;  // refused, as meant
}

void TestViewingRecord::refusedReportLeavesOneCopyForTheNextStart_data()
{
    QTest::addColumn<bool>("commitRefused");  // else only the report's row is refused, the rest commits
    QTest::addColumn<int>("after");  // 0: sent from memory, 1: the window closes, 2: the run dies
    for (const bool commit : {true, false}) {
        const char *how = commit ? "commit refused, " : "row refused, ";
        QTest::newRow(qPrintable(how + QString("sent from memory and accepted"))) << commit << 0;
        QTest::newRow(qPrintable(how + QString("window closing: stored on the way out"))) << commit << 1;
        QTest::newRow(qPrintable(how + QString("the run dies: the kept copy is all there is"))) << commit << 2;
    }
}

// A report the store did not take at closing lives in memory, while the copy kept during play may still be
// in the store: whichever way the report then leaves (accepted from memory, or stored at exit), the next
// start must not find that copy too and send the same viewing a second time; and a run that dies before
// must still leave that copy.
void TestViewingRecord::refusedReportLeavesOneCopyForTheNextStart()
{
    QFETCH(bool, commitRefused);
    QFETCH(int, after);
    const bool storeOnly = after != 0;
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    QSignalSpy replied(uploads.get(), &UploadQueue::Replied);
    ViewingRecord record(uploads.get());
    int share = 0;
    QVERIFY(Play(record, 0, 60, 60, &share));
    QByteArray pending;
    QVERIFY(Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));  // what a crash would leave
    const QByteArray keptCopy = pending;
    if (commitRefused) {
        QVERIFY(CloseWhileRead(record, storeOnly));
    } else {
        // A table that takes no row (as a full volume would refuse it), the rest of the close still holds.
        QSqlQuery refuse;
        QVERIFY(refuse.exec("CREATE TRIGGER refuse BEFORE INSERT ON uploads BEGIN SELECT RAISE(ABORT, 'no room'); END"));
        QVERIFY(record.Close(60, &share, storeOnly));
        QVERIFY(refuse.exec("DROP TRIGGER refuse"));
    }
    QCOMPARE(StoredUploads(), 0);

    if (after == 0) {
        QTRY_COMPARE(replied.count(), 1);
        QCOMPARE(replied.at(0).at(0).toLongLong(), qint64(-1));
        QVERIFY(replied.at(0).at(1).toBool());
    } else if (after == 1) {
        uploads->StoreUnsent();  // what the window does last
        QCOMPARE(StoredUploads(), 1);
    }
    // The next start.
    QCOMPARE(ViewingLog::Recover(), after == 2 ? 1 : 0);
    QVERIFY(!Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));
    QCOMPARE(StoredUploads(), after == 0 ? 0 : 1);
    const QByteArray closing =
        UploadQueue::Body(UploadQueue::kViewingReport, kLid, kCid, UploadQueue::ViewingPayload(kMid, {{0, 12}}));
    if (after == 0)
        QCOMPARE(service.rows("SELECT stretches FROM reports").size(), 1);
    else
        QCOMPARE(Column("SELECT body FROM uploads").toByteArray(), after == 1 ? closing : keptCopy);
}

// The item opens again while the refused report is still on its way: the new run keeps its own pending
// copy, which the earlier report's yes must leave alone.
void TestViewingRecord::acceptedEarlierReportLeavesTheNextRunsCopy()
{
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    QSignalSpy replied(uploads.get(), &UploadQueue::Replied);
    ViewingRecord record(uploads.get());
    int share = 0;
    QVERIFY(Play(record, 0, 60, 60, &share));
    QVERIFY(CloseWhileRead(record, false));

    QVERIFY(Play(record, 100, 130, 200, &share));
    const QByteArray nextRun =
        UploadQueue::Body(UploadQueue::kViewingReport, kLid, kCid, UploadQueue::ViewingPayload(kMid, {{20, 26}}));
    QByteArray pending;
    QVERIFY(Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));
    QCOMPARE(pending, nextRun);

    QTRY_COMPARE(replied.count(), 1);
    QVERIFY(replied.at(0).at(1).toBool());
    QVERIFY(Store::Metas::Buf(kMid, ViewingLog::kPendingReportKey, &pending));
    QCOMPARE(pending, nextRun);
}

// SQLite itself rolls the whole transaction back on some errors (a full volume, an I/O error) and runs the
// statements after it on their own: the report's row is then stored although the commit fails. It must go
// out under that row, so the service's yes deletes it, and not again from memory.
void TestViewingRecord::transactionGoneMidCloseSendsTheStoredRow()
{
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    QSignalSpy replied(uploads.get(), &UploadQueue::Replied);
    ViewingRecord record(uploads.get());
    QVERIFY(Play(record, 0, 60));
    QSqlQuery rollBack;
    QVERIFY(rollBack.exec("CREATE TRIGGER gone BEFORE INSERT ON metas WHEN NEW.key = 2 "
                          "BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END"));
    int share = 0;
    QVERIFY(!record.Close(60, &share, false));
    QVERIFY(rollBack.exec("DROP TRIGGER gone"));
    QCOMPARE(StoredUploads(), 1);

    QTRY_COMPARE(replied.count(), 1);
    QVERIFY(replied.at(0).at(0).toLongLong() >= 0);
    QVERIFY(replied.at(0).at(1).toBool());
    QCOMPARE(StoredUploads(), 0);
    uploads->StoreUnsent();  // the window closes: nothing left in memory
    QCOMPARE(StoredUploads(), 0);
    QCOMPARE(ViewingLog::Recover(), 0);
    QCOMPARE(service.rows("SELECT stretches FROM reports").size(), 1);
}

QTEST_MAIN(TestViewingRecord)
#include "tst_viewingrecord.moc"
