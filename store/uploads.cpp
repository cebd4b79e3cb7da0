/*
 * Reads, adds and deletes rows of the uploads table on the default connection. All reads columns
 * by position, id then body, in the order the schema creates them.
 */
#include "store/uploads.h"

#include "store/statement.h"

namespace Store {
namespace Uploads {

QVector<Row> All()
{
    QVector<Row> rows;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM uploads")))
        return rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toByteArray()});
    return rows;
}

qint64 Add(const QByteArray &body)
{
    QSqlQuery q = Statement("INSERT INTO uploads (body) VALUES (?)", {body});
    if (!q.exec())
        return -1;
    return q.lastInsertId().toLongLong();
}

bool Remove(qint64 id)
{
    // True whenever the delete runs, even when no row had that id.
    return Run("DELETE FROM uploads WHERE id = ?", {id});
}

}  // namespace Uploads
}  // namespace Store
