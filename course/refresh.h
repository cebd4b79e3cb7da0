#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QSqlError;

// The course request sent at every course opening and what its answer changes in the store.
// GUI thread only (it uses the store).
namespace Refresh {

// CRC-32 (IEEE 802.3, as zlib's crc32) of data.
quint32 Crc32(const QByteArray &data);

// Type 11, version 1, client block, lid, cid, sync (signed 64-bit), then the CRC-32 of all that.
QByteArray CourseRequest(const QByteArray &lid, const QByteArray &cid, qint64 sync);

// What a course opens from: the stored row, possibly replaced by the answer.
struct Course {
    QJsonObject info;
    QJsonArray data;
    QJsonObject account;
    QJsonObject package;  // the package information object, with the access segment "seg"
    QString path;
    qint64 sync = 0;
};

// Reads the row of (lid, cid) with its package; false when there is no such row. A query failure
// leaves error set.
bool Load(const QByteArray &lid, const QByteArray &cid, Course *course, QSqlError *error);

// Applies a successful answer's body: a new document ("crs") is stored with its stamp, the package
// record ("lcn") replaces the account record and the package information. A body that is not a JSON
// object changes nothing.
void ApplyAnswer(const QByteArray &lid, const QByteArray &cid, const QByteArray &body, Course *course);

// The access segment of the package: 32 lower-case hex digits, or empty when the service sent none.
QString AccessSegment(const QJsonObject &package);

// Adds the exam id to the account record's passed exams ("exams"); false when it was there already, in
// any letter case.
bool AddPassedExam(QJsonObject *account, const QString &examId);

// Path of the course's media below a delivery host: lid hex / access segment / cid hex /.
QString DeliveryPath(const QByteArray &lid, const QByteArray &cid, const QString &segment);

// Stores the present time as the course's last opening.
void TouchLastOpened(const QByteArray &lid, const QByteArray &cid);

}  // namespace Refresh
