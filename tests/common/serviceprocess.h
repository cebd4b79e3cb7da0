#pragma once
// Runs the reference course service (lumora-service) for one test on a free loopback port, with its
// database in a private temporary folder unless the arguments name one. Lives on the test's thread.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

class ServiceProcess {
public:
    ServiceProcess();
    ~ServiceProcess();  // stops the service
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    // Starts "lumora-service --port 0" plus the arguments and waits for its port line. False when it
    // did not come up in time; errorText() then says why.
    bool start(const QStringList &arguments = {}, int timeoutMs = 15000);
    // Asks the service to end (SIGTERM) and returns its exit code, or -1 when it had to be killed.
    int stop();

    bool isRunning() const;
    int port() const { return port_; }
    // The endpoint without query, e.g. "http://127.0.0.1:43125/" (https with --cert).
    QUrl baseUrl() const;
    QString dbPath() const { return dbPath_; }
    // What the service wrote to standard error so far, and why start() failed.
    QString errorText() const;

    // Runs a SELECT on the service's database and returns its rows by column name.
    QVector<QVariantMap> rows(const QString &sql, const QVariantList &values = {}) const;

    // The query every request carries: "?p=1&v=33&u=" + the brand id the service accepts by default.
    static QString query();

private:
    mutable QProcess process_;  // reading standard error is not a change of the service
    QTemporaryDir dir_;
    QString dbPath_;
    int port_ = 0;
    bool https_ = false;
    mutable QString errors_;
};
