#pragma once
// Inside store/ only: one statement on the default connection with its values bound in order.
#include <QSqlQuery>
#include <QVariant>
#include <initializer_list>

namespace Store {

// Prepared and bound, not yet executed. Rows are read once, front to back.
inline QSqlQuery Statement(const char *sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery q;
    q.setForwardOnly(true);
    q.prepare(QLatin1String(sql));
    for (const QVariant &value : values)
        q.addBindValue(value);
    return q;
}

// Executes it; true when the store took it.
inline bool Run(const char *sql, std::initializer_list<QVariant> values = {})
{
    QSqlQuery q = Statement(sql, values);
    return q.exec();
}

}  // namespace Store
