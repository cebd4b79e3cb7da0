// Hostile course answers: whatever numbers the service sends, the stamp kept in memory is a defined
// value and the store holds exactly what memory holds.
#include "course/refresh.h"
#include "tests/common/tempstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Fixed 12-byte ids shared by the row init seeds and every lookup.
const QByteArray kLid = QByteArray::fromHex("0102030405060708090a0b0c");
const QByteArray kCid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
}  // namespace

class TestRefreshAnswer : public QObject {
    Q_OBJECT
private slots:
    // Each case starts from a row with sync 7 and info named Stored, so only the answer decides
    // what changes.
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        QSqlQuery q;
        q.prepare("INSERT INTO courses (lid, cid, info, data, path, sync) VALUES (?, ?, ?, ?, ?, ?)");
        q.addBindValue(kLid);
        q.addBindValue(kCid);
        q.addBindValue("{\"name\":\"Stored\"}");
        q.addBindValue(QByteArray("[]"));
        q.addBindValue("course");
        q.addBindValue(7);
        QVERIFY(q.exec());
    }
    // Dropping the store ends each case with nothing left behind.
    void cleanup() { store.reset(); }

    void stampIsDefined_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("sync");
        // Integers within qint64 are kept, 12.9 becomes 12, the lowest qint64 survives exactly,
        // and values outside the range or given as text become 0.
        QTest::newRow("plain") << QByteArray(R"({"crs":{"sync":1700000000123}})") << qint64(1700000000123);
        QTest::newRow("negative") << QByteArray(R"({"crs":{"sync":-5}})") << qint64(-5);
        QTest::newRow("fraction") << QByteArray(R"({"crs":{"sync":12.9}})") << qint64(12);
        QTest::newRow("far beyond") << QByteArray(R"({"crs":{"sync":1e300}})") << qint64(0);
        QTest::newRow("far below") << QByteArray(R"({"crs":{"sync":-1e300}})") << qint64(0);
        // 9223372036854775808 is one past the largest qint64, so it counts as out of range.
        QTest::newRow("just beyond") << QByteArray(R"({"crs":{"sync":9223372036854775808}})") << qint64(0);
        QTest::newRow("overflowing text") << QByteArray(R"({"crs":{"sync":1e400}})") << qint64(0);
        QTest::newRow("lowest") << QByteArray(R"({"crs":{"sync":-9223372036854775808}})")
                                << std::numeric_limits<qint64>::min();
        QTest::newRow("not a number") << QByteArray(R"({"crs":{"sync":"12"}})") << qint64(0);
    }
    void stampIsDefined()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, sync);
        Refresh::Course course;
        QSqlError error;
        QVERIFY(Refresh::Load(kLid, kCid, &course, &error));
        Refresh::ApplyAnswer(kLid, kCid, answer, &course);
        // The expected stamp is checked only when Qt reads the answer as an object, while in every
        // row the reread course must equal memory.
        if (QJsonDocument::fromJson(answer).isObject())
            QCOMPARE(course.sync, sync);
        Refresh::Course stored;
        QVERIFY(Refresh::Load(kLid, kCid, &stored, &error));
        // Stamp, info and data read back from the store must match the in-memory course.
        QCOMPARE(stored.sync, course.sync);
        QCOMPARE(stored.info, course.info);
        QCOMPARE(stored.data, course.data);
    }

private:
    std::unique_ptr<TempStore> store;
};

QTEST_MAIN(TestRefreshAnswer)
#include "tst_refreshanswer.moc"
