/*
 * Checks the course refresh code against a temporary store and, in one case, a reference service
 * process. Each test gets a fresh TempStore in init and seeds a courses row, and sometimes a
 * packages row, through the default connection. It then feeds Refresh::ApplyAnswer an answer,
 * either fetched with Post from the service or written inline. Last, it reloads with Refresh::Load
 * to prove the store holds what memory holds. Data-driven cases pair a _data slot of rows with the
 * slot that fetches them, and cleanup drops the store and the service variable so nothing reaches
 * the next case.
 */
#include "course/coursedoc.h"
#include "course/refresh.h"
#include "store/settings.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/tempstore.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

#include "base/service.h"

namespace {

const QByteArray kLid = QByteArray::fromHex("aaaaaaaaaaaaaaaaaaaaaaaa");
const QByteArray kCid = QByteArray::fromHex("bbbbbbbbbbbbbbbbbbbbbbbb");

// A course folder as the reference service reads it.
void WriteCourseFolder(const QString &folder, qint64 sync)
{
    // Lays out the folder the service is started with: a data subfolder and course.json holding
    // the ids as hex text of the same constants the request carries, the caller's stamp, a
    // segment, a name, one item and an account record.
    QDir().mkpath(folder + "/data");
    QJsonObject course{{"lid", QString(kLid.toHex())},
                       {"cid", QString(kCid.toHex())},
                       {"sync", sync},
                       {"seg", "0123456789abcdef0123456789abcdef"},
                       {"info", QJsonObject{{"name", "Intro To C"}, {"desc", "<b>basics</b>"}}},
                       {"data", QJsonArray{QJsonObject{{"_id", "0123456789abcdef01234567"}, {"type", "txt"},
                                                       {"name", "Welcome"}, {"stat", 1}}}},
                       {"user", QJsonObject{{"confs", 1}, {"exams", QJsonArray{}}}}};
    // QVERIFY inside a void helper only returns from the helper on failure, and the test then
    // fails on its own check.
    QFile file(folder + "/course.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(course).toJson());
}

// Seeds the row every refresh case starts from: info named Old name, an empty data array and the
// given sync, so a case can tell an untouched row from one an answer rewrote. It runs on the
// default connection, so init must have opened the TempStore first.
void InsertCourseRow(qint64 sync)
{
    QSqlQuery q;
    q.prepare("INSERT INTO courses (lid, cid, info, data, path, sync) VALUES (?, ?, ?, ?, ?, ?)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue("{\"name\":\"Old name\"}");
    q.addBindValue(QByteArray("[]"));
    q.addBindValue("/courses/c");
    q.addBindValue(sync);
    QVERIFY(q.exec());
}

// Posts body to the service address and waits up to ten seconds for it to finish. On timeout it
// returns a marker text without setting *status, so a caller that began with 0 fails its 200
// check.
QByteArray Post(const QByteArray &body, int *status)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.post(Service::PostRequest(), body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return "<timeout>";
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

}  // namespace

class TestRefresh : public QObject {
    Q_OBJECT
private slots:
    // A new temporary store for each case, so rows inserted by one case never reach the next.
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
    }
    void cleanup()
    {
        store.reset();
        // A served case points LUMORA_SERVICE at its own process, and clearing the variable keeps
        // later cases off a stopped service.
        qunsetenv("LUMORA_SERVICE");
    }
    void crcMatchesZlib();
    void requestLayout();
    void serviceAcceptsRequestAndAnswerIsStored_data();
    void serviceAcceptsRequestAndAnswerIsStored();
    void answerWithoutDocumentKeepsRow();
    void brokenAnswerChangesNothing();
    void answerWithoutSegmentKeepsStoredOne_data();
    void answerWithoutSegmentKeepsStoredOne();
    void pictureNamesStayInside_data();
    void pictureNamesStayInside();
    void passedExamAddedOnce_data();
    void passedExamAddedOnce();

private:
    // Owns the current case's temporary store; resetting it in cleanup closes it before the next
    // init.
    std::unique_ptr<TempStore> store;
};

void TestRefresh::crcMatchesZlib()
{
    // 0xCBF43926 is the standard CRC-32 check value for the nine digits, and empty input gives 0.
    QCOMPARE(Refresh::Crc32("123456789"), 0xCBF43926u);
    QCOMPARE(Refresh::Crc32(QByteArray()), 0u);
}

void TestRefresh::requestLayout()
{
    // Layout of the 57-byte request: byte 0 is 11, the type the service logs below, then 1 and 18.
    // The 16-byte installation id sits at 3 and two fixed bytes at 19. The lid and cid follow at
    // 21 and 33, the stamp as 8 big-endian bytes at 45, and the CRC-32 of the first 53 bytes at
    // 53; 3+16+2+12+12+8+4 = 57.
    const QByteArray body = Refresh::CourseRequest(kLid, kCid, -2);
    QCOMPARE(body.size(), 57);
    QCOMPARE(quint8(body[0]), quint8(11));
    QCOMPARE(quint8(body[1]), quint8(1));
    QCOMPARE(quint8(body[2]), quint8(18));
    QCOMPARE(body.mid(3, 16), Service::InstallationId());
    QCOMPARE(body.mid(19, 2), QByteArray::fromHex("0021"));
    QCOMPARE(body.mid(21, 12), kLid);
    QCOMPARE(body.mid(33, 12), kCid);
    // -2 appears as its two's complement, so the stamp goes out as a signed 64-bit value,
    // unclamped.
    QCOMPARE(body.mid(45, 8), QByteArray::fromHex("fffffffffffffffe"));
    QCOMPARE(qFromBigEndian<quint32>(body.constData() + 53), Refresh::Crc32(body.left(53)));
    // The installation identifier is made once and kept.
    QCOMPARE(Refresh::CourseRequest(kLid, kCid, 0).mid(3, 16), body.mid(3, 16));
}

void TestRefresh::serviceAcceptsRequestAndAnswerIsStored_data()
{
    // The service course carries sync 5000: a stored stamp of 0 or 1000 should bring the document
    // back, while 5000 should not.
    QTest::addColumn<qint64>("storedSync");
    QTest::addColumn<bool>("expectDocument");
    QTest::newRow("never fetched (imported course)") << qint64(0) << true;
    QTest::newRow("older stamp") << qint64(1000) << true;
    QTest::newRow("current stamp") << qint64(5000) << false;
}

void TestRefresh::serviceAcceptsRequestAndAnswerIsStored()
{
    QFETCH(qint64, storedSync);
    QFETCH(bool, expectDocument);
    QTemporaryDir folder;
    WriteCourseFolder(folder.path() + "/course", 5000);
    ServiceProcess service;
    QVERIFY2(service.start({"--course", folder.path() + "/course"}), qPrintable(service.errorText()));
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    InsertCourseRow(storedSync);

    int status = 0;
    // The request carries the stored stamp, which the service records with the caller's
    // installation id in its requests table.
    const QByteArray answer = Post(Refresh::CourseRequest(kLid, kCid, storedSync), &status);
    QCOMPARE(status, 200);
    const auto requests = service.rows("SELECT sync, client FROM requests WHERE type = 11");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]["sync"].toLongLong(), storedSync);
    QCOMPARE(requests[0]["client"].toString(), QString(Service::InstallationId().toHex()));

    Refresh::Course course;
    QSqlError error;
    QVERIFY(Refresh::Load(kLid, kCid, &course, &error));
    // The account and segment are taken from the answer in every row, while info, data and sync
    // change only when the service sent a document.
    Refresh::ApplyAnswer(kLid, kCid, answer, &course);
    QCOMPARE(course.account.value("confs").toInt(), 1);
    QCOMPARE(Refresh::AccessSegment(course.package), QStringLiteral("0123456789abcdef0123456789abcdef"));

    // Loading again proves ApplyAnswer wrote through to the store, not only to course.
    Refresh::Course reread;
    QVERIFY(Refresh::Load(kLid, kCid, &reread, &error));
    QCOMPARE(reread.account, course.account);
    QCOMPARE(Refresh::AccessSegment(reread.package), QStringLiteral("0123456789abcdef0123456789abcdef"));
    if (expectDocument) {
        QCOMPARE(reread.sync, qint64(5000));
        QCOMPARE(reread.info.value("name").toString(), QStringLiteral("Intro To C"));
        QCOMPARE(reread.data.size(), 1);
    } else {
        QCOMPARE(reread.sync, storedSync);
        QCOMPARE(reread.info.value("name").toString(), QStringLiteral("Old name"));
        QCOMPARE(reread.data.size(), 0);
    }
}

void TestRefresh::answerWithoutDocumentKeepsRow()
{
    // An answer with lcn but no crs: the account is stored, while sync 7 and the old info remain.
    InsertCourseRow(7);
    Refresh::Course course;
    QSqlError error;
    QVERIFY(Refresh::Load(kLid, kCid, &course, &error));
    Refresh::ApplyAnswer(kLid, kCid, R"({"lcn":{"data":{"confs":0,"exams":["x"]}}})", &course);
    Refresh::Course reread;
    QVERIFY(Refresh::Load(kLid, kCid, &reread, &error));
    QCOMPARE(reread.sync, qint64(7));
    QCOMPARE(reread.info.value("name").toString(), QStringLiteral("Old name"));
    QCOMPARE(reread.account.value("exams").toArray().size(), 1);
}

void TestRefresh::brokenAnswerChangesNothing()
{
    InsertCourseRow(7);
    Refresh::Course course;
    QSqlError error;
    QVERIFY(Refresh::Load(kLid, kCid, &course, &error));
    // Not JSON, a top-level array, and an object whose crs and lcn have the wrong types; none may
    // touch the row or fill the account.
    for (const QByteArray &body : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("{\"crs\":5,\"lcn\":[]}")})
        Refresh::ApplyAnswer(kLid, kCid, body, &course);
    Refresh::Course reread;
    QVERIFY(Refresh::Load(kLid, kCid, &reread, &error));
    QCOMPARE(reread.sync, qint64(7));
    QCOMPARE(reread.info.value("name").toString(), QStringLiteral("Old name"));
    QVERIFY(reread.account.isEmpty());
    // A missing row makes Load return false with the error left at NoError, which tells an absent
    // course from a failed query.
    QVERIFY(!Refresh::Load(kLid, QByteArray(12, 'x'), &reread, &error));
    QCOMPARE(error.type(), QSqlError::NoError);
}

void TestRefresh::answerWithoutSegmentKeepsStoredOne_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("segment");
    // The stored segment: only a well-formed new one in the answer may replace it, as the last row
    // shows, while a missing, empty or malformed one leaves it as is.
    const QString kept = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("no seg") << QByteArray(R"({"lcn":{"data":{},"info":{"name":"P"}}})") << kept;
    QTest::newRow("empty seg") << QByteArray(R"({"lcn":{"data":{},"info":{"seg":""}}})") << kept;
    // A present but malformed value such as ../x is dropped too, so it never reaches DeliveryPath.
    QTest::newRow("malformed seg") << QByteArray(R"({"lcn":{"data":{},"info":{"seg":"../x"}}})") << kept;
    QTest::newRow("new seg") << QByteArray(R"({"lcn":{"data":{},"info":{"seg":"ffffffffffffffffffffffffffffffff"}}})")
                             << QStringLiteral("ffffffffffffffffffffffffffffffff");
}

void TestRefresh::answerWithoutSegmentKeepsStoredOne()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, segment);
    InsertCourseRow(7);
    QSqlQuery q;
    q.prepare("INSERT INTO packages (lid, info) VALUES (?, ?)");
    q.addBindValue(kLid);
    q.addBindValue(R"({"seg":"0123456789abcdef0123456789abcdef"})");
    QVERIFY(q.exec());
    Refresh::Course course;
    QSqlError error;
    QVERIFY(Refresh::Load(kLid, kCid, &course, &error));
    Refresh::ApplyAnswer(kLid, kCid, answer, &course);
    QCOMPARE(Refresh::AccessSegment(course.package), segment);
    Refresh::Course reread;
    QVERIFY(Refresh::Load(kLid, kCid, &reread, &error));
    QCOMPARE(Refresh::AccessSegment(reread.package), segment);
    // The path the hosts are asked for always has a segment in it.
    QVERIFY(!Refresh::DeliveryPath(kLid, kCid, Refresh::AccessSegment(reread.package)).contains("//"));
}

void TestRefresh::pictureNamesStayInside_data()
{
    // Only a non-empty name that is not . or .. and has no slash or backslash counts as plain;
    // dots inside a name are allowed.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << "cover.png" << true;
    QTest::newRow("dots inside") << "a..b.png" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("sub folder") << "a/b.png" << false;
    QTest::newRow("backslash") << "..\\x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
}

void TestRefresh::pictureNamesStayInside()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(CourseDoc::IsPlainName(name), plain);
}

void TestRefresh::passedExamAddedOnce_data()
{
    QTest::addColumn<QJsonObject>("account");
    QTest::addColumn<QString>("exam");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QJsonArray>("exams");
    // The same id in two cases, for the case-insensitive duplicate check.
    const QString upper = "ABCDEF0123456789ABCDEF01";
    const QString lower = upper.toLower();
    QTest::newRow("no list yet") << QJsonObject{{"confs", 1}} << lower << true << QJsonArray{lower};
    QTest::newRow("beside another") << QJsonObject{{"exams", QJsonArray{"x"}}} << upper << true << QJsonArray{"x", upper};
    // An id already present, in either case, is not added again and the list keeps its stored
    // spelling. A new id is appended as given, and an exams value that is not an array is replaced
    // by a one-element array.
    QTest::newRow("there already") << QJsonObject{{"exams", QJsonArray{lower}}} << lower << false << QJsonArray{lower};
    QTest::newRow("there in other case") << QJsonObject{{"exams", QJsonArray{lower}}} << upper << false
                                         << QJsonArray{lower};
    QTest::newRow("list of another kind") << QJsonObject{{"exams", "broken"}} << lower << true << QJsonArray{lower};
}

void TestRefresh::passedExamAddedOnce()
{
    QFETCH(QJsonObject, account);
    QFETCH(QString, exam);
    QFETCH(bool, added);
    QFETCH(QJsonArray, exams);
    // Taken before the call, so the last check can see that the record's other keys survive.
    const QJsonValue confs = account.value("confs");
    QCOMPARE(Refresh::AddPassedExam(&account, exam), added);
    QCOMPARE(account.value("exams").toArray(), exams);
    QCOMPARE(account.value("confs"), confs);  // the rest of the record stays
}

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
