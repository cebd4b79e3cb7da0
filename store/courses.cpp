/*
 * Wraps the "courses" and "packages" tables: course rows keyed by (lid, cid), one package row per
 * lid. Reads bind their values through Statement and report failure as an error, a Lookup or
 * false; writes return Run's result. List joins packages with INNER JOIN, so a course without a
 * package row is left off the list. Load and Folder use LEFT JOIN, so such a course still opens,
 * with empty package fields.
 */
#include "store/courses.h"

#include "store/statement.h"

namespace Store {

namespace Courses {

QSqlError List(QVector<Listed> *rows)
{
    rows->clear();
    QSqlQuery q;
    q.setForwardOnly(true);
    // length(data) tells whether a course has a document without reading it.
    if (!q.exec(QStringLiteral("SELECT courses.lid, courses.cid, courses.path, courses.info, length(courses.data) "
                               "FROM courses INNER JOIN packages ON packages.lid = courses.lid "
                               "ORDER BY courses.last DESC")))
        return q.lastError();
    while (q.next())
        rows->append({q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toString(),
                      q.value(3).toByteArray(), q.value(4).toLongLong() > 0});
    return QSqlError();
}

bool Load(const QByteArray &lid, const QByteArray &cid, Stored *row, QSqlError *error)
{
    QSqlQuery q = Statement("SELECT courses.info, courses.data, courses.path, courses.sync, packages.user, "
                            "packages.info FROM courses LEFT JOIN packages ON packages.lid = courses.lid "
                            "WHERE courses.lid = ? AND courses.cid = ?",
                            {lid, cid});
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    *error = QSqlError();
    if (!q.next())
        return false;
    row->info = q.value(0).toByteArray();
    row->data = q.value(1).toByteArray();
    row->path = q.value(2).toString();
    // A NULL sync reads as 0, the stamp Add writes for a course without a document.
    row->sync = q.value(3).toLongLong();
    // With no package row, the LEFT JOIN yields NULL here and in the next column, read as empty
    // byte arrays.
    row->account = q.value(4).toByteArray();
    row->package = q.value(5).toByteArray();
    return true;
}

Lookup Folder(const QByteArray &lid, const QByteArray &cid, QString *path, QByteArray *package)
{
    QSqlQuery q = Statement("SELECT courses.path, packages.info FROM courses LEFT JOIN packages ON "
                            "packages.lid = courses.lid WHERE courses.lid = ? AND courses.cid = ?",
                            {lid, cid});
    // Failed is returned only when the query itself fails; an absent row is Missing.
    if (!q.exec())
        return Lookup::Failed;
    if (!q.next())
        return Lookup::Missing;
    *path = q.value(0).toString();
    *package = q.value(1).toByteArray();
    return Lookup::Found;
}

bool Exists(const QByteArray &lid, const QByteArray &cid)
{
    QSqlQuery q = Statement("SELECT 1 FROM courses WHERE lid = ? AND cid = ?", {lid, cid});
    return q.exec() && q.next();
}

bool Add(const QByteArray &lid, const QByteArray &cid, const QString &info, const QString &path, qint64 lastMs)
{
    // Sync starts at 0 and data is left unset until SetDocument stores the first document.
    return Run("INSERT INTO courses (lid, cid, info, path, sync, last) VALUES (?, ?, ?, ?, 0, ?)",
               {lid, cid, info, path, lastMs});
}

bool SetDocument(const QByteArray &lid, const QByteArray &cid, const QString &info, const QByteArray &data,
                 qint64 sync)
{
    return Run("UPDATE courses SET info=?, data=?, sync=? WHERE lid = ? AND cid = ?", {info, data, sync, lid, cid});
}

bool SetLastOpened(const QByteArray &lid, const QByteArray &cid, qint64 lastMs)
{
    return Run("UPDATE courses SET last = ? WHERE lid = ? AND cid = ?", {lastMs, lid, cid});
}

bool SetPath(const QByteArray &lid, const QByteArray &cid, const QString &path)
{
    return Run("UPDATE courses SET path = ? WHERE lid = ? AND cid = ?", {path, lid, cid});
}

bool Remove(const QByteArray &lid, const QByteArray &cid)
{
    return Run("DELETE FROM courses WHERE lid=? AND cid=?", {lid, cid});
}

bool RemovePackage(const QByteArray &lid)
{
    // Touches only course rows; the package row and its downloads go through Packages::Remove and
    // Downloads::RemovePackage.
    return Run("DELETE FROM courses WHERE lid = ?", {lid});
}

}  // namespace Courses

namespace Packages {

bool Ensure(const QByteArray &lid)
{
    // OR IGNORE makes a second call for the same lid succeed without changing the row.
    return Run("INSERT OR IGNORE INTO packages (lid) VALUES (?)", {lid});
}

bool Add(const QByteArray &lid, const QString &info)
{
    return Run("INSERT INTO packages (lid, info) VALUES (?, ?)", {lid, info});
}

QByteArray Info(const QByteArray &lid)
{
    QSqlQuery q = Statement("SELECT info FROM packages WHERE lid = ?", {lid});
    // No row, a NULL info and a failed query all give the same empty result.
    if (q.exec() && q.next())
        return q.value(0).toByteArray();
    return QByteArray();
}

QSqlError SetAccount(const QByteArray &lid, const QByteArray &account)
{
    // Makes the row first so the update has one to change; Ensure's own result is not looked at.
    Ensure(lid);
    QSqlQuery q = Statement("UPDATE packages SET user = ? WHERE lid = ?", {account, lid});
    q.exec();
    // An empty QSqlError when the update succeeded.
    return q.lastError();
}

QSqlError SetAccountAndInfo(const QByteArray &lid, const QByteArray &account, const QString &info)
{
    Ensure(lid);
    QSqlQuery q = Statement("UPDATE packages SET user = ?, info = ? WHERE lid = ?", {account, info, lid});
    q.exec();
    return q.lastError();
}

bool Remove(const QByteArray &lid)
{
    return Run("DELETE FROM packages WHERE lid = ?", {lid});
}

}  // namespace Packages

}  // namespace Store
