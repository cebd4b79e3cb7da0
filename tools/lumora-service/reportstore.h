#pragma once
// The service's own SQLite file: reports (110, 111) in "reports", course requests and start checks in
// "requests", and every HTTP request with its status in "hits", so tests can read what arrived. Every call opens its own short-lived connection under one
// mutex, which keeps Qt's per-thread connection rule on httplib's worker threads.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

struct ReceivedRequest {
    int type = 0;
    QByteArray body;
    QByteArray client;       // 16-byte installation identifier; empty for start checks
    int build = -1;          // -1 where the request has no client block
    QByteArray lid;
    QByteArray cid;          // empty for start checks
    QByteArray item;         // media id (110), exam id (111, 50)
    qint64 sync = 0;         // course request only
    int correct = -1;        // exam result only
    QString answers;         // exam result: "question:index,..." in payload order
    QString stretches;       // viewing report: "start-end,..." in fives of seconds
    int passed = -1;         // exam result: 1/0 by the course document, -1 when the exam is unknown
    int status = 200;        // what the service answered (requests table)
    QString answer;          // short note of the answer (requests table)
};

class ReportStore {
public:
    explicit ReportStore(QString path);

    bool Open(QString *error);
    bool AddReport(const ReceivedRequest &report, QString *error);
    bool AddRequest(const ReceivedRequest &request, QString *error);
    bool AddHit(const QString &method, const QString &target, const QString &path, int status, QString *error);
    // Exam ids (24 hex digits) with a passing result stored for this package.
    QStringList PassedExams(const QByteArray &lid, QString *error);

private:
    QString path_;
    std::mutex mutex_;
};
