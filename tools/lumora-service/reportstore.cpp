#include "reportstore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <utility>

namespace {

const char *const connectionName = "lumora-service";

QVariant Hex(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant(QVariant::String) : QVariant(QString::fromLatin1(bytes.toHex()));
}

QVariant Optional(int value)
{
    return value < 0 ? QVariant(QVariant::Int) : QVariant(value);
}

// Runs work on a fresh connection and removes it again, all on the calling thread.
bool WithDatabase(const QString &path, QString *error, const std::function<bool(QSqlDatabase &)> &work)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open())
            *error = db.lastError().text();
        else
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    return ok;
}

bool Run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

}  // namespace

ReportStore::ReportStore(QString path)
    : path_(std::move(path))
{
}

bool ReportStore::Open(QString *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [error](QSqlDatabase &db) {
        const QStringList statements = {
            QStringLiteral("PRAGMA journal_mode=WAL"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                           "body BLOB, received INTEGER, client TEXT, build INTEGER, lid TEXT, cid TEXT, item TEXT, "
                           "correct INTEGER, answers TEXT, stretches TEXT, passed INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS requests (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                           "body BLOB, received INTEGER, client TEXT, build INTEGER, lid TEXT, cid TEXT, item TEXT, "
                           "sync INTEGER, status INTEGER, answer TEXT)"),
        };
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                *error = query.lastError().text();
                return false;
            }
        }
        return true;
    });
}

bool ReportStore::AddReport(const ReceivedRequest &report, QString *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO reports (type, body, received, client, build, lid, cid, item, correct, answers, stretches, "
            "passed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(report.type);
        query.addBindValue(report.body);
        query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        query.addBindValue(Hex(report.client));
        query.addBindValue(Optional(report.build));
        query.addBindValue(Hex(report.lid));
        query.addBindValue(Hex(report.cid));
        query.addBindValue(Hex(report.item));
        query.addBindValue(Optional(report.correct));
        query.addBindValue(report.type == 111 ? QVariant(report.answers) : QVariant(QVariant::String));
        query.addBindValue(report.type == 110 ? QVariant(report.stretches) : QVariant(QVariant::String));
        query.addBindValue(Optional(report.passed));
        return Run(query, error);
    });
}

bool ReportStore::AddRequest(const ReceivedRequest &request, QString *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "INSERT INTO requests (type, body, received, client, build, lid, cid, item, sync, status, answer) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        query.addBindValue(request.type);
        query.addBindValue(request.body);
        query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        query.addBindValue(Hex(request.client));
        query.addBindValue(Optional(request.build));
        query.addBindValue(Hex(request.lid));
        query.addBindValue(Hex(request.cid));
        query.addBindValue(Hex(request.item));
        query.addBindValue(request.type == 11 ? QVariant(request.sync) : QVariant(QVariant::LongLong));
        query.addBindValue(request.status);
        query.addBindValue(request.answer);
        return Run(query, error);
    });
}

QStringList ReportStore::PassedExams(const QByteArray &lid, QString *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList exams;
    const bool ok = WithDatabase(path_, error, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(
            "SELECT item FROM reports WHERE type = 111 AND passed = 1 AND lid = ? GROUP BY item ORDER BY MIN(id)"));
        query.addBindValue(QString::fromLatin1(lid.toHex()));
        if (!Run(query, error))
            return false;
        while (query.next())
            exams.append(query.value(0).toString());
        return true;
    });
    return ok ? exams : QStringList();
}
