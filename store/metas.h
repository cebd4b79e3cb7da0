#pragma once
// The rows of "metas": per-item values under a key (0 the remembered position of a media item or the
// retake start of an exam; the others are told by store/viewinglog.h and store/progress.h). GUI thread only.
#include <QByteArray>
#include <QPair>
#include <QVariant>
#include <QVector>

namespace Store {
namespace Metas {

// Key 0 of a media item: the second playback resumes from; 0 when none is kept.
int Position(const QByteArray &mid);
bool SetPosition(const QByteArray &mid, int second);

// Key 0 of an exam: when the wait before its next attempt began (seconds since 1970); 0 when none is kept.
qint64 RetakeStart(const QByteArray &examId);
bool SetRetakeStart(const QByteArray &examId, qint64 since);

// Any key: the row's number and bytes (buf null leaves the column empty), replacing the one before.
bool Put(const QByteArray &id, int key, qint64 num, const QVariant &buf = QVariant());
// The row's bytes; false when there is no row or the store failed.
bool Buf(const QByteArray &id, int key, QByteArray *buf);
// Every row of the key as (id, num) or (id, buf); none when the store failed.
QVector<QPair<QByteArray, qint64>> Nums(int key);
QVector<QPair<QByteArray, QByteArray>> Bufs(int key);
bool Remove(const QByteArray &id, int key);
// Removes the row only while its bytes are still buf; true when none is left with them.
bool RemoveIf(const QByteArray &id, int key, const QByteArray &buf);

}  // namespace Metas
}  // namespace Store
