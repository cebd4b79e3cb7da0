/*
 * Checks how OpenStore prepares the store file in a TempStore folder. It covers schema and version
 * on a fresh folder, leaving a store of an unknown newer version as found, a single import from an
 * older file named qv.db, and failure when the folder cannot be made. Further tests check
 * constraints the schema must enforce on downloads and metas, and how ViewingLog hands a kept
 * report to uploads once the owner lock is free. Every check runs on the default SQLite connection
 * that OpenStore opens, and CloseDefaultStore is called before any reopening.
 */
#include "store/store.h"
#include "store/viewinglog.h"
#include "tests/common/tempstore.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Lists each schema object as type:name, leaving out SQLite's own sqlite_ objects, so a test can
// compare the whole schema at once.
QStringList SchemaObjects()
{
    QStringList names;
    QSqlQuery q(QStringLiteral("SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

int Count(const QString &sql)
{
    QSqlQuery q(sql);
    // Returns -1 when the query yields no row or fails, which a missing table also causes, so a
    // count of 0 proves the table exists.
    return q.next() ? q.value(0).toInt() : -1;
}

// Writes a SQLite file through a separate connection, runs the statements and closes it again.
void MakeDatabase(const QString &path, const QStringList &statements)
{
    {
        // A named connection keeps the default one, which OpenStore uses, untouched. The inner
        // block destroys db and q before removeDatabase, because Qt warns when a connection still
        // in use is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

QByteArray Id(char fill)
{
    // A 12-byte blob filled with one byte, so Id('a') and Id(1) are distinct identifiers.
    return QByteArray(12, fill);
}

}  // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void freshFolderGetsSchemaAndVersion();
    void newerVersionIsUsedUnchanged();
    void olderStoreIsImportedOnce();
    void unopenableOldStoreIsLeftAlone();
    void folderThatCannotBeCreatedFails();
    void downloadsAreUniquePerVariant();
    void positionIsReplaced();
    void pendingReportOfALiveInstanceStays();
};

void TestStore::freshFolderGetsSchemaAndVersion()
{
    TempStore store;
    QVERIFY(OpenStore());
    QVERIFY(QFile::exists(store.storeFile()));
    // The index uniq is listed alongside the tables. Both lists are sorted as strings because
    // SchemaObjects orders by name, not by the type:name text.
    const QStringList expected = {"table:configs", "table:courses", "table:downloads", "table:metas",
                                  "table:packages", "index:uniq", "table:uploads"};
    QStringList objects = SchemaObjects();
    objects.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(objects, sorted);
    QSqlQuery q(QStringLiteral("SELECT val FROM configs WHERE key='ver'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
    // The version row is the only config a fresh store holds.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM configs")), 1);

    // A second opening keeps the store as it is.
    CloseDefaultStore();
    QVERIFY(OpenStore());
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM configs")), 1);
}

void TestStore::newerVersionIsUsedUnchanged()
{
    TempStore store;
    QVERIFY(QDir().mkpath(store.storeFolder()));
    // A store claiming version 2 with only a configs table, placed beside an old qv.db that would
    // otherwise be imported.
    MakeDatabase(store.storeFile(), {"CREATE TABLE configs (key TEXT PRIMARY KEY, val BLOB)",
                                     "INSERT INTO configs (key, val) VALUES ('ver', '2')"});
    const QString old = QDir(store.storeFolder()).filePath("qv.db");
    MakeDatabase(old, {"CREATE TABLE courses (lid BLOB, cid BLOB, info TEXT, path TEXT)"});

    QVERIFY(OpenStore());
    // The schema stays as found: no tables are added to a store of a version this build does not
    // know.
    QCOMPARE(SchemaObjects(), QStringList{"table:configs"});
    QVERIFY(QFile::exists(old));  // no import from a store this build does not know
}

void TestStore::olderStoreIsImportedOnce()
{
    TempStore store;
    QVERIFY(QDir().mkpath(store.storeFolder()));
    const QString old = QDir(store.storeFolder()).filePath("qv.db");
    // Two old course rows under one lid. The first carries data and sync values that the import
    // must drop.
    MakeDatabase(old, {"CREATE TABLE courses (lid BLOB, cid BLOB, data BLOB, info TEXT, path TEXT, sync INTEGER)",
                       "INSERT INTO courses VALUES (x'" + Id('a').toHex() + "', x'" + Id('b').toHex() +
                           "', x'00ff', '{\"name\":\"One\"}', '/media/one', 77)",
                       "INSERT INTO courses VALUES (x'" + Id('a').toHex() + "', x'" + Id('c').toHex() +
                           "', NULL, '{\"name\":\"Two\"}', '/media/two', 5)"});

    QVERIFY(OpenStore());
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM courses")), 2);
    QSqlQuery q;
    // Each IS NULL column comes back as 1 or 0, so toBool below checks that data, sync, star and
    // last are NULL after the import.
    q.prepare(QStringLiteral("SELECT info, path, data IS NULL, sync IS NULL, star IS NULL, last IS NULL "
                             "FROM courses WHERE lid=? AND cid=?"));
    q.addBindValue(Id('a'));
    q.addBindValue(Id('b'));
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("{\"name\":\"One\"}"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("/media/one"));
    for (int column = 2; column < 6; ++column)
        QVERIFY2(q.value(column).toBool(), "document, stamp and times start empty");
    // Releases the active query so the connection closed below has no statement running.
    q.finish();

    QVERIFY(!QFile::exists(old));
    // The old file is renamed rather than deleted. Its new name must match qv4@ followed by digit
    // groups separated by dashes.
    const QStringList renamed = QDir(store.storeFolder()).entryList({"qv4@*.db"}, QDir::Files);
    QCOMPARE(renamed.size(), 1);
    QVERIFY(QRegularExpression("^qv4@\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.db$").match(renamed.first()).hasMatch());

    // The next start finds no old store and imports nothing again.
    QSqlQuery(QStringLiteral("DELETE FROM courses"));
    CloseDefaultStore();
    QVERIFY(OpenStore());
    // Courses was emptied just above and the old file is gone, so nothing refills the table. A
    // second import would have brought the count back to 2.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM courses")), 0);
}

void TestStore::unopenableOldStoreIsLeftAlone()
{
    TempStore store;
    QVERIFY(QDir().mkpath(store.storeFolder()));
    // A folder under the old name cannot be opened as a database.
    const QString old = QDir(store.storeFolder()).filePath("qv.db");
    // A directory sits at the old store's path. OpenStore must still succeed and must neither
    // remove nor rename it.
    QVERIFY(QDir().mkpath(old));
    QVERIFY(OpenStore());
    QVERIFY(QFileInfo(old).isDir());
    // A count of 0 rather than -1 shows that courses was created even though nothing was imported.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM courses")), 0);
}

void TestStore::folderThatCannotBeCreatedFails()
{
    TempStore store;
    // A plain file where the data folder should be: even root cannot create the store below it.
    QFile blocker(store.storeFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // mkpath fails on a path held by a file, and OpenStore must report that failure.
    QVERIFY(!OpenStore());
}

void TestStore::downloadsAreUniquePerVariant()
{
    TempStore store;
    QVERIFY(OpenStore());
    QSqlQuery q;
    auto insert = [&q](int low) {
        q.prepare(QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant &v : {QVariant(Id(1)), QVariant(Id(2)), QVariant(Id(3)), QVariant(low), QVariant(100),
                                  QVariant(QStringLiteral("Lecture"))})
            q.addBindValue(v);
        return q.exec();
    };
    QVERIFY(insert(0));
    // This insert has the same lid, cid, mid and low as the first, so the schema must reject it.
    QVERIFY(!insert(0));
    QVERIFY(insert(1));  // the low-complexity variant is a different entry
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM downloads")), 2);
}

void TestStore::positionIsReplaced()
{
    TempStore store;
    QVERIFY(OpenStore());
    QSqlQuery q;
    // Two REPLACE statements on the same id and key 0. The count of 1 and the value 320 show that
    // the second row replaced the first instead of adding to it.
    for (int seconds : {40, 320}) {
        q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)"));
        q.addBindValue(Id(9));
        q.addBindValue(seconds);
        QVERIFY(q.exec());
    }
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM metas")), 1);
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    q.addBindValue(Id(9));
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 320);
}

QTEST_MAIN(TestStore)
#include "tst_store.moc"

void TestStore::pendingReportOfALiveInstanceStays()
{
    TempStore store;
    QVERIFY(OpenStore());
    const QByteArray body("report of the item another instance plays");
    // Keep records the report as a metas row with key 1, as the counts below show, without
    // queueing an upload.
    QVERIFY(ViewingLog::Keep(Id('a'), 40, body));

    // Another instance is running and still plays the item: it queues the report itself on closing.
    {
        QLockFile other(ViewingLog::OwnerLockFile());
        // Holding the owner lock plays the part of a live instance. tryLock(0) does not wait and
        // must get the lock, since this process holds none.
        QVERIFY(other.tryLock(0));
        // While the lock is held, Recover moves nothing: no upload appears and the key-1 row
        // stays.
        QCOMPARE(ViewingLog::Recover(), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM uploads")), 0);
        QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM metas WHERE key = 1")), 1);
    }

    // Once that instance is gone, its report is left behind and queued exactly once.
    QCOMPARE(ViewingLog::Recover(), 1);
    QCOMPARE(ViewingLog::Recover(), 0);
    QSqlQuery q(QStringLiteral("SELECT body FROM uploads"));
    QVERIFY(q.next());
    // The upload carries the report body unchanged, there is exactly one upload, and the key-1 row
    // is gone.
    QCOMPARE(q.value(0).toByteArray(), body);
    QVERIFY(!q.next());
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM metas WHERE key = 1")), 0);
}
