#include "store/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

const char *const kSchema[] = {
    "CREATE TABLE packages (lid BLOB PRIMARY KEY, user BLOB, info TEXT)",
    "CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER, star INTEGER, "
    "last INTEGER, PRIMARY KEY (lid, cid))",
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, lid BLOB, cid BLOB, mid BLOB, low INTEGER, "
    "size INTEGER, name TEXT)",
    "CREATE UNIQUE INDEX uniq ON downloads (lid, cid, mid, low)",
    "CREATE TABLE uploads (id INTEGER PRIMARY KEY AUTOINCREMENT, body BLOB)",
    "CREATE TABLE metas (id BLOB, key INTEGER, num INTEGER, buf BLOB, PRIMARY KEY (id, key))",
    "CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
    "INSERT INTO configs (key, val) VALUES ('ver', '1')",
};

// SQLite opens any file lazily; only a first read of the schema finds out whether it is a database.
bool IsDatabase(QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) && q.next();
}

int StoreVersion(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT val FROM configs WHERE key='ver'")) || !q.next())
        return 0;  // a new file has no configs table yet
    return q.value(0).toString().toInt();
}

void CreateSchema(QSqlDatabase &db)
{
    QSqlQuery q(db);
    for (const char *statement : kSchema)
        q.exec(QString::fromLatin1(statement));  // single failures are not checked; the version row decides
}

// Brings the course rows of the older store over once; their documents are fetched again at next opening.
void ImportOld(QSqlDatabase &db, const QString &oldPath)
{
    const QString name = QStringLiteral("qv4");
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        old.setDatabaseName(oldPath);
        old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!old.open()) {
            old = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            return;
        }
        QSqlQuery rows(old);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, ?, ?)"));
        if (rows.exec(QStringLiteral("SELECT * FROM courses"))) {
            while (rows.next()) {
                insert.addBindValue(rows.value(QStringLiteral("lid")).toByteArray());
                insert.addBindValue(rows.value(QStringLiteral("cid")).toByteArray());
                insert.addBindValue(rows.value(QStringLiteral("info")).toString());
                insert.addBindValue(rows.value(QStringLiteral("path")).toString());
                insert.exec();  // an existing key fails and is skipped
            }
        }
        rows.finish();
        old.close();
    }
    QSqlDatabase::removeDatabase(name);

    const QFileInfo info(oldPath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm"));
    QFile::rename(oldPath, info.dir().filePath(QStringLiteral("qv4@") + stamp + QStringLiteral(".db")));
}

}  // namespace

QString StoreFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString StoreFile()
{
    return QDir(StoreFolder()).filePath(QStringLiteral("qv5.db"));
}

bool OpenStore()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    const QString folder = StoreFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    db.setDatabaseName(QDir(folder).filePath(QStringLiteral("qv5.db")));
    if (!db.open())
        return false;
    if (!IsDatabase(db)) {
        db.close();  // nothing is written: the user's file stays for them to save or remove
        return false;
    }

    const int version = StoreVersion(db);
    if (version == 0)
        CreateSchema(db);
    else if (version != 1)
        return true;  // a newer store is used as it is

    const QString oldPath = QDir(folder).filePath(QStringLiteral("qv.db"));
    if (QFile::exists(oldPath))
        ImportOld(db, oldPath);
    return true;
}

namespace Store {

Transaction::Transaction()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    active = db.isOpen() && db.transaction();
}

Transaction::~Transaction()
{
    if (active)
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).rollback();
}

bool Transaction::Commit()
{
    if (!active)
        return false;
    active = false;
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.commit())
        return true;
    db.rollback();
    return false;
}

}  // namespace Store

void ResetStore()
{
    const QString file = QSqlDatabase::database().databaseName();
    {
        QSqlDatabase db = QSqlDatabase::database();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    QFile::remove(file);  // a failure is not reported: the new instance opens the old file again
}
