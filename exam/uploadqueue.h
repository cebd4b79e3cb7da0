#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QVector>
#include <functional>

class QNetworkAccessManager;

// Reports on their way to the course service. Each is stored in "uploads" before it is sent and deleted
// only after the service accepted it; rows left behind are sent again at the next start. GUI thread only.
class UploadQueue : public QObject {
    Q_OBJECT
public:
    UploadQueue(QNetworkAccessManager *network, QObject *parent);

    // Kinds of new reports; the request type is 109 - kind.
    static constexpr int kViewingReport = -1;  // type 110
    static constexpr int kExamResult = -2;     // type 111

    // kind < 0: a new report (-1 viewing, -2 exam result) whose payload is body, for the course (lid, cid);
    // storeOnly keeps it for the next start. kind >= 0: sends the stored row with that id, body its bytes.
    void Upload(int kind, const QByteArray &body, bool storeOnly, const QByteArray &lid = {},
                const QByteArray &cid = {});

    // A new report stored inside the caller's transaction and sent by Release once that is over: sent
    // earlier, a rolled-back row's number could reach the service and its yes delete a later report.
    struct Pending {
        qint64 row = -1;
        QByteArray body;
    };
    Pending Keep(int kind, const QByteArray &payload, const QByteArray &lid, const QByteArray &cid);
    // Whether the store holds the kept report's row, whatever became of the transaction: SQLite rolls some
    // back by itself and runs the statements after them on their own.
    static bool Holds(const Pending &pending);
    // stored: its row holds (the transaction committed, or Holds); otherwise the report is kept in memory
    // like one the store refused. storeOnly as for Upload. dropOther (for a report kept in memory) removes another copy
    // of it from the store: run once the service accepted it, or with storing it in one transaction.
    void Release(const Pending &pending, bool stored, bool storeOnly,
                 const std::function<bool()> &dropOther = {});

    // Sends every stored row, in table order, without waiting for earlier replies.
    void ResendStored();

    // Stores the reports that could not be stored when they were made and have not been accepted yet.
    void StoreUnsent();

    // Request body of a new report: type 109 - kind, version 1, client block, lid, cid, payload.
    static QByteArray Body(int kind, const QByteArray &lid, const QByteArray &cid, const QByteArray &payload);
    // Viewing report payload: the item's id, then every stretch (from, to) as two 16-bit big-endian numbers
    // in the report's units of 5 media seconds.
    static QByteArray ViewingPayload(const QByteArray &mid, const QVector<QPair<quint16, quint16>> &stretches);
    // Media seconds in those units, to the nearest unit.
    static quint16 Units(int seconds);

signals:
    // A reply came back for a report; row is -1 for a report the store had refused.
    void Replied(qint64 row, bool accepted);

private:
    void Send(qint64 row, const QByteArray &body);

    QNetworkAccessManager *network;
    struct Unstored {
        QByteArray body;
        std::function<bool()> dropOther;
    };
    QList<Unstored> unstored;  // bodies the store refused, kept until accepted or stored
};
