// Every statement of the store behind its named function, on a real store file: the rows before, the
// call, what it answers and the rows after. A store that is read-only or not a database at all makes the
// function answer its failure and lose nothing.
#include "store/configs.h"
#include "store/courses.h"
#include "store/downloads.h"
#include "store/metas.h"
#include "store/store.h"
#include "store/uploads.h"
#include "tests/common/tempstore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <functional>

namespace {

using Call = std::function<QString()>;

// Printable identifiers read best in the table: "#L1" is the 2-byte blob "L1".
QByteArray B(const char *text)
{
    // Copies the characters up to the terminating NUL, so B("L1") is the same 2-byte blob that
    // Given writes for #L1 and that Value prints back as #L1.
    return QByteArray(text);
}

// Renders one column value in the notation of the expected rows: NULL for a null value, # plus the
// text for a blob of only ASCII letters and digits, x plus hex for any other blob, single quotes
// around text, and plain toString for numbers. The blob 80 prints as #80, while the blob [2] holds
// brackets and so prints in hex.
QString Value(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.type() == QVariant::ByteArray) {
        const QByteArray bytes = value.toByteArray();
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
        return plain.match(QString::fromLatin1(bytes)).hasMatch() ? QLatin1Char('#') + QString::fromLatin1(bytes)
                                                                   : QLatin1Char('x') + QString::fromLatin1(bytes.toHex());
    }
    if (value.type() == QVariant::String)
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    return value.toString();
}

// Runs sql on the default connection and returns one line per row, with the values joined by |. A
// failed query yields the single line <query failed>, which no expected list holds, so an
// unreadable table fails the comparison instead of looking empty.
QStringList Rows(const QString &sql)
{
    QStringList rows;
    QSqlQuery q;
    if (!q.exec(sql))
        return {QStringLiteral("<query failed>")};
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << Value(q.value(i));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// "#L1" in a setup statement is the blob "L1".
bool Given(const QStringList &statements)
{
    // Every #word in a statement, including one inside a string literal, becomes CAST('word' AS
    // BLOB), so identifiers are stored as blobs and match what B() passes. Setup stops at the
    // first failing statement and logs it with its error.
    static const QRegularExpression id(QStringLiteral("#(\\w+)"));
    for (QString sql : statements) {
        sql.replace(id, QStringLiteral("CAST('\\1' AS BLOB)"));
        QSqlQuery q;
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    return true;
}

// The R overloads turn each function's answer into text, so a whole call can be compared as one
// string. Separate int and qint64 overloads keep both number types unambiguous.
QString R(bool ok)
{
    return ok ? QStringLiteral("true") : QStringLiteral("false");
}

QString R(qint64 number)
{
    return QString::number(number);
}

QString R(int number)
{
    return QString::number(number);
}

QString R(const QSqlError &error)
{
    // Prints the number of Qt's QSqlError::ErrorType, so error 1 is ConnectionError and error 2 is
    // StatementError.
    return error.type() == QSqlError::NoError ? QStringLiteral("ok") : QStringLiteral("error %1").arg(int(error.type()));
}

QString R(Store::Lookup found)
{
    switch (found) {
    case Store::Lookup::Found:
        return QStringLiteral("found");
    case Store::Lookup::Missing:
        return QStringLiteral("missing");
    case Store::Lookup::Failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the three cases, and then it prints nothing.
    return QString();
}

QString R(const QByteArray &bytes)
{
    return Value(bytes);
}

// Reopens the store file on the default connection as it is, read-only or after its header was
// overwritten, so that every statement meets that store.
enum class Fault { None, ReadOnly, Corrupt };

// Fault::None keeps the connection OpenStore made. For the other faults the default store is
// closed first. Corrupt then overwrites the first 100 bytes of the file with one repeated byte,
// and the file is reopened under the default connection name, read-only for ReadOnly. open must
// succeed even on the overwritten file; the corruption shows only once a statement runs, and the
// corrupt rows expect that as statement errors.
bool Impose(Fault fault, const TempStore &store)
{
    if (fault == Fault::None)
        return true;
    CloseDefaultStore();
    if (fault == Fault::Corrupt) {
        QFile file(store.storeFile());
        if (!file.open(QIODevice::ReadWrite) || file.write(QByteArray(100, '\x5a')) != 100)
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(store.storeFile());
    if (fault == Fault::ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return db.open();
}

// Each query fixes both column order and row order, so the expected rows below compare line by
// line. Note that kCourses reads info before data.
const char *const kCourses = "SELECT lid, cid, info, data, path, sync, last FROM courses ORDER BY lid, cid";
const char *const kPackages = "SELECT lid, user, info FROM packages ORDER BY lid";
const char *const kDownloads = "SELECT * FROM downloads ORDER BY id";
const char *const kUploads = "SELECT * FROM uploads ORDER BY id";
const char *const kMetas = "SELECT id, key, num, buf FROM metas ORDER BY id, key";
// Skips the version row that OpenStore writes, so only rows a test adds or changes are compared.
const char *const kConfigs = "SELECT key, val FROM configs WHERE key <> 'ver' ORDER BY key";

// Only L1 has a package row. C1 has data and sync, C2 has neither, and C3 under L2 has no package.
// The last values rise from 10 to 30.
const QStringList kTwoCourses = {
    "INSERT INTO packages (lid, user, info) VALUES (#L1, '{\"exams\":[]}', '{\"seg\":\"s1\"}')",
    "INSERT INTO courses (lid, cid, data, info, path, sync, last) VALUES (#L1, #C1, '[1]', '{\"name\":\"One\"}', "
    "'/c/one', 4, 10)",
    "INSERT INTO courses (lid, cid, info, path, last) VALUES (#L1, #C2, '{\"name\":\"Two\"}', '/c/two', 20)",
    "INSERT INTO courses (lid, cid, info, path, last) VALUES (#L2, #C3, '{}', '/c/three', 30)"};

// Two downloads under different packages that also differ in low; the table gives them ids 1 and
// 2.
const QStringList kTwoDownloads = {
    "INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (#L1, #C1, #M1, 0, 100, 'First')",
    "INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (#L2, #C3, #M2, 1, 200, 'Second')"};

}  // namespace

// Registers the column types so that QTest can carry a callable and a Fault in data rows.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(Fault)

class TestStoreApi : public QObject {
    Q_OBJECT
private slots:
    void statement_data();
    void statement();
    void transactionRollsBackWhenItGoesUncommitted();
};

// Each row gives the setup statements, the fault imposed after them, the call, the text the call
// must return, and a query whose rows must equal the after column. An empty query skips the row
// check, which suits calls that only read.
void TestStoreApi::statement_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("after");

    using namespace Store;
    const Fault none = Fault::None, readOnly = Fault::ReadOnly, corrupt = Fault::Corrupt;

    // courses
    const Call list = [] {
        QVector<Courses::Listed> rows;
        // The error comes first, then one entry per row, with its two ids printed without a
        // separator, as in #L1#C2.
        QStringList out{R(Courses::List(&rows))};
        for (const auto &row : rows)
            out << Value(row.lid) + Value(row.cid) + QLatin1Char(' ') + row.path + QLatin1Char(' ') +
                       QString::fromUtf8(row.info) + (row.hasDocument ? QStringLiteral(" doc") : QString());
        return out.join(QStringLiteral(", "));
    };
    // List returns only courses whose package row exists, newest last value first: C2 (20) comes
    // before C1 (10), and C3 is left out because L2 has no package. hasDocument follows the data
    // column, so only C1 shows doc.
    QTest::newRow("courses: list, newest first, only with a package")
        << kTwoCourses << none << list
        << "ok, #L1#C2 /c/two {\"name\":\"Two\"}, #L1#C1 /c/one {\"name\":\"One\"} doc" << kCourses
        << QStringList{"#L1|#C1|'{\"name\":\"One\"}'|'[1]'|'/c/one'|4|10",
                       "#L1|#C2|'{\"name\":\"Two\"}'|NULL|'/c/two'|NULL|20",
                       "#L2|#C3|'{}'|NULL|'/c/three'|NULL|30"};
    // On the overwritten file List answers a statement error. No rows are compared, since the
    // table cannot be read.
    QTest::newRow("courses: list, not a database") << kTwoCourses << corrupt << list << "error 2" << "" << QStringList();

    const Call load = [] {
        Courses::Stored row;
        // The error starts as a stale UnknownError, so an ok in the result proves Load overwrites
        // it even when no row is found.
        QSqlError error(QStringLiteral("stale"), QString(), QSqlError::UnknownError);
        const bool found = Courses::Load(B("L1"), B("C1"), &row, &error);
        return QStringList{R(found), R(error), QString::fromUtf8(row.info), QString::fromUtf8(row.data), row.path,
                           R(row.sync), QString::fromUtf8(row.account), QString::fromUtf8(row.package)}
            .join(QStringLiteral(", "));
    };
    QTest::newRow("courses: load with its package")
        << kTwoCourses << none << load
        << "true, ok, {\"name\":\"One\"}, [1], /c/one, 4, {\"exams\":[]}, {\"seg\":\"s1\"}" << "" << QStringList();
    // With no row, Load answers false and leaves the Stored fields at their empty defaults, with
    // sync 0.
    QTest::newRow("courses: load, no row") << QStringList() << none << load << "false, ok, , , , 0, , " << ""
                                           << QStringList();
    QTest::newRow("courses: load, not a database") << kTwoCourses << corrupt << load << "false, error 2, , , , 0, , "
                                                   << "" << QStringList();

    const Call folder = [] {
        QString path;
        QByteArray package;
        // Folder separates a missing row from a failed query, which Exists and Load's bool cannot.
        // On either, path and package stay empty, hence the two trailing spaces in the expected
        // text.
        const Lookup found = Courses::Folder(B("L1"), B("C2"), &path, &package);
        return R(found) + QLatin1Char(' ') + path + QLatin1Char(' ') + QString::fromUtf8(package);
    };
    QTest::newRow("courses: folder") << kTwoCourses << none << folder << "found /c/two {\"seg\":\"s1\"}" << ""
                                     << QStringList();
    QTest::newRow("courses: folder, no row") << QStringList() << none << folder << "missing  " << "" << QStringList();
    QTest::newRow("courses: folder, not a database") << kTwoCourses << corrupt << folder << "failed  " << ""
                                                     << QStringList();

    // C1 exists only under L1, so the second check proves that both ids must match.
    const Call exists = [] { return R(Courses::Exists(B("L2"), B("C3"))) + R(Courses::Exists(B("L2"), B("C1"))); };
    QTest::newRow("courses: exists") << kTwoCourses << none << exists << "truefalse" << "" << QStringList();

    // Add stores info, path and last as given, with sync 0 and data NULL, as the row below shows.
    // When the ids are already taken it answers false and leaves the row alone.
    const Call add = [] { return R(Courses::Add(B("L9"), B("C9"), QStringLiteral("{}"), QStringLiteral("/c/new"), 77)); };
    QTest::newRow("courses: add") << QStringList() << none << add << "true" << kCourses
                                  << QStringList{"#L9|#C9|'{}'|NULL|'/c/new'|0|77"};
    QTest::newRow("courses: add, present already")
        << QStringList{"INSERT INTO courses (lid, cid, path) VALUES (#L9, #C9, '/old')"} << none << add << "false"
        << kCourses << QStringList{"#L9|#C9|NULL|NULL|'/old'|NULL|NULL"};
    QTest::newRow("courses: add, read-only") << QStringList() << readOnly << add << "false" << kCourses << QStringList();

    const Call document = [] {
        // Replaces info, data and sync of one course. The negative sync is kept as given, and path
        // and last are untouched.
        return R(Courses::SetDocument(B("L1"), B("C2"), QStringLiteral("{\"name\":\"New\"}"), QByteArray("[2]"), -5));
    };
    QTest::newRow("courses: set document") << kTwoCourses << none << document << "true" << kCourses
                                           << QStringList{"#L1|#C1|'{\"name\":\"One\"}'|'[1]'|'/c/one'|4|10",
                                                          "#L1|#C2|'{\"name\":\"New\"}'|x5b325d|'/c/two'|-5|20",
                                                          "#L2|#C3|'{}'|NULL|'/c/three'|NULL|30"};
    QTest::newRow("courses: set document, read-only")
        << kTwoCourses << readOnly << document << "false" << kCourses
        << QStringList{"#L1|#C1|'{\"name\":\"One\"}'|'[1]'|'/c/one'|4|10",
                       "#L1|#C2|'{\"name\":\"Two\"}'|NULL|'/c/two'|NULL|20", "#L2|#C3|'{}'|NULL|'/c/three'|NULL|30"};

    // The value exceeds 2147483647, so the expected row shows that last is stored and read back as
    // a 64-bit number.
    const Call last = [] { return R(Courses::SetLastOpened(B("L2"), B("C3"), 1700000000000)); };
    QTest::newRow("courses: last opened") << kTwoCourses << none << last << "true"
                                          << "SELECT cid, last FROM courses ORDER BY cid"
                                          << QStringList{"#C1|10", "#C2|20", "#C3|1700000000000"};
    const Call path = [] { return R(Courses::SetPath(B("L1"), B("C1"), QStringLiteral("/moved/one"))); };
    QTest::newRow("courses: path") << kTwoCourses << none << path << "true" << "SELECT cid, path FROM courses ORDER BY cid"
                                   << QStringList{"#C1|'/moved/one'", "#C2|'/c/two'", "#C3|'/c/three'"};
    const Call remove = [] { return R(Courses::Remove(B("L1"), B("C2"))); };
    QTest::newRow("courses: remove one") << kTwoCourses << none << remove << "true"
                                         << "SELECT lid, cid FROM courses ORDER BY cid" << QStringList{"#L1|#C1", "#L2|#C3"};
    QTest::newRow("courses: remove one, read-only") << kTwoCourses << readOnly << remove << "false"
                                                    << "SELECT lid, cid FROM courses ORDER BY cid"
                                                    << QStringList{"#L1|#C1", "#L1|#C2", "#L2|#C3"};
    // Removes every course of L1 by its lid and keeps the course under L2.
    const Call removePackage = [] { return R(Courses::RemovePackage(B("L1"))); };
    QTest::newRow("courses: remove a package's") << kTwoCourses << none << removePackage << "true"
                                                 << "SELECT lid, cid FROM courses" << QStringList{"#L2|#C3"};

    // packages
    const Call ensure = [] { return R(Packages::Ensure(B("L1"))) + R(Packages::Ensure(B("L2"))); };
    // Ensure leaves L1's existing row as it was and creates L2 with NULL user and info. Both calls
    // answer true.
    QTest::newRow("packages: ensure keeps a row")
        << kTwoCourses << none << ensure << "truetrue" << kPackages
        << QStringList{"#L1|'{\"exams\":[]}'|'{\"seg\":\"s1\"}'", "#L2|NULL|NULL"};
    const Call packageAdd = [] {
        return R(Packages::Add(B("L1"), QStringLiteral("{}"))) +
               R(Packages::Add(B("L3"), QStringLiteral("{\"seg\":\"s3\"}")));
    };
    // Add refuses an existing lid with false, keeping L1 unchanged, and creates L3 with its info
    // only.
    QTest::newRow("packages: add") << kTwoCourses << none << packageAdd << "falsetrue" << kPackages
                                   << QStringList{"#L1|'{\"exams\":[]}'|'{\"seg\":\"s1\"}'", "#L3|NULL|'{\"seg\":\"s3\"}'"};
    const Call info = [] { return R(Packages::Info(B("L1"))) + QLatin1Char(' ') + R(Packages::Info(B("L2"))); };
    // Info of L1 is its info column as a blob, printed in hex because of its braces. L2 has no
    // package row and gives a null array. On the overwritten file both answers are null too, so a
    // failure looks like a missing row.
    QTest::newRow("packages: info") << kTwoCourses << none << info << "x7b22736567223a227331227d NULL" << "" << QStringList();
    QTest::newRow("packages: info, not a database") << kTwoCourses << corrupt << info << "NULL NULL" << "" << QStringList();

    const Call account = [] {
        return R(Packages::SetAccount(B("L1"), QByteArray("{\"exams\":[\"e\"]}"))) +
               R(Packages::SetAccount(B("L2"), QByteArray("{}")));
    };
    // SetAccount updates user on L1 and keeps its info. For L2, which has no row, it creates one
    // with info NULL.
    QTest::newRow("packages: account, made when missing")
        << kTwoCourses << none << account << "okok" << kPackages
        << QStringList{"#L1|x7b226578616d73223a5b2265225d7d|'{\"seg\":\"s1\"}'", "#L2|x7b7d|NULL"};
    // On a read-only store both calls answer error 1, and the table still holds only L1's original
    // row.
    QTest::newRow("packages: account, read-only")
        << kTwoCourses << readOnly << account << "error 1error 1" << kPackages
        << QStringList{"#L1|'{\"exams\":[]}'|'{\"seg\":\"s1\"}'"};
    const Call accountInfo = [] {
        return R(Packages::SetAccountAndInfo(B("L2"), QByteArray("{}"), QStringLiteral("{\"seg\":\"s2\"}")));
    };
    QTest::newRow("packages: account and info") << kTwoCourses << none << accountInfo << "ok" << kPackages
                                                << QStringList{"#L1|'{\"exams\":[]}'|'{\"seg\":\"s1\"}'",
                                                               "#L2|x7b7d|'{\"seg\":\"s2\"}'"};
    const Call packageRemove = [] { return R(Packages::Remove(B("L1"))); };
    // Removing L1's package leaves the packages table empty. The courses table is not read here.
    QTest::newRow("packages: remove") << kTwoCourses << none << packageRemove << "true" << kPackages << QStringList();

    // downloads
    const Call downloads = [] {
        QStringList out;
        for (const auto &row : Downloads::All())
            out << QStringList{R(row.id), Value(row.lid), Value(row.cid), Value(row.mid), R(row.low), R(row.size),
                               row.name}
                       .join(QLatin1Char(' '));
        return out.join(QStringLiteral(", "));
    };
    // All returns every download in id order. On the overwritten file it returns an empty list,
    // with no error to tell the two cases apart.
    QTest::newRow("downloads: all") << kTwoDownloads << none << downloads
                                    << "1 #L1 #C1 #M1 0 100 First, 2 #L2 #C3 #M2 1 200 Second" << "" << QStringList();
    QTest::newRow("downloads: all, not a database") << kTwoDownloads << corrupt << downloads << "" << "" << QStringList();
    const Call downloadAdd = [] {
        // The id -1 in each record does not become the row id: the first add gets id 3. The second
        // add repeats row 1's lid, cid, mid and low, so it answers -1 and its name Again is never
        // stored.
        return R(Downloads::Add({-1, B("L1"), B("C1"), B("M1"), 1, 300, QStringLiteral("Low")})) + QLatin1Char(' ') +
               R(Downloads::Add({-1, B("L1"), B("C1"), B("M1"), 0, 300, QStringLiteral("Again")}));
    };
    QTest::newRow("downloads: add, one per variant")
        << kTwoDownloads << none << downloadAdd << "3 -1" << kDownloads
        << QStringList{"1|#L1|#C1|#M1|0|100|'First'", "2|#L2|#C3|#M2|1|200|'Second'", "3|#L1|#C1|#M1|1|300|'Low'"};
    // On a read-only store both adds answer -1 and the table stays as set up.
    QTest::newRow("downloads: add, read-only")
        << kTwoDownloads << readOnly << downloadAdd << "-1 -1" << kDownloads
        << QStringList{"1|#L1|#C1|#M1|0|100|'First'", "2|#L2|#C3|#M2|1|200|'Second'"};
    // Remove takes a row id, while RemovePackage below takes a lid and deletes that package's
    // downloads.
    const Call downloadRemove = [] { return R(Downloads::Remove(1)); };
    QTest::newRow("downloads: remove") << kTwoDownloads << none << downloadRemove << "true" << kDownloads
                                       << QStringList{"2|#L2|#C3|#M2|1|200|'Second'"};
    const Call downloadPackage = [] { return R(Downloads::RemovePackage(B("L2"))); };
    QTest::newRow("downloads: remove a package's") << kTwoDownloads << none << downloadPackage << "true" << kDownloads
                                                   << QStringList{"1|#L1|#C1|#M1|0|100|'First'"};

    // uploads
    const QStringList twoUploads{"INSERT INTO uploads (body) VALUES (#first)", "INSERT INTO uploads (body) VALUES (#second)"};
    // Given turns #first and #second into blobs, so Value prints them back as #first and #second.
    const Call uploads = [] {
        QStringList out;
        for (const auto &row : Uploads::All())
            out << R(row.id) + QLatin1Char(' ') + Value(row.body);
        return out.join(QStringLiteral(", "));
    };
    QTest::newRow("uploads: all") << twoUploads << none << uploads << "1 #first, 2 #second" << "" << QStringList();
    QTest::newRow("uploads: all, not a database") << twoUploads << corrupt << uploads << "" << "" << QStringList();
    // Add answers the new id, 3 here, or -1 when nothing was written.
    const Call uploadAdd = [] { return R(Uploads::Add(QByteArray("third"))); };
    QTest::newRow("uploads: add") << twoUploads << none << uploadAdd << "3" << kUploads
                                  << QStringList{"1|#first", "2|#second", "3|#third"};
    QTest::newRow("uploads: add, read-only") << twoUploads << readOnly << uploadAdd << "-1" << kUploads
                                             << QStringList{"1|#first", "2|#second"};
    const Call uploadRemove = [] { return R(Uploads::Remove(2)); };
    QTest::newRow("uploads: remove") << twoUploads << none << uploadRemove << "true" << kUploads
                                     << QStringList{"1|#first"};

    // metas
    const QStringList metas{"INSERT INTO metas (id, key, num) VALUES (#M1, 0, 95)",
                            "INSERT INTO metas (id, key, num, buf) VALUES (#M1, 2, 400, #stretches)",
                            "INSERT INTO metas (id, key, num, buf) VALUES (#M2, 2, 1000, NULL)",
                            "INSERT INTO metas (id, key, num) VALUES (#E1, 0, 1700000000)"};
    // Key 0 holds M1's position and E1's retake start, so RetakeStart reads the key-0 row too. M2
    // has only a key-2 row, so its Position is 0. On the overwritten file all three answer 0, the
    // same as a missing row.
    const Call position = [] {
        return R(Metas::Position(B("M1"))) + QLatin1Char(' ') + R(Metas::Position(B("M2"))) + QLatin1Char(' ') +
               R(Metas::RetakeStart(B("E1")));
    };
    QTest::newRow("metas: position and retake start") << metas << none << position << "95 0 1700000000" << ""
                                                      << QStringList();
    QTest::newRow("metas: position, not a database") << metas << corrupt << position << "0 0 0" << "" << QStringList();
    // SetPosition replaces M1's key-0 value 95 with 120 and leaves its key-2 row alone.
    // SetRetakeStart creates a key-0 row for E2.
    const Call setPosition = [] {
        return R(Metas::SetPosition(B("M1"), 120)) + R(Metas::SetRetakeStart(B("E2"), 1700000600));
    };
    QTest::newRow("metas: set position and retake start, replacing")
        << metas << none << setPosition << "truetrue" << kMetas
        << QStringList{"#E1|0|1700000000|NULL", "#E2|0|1700000600|NULL", "#M1|0|120|NULL", "#M1|2|400|#stretches",
                       "#M2|2|1000|NULL"};
    QTest::newRow("metas: set position, read-only")
        << metas << readOnly << setPosition << "falsefalse" << kMetas
        << QStringList{"#E1|0|1700000000|NULL", "#M1|0|95|NULL", "#M1|2|400|#stretches", "#M2|2|1000|NULL"};
    // Put replaces both num and buf of M2's key-2 row. Called without a buffer for M3, it writes
    // buf as NULL.
    const Call put = [] {
        return R(Metas::Put(B("M2"), 2, 500, QByteArray("seen"))) + R(Metas::Put(B("M3"), 1, 7));
    };
    QTest::newRow("metas: put") << metas << none << put << "truetrue" << kMetas
                                << QStringList{"#E1|0|1700000000|NULL", "#M1|0|95|NULL", "#M1|2|400|#stretches",
                                               "#M2|2|500|#seen", "#M3|1|7|NULL"};
    const Call buf = [] {
        QStringList out;
        for (const char *id : {"M1", "M2", "M9"}) {
            // buf starts as untouched, so the output shows whether Buf wrote it. M1 gives its
            // buffer. M2 has a row with a NULL buffer and answers true with NULL. M9 has no row,
            // answers false and leaves buf as it was.
            QByteArray buf("untouched");
            const bool found = Metas::Buf(B(id), 2, &buf);
            out << R(found) + Value(buf);
        }
        return out.join(QLatin1Char(' '));
    };
    QTest::newRow("metas: buf") << metas << none << buf << "true#stretches trueNULL false#untouched" << ""
                                << QStringList();
    // Nums and Bufs pair each id with its num or buf for every row of the given key, M1 then M2
    // here. Key-0 rows are left out.
    const Call nums = [] {
        QStringList out;
        for (const auto &row : Metas::Nums(2))
            out << Value(row.first) + QLatin1Char('=') + R(row.second);
        for (const auto &row : Metas::Bufs(2))
            out << Value(row.first) + QLatin1Char('=') + Value(row.second);
        return out.join(QLatin1Char(' '));
    };
    QTest::newRow("metas: nums and bufs of a key") << metas << none << nums
                                                   << "#M1=400 #M2=1000 #M1=#stretches #M2=NULL" << "" << QStringList();
    QTest::newRow("metas: nums and bufs, not a database") << metas << corrupt << nums << "" << "" << QStringList();
    // Remove deletes only M1's key-2 row. Its key-0 row and M2's key-2 row stay.
    const Call metaRemove = [] { return R(Metas::Remove(B("M1"), 2)); };
    QTest::newRow("metas: remove one key") << metas << none << metaRemove << "true" << kMetas
                                           << QStringList{"#E1|0|1700000000|NULL", "#M1|0|95|NULL", "#M2|2|1000|NULL"};

    // configs
    const QStringList configs{"INSERT INTO configs (key, val) VALUES ('pgain', CAST('80' AS BLOB))",
                              "INSERT INTO configs (key, val) VALUES ('plang', CAST('Farsi' AS BLOB))"};
    // The setup casts the values to blobs, the form the store keeps them in, so they print as #80
    // and #Farsi.
    const Call all = [] {
        QVector<QPair<QString, QByteArray>> rows;
        QStringList out{R(Configs::All(&rows))};
        for (const auto &row : rows)
            out << row.first + QLatin1Char('=') + Value(row.second);
        return out.join(QLatin1Char(' '));
    };
    // All also returns the version row ver=#1 that OpenStore wrote.
    QTest::newRow("configs: all") << configs << none << all << "true ver=#1 pgain=#80 plang=#Farsi" << "" << QStringList();
    QTest::newRow("configs: all, not a database") << configs << corrupt << all << "false" << "" << QStringList();
    const Call value = [] {
        QStringList out;
        for (const char *key : {"pgain", "client"}) {
            QByteArray value("untouched");
            // Value answers false for an absent key and leaves the output untouched.
            const bool found = Configs::Value(QLatin1String(key), &value);
            out << R(found) + Value(value);
        }
        return out.join(QLatin1Char(' '));
    };
    QTest::newRow("configs: value") << configs << none << value << "true#80 false#untouched" << "" << QStringList();
    // Put replaces pgain and adds client. 00ff is passed as text, so it prints as #00ff rather
    // than in hex.
    const Call configPut = [] {
        return R(Configs::Put(QStringLiteral("pgain"), QByteArray("65"))) +
               R(Configs::Put(QStringLiteral("client"), QByteArray("00ff")));
    };
    QTest::newRow("configs: put, replacing") << configs << none << configPut << "truetrue" << kConfigs
                                             << QStringList{"'client'|#00ff", "'pgain'|#65", "'plang'|#Farsi"};
    QTest::newRow("configs: put, read-only") << configs << readOnly << configPut << "falsefalse" << kConfigs
                                             << QStringList{"'pgain'|#80", "'plang'|#Farsi"};

    // several statements in one transaction
    const Call together = [] {
        // The first function returns true, and a and b are kept with ids 1 and 2. The second adds
        // c but returns false, so InTransaction answers false and c leaves no row. On a read-only
        // store both transactions answer false and nothing is written.
        const bool kept = InTransaction([] { return Uploads::Add("a") > 0 && Uploads::Add("b") > 0; });
        const bool dropped = InTransaction([] { return Uploads::Add("c") > 0 && false; });
        return R(kept) + R(dropped);
    };
    QTest::newRow("transaction: all or nothing") << QStringList() << none << together << "truefalse" << kUploads
                                                 << QStringList{"1|#a", "2|#b"};
    QTest::newRow("transaction: read-only") << QStringList() << readOnly << together << "falsefalse" << kUploads
                                            << QStringList();
}

void TestStoreApi::statement()
{
    QFETCH(QStringList, given);
    QFETCH(Fault, fault);
    QFETCH(Call, call);
    QFETCH(QString, result);
    QFETCH(QString, table);
    QFETCH(QStringList, after);

    // Each row gets a fresh store. Given runs before Impose, so the read-only and overwritten
    // stores already hold the setup rows, and a read-only case expects exactly those rows
    // afterwards.
    TempStore store;
    QVERIFY(OpenStore());
    QVERIFY(Given(given));
    QVERIFY(Impose(fault, store));
    QCOMPARE(call(), result);
    if (!table.isEmpty())
        QCOMPARE(Rows(table), after);
}

void TestStoreApi::transactionRollsBackWhenItGoesUncommitted()
{
    TempStore store;
    QVERIFY(OpenStore());
    {
        // A Transaction destroyed without Commit rolls back, so lost leaves no row. Commit answers
        // true and ends the transaction, after which kept is the only row, with id 1.
        Store::Transaction transaction;
        QVERIFY(transaction.Active());
        QVERIFY(Store::Uploads::Add("lost") > 0);
    }
    QCOMPARE(Rows(kUploads), QStringList());
    {
        Store::Transaction transaction;
        QVERIFY(Store::Uploads::Add("kept") > 0);
        QVERIFY(transaction.Commit());
        QVERIFY(!transaction.Active());
    }
    QCOMPARE(Rows(kUploads), QStringList{"1|#kept"});
}

QTEST_MAIN(TestStoreApi)
#include "tst_storeapi.moc"
