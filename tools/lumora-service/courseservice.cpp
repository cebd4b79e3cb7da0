/*
 * Answers all of the service's HTTP traffic. Install sends every GET and POST to Handle, which
 * runs Route and then records the hit in ReportStore. Route checks the base path, the method and
 * the exact p/v/u query before it sends the request on to the version text, a picture found
 * through the catalog, or Post. Post splits binary bodies by their first byte into course
 * requests, start checks and reports. Course requests and start checks are written to the requests
 * table through Log. A report is stored only after its payload parses and the forced-failure
 * counter lets it through.
 */
#include "courseservice.h"

#include "requestreader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>
#include <zlib.h>

#include <cstdio>

namespace {

constexpr int versionByte = 1;
// The client block is 16 bytes of client id plus a 2-byte build, as ReadClientBlock reads it. Its
// length byte is the separate 1 in the course request formula, so a course request is 2 + 1 + 18 +
// 24 + 8 + 4 = 57 bytes.
constexpr int clientBlockLength = 18;
constexpr int idLength = 12;
constexpr int checkLength = 4;
// type, version, client block, lid, cid, sync, check
constexpr int courseRequestLength = 2 + 1 + clientBlockLength + 2 * idLength + 8 + checkLength;
// A start check is only type, version, lid and item: 2 + 24 = 26 bytes, with no client block, sync
// or check.
constexpr int startCheckLength = 2 + 2 * idLength;
// Option bytes 0 to 3 are accepted; any value of 4 or more rejects the whole exam result.
constexpr int maximumOptions = 4;

// The status is always set, but a body is sent only for non-empty text, so a bare status override
// goes out with no body.
void Answer(httplib::Response &response, int status, const QString &text = QString())
{
    response.status = status;
    if (!text.isEmpty())
        response.set_content(text.toStdString() + "\n", "text/plain");
}

// The length is passed explicitly, so zero bytes inside a binary body are kept.
QByteArray Bytes(const std::string &text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// This is zlib's CRC-32 started from 0, the value the course request carries in its last four
// bytes.
quint32 Crc32(const QByteArray &bytes)
{
    return static_cast<quint32>(
        crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Rejects empty names, "." and "..", both slash kinds and NUL, so the name cannot point to a
// parent folder or a subfolder of data.
bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::string PictureType(const QString &name)
{
    // The suffix is whatever follows the last dot, compared case-insensitively: "Logo.PNG" gives
    // image/png, and "a.tar.gz" gives "gz", which falls through to octet-stream.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    if (suffix == QLatin1String("vtt"))
        return "text/vtt; charset=utf-8";  // caption files travel the pictures' way
    return "application/octet-stream";
}

// Folder's passed exams first, then those passed through results this service received.
QJsonObject AccountRecord(QJsonObject user, const QStringList &passed)
{
    // A missing "exams" key reads as an empty array. The folder's order is kept and new passes are
    // added at the end, so folder ["a"] with passed ["b","a"] gives ["a","b"].
    QJsonArray exams = user.value(QStringLiteral("exams")).toArray();
    QSet<QString> known;
    for (const QJsonValue &exam : exams)
        known.insert(exam.toString());
    for (const QString &exam : passed) {
        if (!known.contains(exam))
            exams.append(exam);
    }
    user.insert(QStringLiteral("exams"), exams);
    return user;
}

}  // namespace

CourseService::CourseService(const ServiceOptions &options, const CourseCatalog &catalog, ReportStore &store)
    : options_(options)
    , catalog_(catalog)
    , store_(store)
    , reportFailuresLeft_(options.failReports)
{
}

void CourseService::Install(httplib::Server &server)
{
    // The catch-all patterns send every path here, so Route, and not httplib, produces the 404 and
    // 405 answers.
    server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        Handle(request, response, false);
    });
    server.Post(".*", [this](const httplib::Request &request, httplib::Response &response) {
        Handle(request, response, true);
    });
    // Request bodies are tiny; anything large is a client fault, not something to buffer.
    server.set_payload_max_length(1 << 20);
    // One request per connection: an idle kept-alive connection would hold up stopping for seconds.
    server.set_keep_alive_max_count(1);
    if (options_.verbose) {
        server.set_logger([](const httplib::Request &request, const httplib::Response &response) {
            // For error statuses the body is the Answer text, so the log line shows why the
            // request was refused.
            const std::string reason = response.status >= 400 ? response.body : std::string();
            std::fprintf(stderr, "%s %s -> %d %s\n", request.method.c_str(), request.target.c_str(), response.status,
                         QString::fromStdString(reason).trimmed().toUtf8().constData());
        });
    }
}

void CourseService::Handle(const httplib::Request &request, httplib::Response &response, bool post)
{
    // Handle records the hit after routing, so it carries the final status, including 400, 404 and
    // 405 refusals. A failed write is only printed and the answer itself stands.
    Route(request, response, post);
    // Stored before the answer leaves, so a test that has its reply can already read the hit.
    QString error;
    if (!store_.AddHit(QString::fromStdString(request.method), QString::fromStdString(request.target),
                       QString::fromStdString(request.path), response.status, &error))
        std::fprintf(stderr, "lumora-service: cannot log request: %s\n", qPrintable(error));
}

void CourseService::Route(const httplib::Request &request, httplib::Response &response, bool post)
{
    const QString path = QString::fromStdString(request.path);
    if (!path.startsWith(options_.basePath)) {
        Answer(response, 404, QStringLiteral("no such path"));
        return;
    }
    // For example, with basePath "/api/", the path "/api/img/a.png" leaves rest "img/a.png", and
    // Picture then receives "a.png".
    const QString rest = path.mid(options_.basePath.size());
    enum class Target { Endpoint, Version, Picture } route;
    if (rest.isEmpty())
        route = Target::Endpoint;
    else if (rest == QLatin1String("player/"))
        route = Target::Version;
    else if (rest.startsWith(QLatin1String("img/")))
        route = Target::Picture;
    else {
        Answer(response, 404, QStringLiteral("no such path"));
        return;
    }
    // Only the bare endpoint takes POST, while "player/" and "img/" take GET. A GET to the
    // endpoint or a POST to a picture gets 405.
    if (post != (route == Target::Endpoint)) {
        Answer(response, 405, QStringLiteral("method not allowed here"));
        return;
    }
    QString problem;
    // The query is checked only after path and method, so a wrong path answers 404 even when the
    // query is also wrong.
    if (!QueryIsValid(request, &problem)) {
        Answer(response, 400, problem);
        return;
    }
    switch (route) {
    case Target::Endpoint:
        Post(request, response);
        break;
    case Target::Version:
        Version(response);
        break;
    case Target::Picture:
        Picture(rest.mid(4), response);
        break;
    }
}

bool CourseService::QueryIsValid(const httplib::Request &request, QString *problem) const
{
    // Read from the raw target: httplib's own parameter map folds repeated pairs into one.
    const std::string &target = request.target;
    const size_t mark = target.find('?');
    const QUrlQuery query(mark == std::string::npos ? QString() : QString::fromStdString(target.substr(mark + 1)));
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    const QPair<QString, QString> expected[] = {
        {QStringLiteral("p"), QStringLiteral("1")}, {QStringLiteral("v"), QStringLiteral("33")},
        {QStringLiteral("u"), options_.brandId}};
    // Each of p, v and u must appear exactly once with exactly the expected value; an empty query
    // fails here on p.
    for (const auto &[key, value] : expected) {
        const QStringList given = query.allQueryItemValues(key, QUrl::FullyDecoded);
        if (given.size() != 1 || given.first() != value) {
            *problem = QStringLiteral("query %1 must be given once as %2").arg(key, value);
            return false;
        }
    }
    // Once each expected key has appeared exactly once, a count above three can only come from
    // other keys, e.g. "?p=1&v=33&u=X&x=2" has four items.
    if (items.size() != int(std::size(expected))) {
        *problem = QStringLiteral("query has parameters besides p, v and u");
        return false;
    }
    return true;
}

void CourseService::Version(httplib::Response &response) const
{
    // A non-zero override answers with that bare status and no body.
    if (options_.statusVersion) {
        Answer(response, options_.statusVersion);
        return;
    }
    // versionBody is used whenever it is not null, so an empty but set body is sent as empty.
    // Otherwise, minBuild 100 and latestBuild 120 give "100-120".
    const QByteArray body = options_.versionBody.isNull()
                                ? QByteArray::number(options_.minBuild) + '-' + QByteArray::number(options_.latestBuild)
                                : options_.versionBody;
    response.status = 200;
    response.set_content(body.toStdString(), "text/plain");
}

void CourseService::Picture(const QString &name, httplib::Response &response) const
{
    if (!IsPlainFileName(name)) {
        Answer(response, 400, QStringLiteral("picture names are plain file names"));
        return;
    }
    const QString path = catalog_.PicturePath(name);
    if (path.isEmpty()) {
        Answer(response, 404, QStringLiteral("no such picture"));
        return;
    }
    // The file was found but cannot be opened, so the answer is 500 with Qt's message rather than
    // 404. The whole file is read into memory.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Answer(response, 500, file.errorString());
        return;
    }
    response.status = 200;
    response.set_content(file.readAll().toStdString(), PictureType(name).c_str());
}

void CourseService::Post(const httplib::Request &request, httplib::Response &response)
{
    // The header must match exactly; adding parameters such as "; charset=binary" is refused.
    if (request.get_header_value("Content-Type") != "application/octet-stream") {
        Answer(response, 400, QStringLiteral("Content-Type must be application/octet-stream"));
        return;
    }
    const QByteArray body = Bytes(request.body);
    if (body.size() < 2) {
        Answer(response, 400, QStringLiteral("body shorter than type and version"));
        return;
    }
    // The version byte is checked before the type byte, so every request kind needs version 1.
    if (static_cast<quint8>(body.at(1)) != versionByte) {
        Answer(response, 400, QStringLiteral("version byte %1, expected 1").arg(static_cast<quint8>(body.at(1))));
        return;
    }
    switch (static_cast<quint8>(body.at(0))) {
    case 11:
        CourseRequest(body, response);
        break;
    case 50:
        StartCheck(body, response);
        break;
    case 110:
    case 111:
        Report(body, response);
        break;
    default:
        Answer(response, 400, QStringLiteral("unknown request type %1").arg(static_cast<quint8>(body.at(0))));
    }
}

bool CourseService::ReadClientBlock(RequestReader &reader, ReceivedRequest *request, QString *problem) const
{
    // The length byte must be 18. After it come 16 bytes of client id and a 2-byte build, and
    // Failed is checked once after both reads.
    const int length = reader.Byte();
    if (length != clientBlockLength) {
        *problem = QStringLiteral("client block length %1, expected %2").arg(length).arg(clientBlockLength);
        return false;
    }
    request->client = reader.Bytes(16);
    request->build = reader.U16();
    if (reader.Failed()) {
        *problem = QStringLiteral("body ends inside the client block");
        return false;
    }
    return true;
}

void CourseService::CourseRequest(const QByteArray &body, httplib::Response &response)
{
    // The exact 57-byte length is checked before any read, so the reads below need no Failed
    // check.
    if (body.size() != courseRequestLength) {
        Answer(response, 400, QStringLiteral("course request of %1 bytes, expected %2").arg(body.size()).arg(courseRequestLength));
        return;
    }
    RequestReader reader(body);
    ReceivedRequest request;
    request.type = reader.Byte();
    // The version byte is skipped here because Post has already checked it.
    reader.Byte();
    QString problem;
    if (!ReadClientBlock(reader, &request, &problem)) {
        Answer(response, 400, problem);
        return;
    }
    request.body = body;
    request.lid = reader.Bytes(idLength);
    request.cid = reader.Bytes(idLength);
    request.sync = reader.I64();
    const quint32 check = reader.U32();
    // The check covers the first 53 bytes, which is everything before the trailing four-byte
    // value.
    if (check != Crc32(body.left(body.size() - checkLength))) {
        Answer(response, 400, QStringLiteral("request check failed"));
        return;
    }

    // The override comes only after the request has parsed and passed its check, and it is still
    // logged with the forced status.
    if (options_.statusCourse) {
        request.status = options_.statusCourse;
        Log(request);
        Answer(response, options_.statusCourse, QStringLiteral("status set by --status-course"));
        return;
    }
    QString error;
    const std::optional<CourseEntry> course = catalog_.Find(request.lid, request.cid, &error);
    if (!course) {
        // When Find returns nothing with no error set, the course is unknown (404). When an error
        // is set, a folder could not be read (500).
        request.status = error.isEmpty() ? 404 : 500;
        Log(request);
        Answer(response, request.status, error.isEmpty() ? QStringLiteral("unknown course") : error);
        return;
    }
    // Passed exams are looked up by lid alone, so passes recorded under any cid count toward this
    // account record.
    const QStringList passed = store_.PassedExams(request.lid, &error);
    if (!error.isEmpty()) {
        request.status = 500;
        Log(request);
        Answer(response, 500, error);
        return;
    }

    QJsonObject packageInfo = course->package;
    // The catalog keeps package info without "seg", so the answer puts it back from the separate
    // field.
    packageInfo.insert(QStringLiteral("seg"), course->seg);
    QJsonObject answer{{QStringLiteral("lcn"), QJsonObject{{QStringLiteral("data"), AccountRecord(course->user, passed)},
                                                           {QStringLiteral("info"), packageInfo}}}};
    request.answer = QStringLiteral("lcn");
    // Course content goes out only when the client's sync is older. Client 5 against document 7
    // gets "crs" and "lcn", while client 7 gets only "lcn".
    if (request.sync < course->sync) {
        answer.insert(QStringLiteral("crs"), QJsonObject{{QStringLiteral("info"), course->info},
                                                         {QStringLiteral("data"), course->data},
                                                         {QStringLiteral("sync"), course->sync}});
        request.answer = QStringLiteral("crs lcn");
    }
    Log(request);
    response.status = 200;
    response.set_content(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString(), "application/json");
}

void CourseService::StartCheck(const QByteArray &body, httplib::Response &response)
{
    // The exact 26-byte length is what keeps the fixed reads in bounds. With no client block,
    // client stays empty and build stays -1.
    if (body.size() != startCheckLength) {
        Answer(response, 400, QStringLiteral("start check of %1 bytes, expected %2").arg(body.size()).arg(startCheckLength));
        return;
    }
    RequestReader reader(body);
    ReceivedRequest request;
    request.type = reader.Byte();
    reader.Byte();
    request.body = body;
    request.lid = reader.Bytes(idLength);
    request.item = reader.Bytes(idLength);

    if (options_.statusStart) {
        request.status = options_.statusStart;
        Log(request);
        Answer(response, options_.statusStart, QStringLiteral("status set by --status-start"));
        return;
    }
    // examWaits is keyed by the raw 12-byte item, falling back to defaultWait. A negative wait
    // sends 200 with no x-wait header and no body.
    const qint64 wait = options_.examWaits.value(request.item, options_.defaultWait);
    response.status = 200;
    if (wait >= 0) {
        response.set_header("x-wait", std::to_string(wait));
        request.answer = QStringLiteral("x-wait %1").arg(wait);
    }
    Log(request);
}

bool CourseService::ReadViewingPayload(RequestReader &reader, ReceivedRequest *report, QString *problem) const
{
    report->item = reader.Bytes(idLength);
    // After the media id there must be at least one 4-byte stretch, and the rest must divide into
    // whole stretches.
    if (reader.Failed() || reader.Remaining() < 4 || reader.Remaining() % 4 != 0) {
        *problem = QStringLiteral("viewing report needs a media id and whole stretches of 4 bytes");
        return false;
    }
    QStringList stretches;
    // Each stretch is two U16 values, so the values 0, 3, 10, 12 are stored as "0-3,10-12".
    while (reader.Remaining() > 0) {
        const int start = reader.U16();
        const int end = reader.U16();
        stretches.append(QStringLiteral("%1-%2").arg(start).arg(end));
    }
    report->stretches = stretches.join(QLatin1Char(','));
    return true;
}

bool CourseService::ReadExamPayload(RequestReader &reader, ReceivedRequest *report, QString *problem) const
{
    report->item = reader.Bytes(idLength);
    report->correct = reader.Byte();
    // The remainder must divide into 13-byte answers. Zero answers passes this test, but then the
    // correct count must also be 0.
    if (reader.Failed() || reader.Remaining() % (idLength + 1) != 0) {
        *problem = QStringLiteral("exam result needs an exam id, a count and whole answers of 13 bytes");
        return false;
    }
    QStringList answers;
    int firstOptions = 0;
    while (reader.Remaining() > 0) {
        const QByteArray question = reader.Bytes(idLength);
        const int option = reader.Byte();
        if (option >= maximumOptions) {
            *problem = QStringLiteral("answer option %1 beyond the four options").arg(option);
            return false;
        }
        if (option == 0)
            ++firstOptions;
        // Questions are stored as lowercase hex with their option. For example, correct 2 with
        // options 0, 1, 0 gives firstOptions 2 and is accepted.
        answers.append(QStringLiteral("%1:%2").arg(QString::fromLatin1(question.toHex())).arg(option));
    }
    // The first option is the correct one, so the count must agree with the answers.
    if (report->correct != firstOptions) {
        *problem = QStringLiteral("correct count %1 but %2 answers chose the first option")
                       .arg(report->correct)
                       .arg(firstOptions);
        return false;
    }
    report->answers = answers.join(QLatin1Char(','));
    return true;
}

void CourseService::Report(const QByteArray &body, httplib::Response &response)
{
    RequestReader reader(body);
    ReceivedRequest report;
    report.type = reader.Byte();
    reader.Byte();
    report.body = body;
    QString problem;
    if (!ReadClientBlock(reader, &report, &problem)) {
        Answer(response, 400, problem);
        return;
    }
    // Reports have no fixed length, so each part is checked as it is read: client block, course
    // key, then the payload readers.
    report.lid = reader.Bytes(idLength);
    report.cid = reader.Bytes(idLength);
    if (reader.Failed()) {
        Answer(response, 400, QStringLiteral("report ends inside the course key"));
        return;
    }
    // Post routes only types 110 and 111 here, so any type that is not 110 is an exam result.
    const bool ok = report.type == 110 ? ReadViewingPayload(reader, &report, &problem)
                                       : ReadExamPayload(reader, &report, &problem);
    if (!ok) {
        Answer(response, 400, problem);
        return;
    }
    // The forced failure is taken only after parsing, so malformed reports still get 400 and do
    // not use up the counter. A forced failure stores nothing.
    if (TakeReportFailure()) {
        Answer(response, 500, QStringLiteral("failure set by --fail-reports"));
        return;
    }
    // Only exam results get an outcome; viewing reports keep passed at -1, which is stored as
    // NULL.
    if (report.type == 111)
        report.passed = ExamOutcome(report);
    QString error;
    if (!store_.AddReport(report, &error)) {
        Answer(response, 500, error);
        return;
    }
    response.status = 200;
}

bool CourseService::TakeReportFailure()
{
    // A negative counter fails every report and is never changed. A positive one is lowered
    // atomically, and a lost race reloads left and tries again. With failReports 2, the first two
    // reports get 500 and the third is stored.
    int left = reportFailuresLeft_.load();
    while (left != 0) {
        if (left < 0 || reportFailuresLeft_.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

// 1 passed, 0 failed by the exam's mark in the course document, -1 when the exam is not known here.
int CourseService::ExamOutcome(const ReceivedRequest &report) const
{
    QString error;
    // A folder read error and an unknown course both give -1 here; the error text is not used.
    const std::optional<CourseEntry> course = catalog_.Find(report.lid, report.cid, &error);
    if (!course)
        return -1;
    // toHex gives lowercase digits, so the document's "_id" must be written in lowercase to match.
    const QString id = QString::fromLatin1(report.item.toHex());
    for (const QJsonValue &value : course->data) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("exm")
            || entry.value(QStringLiteral("_id")).toString() != id)
            continue;
        const int questions = entry.value(QStringLiteral("items")).toArray().size();
        // A missing mark reads as 0, so any score passes that exam.
        const int mark = entry.value(QStringLiteral("exam")).toObject().value(QStringLiteral("mark")).toInt();
        // Nearest whole percent, halves upwards.
        const int percent = questions > 0 ? (report.correct * 200 + questions) / (2 * questions) : 0;
        return percent >= mark ? 1 : 0;
    }
    return -1;
}

void CourseService::Log(const ReceivedRequest &request)
{
    QString error;
    // A failed write is only printed; the answer already chosen is not changed.
    if (!store_.AddRequest(request, &error))
        std::fprintf(stderr, "lumora-service: cannot log request: %s\n", qPrintable(error));
}
