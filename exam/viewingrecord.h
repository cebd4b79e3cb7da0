#pragma once
#include "store/progress.h"

#include <QByteArray>
#include <QPair>
#include <QVector>

class UploadQueue;

// What the learner watched of the open media item: the stretches its viewing report names, the position
// and pending report kept in the store while it plays (so a run that dies loses seconds, not the report),
// and the union of everything watched over every run (the row's progress). GUI thread only.
class ViewingRecord {
public:
    explicit ViewingRecord(UploadQueue *uploads) : uploads(uploads) {}

    // A media item of the course (lid, cid) opens; what it showed in earlier runs comes from the store.
    void Open(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid);
    // The engine began the item: position reports count from now on. Reports still queued from the item
    // before arrive earlier and are not the open item's.
    void Start() { awaitingStart = false; }
    bool Counting() const { return !mid.isEmpty() && !awaitingStart; }

    // A position report of the open item (seeked: playback went on from another second). True when the
    // position is due to be kept in the store.
    bool At(int second, bool seeked);
    // The item has reported where it is at least once.
    bool Reported() const { return reported; }

    // Keeps position and pending report in the store. share holds the row's share now and receives the
    // new one (in thousandths; kept as it is while length, in seconds, is unknown). False when the store
    // refused.
    bool Keep(int length, int *share);
    // The item closes: its position (once it reported one) and watched stretches are stored and its report
    // queued (storeOnly: kept for the next start) in one transaction with dropping the pending copy, so a
    // crash never sends it twice; a report the store did not take keeps that copy until it is accepted or
    // stored. share as for Keep; false when it was not stored.
    bool Close(int length, int *share, bool storeOnly);

    // Recorded stretches of the open item in the report's units of 5 seconds, the one playing now not yet
    // among them.
    const QVector<QPair<quint16, quint16>> &Stretches() const { return stretches; }
    int Position() const { return position; }

    // Seconds between two keeps of the position while it plays on.
    static constexpr int kKeepEverySeconds = 5;

private:
    void CloseStretch();
    bool KeepWatched(int length, int *share);
    // The report as closing now would queue it (empty: nothing to report).
    QByteArray PendingReport() const;

    UploadQueue *uploads;
    QByteArray lid;
    QByteArray cid;
    QByteArray mid;  // empty while no media item is open
    int position = 0;
    int stretchStart = 0;
    int keptAt = -1;  // position last kept in the store
    bool reported = false;  // position holds a second of this opening, not the 0 it began with
    bool awaitingStart = false;
    QVector<QPair<quint16, quint16>> stretches;
    Progress::Watched watched;
};
