#pragma once
// Runs Debian's nginx as a Lumora delivery host for one test or benchmark: the configuration of
// deploy/nginx/ with its own folder for pid, logs, socket and temporary files, listening on a free port
// of 127.0.0.1 only. Every host number of the template reaches the same course folders.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class NginxProcess {
public:
    NginxProcess();
    ~NginxProcess();  // stops nginx
    NginxProcess(const NginxProcess &) = delete;
    NginxProcess &operator=(const NginxProcess &) = delete;

    // Serves the folders under root; rate limits every answer to that many bytes a second (0 = none).
    // False when nginx did not come up; errorText() says why.
    bool start(const QString &root, qint64 rate = 0, int timeoutMs = 10000);
    void stop();

    int port() const { return port_; }
    // The player's delivery template: "127.0.0.1:<port>/h%1/".
    QString hostTemplate() const;
    QString errorText() const { return errors_; }
    QString accessLog() const;

private:
    bool startOnce(const QString &root, qint64 rate, int timeoutMs);

    QProcess process_;
    QTemporaryDir dir_;
    int port_ = 0;
    QString errors_;
};
