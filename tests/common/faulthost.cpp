/*
 * Serves scripted HTTP faults to a test over loopback. Accept hooks each new socket to Handle.
 * Handle gathers bytes until the header ends, records the request, and takes the next scripted
 * answer, or the fallback once the script is used up. Respond then writes a header and all, part
 * or none of the content from the requested offset. A Slow answer goes on through Trickle, whose
 * timer steps run on the event loop. The script, the request log and the content are shared by
 * every connection in the order requests arrive.
 */
#include "faulthost.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

const char *const kBuffered = "faultHostRequest";

// Unknown codes get the reason "Fault". Every answer closes the connection and names its length,
// so a client that reads fewer bytes than Content-Length can tell the body was cut.
QByteArray Head(int status, qint64 length, const QByteArray &extra = {})
{
    QByteArray reason = status == 200 ? "OK" : status == 302 ? "Found" : status == 404 ? "Not Found"
                      : status == 500 ? "Internal Server Error" : "Fault";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: application/octet-stream\r\n"
           "Content-Length: " + QByteArray::number(length) + "\r\n" + extra + "Connection: close\r\n\r\n";
}

}  // namespace

FaultHost::FaultHost(QObject *parent) : QObject(parent), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &FaultHost::Accept);
}

bool FaultHost::Listen()
{
    clock.start();
    return server->listen(QHostAddress::LocalHost, 0);
}

quint16 FaultHost::Port() const { return server->serverPort(); }

QString FaultHost::Template() const { return QStringLiteral("127.0.0.1:%1/h%2/").arg(Port()).arg(QStringLiteral("%1")); }

// Sockets from nextPendingConnection are children of the server, and closed ones are deleted after
// disconnect, so only live connections are counted.
int FaultHost::OpenConnections() const
{
    int open = 0;
    for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void FaultHost::Accept()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Handle(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FaultHost::Handle(QTcpSocket *socket)
{
    // A request can arrive in several reads, so the bytes so far are kept on the socket itself
    // until the blank line that ends the header shows up.
    QByteArray buffered = socket->property(kBuffered).toByteArray() + socket->readAll();
    socket->setProperty(kBuffered, buffered);
    if (!buffered.contains("\r\n\r\n"))
        return;
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);  // one request per connection

    // The second word of the request line is the target, such as "/h2/file?bytes=400"; a missing
    // word gives an empty URL, and the path then matches no host.
    const QList<QByteArray> line = buffered.left(buffered.indexOf("\r\n")).split(' ');
    const QUrl url(QString::fromLatin1(line.value(1)));
    Request request;
    request.path = url.path();
    request.query = QUrlQuery(url);
    request.atMs = clock.elapsed();
    static const QRegularExpression hostPath(QStringLiteral("^/h(\\d+)/"));
    const auto match = hostPath.match(request.path);
    if (match.hasMatch())
        request.host = match.captured(1).toInt();
    requests.append(request);

    // The offset is clamped to [0, content size]: with 1000 bytes of content, "bytes=1500" serves
    // from 1000 (an empty body) and a missing "bytes" reads as 0.
    const Answer answer = script.isEmpty() ? fallback : script.takeFirst();
    Respond(socket, answer, std::clamp<qint64>(request.Value("bytes"), 0, content.size()));
}

void FaultHost::Respond(QTcpSocket *socket, const Answer &answer, qint64 offset)
{
    // With 1000 bytes of content and offset 400, body holds the last 600 bytes.
    const QByteArray body = content.mid(int(offset));
    switch (answer.kind) {
    case Answer::Serve:
        socket->write(Head(200, body.size()) + body);
        socket->disconnectFromHost();
        break;
    case Answer::Status: {
        const QByteArray page = "<html>status " + QByteArray::number(answer.status) + "</html>";
        const QByteArray location =
            answer.status >= 300 && answer.status < 400 ? "Location: http://127.0.0.1:9/elsewhere\r\n" : "";
        socket->write(Head(answer.status, page.size(), location) + page);
        socket->disconnectFromHost();
        break;
    }
    case Answer::Cut:
        // The header still claims the full body; CutAfter(100) at offset 400 of 1000 bytes
        // announces 600 and sends 100.
        socket->write(Head(200, body.size()) + body.left(int(answer.bytes)));
        socket->flush();
        socket->disconnectFromHost();  // after what is queued: the body ends early
        break;
    case Answer::Stall:
        socket->write(Head(200, body.size()) + body.left(int(answer.bytes)));
        break;  // and nothing more until the client gives up
    case Answer::Short:
        // Unlike Cut, the header announces only the bytes sent, so the transfer looks complete but
        // holds less than was asked for.
        socket->write(Head(200, answer.bytes) + body.left(int(answer.bytes)));
        socket->disconnectFromHost();
        break;
    case Answer::Whole:
        // Whole ignores the offset, so the client gets the file from its start even after asking
        // to resume.
        socket->write(Head(200, content.size()) + content);
        socket->disconnectFromHost();
        break;
    case Answer::Slow:
        socket->write(Head(200, body.size()));
        Trickle(socket, body, answer.chunk, answer.intervalMs);
        break;
    }
}

void FaultHost::Trickle(QTcpSocket *socket, QByteArray rest, int chunk, int intervalMs)
{
    // The socket is deleted later once it disconnects, so the pointer is checked before each timed
    // step; the timer is parented to the host, so no step fires after the host is gone.
    QPointer<QTcpSocket> alive(socket);
    socket->write(rest.left(chunk));
    rest.remove(0, chunk);
    // When the last chunk has been written the connection closes; e.g. 10 bytes in chunks of 4 go
    // as 4, 4 and 2.
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(intervalMs, this, [this, alive, rest, chunk, intervalMs] {
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
            Trickle(alive, rest, chunk, intervalMs);
    });
}
