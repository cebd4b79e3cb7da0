#include "exam/viewingrecord.h"

#include "exam/uploadqueue.h"
#include "store/metas.h"
#include "store/store.h"
#include "store/viewinglog.h"

#include <cstdlib>
#include <functional>

namespace {

// A stretch shorter than this is a skip, not viewing.
constexpr int kShortestStretch = 5;

}  // namespace

void ViewingRecord::Open(const QByteArray &courseLid, const QByteArray &courseCid, const QByteArray &itemMid)
{
    lid = courseLid;
    cid = courseCid;
    mid = itemMid;
    watched = Progress::LoadWatched(mid);
    stretches.clear();
    position = 0;
    stretchStart = 0;
    keptAt = -1;
    reported = false;
    awaitingStart = true;
}

bool ViewingRecord::At(int second, bool seeked)
{
    if (seeked) {
        CloseStretch();
        stretchStart = second;
    }
    position = second;
    reported = true;
    return seeked || keptAt < 0 || std::abs(position - keptAt) >= kKeepEverySeconds;
}

void ViewingRecord::CloseStretch()
{
    if (position - stretchStart > kShortestStretch) {
        stretches.append({UploadQueue::Units(stretchStart), UploadQueue::Units(position)});
        watched.Add(stretchStart, position);
    }
}

QByteArray ViewingRecord::PendingReport() const
{
    auto recorded = stretches;
    if (position - stretchStart > kShortestStretch)
        recorded.append({UploadQueue::Units(stretchStart), UploadQueue::Units(position)});
    if (recorded.isEmpty())
        return QByteArray();
    return UploadQueue::Body(UploadQueue::kViewingReport, lid, cid, UploadQueue::ViewingPayload(mid, recorded));
}

bool ViewingRecord::KeepWatched(int length, int *share)
{
    if (position - stretchStart > kShortestStretch)  // the stretch playing now, as the report would count it
        watched.Add(stretchStart, position);
    // Closed before the engine knew the length: the row keeps the share it had rather than drop to none.
    if (length > 0)
        *share = watched.Permille(length);
    return Progress::SaveWatched(mid, watched, *share);
}

bool ViewingRecord::Keep(int length, int *share)
{
    if (mid.isEmpty())
        return false;
    keptAt = position;
    return ViewingLog::Keep(mid, position, PendingReport(), [this, length, share] { return KeepWatched(length, share); });
}

bool ViewingRecord::Close(int length, int *share, bool storeOnly)
{
    if (mid.isEmpty())
        return false;
    // Left while it loaded or failed before its first second: the place reached in an earlier run stays
    // for the next opening (and a Retry) to resume from.
    if (reported)
        Store::Metas::SetPosition(mid, position);
    CloseStretch();
    UploadQueue::Pending report;
    bool kept = false;
    bool committed = false;
    {
        Store::Transaction together;
        // Nothing played: the length at hand may still be the item's before, which the engine clears only
        // when it takes this open; the row keeps its share.
        kept = KeepWatched(reported ? length : 0, share);
        if (!stretches.isEmpty())
            report = uploads->Keep(UploadQueue::kViewingReport, UploadQueue::ViewingPayload(mid, stretches), lid, cid);
        if (report.body.isEmpty() || report.row >= 0)
            ViewingLog::Forget(mid);
        committed = !together.Active() || together.Commit();
    }
    // Not stored: the report goes out from memory. The copy kept while it played stays in the store until
    // the report is accepted or stored, so a run that dies now still leaves it, and one that lives on does
    // not leave it to be sent a second time at the next start.
    const bool stored = report.row >= 0 && (committed || UploadQueue::Holds(report));
    const bool inMemory = !report.body.isEmpty() && !stored;
    std::function<bool()> dropPending;
    QByteArray pending;
    if (inMemory && Store::Metas::Buf(mid, ViewingLog::kPendingReportKey, &pending))
        dropPending = [itemMid = mid, pending] { return ViewingLog::ForgetIf(itemMid, pending); };
    else if (!committed)
        ViewingLog::Forget(mid);
    // Sent only now: a report sent before its row was committed would name a row the rollback took back,
    // which the next report may get, and the service's yes would delete that one.
    if (!report.body.isEmpty())
        uploads->Release(report, stored, storeOnly, dropPending);
    mid.clear();
    stretches.clear();
    watched = Progress::Watched();
    position = 0;
    stretchStart = 0;
    keptAt = -1;
    reported = false;
    awaitingStart = false;
    return kept && committed;
}
