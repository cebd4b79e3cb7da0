#pragma once
// A delivery host for tests on 127.0.0.1 that misbehaves on cue. It serves one file for any path of the
// form "/h<N>/..." (N = the host number of the player's address template) from the offset in "?bytes=",
// and answers each request with the next entry of a script: a status, a transfer cut mid-body, a stall,
// a slow trickle, a clean but short transfer, or the whole file whatever "bytes" asked. It records every request it got. Lives on the thread
// that made it (the test's), so the test's event loop must run (QTRY_*, QSignalSpy::wait).

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <QVector>

class QTcpServer;
class QTcpSocket;

class FaultHost : public QObject {
public:
    struct Answer {
        enum Kind { Serve, Status, Cut, Stall, Slow, Short, Whole };
        Kind kind = Serve;
        int status = 200;    // Status: the code sent (302 carries a Location)
        qint64 bytes = 0;    // Cut, Stall, Short: body bytes sent before the fault
        int chunk = 0;       // Slow: bytes per step
        int intervalMs = 0;  // Slow: pause between steps

        static Answer Ok() { return {}; }
        static Answer Code(int status) { return {Status, status, 0, 0, 0}; }
        static Answer CutAfter(qint64 bytes) { return {Cut, 200, bytes, 0, 0}; }
        static Answer StallAfter(qint64 bytes) { return {Stall, 200, bytes, 0, 0}; }
        static Answer ShortAfter(qint64 bytes) { return {Short, 200, bytes, 0, 0}; }
        static Answer FromStart() { return {Whole, 200, 0, 0, 0}; }  // ignores "bytes"
        static Answer Trickle(int chunk, int intervalMs) { return {Slow, 200, 0, chunk, intervalMs}; }
    };

    struct Request {
        QString path;
        QUrlQuery query;
        int host = -1;  // N of "/h<N>/", -1 when the path has none
        qint64 atMs = 0;  // since Listen
        qint64 Value(const char *key) const { return query.queryItemValue(QLatin1String(key)).toLongLong(); }
    };

    explicit FaultHost(QObject *parent = nullptr);

    bool Listen();  // a free port on 127.0.0.1
    quint16 Port() const;
    // The player's delivery template for this host: "127.0.0.1:<port>/h%1/".
    QString Template() const;

    void SetContent(const QByteArray &bytes) { content = bytes; }
    // Answers in request order; when they run out, every request gets fallback (served whole by default).
    void SetScript(const QList<Answer> &answers) { script = answers; }
    void SetFallback(const Answer &answer) { fallback = answer; }

    const QVector<Request> &Requests() const { return requests; }
    int OpenConnections() const;

private:
    void Accept();
    void Handle(QTcpSocket *socket);
    void Respond(QTcpSocket *socket, const Answer &answer, qint64 offset);
    void Trickle(QTcpSocket *socket, QByteArray rest, int chunk, int intervalMs);

    QTcpServer *server;
    QByteArray content;
    QList<Answer> script;
    Answer fallback;
    QVector<Request> requests;
    QElapsedTimer clock;
};
