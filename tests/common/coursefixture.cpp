/*
 * Sets up a course the way both the store and the course service would hold it: rows through the
 * default database connection, a served JSON document and a one-colour picture on disk. It also
 * sets environment variables that point the program at the service and delivery hosts for as long
 * as a ServiceAddresses object lives. Each writer returns false at the first step that fails and
 * leaves earlier steps in place.
 */
#include "tests/common/coursefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QSqlQuery>

namespace coursefixture {

bool InsertStoredCourse(const QByteArray &lid, const QByteArray &cid, const QString &info, const QString &path,
                        const QByteArray &data)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO packages (lid) VALUES (?)"));
    q.addBindValue(lid);
    // The course row is only inserted once its package row succeeded.
    if (!q.exec())
        return false;
    // A null data drops the data column from the statement, so the column keeps its default; an
    // empty but non-null array is still bound.
    q.prepare(data.isNull() ? QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)")
                            : QStringLiteral("INSERT INTO courses (lid, cid, info, data, path) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(info);
    if (!data.isNull())
        q.addBindValue(data);
    q.addBindValue(path);
    return q.exec();
}

bool WriteServedCourse(const QString &folder, const QByteArray &lid, const QByteArray &cid, qint64 sync,
                       const QJsonObject &info, const QJsonArray &data)
{
    // Ids go out as hex text, so the bytes 0x0a 0x1b become "0a1b".
    const QJsonObject course{{"lid", QString::fromLatin1(lid.toHex())},
                             {"cid", QString::fromLatin1(cid.toHex())},
                             {"sync", sync},
                             {"info", info},
                             {"data", data}};
    QFile file(folder + "/course.json");
    // If the folder can't be made, nothing is opened, and a write of zero bytes counts as failure.
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(course).toJson()) > 0;
}

bool WritePicture(const QString &path, int side, const QColor &colour)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(colour);
    return QDir().mkpath(QFileInfo(path).path()) && picture.save(path);
}

ServiceAddresses::ServiceAddresses(const QByteArray &service, const QByteArray &delivery)
{
    qputenv("LUMORA_SERVICE", service);
    qputenv("LUMORA_DELIVERY", delivery);
}

ServiceAddresses::~ServiceAddresses()
{
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
}

}  // namespace coursefixture
