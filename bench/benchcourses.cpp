#include "benchcourses.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace benchcourses {

QString Id(int n) { return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0')); }

bool AddCourses(int count)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    QSqlQuery q;
    for (int n = 1; n <= count; ++n) {
        const QByteArray lid = QByteArray::fromHex(Id(n).toLatin1());
        const QByteArray cid = QByteArray::fromHex(Id(100000 + n).toLatin1());
        q.prepare(QStringLiteral("INSERT INTO packages (lid, info) VALUES (?, ?)"));
        q.addBindValue(lid);
        q.addBindValue(QStringLiteral("{\"seg\":\"00112233445566778899aabbccddeeff\"}"));
        bool ok = q.exec();
        q.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)"));
        q.addBindValue(lid);
        q.addBindValue(cid);
        q.addBindValue(QStringLiteral("{\"name\":\"Course %1: %2\",\"desc\":\"<div>All about %3</div>\"}")
                           .arg(n)
                           .arg(QLatin1String(kWords[n % kWordCount]), QLatin1String(kWords[(n / 5) % kWordCount])));
        q.addBindValue(QStringLiteral("/nonexistent/course%1").arg(n));
        q.addBindValue(qint64(n));
        ok = ok && q.exec();
        if (!ok) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

}  // namespace benchcourses
