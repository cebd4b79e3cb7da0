#pragma once
// A stored course the window opens from the reference course service (tests/common/serviceprocess.h):
// its rows in the store, the document the service serves, and the addresses the program is pointed at.
#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace coursefixture {

// Delivery hosts where nothing listens: a complete file is never fetched, a missing one waits.
constexpr char kNoDelivery[] = "127.0.0.1:9/h%1/";

// The package row and a course row as the older store's import leaves them: no document unless `data`
// is given, no revision stamp. Runs on the default store connection.
bool InsertStoredCourse(const QByteArray &lid, const QByteArray &cid, const QString &info, const QString &path,
                        const QByteArray &data = QByteArray());

// <folder>/course.json as the reference service serves it (the folder is made).
bool WriteServedCourse(const QString &folder, const QByteArray &lid, const QByteArray &cid, qint64 sync,
                       const QJsonObject &info, const QJsonArray &data);

// A square picture of one colour, saved as PNG at path (the folder is made).
bool WritePicture(const QString &path, int side, const QColor &colour);

// Points the program at a course service and at delivery hosts while it lives; unsets both when it goes.
class ServiceAddresses {
public:
    explicit ServiceAddresses(const QByteArray &service, const QByteArray &delivery = kNoDelivery);
    ~ServiceAddresses();
    ServiceAddresses(const ServiceAddresses &) = delete;
    ServiceAddresses &operator=(const ServiceAddresses &) = delete;
};

}  // namespace coursefixture
