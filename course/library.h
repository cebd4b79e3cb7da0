#pragma once
#include <QByteArray>
#include <QString>

// Bringing a course into the library from the link its publisher gives out:
// "lumora://course/<lid: 24 hex>/<cid: 24 hex>". GUI thread only (it uses the store).
namespace Library {

struct Link {
    QByteArray lid;
    QByteArray cid;
};

// The link without the white space and invisible direction marks that copying from a mail, a chat or a
// right-to-left page adds around it or into it; a link never holds any of them.
QString CleanLink(const QString &text);

// The course link that text holds: the cleaned text when it is a link (a link broken over lines), else a
// link that stands among other words ("Your course: lumora://course/…/…."), whole or cut by a line break;
// empty when there is none.
QString FindLink(const QString &text);

// False for anything but a well-formed course link (upper-case hex is accepted); the text is cleaned first.
bool ParseLink(const QString &text, Link *link);

// The folder that holds one sub-folder per course unless the user picks another: "Courses" in the home folder.
QString CoursesFolder();
// Where a new course's files go unless the user picks a folder: <CoursesFolder>/<cid>.
QString DefaultFolder(const QByteArray &cid);
// The course's own folder for a folder the user named: the folder itself when it is missing, empty, named
// after the course or holding only a course's files (its media files and "data"), else a sub-folder named
// after the course. "Delete Files" removes a course's folder whole, so it must never be a folder of other files.
QString FolderForCourse(const QString &folder, const QByteArray &cid);

enum class Result { Added, BadLink, FolderUnusable, AlreadyPresent, StoreFailed };

// Checks the link and the folder (created if missing, and written to once), then stores the package
// and course rows with an empty document; the course request fills it at the first opening.
Result AddCourse(const QString &linkText, const QString &folder, Link *added = nullptr);

// The user's message for a result other than Added.
QString Message(Result result);

}  // namespace Library
