#pragma once
#include <QSqlQuery>
#include <QVariant>
#include <QVariantList>

// The first column of the first row of a query on the default store connection, or an invalid value.
inline QVariant Column(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}
