/*
 * Runs the course service as a child process for a test. start adds "--port 0" and a database path
 * unless the arguments give one, then reads the service's first output line, "port N", to learn
 * where it listens. stop ends the process and gives its exit code. rows opens the same SQLite file
 * on its own short-lived connection, so a test can inspect what the service stored.
 */
#include "serviceprocess.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// query() appends this id to every request query.
const char *const defaultBrandId = "4c756d6f7261506c61796572";

}  // namespace

ServiceProcess::ServiceProcess()
{
    process_.setProgram(QStringLiteral(LUMORA_BINARY_DIR "/lumora-service"));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

ServiceProcess::~ServiceProcess()
{
    stop();
}

bool ServiceProcess::start(const QStringList &arguments, int timeoutMs)
{
    stop();
    errors_.clear();
    port_ = 0;
    // "--port 0" comes first, so a test's own "--port" given later in arguments follows it.
    QStringList all = {QStringLiteral("--port"), QStringLiteral("0")};
    all += arguments;
    // The value after the test's "--db" is taken as the database path; without one, the private
    // folder's service.db is used and passed on.
    const int db = arguments.indexOf(QStringLiteral("--db"));
    if (db >= 0 && db + 1 < arguments.size()) {
        dbPath_ = arguments.at(db + 1);
    } else {
        dbPath_ = dir_.filePath(QStringLiteral("service.db"));
        all += {QStringLiteral("--db"), dbPath_};
    }
    https_ = arguments.contains(QStringLiteral("--cert"));
    process_.setArguments(all);
    process_.start();
    if (!process_.waitForStarted(timeoutMs)) {
        errors_ = process_.errorString();
        return false;
    }

    QDeadlineTimer deadline(timeoutMs);
    // Each wait lasts between 1 and 1000 ms and never past the deadline, so an exit or a line is
    // noticed within a second.
    while (!process_.canReadLine() && process_.state() == QProcess::Running && !deadline.hasExpired())
        process_.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
    const QByteArray line = process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    // "port 43125" gives 43125 from the text after "port "; a zero, a non-number or any other line
    // counts as failure.
    if (line.startsWith("port ")) {
        bool ok = false;
        port_ = line.mid(5).toInt(&ok);
        if (ok && port_ > 0)
            return true;
    }
    // The process gets a second to end so its standard error is complete before it is kept as the
    // reason.
    process_.waitForFinished(1000);
    errors_ = QStringLiteral("no port line (got \"%1\"): %2")
                  .arg(QString::fromUtf8(line), QString::fromUtf8(process_.readAllStandardError()));
    stop();
    port_ = 0;
    return false;
}

int ServiceProcess::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.terminate();
    if (process_.waitForFinished(5000))
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    process_.kill();
    process_.waitForFinished(5000);
    return -1;
}

bool ServiceProcess::isRunning() const
{
    return process_.state() == QProcess::Running;
}

QUrl ServiceProcess::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(https_ ? "https" : "http").arg(port_));
}

QString ServiceProcess::errorText() const
{
    // Reading standard error consumes it, so each read is added to what was kept before.
    errors_ += QString::fromUtf8(process_.readAllStandardError());
    return errors_;
}

QVector<QVariantMap> ServiceProcess::rows(const QString &sql, const QVariantList &values) const
{
    // The connection name includes this object's address, so two ServiceProcess objects never
    // share a connection.
    const QString name = QStringLiteral("serviceprocess-%1").arg(quintptr(this));
    QVector<QVariantMap> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath_);
        // The service writes the same file, so queries wait up to 10 seconds for its lock instead
        // of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec()) {
                while (query.next()) {
                    QVariantMap row;
                    const QSqlRecord record = query.record();
                    for (int i = 0; i < record.count(); ++i)
                        row.insert(record.fieldName(i), query.value(i));
                    result.append(row);
                }
            } else {
                qWarning("ServiceProcess::rows: %s", qPrintable(query.lastError().text()));
            }
        } else {
            qWarning("ServiceProcess::rows: %s", qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString ServiceProcess::query()
{
    return QStringLiteral("?p=1&v=33&u=") + QLatin1String(defaultBrandId);
}
