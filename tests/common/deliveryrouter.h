#pragma once
// One delivery address in front of several fault hosts, one per media file, for tests where a queue
// fetches many files from the same hosts: a request goes to the fault host registered for the file name
// at the end of its path, and bytes and closes pass through both ways unchanged, so every host's faults
// (cuts, stalls, slow answers) reach the client as they are. A TLS handshake (an HTTPS attempt) is
// refused at once, as a plain HTTP server would. Lives on the thread that made it, like FaultHost.

#include <QHash>
#include <QObject>
#include <QString>

class FaultHost;
class QTcpServer;
class QTcpSocket;

class DeliveryRouter : public QObject {
public:
    explicit DeliveryRouter(QObject *parent = nullptr);

    bool Listen();  // a free port on 127.0.0.1
    // The player's delivery template for this address: "127.0.0.1:<port>/h%1/".
    QString Template() const;
    // Requests whose path ends in fileName go to host (which must be listening).
    void Route(const QString &fileName, FaultHost *host) { routes.insert(fileName, host); }

    int Refused() const { return refused; }    // TLS handshakes turned away
    int Unrouted() const { return unrouted; }  // requests for a file nobody serves (answered 404)

private:
    void Accept();
    void Read(QTcpSocket *client);
    void Pipe(QTcpSocket *client, quint16 port, const QByteArray &head);

    QTcpServer *server;
    QHash<QString, FaultHost *> routes;
    int refused = 0;
    int unrouted = 0;
};
