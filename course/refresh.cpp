/*
 * Builds the binary course request, reads a stored course row into a Course and writes the
 * service's answer back into both the Course and the store. The sync stamp that Load reads is the
 * one CourseRequest sends, and ApplyAnswer replaces it with the answer's stamp. The helpers cover
 * the access segment, the delivery path, the last-opened time and the passed-exam list of the
 * account record.
 */
#include "course/refresh.h"

#include "base/service.h"
#include "course/coursedoc.h"
#include "store/courses.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QtEndian>
#include <array>
#include <cmath>

namespace Refresh {

namespace {

// The compact forms are what the store keeps, as text for info objects and as bytes for arrays.
QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray Compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The document stamp as a signed 64-bit number. A hostile answer may send any JSON number: one outside
// that range (converting it would be undefined) reads as 0, so the next request asks for everything.
qint64 Stamp(const QJsonValue &value)
{
    const double number = value.toDouble();
    // -2^63 is a valid qint64, but 2^63 is not, so the upper bound is exclusive; 9.3e18 therefore
    // reads as 0.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return std::isfinite(number) && number >= -kLimit && number < kLimit ? qint64(number) : 0;
}

}  // namespace

quint32 Crc32(const QByteArray &data)
{
    // Built once, on the first call: entry i is the remainder of byte i after eight
    // shift-and-divide steps, so the main loop handles a whole byte per lookup.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts all ones and ends inverted; empty data therefore gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray CourseRequest(const QByteArray &lid, const QByteArray &cid, qint64 sync)
{
    QByteArray body;
    body.append(char(11));
    body.append(char(1));
    body.append(Service::ClientBlock());
    body.append(lid);
    body.append(cid);
    // Written big-endian: a sync of 1 becomes seven zero bytes and then 01.
    char number[8];
    qToBigEndian<qint64>(sync, number);
    body.append(number, 8);
    char check[4];
    // The checksum covers every byte before it and is appended big-endian, so the body grows by 4
    // bytes.
    qToBigEndian<quint32>(Crc32(body), check);
    body.append(check, 4);
    return body;
}

bool Load(const QByteArray &lid, const QByteArray &cid, Course *course, QSqlError *error)
{
    Store::Courses::Stored row;
    if (!Store::Courses::Load(lid, cid, &row, error))
        return false;
    course->info = CourseDoc::ParseObject(row.info);
    course->data = CourseDoc::ParseArray(row.data);
    course->path = row.path;
    course->sync = row.sync;
    course->account = CourseDoc::ParseObject(row.account);
    course->package = CourseDoc::ParseObject(row.package);
    return true;
}

void ApplyAnswer(const QByteArray &lid, const QByteArray &cid, const QByteArray &body, Course *course)
{
    const QJsonObject answer = CourseDoc::ParseObject(body);
    const QJsonValue crs = answer.value(QStringLiteral("crs"));
    // A "crs" object replaces both info and data: a key missing from it leaves an empty object or
    // array, not the old value.
    if (crs.isObject()) {
        const QJsonObject update = crs.toObject();
        course->info = update.value(QStringLiteral("info")).toObject();
        course->data = update.value(QStringLiteral("data")).toArray();
        course->sync = Stamp(update.value(QStringLiteral("sync")));
        Store::Courses::SetDocument(lid, cid, QString::fromUtf8(Compact(course->info)), Compact(course->data),
                                    course->sync);
    }
    // Without "lcn" the stored account record stays.
    const QJsonValue lcn = answer.value(QStringLiteral("lcn"));
    if (!lcn.isObject())
        return;
    const QJsonObject package = lcn.toObject();
    // An "lcn" without "data" empties the account record.
    course->account = package.value(QStringLiteral("data")).toObject();
    const bool hasInfo = package.value(QStringLiteral("info")).isObject();
    if (hasInfo) {
        QJsonObject fresh = package.value(QStringLiteral("info")).toObject();
        // Without a usable segment the delivery paths would be "lid//cid/": the one known stays.
        const QString known = AccessSegment(course->package);
        // The segment is kept only when the fresh one is unusable and the stored one passes
        // AccessSegment.
        if (AccessSegment(fresh).isEmpty() && !known.isEmpty())
            fresh.insert(QStringLiteral("seg"), known);
        course->package = fresh;
    }
    // Only one store call is made: account and info together when "info" came, else the account
    // alone.
    if (hasInfo)
        Store::Packages::SetAccountAndInfo(lid, Compact(course->account), QString::fromUtf8(Compact(course->package)));
    else
        Store::Packages::SetAccount(lid, Compact(course->account));
}

QString AccessSegment(const QJsonObject &package)
{
    // Anchored and lower-case only: upper-case hex or 31 digits yield an empty segment.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    const QString segment = package.value(QStringLiteral("seg")).toString();
    return form.match(segment).hasMatch() ? segment : QString();
}

QString DeliveryPath(const QByteArray &lid, const QByteArray &cid, const QString &segment)
{
    // toHex writes lower-case digits, giving "<lid hex>/<segment>/<cid hex>/"; an empty segment
    // leaves a double slash.
    return QString::fromLatin1(lid.toHex()) + QLatin1Char('/') + segment + QLatin1Char('/') +
           QString::fromLatin1(cid.toHex()) + QLatin1Char('/');
}

void TouchLastOpened(const QByteArray &lid, const QByteArray &cid)
{
    Store::Courses::SetLastOpened(lid, cid, QDateTime::currentMSecsSinceEpoch());
}

bool AddPassedExam(QJsonObject *account, const QString &examId)
{
    // A missing "exams" reads as an empty array; the changed copy must be inserted back to reach
    // the record.
    QJsonArray exams = account->value(QLatin1String("exams")).toArray();
    for (const QJsonValue &passed : qAsConst(exams))
        if (passed.toString().compare(examId, Qt::CaseInsensitive) == 0)
            return false;
    exams.append(examId);
    account->insert(QLatin1String("exams"), exams);
    return true;
}

}  // namespace Refresh
