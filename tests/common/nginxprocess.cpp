/*
 * Runs nginx for a test. start retries startOnce, which picks a free port, writes nginx.conf from
 * the source tree's template into the private temporary folder, starts nginx with that folder as
 * its prefix and waits until the port takes a connection. Failures leave the reason in errors_,
 * with nginx's output and error log when nginx ran. stop is called before each attempt and by the
 * destructor, so at most one nginx runs per object.
 */
#include "nginxprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace {

int FreePort()
{
    QTcpServer probe;
    // The probe server closes when it goes out of scope, which frees the port for nginx but also
    // lets another process take it; start retries for that case.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString UserName()
{
    const passwd *entry = getpwuid(getuid());
    // When the user has no passwd entry, "nobody" goes into the configuration.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("nobody");
}

}  // namespace

NginxProcess::NginxProcess()
{
    process_.setProgram(QStringLiteral("nginx"));
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

NginxProcess::~NginxProcess() { stop(); }

QString NginxProcess::hostTemplate() const { return QStringLiteral("127.0.0.1:%1/h%2/").arg(port_).arg(QStringLiteral("%1")); }

QString NginxProcess::accessLog() const
{
    QFile log(dir_.filePath(QStringLiteral("access.log")));
    // An empty string when nginx has not yet written the log or the folder cannot be read.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool NginxProcess::start(const QString &root, qint64 rate, int timeoutMs)
{
    // The free port may be taken between the probe and nginx's bind: try a few.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (startOnce(root, rate, timeoutMs))
            return true;
    return false;
}

bool NginxProcess::startOnce(const QString &root, qint64 rate, int timeoutMs)
{
    // Stopping first lets a retry or a second start reuse the same folder and object.
    stop();
    errors_.clear();
    port_ = FreePort();
    QFile in(QStringLiteral(LUMORA_SOURCE_DIR "/deploy/nginx/test/nginx.conf.in"));
    if (!dir_.isValid() || port_ == 0 || !in.open(QIODevice::ReadOnly)) {
        errors_ = QStringLiteral("no folder, port or configuration template");
        return false;
    }
    QString config = QString::fromUtf8(in.readAll());
    // Each @NAME@ marker in the template is replaced by this run's folder, document root, port,
    // deploy folder, rate and user.
    config.replace(QStringLiteral("@DIR@"), dir_.path())
        .replace(QStringLiteral("@ROOT@"), root)
        .replace(QStringLiteral("@PORT@"), QString::number(port_))
        .replace(QStringLiteral("@DEPLOY@"), QStringLiteral(LUMORA_SOURCE_DIR "/deploy/nginx"))
        .replace(QStringLiteral("@RATE@"), QString::number(rate))
        .replace(QStringLiteral("@USER@"), UserName());
    const QString configPath = dir_.filePath(QStringLiteral("nginx.conf"));
    QFile out(configPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(config.toUtf8()) < 0) {
        errors_ = QStringLiteral("cannot write %1").arg(configPath);
        return false;
    }
    out.close();

    // "-p" makes nginx resolve its relative paths, such as logs and pid, inside the temporary
    // folder.
    process_.setArguments({QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"), configPath});
    process_.start();
    if (!process_.waitForStarted(timeoutMs)) {
        errors_ = process_.errorString();
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    // nginx forks and binds after it has started, so readiness is known only when a connection
    // succeeds; the loop ends early if nginx exits.
    while (process_.state() == QProcess::Running && !deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    // Both the merged console output and error.log are kept, since a bad configuration is reported
    // in either.
    process_.waitForFinished(1000);
    QFile log(dir_.filePath(QStringLiteral("error.log")));
    errors_ = QString::fromUtf8(process_.readAll()) +
              (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
    stop();
    return false;
}

void NginxProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();  // nginx's fast shutdown
    // After five seconds without an exit the process is killed and then waited for again.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
