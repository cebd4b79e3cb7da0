// The reference course service, driven over loopback exactly as the player will talk to it: request
// bodies are built here byte by byte, independently of the player's own code.

#include "tests/common/serviceprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Drives the course service over loopback with hand-built binary requests and checks both the HTTP
// answers and the rows the service records in its database. Helpers in the anonymous namespace
// assemble each body field by field: a type byte and version, a length-prefixed client block,
// big-endian numbers and, for course requests only, a trailing CRC-32. initTestCase writes two
// course folders and starts one shared service over both, while tests that must count rows from
// zero or need other options start their own ServiceProcess. Send is the single path for HTTP
// calls through the access manager, and RawStatus writes request lines straight to a socket so
// that targets arrive exactly as written.
const QByteArray lidHex = "0123456789abcdef01234567";
const QByteArray cidHex = "89abcdef0123456789abcdef";
const QByteArray otherCidHex = "fedcba9876543210fedcba98";
const QByteArray examThreeHex = "a1a1a1a1a1a1a1a1a1a1a1a1";  // three questions, mark 50
const QByteArray examEightHex = "a2a2a2a2a2a2a2a2a2a2a2a2";  // eight questions, mark 63
const QByteArray passedHex = "eeeeeeeeeeeeeeeeeeeeeeee";    // passed according to the folder
const QByteArray mediaHex = "0f0f0f0f0f0f0f0f0f0f0f0f";
const QByteArray installation = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QString segment = QStringLiteral("0123456789abcdef0123456789abcdef");
// Sync stamp written into folder A's document: a client sync below it gets the full course
// document, one at or above it gets only the licence part.
constexpr qint64 folderSync = 1000;

// Turns hex into raw bytes, so each 24-character id becomes 12 bytes on the wire.
QByteArray Id(const QByteArray &hex)
{
    return QByteArray::fromHex(hex);
}

// Question n's id is twelve identical bytes of value 0xb0 + n, so Question(2) is twelve 0xb2
// bytes; ExamEntry and ExamPayload both use it, so reported answers match the ids in the course
// document.
QByteArray Question(int n)
{
    return QByteArray(12, char(0xb0 + n));
}

// Network-order bytes sized by T: quint16 gives 2 bytes, quint32 gives 4 and qint64 gives 8.
template <typename T>
QByteArray BigEndian(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Length byte, then the 16-byte installation id, then build 33 as a big-endian quint16. The
// default length 18 equals the 16 + 2 bytes that follow it, so 17 and 19 produce blocks the
// service must refuse even though the block itself still has 19 bytes.
QByteArray ClientBlock(int length = 18)
{
    QByteArray block(1, char(length));
    block += installation;
    block += BigEndian<quint16>(33);
    return block;
}

// Appends the zlib CRC-32 of the whole body, seeded with 0 and written big-endian. The check
// covers every byte before it, so changing any earlier byte or reversing the four check bytes
// breaks it.
QByteArray WithCheck(QByteArray body)
{
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return body + BigEndian(crc);
}

// Type 11, version 1: 2 head bytes + 19 client block + 12 lid + 12 cid + 8 sync, then 4 check
// bytes, 57 bytes in all. The sync is the client's stamp as a signed 64-bit big-endian number.
QByteArray CourseRequest(qint64 sync, const QByteArray &cid = Id(cidHex))
{
    return WithCheck(QByteArray("\x0b\x01") + ClientBlock() + Id(lidHex) + cid + BigEndian(sync));
}

// Reports share the course request's head and key but end in a type-specific payload with no CRC,
// so each report is 45 bytes plus its payload.
QByteArray Report(int type, const QByteArray &payload)
{
    return QByteArray(1, char(type)) + '\x01' + ClientBlock() + Id(lidHex) + Id(cidHex) + payload;
}

// Media id followed by 4 bytes per stretch, start then end, each a big-endian quint16; {{0, 2}}
// gives 12 + 4 = 16 bytes.
QByteArray ViewingPayload(const QVector<QPair<quint16, quint16>> &stretches)
{
    QByteArray payload = Id(mediaHex);
    for (const auto &stretch : stretches)
        payload += BigEndian(stretch.first) + BigEndian(stretch.second);
    return payload;
}

// Answers are option indexes per question in order; -1 leaves a question out.
QByteArray ExamPayload(const QByteArray &examHex, const QVector<int> &answers)
{
    // The count byte is the number of answers at option 0, which ExamEntry lists first as the
    // right one; left-out questions add neither to the count nor an entry. Example: {0, 1, -1}
    // gives count 1 and two 13-byte entries after the 12-byte id and the count byte, 39 bytes in
    // all.
    QByteArray tail;
    int correct = 0;
    for (int i = 0; i < answers.size(); ++i) {
        if (answers[i] < 0)
            continue;
        correct += answers[i] == 0;
        tail += Question(i) + char(answers[i]);
    }
    return Id(examHex) + char(correct) + tail;
}

// Type 50, version 1: lid and exam id only, with no client block and no check, 26 bytes.
QByteArray StartCheck(const QByteArray &examHex)
{
    return QByteArray("\x32\x01") + Id(lidHex) + Id(examHex);
}

// Exam item in the shape course.json uses: questions 0 to n-1 with ids from Question, two options
// each, and the pass mark; time and wait are zero and online is set.
QJsonObject ExamEntry(const QByteArray &idHex, int questions, int mark)
{
    QJsonArray items;
    for (int i = 0; i < questions; ++i)
        items.append(QJsonObject{{"_id", QString::fromLatin1(Question(i).toHex())},
                                 {"desc", "q"},
                                 {"opts", QJsonArray{"right", "wrong"}}});
    return QJsonObject{{"_id", QString::fromLatin1(idHex)},
                       {"type", "exm"},
                       {"name", "Exam"},
                       {"stat", 1},
                       {"items", items},
                       {"exam", QJsonObject{{"mark", mark}, {"time", 0}, {"wait", 0}, {"online", 1}}}};
}

// True only when the file opened and every byte was written; any earlier contents are truncated.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What Send reads back from one reply. status stays 0 when no HTTP status came back, and hasWait
// separates an empty x-wait header from a missing one, since wait alone is empty in both cases.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    bool hasWait = false;
    QByteArray wait;
    QString sslErrors;
};

}  // namespace

// Qt Test runs these slots in declaration order after initTestCase. Several of them share service_
// and its database, so those tests compare row counts before and after a request rather than
// expecting absolute numbers.
class TestService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void versionAnswer_data();
    void versionAnswer();
    void requestLineChecked_data();
    void requestLineChecked();

    void courseAnswer_data();
    void courseAnswer();
    void courseStampFollowsFileTime();
    void courseRequestRejected_data();
    void courseRequestRejected();
    void unknownCourseIsNotFound();
    void courseStatusInjected();

    void pictures_data();
    void pictures();

    void viewingReportStored();
    void examResultStored_data();
    void examResultStored();
    void reportRejected_data();
    void reportRejected();
    void failedReports_data();
    void failedReports();
    void parallelReportsAllStored();

    void startCheckWait_data();
    void startCheckWait();
    void startCheckRejected();

    void httpsServes();
    void startupRefused_data();
    void startupRefused();
    void endsCleanlyOnTerminate();

private:
    // contentType is sent only when body is set; a null body makes a GET.
    Answer Send(const ServiceProcess &service, const QString &path, const QByteArray *body,
                const QByteArray &contentType = "application/octet-stream");
    // Every binary request type is posted to the base path; the body is only read while Send waits
    // synchronously.
    Answer Post(const ServiceProcess &service, const QByteArray &body,
                const QByteArray &contentType = "application/octet-stream")
    {
        return Send(service, QString(), &body, contentType);
    }
    Answer Get(const ServiceProcess &service, const QString &path) { return Send(service, path, nullptr); }
    QJsonObject CourseAnswer(const ServiceProcess &service, qint64 sync, const QByteArray &cid = Id(cidHex));
    int ReportCount(const ServiceProcess &service) const;

    // Holds both course folders, the file outside them and any generated certificate; it is
    // removed together with the test object.
    QTemporaryDir tmp_;
    QString folderA_;  // explicit sync, segment, account record and package info
    QString folderB_;  // stamp from the file time, everything else by default
    // Exact bytes of a.png, compared with what /img/ returns.
    QByteArray picture_;
    // Shared service that initTestCase starts with both folders and wait rules for the two exams.
    ServiceProcess service_;
    // One manager for every request made through Send and for the parallel posts.
    QNetworkAccessManager nam_;
    // Applied only to https URLs; httpsServes sets it before its calls.
    QSslConfiguration ssl_;
};

// Blocks on the reply's finished signal for up to 15 seconds, then reads the status, error, body
// and x-wait header. On a timeout it only warns and reads whatever the reply holds so far.
Answer TestService::Send(const ServiceProcess &service, const QString &path, const QByteArray *body,
                         const QByteArray &contentType)
{
    // path is relative to the base URL, and the fixed query from ServiceProcess goes on every
    // request because the service checks the query on each one.
    QNetworkRequest request(QUrl(service.baseUrl().toString() + path + ServiceProcess::query()));
    if (service.baseUrl().scheme() == QLatin1String("https"))
        request.setSslConfiguration(ssl_);
    QNetworkReply *reply;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = nam_.post(request, *body);
    } else {
        reply = nam_.get(request);
    }
    QStringList sslErrors;
    // SSL errors are only collected, never ignored, so an untrusted certificate still makes the
    // request fail and the reasons reach the test message.
    connect(reply, &QNetworkReply::sslErrors, reply, [&sslErrors](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            sslErrors.append(error.errorString());
    });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply can already be finished before the spy exists; checking isFinished first avoids
    // waiting the full timeout for a signal that has already fired.
    if (!reply->isFinished() && !finished.wait(15000))
        qWarning("request to %s did not finish", qPrintable(request.url().toString()));
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.sslErrors = sslErrors.join(QStringLiteral("; "));
    answer.hasWait = reply->hasRawHeader("x-wait");
    answer.wait = reply->rawHeader("x-wait");
    // Released once control returns to the event loop.
    reply->deleteLater();
    return answer;
}

// Non-200 answers are logged, and a body that is not JSON yields an empty object, so a failure
// shows up as missing keys in the caller's checks.
QJsonObject TestService::CourseAnswer(const ServiceProcess &service, qint64 sync, const QByteArray &cid)
{
    const Answer answer = Post(service, CourseRequest(sync, cid));
    if (answer.status != 200)
        qWarning("course request answered %d: %s", answer.status, answer.body.constData());
    return QJsonDocument::fromJson(answer.body).object();
}

// With no rows, value(0) is an empty map and the count reads as 0.
int TestService::ReportCount(const ServiceProcess &service) const
{
    return service.rows(QStringLiteral("SELECT COUNT(*) AS n FROM reports")).value(0).value("n").toInt();
}

// Folder A names its sync, segment, account record and package; folder B names none of these, so
// together they cover explicit and default values.
void TestService::initTestCase()
{
    QVERIFY(tmp_.isValid());
    folderA_ = tmp_.filePath(QStringLiteral("courseA"));
    folderB_ = tmp_.filePath(QStringLiteral("courseB"));
    QVERIFY(QDir().mkpath(folderA_ + "/data"));
    QVERIFY(QDir().mkpath(folderB_ + "/data"));

    // PNG signature followed by 3000 filler bytes; the exact bytes are compared after download.
    picture_ = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x42');
    QVERIFY(WriteFile(folderA_ + "/data/a.png", picture_));
    QVERIFY(WriteFile(folderB_ + "/data/b.jpg", "jpeg"));
    // secret.txt sits in the temporary root, outside both course folders, so the traversal tests
    // can check that its text never comes back.
    QVERIFY(WriteFile(tmp_.filePath("secret.txt"), "outside"));

    // The data array holds the media item and then the two exams, which puts exam three at index
    // 1, as courseAnswer checks.
    const QJsonObject courseA{
        {"lid", QString::fromLatin1(lidHex)},
        {"cid", QString::fromLatin1(cidHex)},
        {"sync", folderSync},
        {"seg", segment},
        {"user", QJsonObject{{"confs", 1}, {"exams", QJsonArray{QString::fromLatin1(passedHex)}}}},
        {"package", QJsonObject{{"name", "Package"}}},
        {"info", QJsonObject{{"_id", QString::fromLatin1(cidHex)}, {"name", "Course A"}, {"img", "a.png"}}},
        {"data", QJsonArray{QJsonObject{{"_id", QString::fromLatin1(mediaHex)}, {"type", "vid"}, {"stat", 1}},
                            ExamEntry(examThreeHex, 3, 50), ExamEntry(examEightHex, 8, 63)}},
    };
    QVERIFY(WriteFile(folderA_ + "/course.json", QJsonDocument(courseA).toJson()));
    // Same lid as folder A but another cid, and no sync, so its stamp has to come from the file
    // time.
    const QJsonObject courseB{
        {"lid", QString::fromLatin1(lidHex)},
        {"cid", QString::fromLatin1(otherCidHex)},
        {"info", QJsonObject{{"name", "Course B"}}},
        {"data", QJsonArray()},
    };
    QVERIFY(WriteFile(folderB_ + "/course.json", QJsonDocument(courseB).toJson()));

    // Wait rules give exam three 120 seconds and exam eight 0; both folders are served by this one
    // process.
    QVERIFY2(service_.start({"--course", folderA_, "--course", folderB_, "--wait",
                             QString::fromLatin1(examThreeHex) + "=120", "--wait",
                             QString::fromLatin1(examEightHex) + "=0"}),
             qPrintable(service_.errorText()));
}

// The player/ body is the minimum and latest build joined by a dash, 33 for both by default.
// --version-body replaces it verbatim even when it does not parse, and the failing row expects an
// empty body.
void TestService::versionAnswer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("default") << QStringList() << 200 << QByteArray("33-33");
    QTest::newRow("builds") << QStringList{"--min-build", "30", "--latest-build", "40"} << 200 << QByteArray("30-40");
    QTest::newRow("broken body") << QStringList{"--version-body", "1-2-3"} << 200 << QByteArray("1-2-3");
    QTest::newRow("failing") << QStringList{"--status-version", "503"} << 503 << QByteArray();
}

// Each row starts a fresh service with its own options.
void TestService::versionAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    ServiceProcess service;
    QVERIFY2(service.start(arguments), qPrintable(service.errorText()));
    const Answer answer = Get(service, QStringLiteral("player/"));
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.body, body);
}

// Exact request lines through a raw socket, so that nothing on the way normalises the target.
static int RawStatus(int port, const QByteArray &method, const QByteArray &target, QByteArray *body = nullptr)
{
    // Returns -1 when there is no connection, or when the reply does not start with an HTTP/1.1
    // status line, as happens for plain text sent to a TLS port.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return -1;
    // Connection: close makes the service end the stream, so the read loop stops once the socket
    // leaves the connected state.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // A POST gets an explicit zero length so the service does not wait for a body.
    if (method == "POST")
        request += "Content-Type: application/octet-stream\r\nContent-Length: 0\r\n";
    socket.write(request + "\r\n");
    QByteArray reply;
    // Reads until the socket closes or stays silent for 5 seconds; the final readAll picks up
    // bytes that arrived along with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    const QRegularExpressionMatch status =
        QRegularExpression(QStringLiteral("^HTTP/1\\.1 (\\d{3}) ")).match(QString::fromLatin1(reply));
    // The body is everything after the first blank line of the reply.
    if (body)
        *body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    return status.hasMatch() ? status.captured(1).toInt() : -1;
}

void TestService::requestLineChecked_data()
{
    // The brand is the u value, found by dropping the fixed prefix; this relies on query()
    // starting with exactly ?p=1&v=33&u=.
    const QByteArray brand = ServiceProcess::query().mid(QStringLiteral("?p=1&v=33&u=").size()).toLatin1();
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("good") << QByteArray("GET") << "/player/?p=1&v=33&u=" + brand << 200;
    QTest::newRow("no query") << QByteArray("GET") << QByteArray("/player/") << 400;
    QTest::newRow("no u") << QByteArray("GET") << QByteArray("/player/?p=1&v=33") << 400;
    QTest::newRow("p 2") << QByteArray("GET") << "/player/?p=2&v=33&u=" + brand << 400;
    QTest::newRow("v 32") << QByteArray("GET") << "/player/?p=1&v=32&u=" + brand << 400;
    QTest::newRow("other brand") << QByteArray("GET") << QByteArray("/player/?p=1&v=33&u=ffff") << 400;
    // The keys must be exactly p, v and u, each given once with the expected value; extra or
    // repeated keys fail even when every value is right.
    QTest::newRow("extra key") << QByteArray("GET") << "/player/?p=1&v=33&x=1&u=" + brand << 400;
    QTest::newRow("p twice") << QByteArray("GET") << "/player/?p=1&p=1&v=33&u=" + brand << 400;
    QTest::newRow("p twice, second wrong") << QByteArray("GET") << "/player/?p=1&v=33&p=2&u=" + brand << 400;
    QTest::newRow("empty u") << QByteArray("GET") << QByteArray("/player/?p=1&v=33&u=") << 400;
    // %33%33 decodes to 33, so percent-encoded values are accepted once they are decoded.
    QTest::newRow("encoded u") << QByteArray("GET") << "/player/?p=1&v=%33%33&u=" + brand << 200;
    QTest::newRow("unknown path") << QByteArray("GET") << "/other/?p=1&v=33&u=" + brand << 404;
    QTest::newRow("player without slash") << QByteArray("GET") << "/player?p=1&v=33&u=" + brand << 404;
    // The base path takes only POST and player/ only GET, answering 405 for the other method; a
    // POST to the base path with an empty body fails as a request, with 400.
    QTest::newRow("GET endpoint") << QByteArray("GET") << "/?p=1&v=33&u=" + brand << 405;
    QTest::newRow("POST version") << QByteArray("POST") << "/player/?p=1&v=33&u=" + brand << 405;
    QTest::newRow("POST empty body") << QByteArray("POST") << "/?p=1&v=33&u=" + brand << 400;
}

void TestService::requestLineChecked()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    // Runs against the shared service_.
    QCOMPARE(RawStatus(service_.port(), method, target), status);
}

// document tells whether crs is expected. Only a client sync below folderSync (1000), including 0
// and a negative value, gets the course document; 1000 and 1001 get only the licence.
void TestService::courseAnswer_data()
{
    QTest::addColumn<qint64>("sync");
    QTest::addColumn<bool>("document");
    QTest::newRow("never set") << qint64(0) << true;
    QTest::newRow("older") << folderSync - 1 << true;
    QTest::newRow("negative") << qint64(-5) << true;
    QTest::newRow("current") << folderSync << false;
    QTest::newRow("newer") << folderSync + 1 << false;
}

// The licence part lcn comes back for every row, so its checks run whether or not crs does.
void TestService::courseAnswer()
{
    QFETCH(qint64, sync);
    QFETCH(bool, document);
    // service_ keeps its log across tests, so the type 11 count is taken first and must grow by
    // exactly one.
    const int logged = service_.rows("SELECT id FROM requests WHERE type = 11").size();
    const QJsonObject answer = CourseAnswer(service_, sync);

    QCOMPARE(answer.contains("crs"), document);
    if (document) {
        const QJsonObject course = answer.value("crs").toObject();
        QCOMPARE(course.value("sync").toVariant().toLongLong(), folderSync);
        QCOMPARE(course.value("info").toObject().value("name").toString(), QStringLiteral("Course A"));
        // Three data items: the media entry and the two exams, with exam three at index 1.
        QCOMPARE(course.value("data").toArray().size(), 3);
        QCOMPARE(course.value("data").toArray().at(1).toObject().value("_id").toString(),
                 QString::fromLatin1(examThreeHex));
    }
    const QJsonObject licence = answer.value("lcn").toObject();
    const QJsonObject account = licence.value("data").toObject();
    QCOMPARE(account.value("confs").toInt(), 1);
    QCOMPARE(account.value("exams").toArray(), QJsonArray{QString::fromLatin1(passedHex)});
    QCOMPARE(licence.value("info").toObject().value("seg").toString(), segment);
    QCOMPARE(licence.value("info").toObject().value("name").toString(), QStringLiteral("Package"));

    QCOMPARE(service_.rows("SELECT id FROM requests WHERE type = 11").size(), logged + 1);
    // The newest row belongs to this request, since tests run one at a time against service_.
    const QVariantMap last = service_.rows("SELECT * FROM requests ORDER BY id DESC LIMIT 1").value(0);
    // answer records which parts were sent, separated by a space.
    QCOMPARE(last.value("answer").toString(), document ? QStringLiteral("crs lcn") : QStringLiteral("lcn"));
    QCOMPARE(last.value("sync").toLongLong(), sync);
    // client is the installation id from the client block in lower-case hex, and build is its
    // trailing 33.
    QCOMPARE(last.value("client").toString(), QString::fromLatin1(installation.toHex()));
    QCOMPARE(last.value("build").toInt(), 33);
    QCOMPARE(last.value("lid").toString(), QString::fromLatin1(lidHex));
    QCOMPARE(last.value("cid").toString(), QString::fromLatin1(cidHex));
}

// Folder B's stamp is the course.json modification time in milliseconds since the epoch.
void TestService::courseStampFollowsFileTime()
{
    const QString path = folderB_ + "/course.json";
    const qint64 stamp = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    QJsonObject answer = CourseAnswer(service_, 0, Id(otherCidHex));
    QCOMPARE(answer.value("crs").toObject().value("sync").toVariant().toLongLong(), stamp);
    QCOMPARE(answer.value("crs").toObject().value("info").toObject().value("name").toString(),
             QStringLiteral("Course B"));
    // Defaults for a folder that names neither account record nor segment.
    QCOMPARE(answer.value("lcn").toObject().value("data").toObject(),
             (QJsonObject{{"confs", 0}, {"exams", QJsonArray()}}));
    // A folder without seg still gets a 32-character lower-case hex segment, distinct from folder
    // A's.
    const QString seg = answer.value("lcn").toObject().value("info").toObject().value("seg").toString();
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(seg).hasMatch(), qPrintable(seg));
    QVERIFY(seg != segment);

    // Asking with the file stamp itself counts as current, the same as with an explicit sync.
    QVERIFY(!CourseAnswer(service_, stamp, Id(otherCidHex)).contains("crs"));

    // A rewritten document is newer than what the client holds.
    QFile file(path);
    // Opened only so setFileTime can act on it; ReadWrite keeps the contents, whereas WriteOnly
    // would truncate them.
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(stamp + 60000);
    QVERIFY(file.setFileTime(later, QFileDevice::FileModificationTime));
    file.close();
    // The answer must follow the new file time without a restart: a minute later the stamp grows
    // by 60000 and crs comes back.
    answer = CourseAnswer(service_, stamp, Id(otherCidHex));
    QCOMPARE(answer.value("crs").toObject().value("sync").toVariant().toLongLong(), stamp + 60000);
}

// Each row breaks one rule of a course request. Most rows recompute the check with WithCheck, so
// only the broken rule can cause the refusal.
void TestService::courseRequestRejected_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    const QByteArray good = CourseRequest(0);
    const QByteArray octets = "application/octet-stream";
    const QByteArray head = QByteArray("\x0b\x01") + ClientBlock();
    const QByteArray key = Id(lidHex) + Id(cidHex);

    QByteArray flipped = good;
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
    QTest::newRow("check flipped") << flipped << octets;
    QByteArray changed = good;
    // Byte 30 falls inside the lid, which occupies bytes 21 to 32 after the 2 head bytes and the
    // 19-byte client block, so the old check no longer matches.
    changed[30] = char(changed.at(30) ^ 0x10);
    QTest::newRow("body changed after check") << changed << octets;
    QTest::newRow("check little-endian") << (good.left(good.size() - 4) + [&] {
        QByteArray crc = good.right(4);
        std::reverse(crc.begin(), crc.end());
        return crc;
    }()) << octets;
    QTest::newRow("no check") << good.left(good.size() - 4) << octets;
    // 7 or 9 sync bytes instead of 8, with a valid check, so only the length is wrong.
    QTest::newRow("one byte short") << WithCheck(head + key + QByteArray(7, '\0')) << octets;
    QTest::newRow("one byte long") << WithCheck(head + key + QByteArray(9, '\0')) << octets;
    QTest::newRow("version 2") << WithCheck(QByteArray("\x0b\x02") + ClientBlock() + key + QByteArray(8, '\0'))
                               << octets;
    QTest::newRow("client block 17") << WithCheck(QByteArray("\x0b\x01") + ClientBlock(17) + key + QByteArray(8, '\0'))
                                     << octets;
    QTest::newRow("client block 19") << WithCheck(QByteArray("\x0b\x01") + ClientBlock(19) + key + QByteArray(8, '\0'))
                                     << octets;
    // Without the 19-byte block, 27 zero bytes after the key keep the body at 53 bytes before the
    // check, as long as a good request, so the length alone does not reveal the fault.
    QTest::newRow("no client block") << WithCheck(QByteArray("\x0b\x01") + key + QByteArray(8 + 19, '\0')) << octets;
    // 0x0c is type 12, which this endpoint does not take.
    QTest::newRow("type 12") << WithCheck(QByteArray("\x0c\x01") + ClientBlock() + key + QByteArray(8, '\0'))
                             << octets;
    // A correct body sent under a text content type must still be refused.
    QTest::newRow("text body") << good << QByteArray("text/plain");
    // One byte cannot hold even the version.
    QTest::newRow("one byte") << QByteArray("\x0b") << octets;
}

// A refused request must not add a requests row; only well-formed requests are logged.
void TestService::courseRequestRejected()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    const int logged = service_.rows("SELECT id FROM requests").size();
    const Answer answer = Post(service_, body, contentType);
    QCOMPARE(answer.status, 400);
    QVERIFY(!answer.body.isEmpty());  // says what was wrong
    QCOMPARE(service_.rows("SELECT id FROM requests").size(), logged);
}

void TestService::unknownCourseIsNotFound()
{
    // Twelve 0x77 bytes name a cid that no folder serves. The request is well-formed, so it is
    // logged with status 404 rather than refused with 400.
    const Answer answer = Post(service_, CourseRequest(0, QByteArray(12, '\x77')));
    QCOMPARE(answer.status, 404);
    QCOMPARE(service_.rows("SELECT status FROM requests ORDER BY id DESC LIMIT 1").value(0).value("status").toInt(),
             404);
}

void TestService::courseStatusInjected()
{
    ServiceProcess service;
    // --status-course forces 503 on valid course requests only; malformed ones still get 400 and
    // the version path is untouched.
    QVERIFY2(service.start({"--course", folderA_, "--status-course", "503"}), qPrintable(service.errorText()));
    QCOMPARE(Post(service, CourseRequest(0)).status, 503);
    // A malformed request is still refused as such.
    QCOMPARE(Post(service, CourseRequest(0).left(40)).status, 400);
    QCOMPARE(Get(service, QStringLiteral("player/")).status, 200);
}

// Names resolve within the served folders' data directories, and both folders are searched. Any
// separator, dot segment, empty name, or encoded slash or backslash gives 400 even where decoding
// would reach a real file. course.json gives 404 because it lies outside data.
void TestService::pictures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("status");
    QTest::newRow("first folder") << QByteArray("a.png") << 200;
    QTest::newRow("second folder") << QByteArray("b.jpg") << 200;
    QTest::newRow("missing") << QByteArray("c.png") << 404;
    QTest::newRow("parent") << QByteArray("../secret.txt") << 400;
    QTest::newRow("parent x") << QByteArray("../x") << 400;
    QTest::newRow("sub folder") << QByteArray("a/b") << 400;
    QTest::newRow("dot dot") << QByteArray("..") << 400;
    QTest::newRow("dot") << QByteArray(".") << 400;
    QTest::newRow("empty") << QByteArray("") << 400;
    QTest::newRow("encoded parent") << QByteArray("..%2Fcourse.json") << 400;
    QTest::newRow("encoded dots") << QByteArray("%2e%2e%2fsecret.txt") << 400;
    QTest::newRow("backslash") << QByteArray("..%5Csecret.txt") << 400;
    QTest::newRow("document") << QByteArray("course.json") << 404;
}

void TestService::pictures()
{
    QFETCH(QByteArray, name);
    QFETCH(int, status);
    QByteArray body;
    const QByteArray target = "/img/" + name + ServiceProcess::query().toLatin1();
    // Sent through RawStatus so .. and percent escapes reach the service exactly as written.
    QCOMPARE(RawStatus(service_.port(), "GET", target, &body), status);
    // Every request is on record as it arrived, refused ones too.
    const QVariantMap hit = service_.rows("SELECT * FROM hits ORDER BY id DESC LIMIT 1").value(0);
    QCOMPARE(hit.value("method").toString(), QStringLiteral("GET"));
    // The target is stored undecoded, exactly as it was sent.
    QCOMPARE(hit.value("target").toString(), QString::fromLatin1(target));
    QCOMPARE(hit.value("status").toInt(), status);
    if (name == "a.png")
        QCOMPARE(body, picture_);
    else if (name == "b.jpg")
        QCOMPARE(body, QByteArray("jpeg"));
    else
        QVERIFY(!body.contains("outside"));
}

void TestService::viewingReportStored()
{
    // Uses its own service so that the reports table starts empty and exactly one row is expected.
    ServiceProcess service;
    QVERIFY2(service.start({"--course", folderA_}), qPrintable(service.errorText()));
    const QByteArray body = Report(110, ViewingPayload({{0, 2}, {12, 20}, {36, 41}}));
    // The received time is bracketed by clocks read before and after the post.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Answer answer = Post(service, body);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.error, QNetworkReply::NoError);

    const QVector<QVariantMap> rows = service.rows("SELECT * FROM reports");
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value("type").toInt(), 110);
    // The whole request body is kept verbatim alongside the parsed fields.
    QCOMPARE(row.value("body").toByteArray(), body);
    QVERIFY(row.value("received").toLongLong() >= before);
    QVERIFY(row.value("received").toLongLong() <= QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(row.value("client").toString(), QString::fromLatin1(installation.toHex()));
    QCOMPARE(row.value("build").toInt(), 33);
    QCOMPARE(row.value("lid").toString(), QString::fromLatin1(lidHex));
    QCOMPARE(row.value("cid").toString(), QString::fromLatin1(cidHex));
    QCOMPARE(row.value("item").toString(), QString::fromLatin1(mediaHex));
    // Stretches are stored as start-end pairs in the order sent, joined by commas.
    QCOMPARE(row.value("stretches").toString(), QStringLiteral("0-2,12-20,36-41"));
    // The exam columns stay null for a viewing report.
    QVERIFY(row.value("correct").isNull());
    QVERIFY(row.value("passed").isNull());
}

// passed is 1, 0 or -1 for a null column. stored, when not null, is the expected answers column:
// question id hex, a colon and the option, comma-joined in the order sent. Passing means correct
// over questions, as a percentage, reaches the exam's mark: one of three is 33.3 and fails the
// mark of 50, while two of three is 66.7 and passes.
void TestService::examResultStored_data()
{
    QTest::addColumn<QByteArray>("exam");
    QTest::addColumn<QVector<int>>("answers");
    QTest::addColumn<int>("correct");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("passed");
    QTest::newRow("nothing answered") << examThreeHex << QVector<int>{-1, -1, -1} << 0 << QString() << 0;
    QTest::newRow("one of three") << examThreeHex << QVector<int>{0, 1, -1} << 1
                                  << QString::fromLatin1(Question(0).toHex() + ":0," + Question(1).toHex() + ":1") << 0;
    QTest::newRow("two of three") << examThreeHex << QVector<int>{0, 3, 0} << 2
                                  << QString::fromLatin1(Question(0).toHex() + ":0," + Question(1).toHex() + ":3,"
                                                         + Question(2).toHex() + ":0")
                                  << 1;
    // 5 of 8 is 62.5 percent: rounded up to the mark of 63.
    QTest::newRow("half rounds up") << examEightHex << QVector<int>{0, 0, 0, 0, 0, 1, 1, 1} << 5 << QString() << 1;
    // 4 of 8 is 50 percent, below the mark of 63.
    QTest::newRow("just below") << examEightHex << QVector<int>{0, 0, 0, 0, 1, 1, 1, 1} << 4 << QString() << 0;
    // An exam id absent from the course is still stored, with passed left null.
    QTest::newRow("unknown exam") << QByteArray("cccccccccccccccccccccccc") << QVector<int>{0} << 1 << QString() << -1;
}

void TestService::examResultStored()
{
    QFETCH(QByteArray, exam);
    QFETCH(QVector<int>, answers);
    QFETCH(int, correct);
    QFETCH(QString, stored);
    QFETCH(int, passed);
    ServiceProcess service;
    QVERIFY2(service.start({"--course", folderA_}), qPrintable(service.errorText()));
    const QByteArray payload = ExamPayload(exam, answers);
    // A nothing-answered payload is just the exam id plus a zero count: 12 + 1 = 13 bytes.
    if (correct == 0 && answers.count(-1) == answers.size())
        QCOMPARE(payload.size(), 13);
    QCOMPARE(Post(service, Report(111, payload)).status, 200);

    const QVector<QVariantMap> rows = service.rows("SELECT * FROM reports");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("type").toInt(), 111);
    QCOMPARE(rows[0].value("body").toByteArray(), Report(111, payload));
    QCOMPARE(rows[0].value("item").toString(), QString::fromLatin1(exam));
    QCOMPARE(rows[0].value("correct").toInt(), correct);
    // Rows with a null stored value skip the answers check.
    if (!stored.isNull())
        QCOMPARE(rows[0].value("answers").toString(), stored);
    QCOMPARE(rows[0].value("passed").isNull() ? -1 : rows[0].value("passed").toInt(), passed);

    // A passed exam joins the account record of the package's next course answer.
    QJsonArray exams{QString::fromLatin1(passedHex)};
    if (passed == 1)
        exams.append(QString::fromLatin1(exam));
    // Asked at folderSync, so only lcn comes back; its exams list gains this exam's id only when
    // passed is 1.
    QCOMPARE(CourseAnswer(service, folderSync).value("lcn").toObject().value("data").toObject().value("exams").toArray(),
             exams);
}

// The count byte must equal the number of option-0 answers: a single answer at option 0 with a
// count of 2 or of 0 is refused.
void TestService::reportRejected_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray key = Id(lidHex) + Id(cidHex);
    // A viewing report needs at least one whole 4-byte stretch after the 12-byte media id.
    QTest::newRow("viewing without stretch") << Report(110, Id(mediaHex));
    QTest::newRow("viewing half stretch") << Report(110, ViewingPayload({{0, 2}}) + QByteArray(2, '\0'));
    QTest::newRow("viewing short id") << Report(110, Id(mediaHex).left(8));
    QTest::newRow("exam without count") << Report(111, Id(examThreeHex));
    // Only five bytes of a 13-byte answer entry follow the valid answers.
    QTest::newRow("exam partial answer") << Report(111, ExamPayload(examThreeHex, {0}) + QByteArray(5, '\0'));
    QTest::newRow("exam count too high") << Report(111, Id(examThreeHex) + char(2) + Question(0) + char(0));
    QTest::newRow("exam count too low") << Report(111, Id(examThreeHex) + char(0) + Question(0) + char(0));
    QTest::newRow("exam option 4") << Report(111, Id(examThreeHex) + char(0) + Question(0) + char(4));
    // 0x6e is type 110, 0x6f is 111 and 0x70 is 112; apart from their one header fault these
    // bodies are well-formed.
    QTest::newRow("client block 17") << QByteArray("\x6e\x01") + ClientBlock(17) + key + ViewingPayload({{0, 2}});
    // The explicit length of 2 keeps the zero byte, at which the one-argument constructor would
    // stop.
    QTest::newRow("version 0") << QByteArray("\x6e\x00", 2) + ClientBlock() + key + ViewingPayload({{0, 2}});
    // The body ends right after the lid, with no cid and no payload.
    QTest::newRow("ends in key") << QByteArray("\x6f\x01") + ClientBlock() + Id(lidHex);
    QTest::newRow("type 112") << QByteArray("\x70\x01") + ClientBlock() + key + ViewingPayload({{0, 2}});
}

// A refusal leaves the shared service's report count unchanged.
void TestService::reportRejected()
{
    QFETCH(QByteArray, body);
    const int before = ReportCount(service_);
    QCOMPARE(Post(service_, body).status, 400);
    QCOMPARE(ReportCount(service_), before);
}

// --fail-reports N fails the first N valid reports with 500; -1 fails every one and 0 fails none.
void TestService::failedReports_data()
{
    QTest::addColumn<QString>("failures");
    QTest::addColumn<QVector<int>>("statuses");
    QTest::newRow("first two") << "2" << QVector<int>{500, 500, 200, 200};
    QTest::newRow("every one") << "-1" << QVector<int>{500, 500, 500};
    QTest::newRow("none") << "0" << QVector<int>{200, 200};
}

void TestService::failedReports()
{
    QFETCH(QString, failures);
    QFETCH(QVector<int>, statuses);
    ServiceProcess service;
    QVERIFY2(service.start({"--course", folderA_, "--fail-reports", failures}), qPrintable(service.errorText()));
    int stored = 0;
    for (int i = 0; i < statuses.size(); ++i) {
        // Alternates viewing and exam reports so both types meet the failures; each viewing report
        // gets its own stretch.
        const QByteArray body = i % 2 ? Report(111, ExamPayload(examThreeHex, {0, 0, 0}))
                                      : Report(110, ViewingPayload({{quint16(i), quint16(i + 2)}}));
        const Answer answer = Post(service, body);
        QCOMPARE(answer.status, statuses[i]);
        // A 500 must also surface as a network error in QNetworkReply, and a 200 as none.
        QCOMPARE(answer.error == QNetworkReply::NoError, statuses[i] == 200);
        stored += statuses[i] == 200;
        // The stored count grows only with answers of 200 and is checked after each post.
        QCOMPARE(ReportCount(service), stored);
    }
    // Malformed reports are refused as such, not counted as failures.
    QCOMPARE(Post(service, Report(110, Id(mediaHex))).status, 400);
}

void TestService::parallelReportsAllStored()
{
    ServiceProcess service;
    QVERIFY2(service.start({"--course", folderA_}), qPrintable(service.errorText()));
    // All 40 posts are queued before any reply is awaited, so their handling can overlap at the
    // service.
    constexpr int count = 40;
    QVector<QNetworkReply *> replies;
    for (int i = 0; i < count; ++i) {
        QNetworkRequest request(QUrl(service.baseUrl().toString() + ServiceProcess::query()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
        // Stretch i to i+3 makes every body distinct, so a set of 40 distinct stretches shows that
        // no report was lost or stored twice.
        replies.append(nam_.post(request, Report(110, ViewingPayload({{quint16(i), quint16(i + 3)}}))));
    }
    for (QNetworkReply *reply : replies) {
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    const QVector<QVariantMap> rows = service.rows("SELECT stretches FROM reports");
    QCOMPARE(rows.size(), count);
    QSet<QString> stretches;
    for (const QVariantMap &row : rows)
        stretches.insert(row.value("stretches").toString());
    QCOMPARE(stretches.size(), count);
}

// Rules take the form id=seconds or *=seconds, and the x-wait header carries the seconds as text.
// A rule for the exam's own id beats * whatever their order, and with no matching rule the header
// is absent.
void TestService::startCheckWait_data()
{
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QByteArray>("exam");
    QTest::addColumn<bool>("hasWait");
    QTest::addColumn<QByteArray>("wait");
    const QString three = QString::fromLatin1(examThreeHex);
    QTest::newRow("rule 120") << QStringList{three + "=120"} << examThreeHex << true << QByteArray("120");
    // A wait of 0 still sends the header, which is why hasWait is checked separately from the
    // value.
    QTest::newRow("rule 0") << QStringList{three + "=0"} << examThreeHex << true << QByteArray("0");
    QTest::newRow("no rule") << QStringList{three + "=120"} << examEightHex << false << QByteArray();
    QTest::newRow("default rule") << QStringList{three + "=120", "*=30"} << examEightHex << true << QByteArray("30");
    QTest::newRow("own rule wins") << QStringList{"*=30", three + "=5"} << examThreeHex << true << QByteArray("5");
}

void TestService::startCheckWait()
{
    QFETCH(QStringList, rules);
    QFETCH(QByteArray, exam);
    QFETCH(bool, hasWait);
    QFETCH(QByteArray, wait);
    QStringList arguments;
    for (const QString &rule : rules)
        arguments << "--wait" << rule;
    ServiceProcess service;
    // Uses its own service so exactly one type 50 row is logged.
    QVERIFY2(service.start(arguments), qPrintable(service.errorText()));
    const Answer answer = Post(service, StartCheck(exam));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.hasWait, hasWait);
    QCOMPARE(answer.wait, wait);

    const QVector<QVariantMap> rows = service.rows("SELECT * FROM requests WHERE type = 50");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value("lid").toString(), QString::fromLatin1(lidHex));
    QCOMPARE(rows[0].value("item").toString(), QString::fromLatin1(exam));
    // The start check body is stored verbatim, with the exam id as item.
    QCOMPARE(rows[0].value("body").toByteArray(), StartCheck(exam));
}

void TestService::startCheckRejected()
{
    // The body must be exactly 26 bytes: one byte fewer or one more, or version 2, gets 400.
    const QByteArray good = StartCheck(examThreeHex);
    QCOMPARE(Post(service_, good).status, 200);
    QCOMPARE(Post(service_, good.left(good.size() - 1)).status, 400);
    QCOMPARE(Post(service_, good + '\0').status, 400);
    QByteArray version = good;
    version[1] = '\x02';
    QCOMPARE(Post(service_, version).status, 400);
    // With a client block the body is too long: the start check carries none.
    QCOMPARE(Post(service_, QByteArray("\x32\x01") + ClientBlock() + Id(lidHex) + Id(examThreeHex)).status, 400);

    ServiceProcess failing;
    // --status-start forces 502, and the forced failure carries no x-wait even though *=9 would
    // match.
    QVERIFY2(failing.start({"--status-start", "502", "--wait", "*=9"}), qPrintable(failing.errorText()));
    const Answer answer = Post(failing, good);
    QCOMPARE(answer.status, 502);
    QVERIFY(!answer.hasWait);
}

void TestService::httpsServes()
{
    const QString cert = tmp_.filePath("cert.pem");
    const QString key = tmp_.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    if (!openssl.waitForStarted())
        QSKIP("the openssl command is needed to make a test certificate");
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);

    ServiceProcess service;
    QVERIFY2(service.start({"--course", folderA_, "--cert", cert, "--key", key}), qPrintable(service.errorText()));
    // Giving a certificate and key switches the service to https.
    QCOMPARE(service.baseUrl().scheme(), QStringLiteral("https"));

    // Unknown issuer: the request must fail, as the player's would.
    ssl_ = QSslConfiguration::defaultConfiguration();
    QVERIFY(Get(service, "player/").error != QNetworkReply::NoError);

    // The certificate itself is trusted as a CA; Send applies ssl_ to https URLs.
    ssl_.setCaCertificates(QSslCertificate::fromPath(cert));
    nam_.clearConnectionCache();  // cached connections keep the configuration they were made with
    const Answer answer = Get(service, "player/");
    QVERIFY2(answer.error == QNetworkReply::NoError, qPrintable(answer.sslErrors));
    QCOMPARE(answer.body, QByteArray("33-33"));
    // Course requests work over TLS as well.
    QCOMPARE(Post(service, CourseRequest(0)).status, 200);
    // Plain HTTP on the HTTPS port gets no answer.
    QCOMPARE(RawStatus(service.port(), "GET", "/player/" + ServiceProcess::query().toLatin1()), -1);
}

void TestService::startupRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // One folder per startup fault; each row's message is a substring that the error text must
    // contain.
    const QString base = tmp_.filePath("refused");
    QDir().mkpath(base + "/empty");
    QDir().mkpath(base + "/broken");
    // Truncated JSON.
    WriteFile(base + "/broken/course.json", "{\"lid\": ");
    QDir().mkpath(base + "/badid");
    // A lid of 4 characters instead of 24.
    WriteFile(base + "/badid/course.json",
              R"({"lid": "0123", "cid": "89abcdef0123456789abcdef", "info": {}, "data": []})");
    QDir().mkpath(base + "/badseg");
    // seg in upper case and far too short.
    WriteFile(base + "/badseg/course.json",
              R"({"lid": "0123456789abcdef01234567", "cid": "89abcdef0123456789abcdef", "seg": "ABC", "info": {}, "data": []})");
    QDir().mkpath(base + "/badsync");
    // sync must be an integer, so 1.5 is refused.
    WriteFile(base + "/badsync/course.json",
              R"({"lid": "0123456789abcdef01234567", "cid": "89abcdef0123456789abcdef", "sync": 1.5, "info": {}, "data": []})");

    QTest::newRow("no document") << QStringList{"--course", base + "/empty"} << "course.json";
    QTest::newRow("broken document") << QStringList{"--course", base + "/broken"} << "not a JSON object";
    QTest::newRow("bad lid") << QStringList{"--course", base + "/badid"} << "24 lower-case hex";
    QTest::newRow("bad segment") << QStringList{"--course", base + "/badseg"} << "\"seg\"";
    QTest::newRow("bad sync") << QStringList{"--course", base + "/badsync"} << "\"sync\"";
    // Giving one folder twice counts as serving the same course twice.
    QTest::newRow("same course twice") << QStringList{"--course", folderA_, "--course", folderA_} << "already serves";
    QTest::newRow("cert without key") << QStringList{"--cert", "x.pem"} << "--cert and --key";
    QTest::newRow("missing cert") << QStringList{"--cert", base + "/no.pem", "--key", base + "/no.pem"} << "certificate";
    QTest::newRow("bad wait rule") << QStringList{"--wait", "abc=5"} << "--wait";
    QTest::newRow("bad status") << QStringList{"--status-course", "42"} << "--status-course";
    QTest::newRow("unknown option") << QStringList{"--colour"} << "colour";
    // The db path runs through course.json, which is a file, so no database can be opened there.
    QTest::newRow("unwritable db") << QStringList{"--db", tmp_.filePath("courseA/course.json/x.db")} << "cannot open";
}

// Startup must fail, leave no process running and say why.
void TestService::startupRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ServiceProcess service;
    QVERIFY(!service.start(arguments));
    QVERIFY(!service.isRunning());
    QVERIFY2(service.errorText().contains(message), qPrintable(service.errorText()));
}

// A service started with no options still answers player/, and stop must end it with exit code 0.
void TestService::endsCleanlyOnTerminate()
{
    ServiceProcess service;
    QVERIFY2(service.start(), qPrintable(service.errorText()));
    QCOMPARE(Get(service, "player/").status, 200);
    QCOMPARE(service.stop(), 0);
    QVERIFY(!service.isRunning());
}

QTEST_MAIN(TestService)
#include "tst_service.moc"
