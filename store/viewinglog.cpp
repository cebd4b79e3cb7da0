#include "store/viewinglog.h"

#include "store/metas.h"
#include "store/store.h"
#include "store/uploads.h"

#include <QDir>
#include <QLockFile>
#include <memory>

namespace ViewingLog {

namespace {

bool Remove(const QByteArray &mid)
{
    return Store::Metas::Remove(mid, kPendingReportKey);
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
    return Store::InTransaction([&] {
        if (!Store::Metas::Put(mid, kPositionKey, position))
            return false;
        if (!(body.isEmpty() ? Remove(mid) : Store::Metas::Put(mid, kPendingReportKey, position, body)))
            return false;
        return !alongside || alongside();
    });
}

void Forget(const QByteArray &mid)
{
    Remove(mid);
}

bool ForgetIf(const QByteArray &mid, const QByteArray &body)
{
    return Store::Metas::RemoveIf(mid, kPendingReportKey, body);
}

int Recover()
{
    // Another running instance owns what it keeps; moving its report now would have it queued twice,
    // once here and once when that instance closes the item.
    if (!TakeOwnerLock())
        return 0;
    const auto pending = Store::Metas::Bufs(kPendingReportKey);
    int moved = 0;
    for (const auto &entry : pending) {
        const QByteArray &mid = entry.first;
        const QByteArray &body = entry.second;
        const bool ok = Store::InTransaction([&] {
            if (!body.isEmpty() && Store::Uploads::Add(body) < 0)
                return false;
            return Remove(mid);
        });
        moved += ok && !body.isEmpty();
    }
    return moved;
}

}  // namespace ViewingLog
