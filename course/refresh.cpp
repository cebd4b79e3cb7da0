#include "course/refresh.h"

#include "base/service.h"
#include "course/coursedoc.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtEndian>
#include <array>
#include <cmath>

namespace Refresh {

namespace {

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
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return std::isfinite(number) && number >= -kLimit && number < kLimit ? qint64(number) : 0;
}

}  // namespace

quint32 Crc32(const QByteArray &data)
{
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
    char number[8];
    qToBigEndian<qint64>(sync, number);
    body.append(number, 8);
    char check[4];
    qToBigEndian<quint32>(Crc32(body), check);
    body.append(check, 4);
    return body;
}

bool Load(const QByteArray &lid, const QByteArray &cid, Course *course, QSqlError *error)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT courses.info, courses.data, courses.path, courses.sync, packages.user, "
                             "packages.info FROM courses LEFT JOIN packages ON packages.lid = courses.lid "
                             "WHERE courses.lid = ? AND courses.cid = ?"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    *error = QSqlError();
    if (!q.next())
        return false;
    course->info = CourseDoc::ParseObject(q.value(0).toByteArray());
    course->data = CourseDoc::ParseArray(q.value(1).toByteArray());
    course->path = q.value(2).toString();
    course->sync = q.value(3).toLongLong();
    course->account = CourseDoc::ParseObject(q.value(4).toByteArray());
    course->package = CourseDoc::ParseObject(q.value(5).toByteArray());
    return true;
}

void ApplyAnswer(const QByteArray &lid, const QByteArray &cid, const QByteArray &body, Course *course)
{
    const QJsonObject answer = CourseDoc::ParseObject(body);
    QSqlQuery q;
    const QJsonValue crs = answer.value(QStringLiteral("crs"));
    if (crs.isObject()) {
        const QJsonObject update = crs.toObject();
        course->info = update.value(QStringLiteral("info")).toObject();
        course->data = update.value(QStringLiteral("data")).toArray();
        course->sync = Stamp(update.value(QStringLiteral("sync")));
        q.prepare(QStringLiteral("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?"));
        q.addBindValue(QString::fromUtf8(Compact(course->info)));
        q.addBindValue(Compact(course->data));
        q.addBindValue(course->sync);
        q.addBindValue(lid);
        q.addBindValue(cid);
        q.exec();
    }
    // Without "lcn" the stored account record stays.
    const QJsonValue lcn = answer.value(QStringLiteral("lcn"));
    if (!lcn.isObject())
        return;
    const QJsonObject package = lcn.toObject();
    course->account = package.value(QStringLiteral("data")).toObject();
    const bool hasInfo = package.value(QStringLiteral("info")).isObject();
    if (hasInfo) {
        QJsonObject fresh = package.value(QStringLiteral("info")).toObject();
        // Without a usable segment the delivery paths would be "lid//cid/": the one known stays.
        const QString known = AccessSegment(course->package);
        if (AccessSegment(fresh).isEmpty() && !known.isEmpty())
            fresh.insert(QStringLiteral("seg"), known);
        course->package = fresh;
    }
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO packages (lid) VALUES (?)"));
    q.addBindValue(lid);
    q.exec();
    q.prepare(hasInfo ? QStringLiteral("UPDATE packages SET user = ?, info = ? WHERE lid = ?")
                      : QStringLiteral("UPDATE packages SET user = ? WHERE lid = ?"));
    q.addBindValue(Compact(course->account));
    if (hasInfo)
        q.addBindValue(QString::fromUtf8(Compact(course->package)));
    q.addBindValue(lid);
    q.exec();
}

QString AccessSegment(const QJsonObject &package)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    const QString segment = package.value(QStringLiteral("seg")).toString();
    return form.match(segment).hasMatch() ? segment : QString();
}

QString DeliveryPath(const QByteArray &lid, const QByteArray &cid, const QString &segment)
{
    return QString::fromLatin1(lid.toHex()) + QLatin1Char('/') + segment + QLatin1Char('/') +
           QString::fromLatin1(cid.toHex()) + QLatin1Char('/');
}

void TouchLastOpened(const QByteArray &lid, const QByteArray &cid)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?"));
    q.addBindValue(QDateTime::currentMSecsSinceEpoch());
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.exec();
}

}  // namespace Refresh
