#include "tests/common/deliveryrouter.h"

#include "tests/common/faulthost.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
const char *const kBuffered = "deliveryRouterHead";
constexpr char kTlsHandshake = 0x16;  // the first byte of a TLS client hello record
}  // namespace

DeliveryRouter::DeliveryRouter(QObject *parent) : QObject(parent), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &DeliveryRouter::Accept);
}

bool DeliveryRouter::Listen()
{
    return server->listen(QHostAddress::LocalHost, 0);
}

QString DeliveryRouter::Template() const
{
    return QStringLiteral("127.0.0.1:%1/h%2/").arg(server->serverPort()).arg(QStringLiteral("%1"));
}

void DeliveryRouter::Accept()
{
    while (QTcpSocket *client = server->nextPendingConnection()) {
        connect(client, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void DeliveryRouter::Read(QTcpSocket *client)
{
    const QByteArray buffered = client->property(kBuffered).toByteArray() + client->readAll();
    if (buffered.startsWith(kTlsHandshake)) {
        ++refused;
        disconnect(client, &QTcpSocket::readyRead, this, nullptr);
        client->abort();
        client->deleteLater();
        return;
    }
    client->setProperty(kBuffered, buffered);
    if (!buffered.contains("\r\n\r\n"))
        return;
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);

    const QUrl url(QString::fromLatin1(buffered.left(buffered.indexOf("\r\n")).split(' ').value(1)));
    FaultHost *host = routes.value(url.path().section(QLatin1Char('/'), -1));
    if (!host) {
        ++unrouted;
        client->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    Pipe(client, host->Port(), buffered);
}

void DeliveryRouter::Pipe(QTcpSocket *client, quint16 port, const QByteArray &head)
{
    // A child of the client: it goes when the client's connection is deleted.
    auto *backend = new QTcpSocket(client);
    connect(backend, &QTcpSocket::connected, backend, [backend, head] { backend->write(head); });
    connect(backend, &QTcpSocket::readyRead, client, [client, backend] { client->write(backend->readAll()); });
    connect(client, &QTcpSocket::readyRead, backend, [client, backend] { backend->write(client->readAll()); });
    // The host's close (a cut, or the end of an answer) reaches the client after what was sent before it.
    auto hostClosed = [client, backend] {
        if (client->state() != QAbstractSocket::ConnectedState)
            return;
        client->write(backend->readAll());
        client->disconnectFromHost();
    };
    connect(backend, &QTcpSocket::disconnected, client, hostClosed);
    connect(backend, &QTcpSocket::errorOccurred, client, hostClosed);
    // The client giving up (a time-out on a stalled answer) closes the host's side too.
    connect(client, &QTcpSocket::disconnected, backend, [backend] { backend->abort(); });
    backend->connectToHost(QHostAddress::LocalHost, port);
}
