/*
 * Reads course folders, each described by a course.json, and answers lookups over them. Load
 * parses and checks one folder's file into a CourseEntry. Check loads every folder to find errors
 * and duplicate lid/cid pairs, Find loads folders in order until one matches, and PicturePath
 * looks for a file in each folder's data subfolder. Nothing is cached, so each call reads the
 * files again and edits show on the next call. A folder that fails to load stops Check and Find
 * with its error, even before a later folder that would match.
 */
#include "coursecatalog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace {

// Integers above this cannot pass through JSON's doubles unchanged.
constexpr qint64 largestExactInteger = qint64(1) << 53;

// The size must match exactly and only lower-case digits pass, so "AB" fails where "ab" passes.
bool IsHex(const QString &text, int digits)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

}  // namespace

CourseCatalog::CourseCatalog(QStringList folders)
    : folders_(std::move(folders))
{
}

std::optional<CourseEntry> CourseCatalog::Load(const QString &folder, QString *error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("course.json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    // An array document fails here too, even though it is valid JSON.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("%1: not a JSON object (%2)").arg(path, parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();

    CourseEntry entry;
    // The folder is stored as an absolute path, so an entry does not depend on the working
    // directory.
    entry.folder = QFileInfo(folder).absoluteFilePath();
    const QString lid = root.value(QStringLiteral("lid")).toString();
    const QString cid = root.value(QStringLiteral("cid")).toString();
    if (!IsHex(lid, 24) || !IsHex(cid, 24)) {
        *error = QStringLiteral("%1: \"lid\" and \"cid\" must be 24 lower-case hex digits").arg(path);
        return std::nullopt;
    }
    // Each id becomes 12 bytes, and lid followed by cid forms the 24-byte course key.
    entry.lid = QByteArray::fromHex(lid.toLatin1());
    entry.cid = QByteArray::fromHex(cid.toLatin1());

    if (!root.value(QStringLiteral("info")).isObject() || !root.value(QStringLiteral("data")).isArray()) {
        *error = QStringLiteral("%1: \"info\" must be an object and \"data\" an array").arg(path);
        return std::nullopt;
    }
    entry.info = root.value(QStringLiteral("info")).toObject();
    entry.data = root.value(QStringLiteral("data")).toArray();

    const QJsonValue sync = root.value(QStringLiteral("sync"));
    if (sync.isUndefined()) {
        // Without "sync", the file's modification time in milliseconds is used, so editing
        // course.json changes it.
        entry.sync = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    } else {
        const double value = sync.toDouble(-1);
        // isDouble rejects non-numbers and value != qint64(value) rejects fractions: 12.5 fails
        // and 12 passes. The upper bound keeps the value exact as a JSON double.
        if (!sync.isDouble() || value < 1 || value > double(largestExactInteger) || value != qint64(value)) {
            *error = QStringLiteral("%1: \"sync\" must be a whole number from 1 to 2^53").arg(path);
            return std::nullopt;
        }
        entry.sync = qint64(value);
    }

    const QJsonValue seg = root.value(QStringLiteral("seg"));
    if (seg.isUndefined()) {
        // A stable made-up segment, so folders need not invent one.
        entry.seg = QString::fromLatin1(
            QCryptographicHash::hash(entry.lid + entry.cid, QCryptographicHash::Md5).toHex());
    } else if (IsHex(seg.toString(), 32)) {
        entry.seg = seg.toString();
    } else {
        *error = QStringLiteral("%1: \"seg\" must be 32 lower-case hex digits").arg(path);
        return std::nullopt;
    }

    const QJsonValue user = root.value(QStringLiteral("user"));
    const QJsonValue package = root.value(QStringLiteral("package"));
    if ((!user.isUndefined() && !user.isObject()) || (!package.isUndefined() && !package.isObject())) {
        *error = QStringLiteral("%1: \"user\" and \"package\" must be objects").arg(path);
        return std::nullopt;
    }
    // A missing "user" becomes zero confs with an empty exams list; a missing "package" becomes an
    // empty object through toObject.
    entry.user = user.isObject() ? user.toObject()
                                 : QJsonObject{{QStringLiteral("confs"), 0}, {QStringLiteral("exams"), QJsonArray()}};
    entry.package = package.toObject();
    return entry;
}

bool CourseCatalog::Check(QString *error) const
{
    QSet<QByteArray> keys;
    for (const QString &folder : folders_) {
        const std::optional<CourseEntry> entry = Load(folder, error);
        if (!entry)
            return false;
        // Duplicates are keyed by lid and cid together, so two folders may share a lid with
        // different cids.
        const QByteArray key = entry->lid + entry->cid;
        if (keys.contains(key)) {
            *error = QStringLiteral("%1: another folder already serves course %2/%3")
                         .arg(folder, QString::fromLatin1(entry->lid.toHex()), QString::fromLatin1(entry->cid.toHex()));
            return false;
        }
        keys.insert(key);
    }
    return true;
}

std::optional<CourseEntry> CourseCatalog::Find(const QByteArray &lid, const QByteArray &cid, QString *error) const
{
    for (const QString &folder : folders_) {
        std::optional<CourseEntry> entry = Load(folder, error);
        if (!entry)
            return std::nullopt;
        // The first folder holding both ids wins.
        if (entry->lid == lid && entry->cid == cid)
            return entry;
    }
    // When nothing matches, nullopt is returned without writing *error, unlike a load failure.
    return std::nullopt;
}

QString CourseCatalog::PicturePath(const QString &name) const
{
    for (const QString &folder : folders_) {
        // Folders are tried in order and the first regular file at data/name wins; an empty result
        // means no folder has it.
        const QFileInfo picture(QDir(folder).filePath(QStringLiteral("data/") + name));
        if (picture.isFile())
            return picture.absoluteFilePath();
    }
    return QString();
}
