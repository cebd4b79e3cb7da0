/*
 * Tests the upload queue against a local service process, a scripted fault host and a temporary
 * store. The tests check how a report body is laid out, when a report's row in the uploads table
 * is kept or deleted, and how rows stored in one run are sent by a fresh queue. Each test gets a
 * new store and network manager in init. A service is started per test and its address put in
 * LUMORA_SERVICE before any queue is built. To make the store refuse, tests rename its tables and
 * later rename them back.
 */
#include "base/service.h"
#include "exam/uploadqueue.h"
#include "tests/common/faulthost.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/tempstore.h"

#include <QNetworkAccessManager>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// Each id is 12 bytes, which matches the 12-byte slices that bodyLayout checks at offsets 21 and
// 33 and the media id at the head of the payload.
const QByteArray kLid = QByteArray::fromHex("111111111111111111111111");
const QByteArray kCid = QByteArray::fromHex("222222222222222222222222");
const QByteArray kMid = QByteArray::fromHex("333333333333333333333333");

// Viewing report payload: the media id, then (start, end) pairs in fives of seconds.
QByteArray ViewingPayload(std::initializer_list<std::pair<quint16, quint16>> stretches)
{
    QByteArray payload = kMid;
    for (const auto &s : stretches) {
        // Each stretch becomes 4 bytes, start then end, both as big-endian quint16. For example,
        // {{0, 2}} appends 00 00 00 02, so the whole payload is 16 bytes.
        char pair[4];
        qToBigEndian<quint16>(s.first, pair);
        qToBigEndian<quint16>(s.second, pair + 2);
        payload.append(pair, 4);
    }
    return payload;
}

int StoredRows()
{
    // Reads the client's own uploads table on the default connection. It gives -1 when the query
    // fails, as it does while the table is renamed away.
    QSqlQuery q("SELECT COUNT(*) FROM uploads");
    return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class TestUploadQueue : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bodyLayout();
    void storeOnlyKeepsReportForNextStart();
    void acceptedReportIsDeleted();
    void refusedReportStays();
    void reportTheStoreRefusesIsStillSentAndNotLost();
    void onlyTwoHundredsAccept_data();
    void onlyTwoHundredsAccept();
    void installationIdOncePerRunWithoutStore();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<QNetworkAccessManager> network;
    // Replaces any earlier service. LUMORA_SERVICE is set only when the start succeeds, and the
    // caller reads errorText from the service that failed.
    bool StartService(const QStringList &arguments = {})
    {
        service = std::make_unique<ServiceProcess>();
        if (!service->start(arguments))
            return false;
        qputenv("LUMORA_SERVICE", service->baseUrl().toString().toUtf8());
        return true;
    }
};

void TestUploadQueue::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    network = std::make_unique<QNetworkAccessManager>();
}

void TestUploadQueue::cleanup()
{
    // Unsetting LUMORA_SERVICE keeps the next test from reaching a service that is already gone.
    network.reset();
    service.reset();
    store.reset();
    qunsetenv("LUMORA_SERVICE");
}

void TestUploadQueue::bodyLayout()
{
    // Traced layout: byte 0 is the type (-1 gives 110, -2 gives 111), byte 1 is 1, bytes 2 to 20
    // are the 19-byte client block, 21 to 32 are lid and 33 to 44 are cid. The payload starts at
    // 45, so this body is 61 bytes.
    const QByteArray payload = ViewingPayload({{0, 2}});
    const QByteArray body = UploadQueue::Body(-1, kLid, kCid, payload);
    QCOMPARE(quint8(body[0]), quint8(110));
    QCOMPARE(quint8(UploadQueue::Body(-2, kLid, kCid, payload)[0]), quint8(111));
    QCOMPARE(quint8(body[1]), quint8(1));
    QCOMPARE(body.mid(2, 19), Service::ClientBlock());
    QCOMPARE(body.mid(21, 12), kLid);
    QCOMPARE(body.mid(33, 12), kCid);
    QCOMPARE(body.mid(45), payload);
}

void TestUploadQueue::storeOnlyKeepsReportForNextStart()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    UploadQueue queue(network.get(), nullptr);
    QSignalSpy replied(&queue, &UploadQueue::Replied);
    // Store-only writes the row and sends nothing. The 300 ms wait gives any stray request time to
    // show up as a reply or a service row.
    queue.Upload(-1, ViewingPayload({{0, 20}, {60, 64}}), true, kLid, kCid);
    QCOMPARE(StoredRows(), 1);
    QTest::qWait(300);
    QCOMPARE(replied.count(), 0);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 0);

    // The next start sends what is stored and deletes it once the service took it.
    UploadQueue restarted(network.get(), nullptr);
    QSignalSpy restartReplied(&restarted, &UploadQueue::Replied);
    // A new queue on the same store sends the stored row. The second Replied argument is true when
    // accepted, and the row is then deleted. The service records the pairs as "0-20,60-64".
    restarted.ResendStored();
    QTRY_COMPARE(restartReplied.count(), 1);
    QCOMPARE(restartReplied.at(0).at(1).toBool(), true);
    QCOMPARE(StoredRows(), 0);
    const auto reports = service->rows("SELECT type, lid, cid, item, stretches, client FROM reports");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0]["type"].toInt(), 110);
    QCOMPARE(reports[0]["lid"].toString(), QString(kLid.toHex()));
    QCOMPARE(reports[0]["cid"].toString(), QString(kCid.toHex()));
    QCOMPARE(reports[0]["item"].toString(), QString(kMid.toHex()));
    QCOMPARE(reports[0]["stretches"].toString(), QStringLiteral("0-20,60-64"));
    QCOMPARE(reports[0]["client"].toString(), QString(Service::InstallationId().toHex()));
}

void TestUploadQueue::acceptedReportIsDeleted()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    UploadQueue queue(network.get(), nullptr);
    QSignalSpy replied(&queue, &UploadQueue::Replied);
    // The payload is the media id and one zero byte, which the service records as a count of 0
    // correct answers.
    queue.Upload(-2, kMid + QByteArray(1, '\0'), false, kLid, kCid);  // an exam result without answers
    QCOMPARE(StoredRows(), 1);
    QTRY_COMPARE(replied.count(), 1);
    QVERIFY(replied.at(0).at(0).toLongLong() > 0);
    QCOMPARE(replied.at(0).at(1).toBool(), true);
    QCOMPARE(StoredRows(), 0);
    const auto reports = service->rows("SELECT type, correct FROM reports");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0]["type"].toInt(), 111);
    QCOMPARE(reports[0]["correct"].toInt(), 0);
}

void TestUploadQueue::refusedReportStays()
{
    // With this option the service refuses the report: the reply carries false and the row stays
    // for a later start.
    QVERIFY2(StartService({"--fail-reports", "-1"}), qPrintable(service->errorText()));
    UploadQueue queue(network.get(), nullptr);
    QSignalSpy replied(&queue, &UploadQueue::Replied);
    queue.Upload(-1, ViewingPayload({{1, 9}}), false, kLid, kCid);
    QTRY_COMPARE(replied.count(), 1);
    QCOMPARE(replied.at(0).at(1).toBool(), false);
    QCOMPARE(StoredRows(), 1);

    // Nobody listening at all: the row stays as well.
    service.reset();
    // Nothing listens now, yet the failed connection still gives exactly one Replied, with false.
    UploadQueue offline(network.get(), nullptr);
    QSignalSpy offlineReplied(&offline, &UploadQueue::Replied);
    offline.ResendStored();
    QTRY_COMPARE(offlineReplied.count(), 1);
    QCOMPARE(offlineReplied.at(0).at(1).toBool(), false);
    QCOMPARE(StoredRows(), 1);
}

void TestUploadQueue::reportTheStoreRefusesIsStillSentAndNotLost()
{
    QVERIFY2(StartService({"--fail-reports", "1"}), qPrintable(service->errorText()));
    // With uploads renamed away, storing the row fails. The report is still sent from memory, and
    // its Replied carries -1 instead of a row id.
    QVERIFY(QSqlQuery().exec("ALTER TABLE uploads RENAME TO uploads_gone"));
    UploadQueue queue(network.get(), nullptr);
    QSignalSpy replied(&queue, &UploadQueue::Replied);
    queue.Upload(-1, ViewingPayload({{2, 8}}), false, kLid, kCid);
    QTRY_COMPARE(replied.count(), 1);
    QCOMPARE(replied.at(0).at(0).toLongLong(), -1);  // never claimed as a stored row
    QCOMPARE(replied.at(0).at(1).toBool(), false);   // first report refused by the service

    // Once the store works again, closing keeps the unsent report for the next start.
    QVERIFY(QSqlQuery().exec("ALTER TABLE uploads_gone RENAME TO uploads"));
    // StoreUnsent writes the in-memory report into the restored table. Calling it again adds no
    // duplicate.
    queue.StoreUnsent();
    QCOMPARE(StoredRows(), 1);
    queue.StoreUnsent();
    QCOMPARE(StoredRows(), 1);  // stored once only

    UploadQueue restarted(network.get(), nullptr);
    QSignalSpy restartReplied(&restarted, &UploadQueue::Replied);
    restarted.ResendStored();
    QTRY_COMPARE(restartReplied.count(), 1);
    QCOMPARE(restartReplied.at(0).at(1).toBool(), true);
    QCOMPARE(StoredRows(), 0);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 1);
}

void TestUploadQueue::onlyTwoHundredsAccept_data()
{
    // Only 2xx codes accept. Redirects and server errors leave the row for a later start.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("202") << 202 << true;
    QTest::newRow("301 moved") << 301 << false;
    QTest::newRow("302 found") << 302 << false;
    QTest::newRow("307 redirect") << 307 << false;
    QTest::newRow("500") << 500 << false;
}

void TestUploadQueue::onlyTwoHundredsAccept()
{
    QFETCH(int, status);
    QFETCH(bool, accepted);
    FaultHost host;  // answers whatever the test says, whatever was asked
    QVERIFY(host.Listen());
    host.SetScript({FaultHost::Answer::Code(status)});
    qputenv("LUMORA_SERVICE", QStringLiteral("http://127.0.0.1:%1/").arg(host.Port()).toUtf8());
    UploadQueue queue(network.get(), nullptr);
    QSignalSpy replied(&queue, &UploadQueue::Replied);
    queue.Upload(-1, ViewingPayload({{0, 4}}), false, kLid, kCid);
    QTRY_COMPARE(replied.count(), 1);
    // One request only: the queue neither retries nor follows a redirect.
    QCOMPARE(host.Requests().size(), 1);
    QCOMPARE(replied.at(0).at(1).toBool(), accepted);
    QCOMPARE(StoredRows(), accepted ? 0 : 1);
}

void TestUploadQueue::installationIdOncePerRunWithoutStore()
{
    // The store can neither give nor keep the identifier: the run still uses one and the same.
    QVERIFY(QSqlQuery().exec("ALTER TABLE configs RENAME TO configs_gone"));
    // The store cannot keep the id, yet repeated calls return the same 16 bytes. ClientBlock holds
    // it at byte 1, so it sits at byte 3 of any body (2 + 1).
    const QByteArray first = Service::InstallationId();
    QCOMPARE(first.size(), 16);
    QCOMPARE(Service::InstallationId(), first);
    QCOMPARE(Service::ClientBlock().mid(1, 16), first);
    QCOMPARE(UploadQueue::Body(-1, kLid, kCid, kMid).mid(3, 16), first);
    // Renamed back so that cleanup and later tests find configs.
    QVERIFY(QSqlQuery().exec("ALTER TABLE configs_gone RENAME TO configs"));
}

QTEST_MAIN(TestUploadQueue)
#include "tst_uploadqueue.moc"
