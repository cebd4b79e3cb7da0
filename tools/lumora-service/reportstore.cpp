/*
 * Keeps the service's SQLite record. Each public call takes mutex_, then WithDatabase opens a
 * connection under one fixed name, runs the work and removes the connection again, so no
 * connection outlives a call or moves between threads. Open must run first to set WAL mode and
 * create the tables. The Add calls build a column list from CommonColumns plus table-specific
 * fields, and Insert turns it into a prepared INSERT with bound values. PassedExams reads back
 * passing exam results for one lid, which feeds the course request's account record.
 */
#include "reportstore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QPair>
#include <QVariant>
#include <QVector>

#include <functional>
#include <utility>

namespace {

// There is one fixed connection name, so two calls open at once would collide; every caller
// therefore holds mutex_ around WithDatabase.
const char *const connectionName = "lumora-service";

QVariant Hex(const QByteArray &bytes)
{
    // Empty bytes are stored as NULL and other bytes as lowercase hex, so a start check's empty
    // cid and client become NULL.
    return bytes.isEmpty() ? QVariant(QVariant::String) : QVariant(QString::fromLatin1(bytes.toHex()));
}

QVariant Optional(int value)
{
    // The -1 markers for build, correct and passed become NULL integers in the table.
    return value < 0 ? QVariant(QVariant::Int) : QVariant(value);
}

// Runs work on a fresh connection and removes it again, all on the calling thread.
bool WithDatabase(const QString &path, QString *error, const std::function<bool(QSqlDatabase &)> &work)
{
    bool ok = false;
    {
        // The handle lives in an inner block so it is destroyed before removeDatabase, which Qt
        // expects to run with no live handle to that connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
        db.setDatabaseName(path);
        // A lock held by another process, such as a test reading the file, is waited on for up to
        // 10 seconds before the statement fails.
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
    // WAL mode lets another process read while the service writes. IF NOT EXISTS keeps the rows
    // already in a file that is reused. The statements run in order and stop at the first failure.
    return WithDatabase(path_, error, [error](QSqlDatabase &db) {
        const QStringList statements = {
            QStringLiteral("PRAGMA journal_mode=WAL"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS reports (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                           "body BLOB, received INTEGER, client TEXT, build INTEGER, lid TEXT, cid TEXT, item TEXT, "
                           "correct INTEGER, answers TEXT, stretches TEXT, passed INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS requests (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                           "body BLOB, received INTEGER, client TEXT, build INTEGER, lid TEXT, cid TEXT, item TEXT, "
                           "sync INTEGER, status INTEGER, answer TEXT)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS hits (id INTEGER PRIMARY KEY AUTOINCREMENT, received INTEGER, "
                           "method TEXT, target TEXT, path TEXT, status INTEGER)"),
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

using Columns = QVector<QPair<QString, QVariant>>;

namespace {

Columns CommonColumns(const ReceivedRequest &request)
{
    return {{QStringLiteral("type"), request.type},
            {QStringLiteral("body"), request.body},
            {QStringLiteral("received"), QDateTime::currentMSecsSinceEpoch()},
            {QStringLiteral("client"), Hex(request.client)},
            {QStringLiteral("build"), Optional(request.build)},
            {QStringLiteral("lid"), Hex(request.lid)},
            {QStringLiteral("cid"), Hex(request.cid)},
            {QStringLiteral("item"), Hex(request.item)}};
}

bool Insert(QSqlDatabase &db, const QString &table, const Columns &columns, QString *error)
{
    QStringList names;
    QStringList marks;
    // There is one name and one "?" per column in list order, and the values below are bound by
    // position in that same order.
    for (const auto &column : columns) {
        names.append(column.first);
        marks.append(QStringLiteral("?"));
    }
    QSqlQuery query(db);
    // sql-names-only: the table and column names are our own constants; every value is bound
    query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const auto &column : columns)
        query.addBindValue(column.second);
    return Run(query, error);
}

}  // namespace

bool ReportStore::AddReport(const ReceivedRequest &report, QString *error)
{
    const bool exam = report.type == 111;
    // Exam results fill answers and leave stretches NULL, and viewing reports do the reverse.
    const Columns columns = CommonColumns(report) + Columns{
        {QStringLiteral("correct"), Optional(report.correct)},
        {QStringLiteral("answers"), exam ? QVariant(report.answers) : QVariant(QVariant::String)},
        {QStringLiteral("stretches"), exam ? QVariant(QVariant::String) : QVariant(report.stretches)},
        {QStringLiteral("passed"), Optional(report.passed)}};
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [&](QSqlDatabase &db) { return Insert(db, QStringLiteral("reports"), columns, error); });
}

bool ReportStore::AddRequest(const ReceivedRequest &request, QString *error)
{
    const Columns columns = CommonColumns(request) + Columns{
        {QStringLiteral("sync"), request.type == 11 ? QVariant(request.sync) : QVariant(QVariant::LongLong)},
        {QStringLiteral("status"), request.status},
        {QStringLiteral("answer"), request.answer}};
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [&](QSqlDatabase &db) { return Insert(db, QStringLiteral("requests"), columns, error); });
}

bool ReportStore::AddHit(const QString &method, const QString &target, const QString &path, int status,
                         QString *error)
{
    const Columns columns{{QStringLiteral("received"), QDateTime::currentMSecsSinceEpoch()},
                          {QStringLiteral("method"), method},
                          {QStringLiteral("target"), target},
                          {QStringLiteral("path"), path},
                          {QStringLiteral("status"), status}};
    std::lock_guard<std::mutex> lock(mutex_);
    return WithDatabase(path_, error, [&](QSqlDatabase &db) { return Insert(db, QStringLiteral("hits"), columns, error); });
}

QStringList ReportStore::PassedExams(const QByteArray &lid, QString *error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList exams;
    const bool ok = WithDatabase(path_, error, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // GROUP BY lists each exam once, and ORDER BY MIN(id) orders exams by their first passing
        // report.
        query.prepare(QStringLiteral(
            "SELECT item FROM reports WHERE type = 111 AND passed = 1 AND lid = ? GROUP BY item ORDER BY MIN(id)"));
        // The lid is bound as lowercase hex, the same form Hex stores.
        query.addBindValue(QString::fromLatin1(lid.toHex()));
        if (!Run(query, error))
            return false;
        while (query.next())
            exams.append(query.value(0).toString());
        return true;
    });
    // On failure the list is empty and error is set, which is how the caller tells "none passed"
    // apart from a read failure.
    return ok ? exams : QStringList();
}
