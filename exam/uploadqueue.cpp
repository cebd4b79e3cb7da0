/*
 * Sends reports to the course service and keeps the "uploads" table in step with its replies. Body
 * builds a report, Keep stores it as a row, and Upload or Release sends it; an accepted reply
 * removes the row, or, for a report the store refused, removes its entry in `unstored` and runs
 * its dropOther. ResendStored sends the rows left over at start, and StoreUnsent moves the reports
 * held in memory into the store.
 */
#include "exam/uploadqueue.h"

#include "base/service.h"
#include "store/store.h"
#include "store/uploads.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtEndian>
#include <cmath>

UploadQueue::UploadQueue(QNetworkAccessManager *network, QObject *parent) : QObject(parent), network(network) {}

QByteArray UploadQueue::Body(int kind, const QByteArray &lid, const QByteArray &cid, const QByteArray &payload)
{
    QByteArray body;
    body.append(char(109 - kind));
    body.append(char(1));
    body.append(Service::ClientBlock());
    body.append(lid);
    body.append(cid);
    body.append(payload);
    return body;
}

QByteArray UploadQueue::ViewingPayload(const QByteArray &mid, const QVector<QPair<quint16, quint16>> &stretches)
{
    QByteArray payload = mid;
    for (const auto &stretch : stretches) {
        char pair[4];
        // Each bound goes out high byte first, so 300 units becomes the bytes 0x01 0x2C.
        qToBigEndian<quint16>(stretch.first, pair);
        qToBigEndian<quint16>(stretch.second, pair + 2);
        payload.append(pair, 4);
    }
    return payload;
}

quint16 UploadQueue::Units(int seconds)
{
    // Rounds to the nearest unit, for example 13 s is 2.6 units, giving 3, and 12 s is 2.4, giving
    // 2.
    return quint16(std::lround(seconds / 5.0));
}

void UploadQueue::Upload(int kind, const QByteArray &body, bool storeOnly, const QByteArray &lid,
                         const QByteArray &cid)
{
    if (kind >= 0) {
        Send(kind, body);
        return;
    }
    // Passed as stored even when Add returned -1; Release then sees the negative row and keeps the
    // body in memory.
    Release(Keep(kind, body, lid, cid), true, storeOnly);
}

UploadQueue::Pending UploadQueue::Keep(int kind, const QByteArray &payload, const QByteArray &lid,
                                       const QByteArray &cid)
{
    Pending pending;
    pending.body = Body(kind, lid, cid, payload);
    pending.row = Store::Uploads::Add(pending.body);
    return pending;
}

bool UploadQueue::Holds(const Pending &pending)
{
    // -1 is the row Keep got when the store refused the body.
    if (pending.row < 0)
        return false;
    for (const Store::Uploads::Row &row : Store::Uploads::All())
        if (row.id == pending.row)
            return row.body == pending.body;
    return false;
}

void UploadQueue::Release(const Pending &pending, bool stored, bool storeOnly,
                          const std::function<bool()> &dropOther)
{
    const qint64 row = stored ? pending.row : -1;
    if (row < 0)  // not stored: kept in memory so that it is neither lost nor mistaken for a stored row
        unstored.append({pending.body, dropOther});
    if (!storeOnly)
        Send(row, pending.body);
}

void UploadQueue::ResendStored()
{
    // Every row that is not accepted stays in the table, so it goes out again at the next start.
    for (const Store::Uploads::Row &row : Store::Uploads::All())
        Send(row.id, row.body);
}

void UploadQueue::StoreUnsent()
{
    for (auto it = unstored.begin(); it != unstored.end();) {
        const QByteArray &body = it->body;
        const std::function<bool()> &drop = it->dropOther;
        // Stored together with dropping the other copy, so the next start finds exactly one.
        const bool stored = drop ? Store::InTransaction([&] { return Store::Uploads::Add(body) >= 0 && drop(); })
                                 : Store::Uploads::Add(body) >= 0;
        // A body the store still refuses stays in the list and is tried again at the next call.
        it = stored ? unstored.erase(it) : it + 1;
    }
}

void UploadQueue::Send(qint64 row, const QByteArray &body)
{
    QNetworkReply *reply = network->post(Service::PostRequest(), body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, row, body] {
        // Only a 2xx is the service's yes: a redirect or any status the network layer lets pass is not.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool accepted = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (accepted) {
            if (row >= 0) {
                Store::Uploads::Remove(row);
            } else {
                // Matched by its bytes; only the first equal entry is removed.
                for (auto it = unstored.begin(); it != unstored.end(); ++it) {
                    if (it->body != body)
                        continue;
                    if (it->dropOther)
                        it->dropOther();  // should the store refuse, that copy goes out once more at the next start
                    unstored.erase(it);
                    break;
                }
            }
        }
        // Emitted on every reply, whether it was accepted or not.
        emit Replied(row, accepted);
    });
}
