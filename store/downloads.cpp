/*
 * Reads and edits "downloads", the queue of media for the scheduled downloader. All reads columns
 * by name, so the table's column order does not matter, and Add hands back the id the database
 * gives the new row.
 */
#include "store/downloads.h"

#include "store/statement.h"

namespace Store {
namespace Downloads {

QVector<Row> All()
{
    QVector<Row> rows;
    QSqlQuery q;
    q.setForwardOnly(true);
    // A failed query and an empty table both give no rows.
    if (!q.exec(QStringLiteral("SELECT * FROM downloads")))
        return rows;
    while (q.next())
        rows.append({q.value(QStringLiteral("id")).toLongLong(), q.value(QStringLiteral("lid")).toByteArray(),
                     q.value(QStringLiteral("cid")).toByteArray(), q.value(QStringLiteral("mid")).toByteArray(),
                     q.value(QStringLiteral("low")).toInt(), q.value(QStringLiteral("size")).toLongLong(),
                     q.value(QStringLiteral("name")).toString()});
    return rows;
}

qint64 Add(const Row &row)
{
    QSqlQuery q = Statement("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)",
                            {row.lid, row.cid, row.mid, row.low, row.size, row.name});
    // A refused insert (for example, one hitting a uniqueness rule) returns -1 instead of an id.
    if (!q.exec())
        return -1;
    // The id the database assigned, since Add never binds row.id.
    return q.lastInsertId().toLongLong();
}

bool Remove(qint64 id)
{
    return Run("DELETE FROM downloads WHERE id=?", {id});
}

bool RemovePackage(const QByteArray &lid)
{
    return Run("DELETE FROM downloads WHERE lid = ?", {lid});
}

}  // namespace Downloads
}  // namespace Store
