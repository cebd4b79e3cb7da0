/*
 * Reads and writes the key/value rows of "configs" through Qt SQL on the default connection,
 * reporting each failure through the bool result.
 */
#include "store/configs.h"

#include "store/statement.h"

namespace Store {
namespace Configs {

bool All(QVector<QPair<QString, QByteArray>> *rows)
{
    // Cleared first, so a failed query leaves the caller with no rows rather than stale ones.
    rows->clear();
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT * FROM configs")))
        return false;
    while (q.next())
        rows->append({q.value(0).toString(), q.value(1).toByteArray()});
    return true;
}

bool Value(const QString &key, QByteArray *value)
{
    QSqlQuery q = Statement("SELECT val FROM configs WHERE key=?", {key});
    if (!q.exec() || !q.next())
        return false;
    *value = q.value(0).toByteArray();
    return true;
}

bool Put(const QString &key, const QByteArray &value)
{
    return Run("REPLACE INTO configs (key, val) VALUES (?, ?)", {key, value});
}

}  // namespace Configs
}  // namespace Store
