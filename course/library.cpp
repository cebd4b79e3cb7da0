/*
 * Recognizes course links, picks a course's folder, and adds a course to the library. A link is
 * cleaned of white space and format characters, matched against the two-id form, and split into id
 * bytes. AddCourse rejects duplicates, probes the folder by writing a temporary file, and then
 * writes both rows in one transaction.
 */
#include "course/library.h"

#include "store/courses.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace Library {

QString CleanLink(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Format characters: zero-width spaces, direction marks and embeddings, the byte-order mark.
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            clean += c;
    }
    return clean;
}

namespace {

const QRegularExpression &LinkForm()
{
    // The pattern is anchored, so the whole cleaned text must be the link: two ids of 24 hex
    // digits in either case, with one optional trailing slash.
    static const QRegularExpression form(
        QStringLiteral("^lumora://course/([0-9a-fA-F]{24})/([0-9a-fA-F]{24})/?$"));
    return form;
}

}  // namespace

QString FindLink(const QString &text)
{
    const QString clean = CleanLink(text);
    if (LinkForm().match(clean).hasMatch())
        return clean;
    // Among words white space is where it belongs: drop only the invisible marks, then look for the link
    // as a word of its own (a sentence's full stop or a bracket may follow it).
    QString visible;
    visible.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            visible += c;
    }
    static const QRegularExpression within(
        QStringLiteral("(?<![0-9A-Za-z])lumora://course/[0-9a-fA-F]{24}/[0-9a-fA-F]{24}/?(?![0-9A-Za-z/])"));
    const QString standing = within.match(visible).captured(0);
    if (!standing.isEmpty())
        return standing;
    // Last, a link that a line break or a space cut in two among other words.
    return within.match(clean).captured(0);
}

bool ParseLink(const QString &text, Link *link)
{
    const QRegularExpression &form = LinkForm();
    const QRegularExpressionMatch match = form.match(CleanLink(text));
    if (!match.hasMatch())
        return false;
    link->lid = QByteArray::fromHex(match.captured(1).toLatin1());
    link->cid = QByteArray::fromHex(match.captured(2).toLatin1());
    return true;
}

QString CoursesFolder()
{
    return QDir::home().filePath(QStringLiteral("Courses"));
}

QString DefaultFolder(const QByteArray &cid)
{
    return QDir(CoursesFolder()).filePath(QString::fromLatin1(cid.toHex()));
}

QString FolderForCourse(const QString &folder, const QByteArray &cid)
{
    const QString own = QString::fromLatin1(cid.toHex());
    const QDir dir(folder);
    // A folder that does not exist yet, or one already named after the course id in any letter
    // case, is used as given.
    if (!dir.exists() || dir.dirName().compare(own, Qt::CaseInsensitive) == 0)
        return folder;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The first entry that is neither a data folder nor a .nolt file sends the course into a
        // subfolder named by its id. An empty folder, or one holding only course files, is used as
        // is.
        const bool courseFile = entry.isDir() ? entry.fileName() == QLatin1String("data")
                                              : entry.fileName().endsWith(QLatin1String(".nolt"));
        if (!courseFile)
            return dir.filePath(own);
    }
    return folder;
}

namespace {

bool FolderUsable(const QString &folder)
{
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder) || !QDir().mkpath(folder))
        return false;
    // A one-byte write shows the folder is writable, and QTemporaryFile removes the probe when it
    // goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".lumora-XXXXXX")));
    return probe.open() && probe.write("x", 1) == 1;
}

}  // namespace

Result AddCourse(const QString &linkText, const QString &folder, Link *added)
{
    Link link;
    if (!ParseLink(linkText, &link))
        return Result::BadLink;
    // This duplicate check runs before FolderUsable, so adding a course that is already present
    // creates no folder.
    if (Store::Courses::Exists(link.lid, link.cid))
        return Result::AlreadyPresent;
    if (!FolderUsable(folder))
        return Result::FolderUnusable;

    const bool stored = Store::InTransaction([&] {
        // The course starts with an empty info object and the current time, and its folder is
        // stored as a clean absolute path.
        return Store::Packages::Ensure(link.lid) &&
               Store::Courses::Add(link.lid, link.cid, QStringLiteral("{}"),
                                   QDir::cleanPath(QDir(folder).absolutePath()), QDateTime::currentMSecsSinceEpoch());
    });
    if (!stored)
        return Result::StoreFailed;
    // added may be null, and it is written only when the course was stored.
    if (added)
        *added = link;
    return Result::Added;
}

QString Message(Result result)
{
    switch (result) {
    case Result::BadLink:
        return QCoreApplication::translate("Library", "Course Link Bad.");
    case Result::FolderUnusable:
        return QCoreApplication::translate("Library", "Course Folder Bad.");
    case Result::AlreadyPresent:
        return QCoreApplication::translate("Library", "Course Present.");
    case Result::StoreFailed:
        return QCoreApplication::translate("Library", "Course Store Failed.");
    case Result::Added:
        break;
    }
    return QString();
}

}  // namespace Library
