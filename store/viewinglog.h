#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// What the open media item has shown so far, kept in "metas" while it plays, so that a run that dies
// (killed, power cut) loses at most the last few seconds: key 0 is the item's position, which the next
// opening resumes from; key 1 holds the viewing report that closing the item would have queued, as the
// complete upload body. GUI thread only (it uses the store).
namespace ViewingLog {

inline constexpr int kPositionKey = 0;
inline constexpr int kPendingReportKey = 1;

// Stores the position and the pending report (none when body is empty) in one transaction, with
// alongside's statements when given. False when the store refused; the item plays on either way.
bool Keep(const QByteArray &mid, int position, const QByteArray &body,
          const std::function<bool()> &alongside = {});

// The item closed and its report went to the upload queue (or there was none): nothing is pending.
void Forget(const QByteArray &mid);
// As Forget, but only while the pending report is still body: a later opening of the item may have kept
// its own since. False when the store refused.
bool ForgetIf(const QByteArray &mid, const QByteArray &body);

// Start-up: every report a dead run left pending moves into "uploads", each in one transaction with its
// removal, so it is queued exactly once. Returns how many moved. Only the one instance that holds the
// owner lock recovers; while another live instance holds it, its pending reports are left alone.
int Recover();

// The lock file next to the store that marks the instance entitled to recover.
QString OwnerLockFile();

}  // namespace ViewingLog
