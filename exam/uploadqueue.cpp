#include "exam/uploadqueue.h"

#include "base/service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QVariant>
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
        qToBigEndian<quint16>(stretch.first, pair);
        qToBigEndian<quint16>(stretch.second, pair + 2);
        payload.append(pair, 4);
    }
    return payload;
}

quint16 UploadQueue::Units(int seconds)
{
    return quint16(std::lround(seconds / 5.0));
}

void UploadQueue::Upload(int kind, const QByteArray &body, bool storeOnly, const QByteArray &lid,
                         const QByteArray &cid)
{
    if (kind >= 0) {
        Send(kind, body);
        return;
    }
    const QByteArray full = Body(kind, lid, cid, body);
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    insert.addBindValue(full);
    if (!insert.exec()) {
        // Not stored: keep it in memory so that it is neither lost nor mistaken for a stored row.
        unstored.append(full);
        if (!storeOnly)
            Send(-1, full);
        return;
    }
    if (!storeOnly)
        Send(insert.lastInsertId().toLongLong(), full);
}

void UploadQueue::ResendStored()
{
    QSqlQuery rows;
    if (!rows.exec(QStringLiteral("SELECT * FROM uploads")))
        return;
    while (rows.next())
        Send(rows.value(0).toLongLong(), rows.value(1).toByteArray());
}

void UploadQueue::StoreUnsent()
{
    QSqlQuery insert;
    insert.prepare(QStringLiteral("INSERT INTO uploads (body) VALUES (?)"));
    for (auto it = unstored.begin(); it != unstored.end();) {
        insert.addBindValue(*it);
        it = insert.exec() ? unstored.erase(it) : it + 1;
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
                QSqlQuery remove;
                remove.prepare(QStringLiteral("DELETE FROM uploads WHERE id = ?"));
                remove.addBindValue(row);
                remove.exec();
            } else {
                unstored.removeOne(body);
            }
        }
        emit Replied(row, accepted);
    });
}
