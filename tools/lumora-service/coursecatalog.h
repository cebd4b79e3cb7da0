#pragma once
// The course folders the service answers for. Each folder holds "course.json" and a "data" folder of
// pictures. Documents are read anew for every request, so a test may rewrite a folder while the
// service runs; the class keeps no mutable state and is safe to use from every request thread.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

struct CourseEntry {
    QString folder;
    QByteArray lid;        // 12 raw bytes
    QByteArray cid;        // 12 raw bytes
    qint64 sync = 0;       // revision stamp of the document
    QString seg;           // access segment, 32 lower-case hex digits
    QJsonObject info;      // course information object
    QJsonArray data;       // item list
    QJsonObject user;      // account record as the folder gives it
    QJsonObject package;   // package information object, without "seg"
};

class CourseCatalog {
public:
    explicit CourseCatalog(QStringList folders);

    // Reads every folder once; false with a message when one is unusable or two name the same course.
    bool Check(QString *error) const;

    // The course with this key, or nothing; *error is set when a folder could not be read.
    std::optional<CourseEntry> Find(const QByteArray &lid, const QByteArray &cid, QString *error) const;

    // Absolute path of data/<name> in the first folder that has it, or empty. The name must already be
    // known to be a plain file name.
    QString PicturePath(const QString &name) const;

    static std::optional<CourseEntry> Load(const QString &folder, QString *error);

private:
    QStringList folders_;
};
