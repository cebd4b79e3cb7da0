#include "store/viewinglog.h"

#include "store/store.h"

#include <QDir>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>
#include <memory>

namespace ViewingLog {

namespace {

// Runs steps inside one transaction; rolls back when any step fails.
template <typename Steps>
bool InTransaction(Steps steps)
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen() || !db.transaction())
        return false;
    if (!steps()) {
        db.rollback();
        return false;
    }
    return db.commit() || (db.rollback(), false);
}

bool Replace(const QByteArray &mid, int key, const QVariant &num, const QVariant &buf)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num, buf) VALUES (?, ?, ?, ?)"));
    q.addBindValue(mid);
    q.addBindValue(key);
    q.addBindValue(num);
    q.addBindValue(buf);
    return q.exec();
}

bool Remove(const QByteArray &mid)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("DELETE FROM metas WHERE id = ? AND key = ?"));
    q.addBindValue(mid);
    q.addBindValue(kPendingReportKey);
    return q.exec();
}

// Held for the rest of the run once taken: only its holder may treat pending reports as left behind.
bool TakeOwnerLock()
{
    static std::unique_ptr<QLockFile> held;
    static QString heldPath;
    const QString path = OwnerLockFile();
    if (held && heldPath == path)
        return true;
    held.reset(new QLockFile(path));
    heldPath = path;
    held->setStaleLockTime(0);  // only a dead holder makes the lock stale, however long a run lasts
    if (held->tryLock(0))
        return true;
    held.reset();
    return false;
}

}  // namespace

QString OwnerLockFile()
{
    return QDir(StoreFolder()).filePath(QStringLiteral("viewinglog.lock"));
}

bool Keep(const QByteArray &mid, int position, const QByteArray &body, const std::function<bool()> &alongside)
{
    return InTransaction([&] {
        if (!Replace(mid, kPositionKey, position, QVariant()))
            return false;
        if (!(body.isEmpty() ? Remove(mid) : Replace(mid, kPendingReportKey, position, body)))
            return false;
        return !alongside || alongside();
    });
}

void Forget(const QByteArray &mid)
{
    Remove(mid);
}

int Recover()
{
    // Another running instance owns what it keeps; moving its report now would have it queued twice,
    // once here and once when that instance closes the item.
    if (!TakeOwnerLock())
        return 0;
    QVector<QPair<QByteArray, QByteArray>> pending;
    {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT id, buf FROM metas WHERE key = ?"));
        q.addBindValue(kPendingReportKey);
        if (!q.exec())
            return 0;
        while (q.next())
            pending.append({q.value(0).toByteArray(), q.value(1).toByteArray()});
    }
    int moved = 0;
    for (const auto &entry : pending) {
        const QByteArray &mid = entry.first;
        const QByteArray &body = entry.second;
        const bool ok = InTransaction([&] {
            if (!body.isEmpty()) {
                QSqlQuery insert;
                insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
                insert.addBindValue(body);
                if (!insert.exec())
                    return false;
            }
            return Remove(mid);
        });
        moved += ok && !body.isEmpty();
    }
    return moved;
}

}  // namespace ViewingLog
