/*
 * Keeps values in "metas" rows addressed by (id, key), each with a number and optional bytes. Key
 * 0 serves both a media item's playback position and an exam's retake start, through the shared
 * KeyZero helpers. Other keys use Put, Buf, Nums and Bufs. Writes use REPLACE, so writing an (id,
 * key) again overwrites its row.
 */
#include "store/metas.h"

#include "store/statement.h"

namespace Store {
namespace Metas {

namespace {

qint64 KeyZero(const QByteArray &id)
{
    QSqlQuery q = Statement("SELECT num FROM metas WHERE id=? AND key=0", {id});
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    // A missing row and a failed query both read as 0, the same as nothing kept.
    return 0;
}

bool SetKeyZero(const QByteArray &id, qint64 num)
{
    // REPLACE writes a fresh row, so any buf the earlier row held is dropped to the column's
    // default.
    return Run("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)", {id, num});
}

}  // namespace

int Position(const QByteArray &mid)
{
    // Narrowed to int: positions are seconds, which SetPosition writes from an int.
    return int(KeyZero(mid));
}

bool SetPosition(const QByteArray &mid, int second)
{
    return SetKeyZero(mid, second);
}

qint64 RetakeStart(const QByteArray &examId)
{
    return KeyZero(examId);
}

bool SetRetakeStart(const QByteArray &examId, qint64 since)
{
    return SetKeyZero(examId, since);
}

bool Put(const QByteArray &id, int key, qint64 num, const QVariant &buf)
{
    // A null QVariant binds as SQL NULL, leaving buf empty.
    return Run("REPLACE INTO metas (id, key, num, buf) VALUES (?, ?, ?, ?)", {id, key, num, buf});
}

bool Buf(const QByteArray &id, int key, QByteArray *buf)
{
    QSqlQuery q = Statement("SELECT buf FROM metas WHERE id = ? AND key = ?", {id, key});
    if (!q.exec() || !q.next())
        return false;
    *buf = q.value(0).toByteArray();
    return true;
}

QVector<QPair<QByteArray, qint64>> Nums(int key)
{
    QVector<QPair<QByteArray, qint64>> rows;
    // Rows come in no stated order; callers index them by id.
    QSqlQuery q = Statement("SELECT id, num FROM metas WHERE key = ?", {key});
    if (!q.exec())
        return rows;
    while (q.next())
        rows.append({q.value(0).toByteArray(), q.value(1).toLongLong()});
    return rows;
}

QVector<QPair<QByteArray, QByteArray>> Bufs(int key)
{
    QVector<QPair<QByteArray, QByteArray>> rows;
    QSqlQuery q = Statement("SELECT id, buf FROM metas WHERE key = ?", {key});
    if (!q.exec())
        return rows;
    while (q.next())
        rows.append({q.value(0).toByteArray(), q.value(1).toByteArray()});
    return rows;
}

bool Remove(const QByteArray &id, int key)
{
    return Run("DELETE FROM metas WHERE id = ? AND key = ?", {id, key});
}

bool RemoveIf(const QByteArray &id, int key, const QByteArray &buf)
{
    // Bytes compare exactly, so a row rewritten with other bytes since it was read stays.
    return Run("DELETE FROM metas WHERE id = ? AND key = ? AND buf = ?", {id, key, buf});
}

}  // namespace Metas
}  // namespace Store
