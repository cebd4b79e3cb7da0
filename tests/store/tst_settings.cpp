#include "store/settings.h"
#include "store/store.h"
#include "tests/common/tempstore.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

void StoreRow(const QString &key, const QByteArray &value)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    QVERIFY(q.exec());
}

QByteArray StoredValue(const QString &key)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT val FROM configs WHERE key=?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return "<missing>";
    return q.value(0).toByteArray();
}

}  // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void emptyTableGivesDefaults();
    void rowsAreConvertedAndClamped_data();
    void rowsAreConvertedAndClamped();
    void unknownKeyIsIgnoredAndKept();
    void savedValuesAreUtf8Text();
};

void TestSettings::emptyTableGivesDefaults()
{
    TempStore store;
    QVERIFY(OpenStore());
    Settings s;
    QCOMPARE(s.plang, QString());
    QCOMPARE(s.ppause, false);
    QCOMPARE(s.pcont, true);
    QCOMPARE(s.prate, 5);
    QCOMPARE(s.pratea, false);
    QCOMPARE(s.pgain, 50);
    QCOMPARE(s.pcache, 2);
    QCOMPARE(s.dlfrom, -1);
    QCOMPARE(s.dltill, 0);
    QCOMPARE(s.vlow, false);
    QCOMPARE(s.vgpu, false);
    QCOMPARE(s.vquality, 1);
    QCOMPARE(s.adevice, QStringLiteral("Default Output Device"));
    QCOMPARE(s.arate, 0);
    QCOMPARE(s.asample, QStringLiteral("Auto"));
    QCOMPARE(s.amono, false);
    QCOMPARE(s.aamp, false);
}

void TestSettings::rowsAreConvertedAndClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("loaded");

    QTest::newRow("vquality 0") << "vquality" << QByteArray("0") << QVariant(1);
    QTest::newRow("vquality 2") << "vquality" << QByteArray("2") << QVariant(2);
    QTest::newRow("vquality 9") << "vquality" << QByteArray("9") << QVariant(3);
    QTest::newRow("pcache 0") << "pcache" << QByteArray("0") << QVariant(1);
    QTest::newRow("pcache -5") << "pcache" << QByteArray("-5") << QVariant(1);
    QTest::newRow("pcache 1") << "pcache" << QByteArray("1") << QVariant(1);
    QTest::newRow("pcache 37") << "pcache" << QByteArray("37") << QVariant(37);
    QTest::newRow("pcache 500") << "pcache" << QByteArray("500") << QVariant(100);
    QTest::newRow("prate abc") << "prate" << QByteArray("abc") << QVariant(0);
    QTest::newRow("prate 35") << "prate" << QByteArray("35") << QVariant(35);
    QTest::newRow("dlfrom 22") << "dlfrom" << QByteArray("22") << QVariant(22);
    QTest::newRow("pcont 0") << "pcont" << QByteArray("0") << QVariant(false);
    QTest::newRow("ppause 7") << "ppause" << QByteArray("7") << QVariant(true);
    QTest::newRow("vgpu text") << "vgpu" << QByteArray("yes") << QVariant(false);
    QTest::newRow("plang utf8") << "plang" << QString("Farsi\u06F1").toUtf8() << QVariant(QString("Farsi\u06F1"));
    QTest::newRow("adevice") << "adevice" << QByteArray("test") << QVariant(QString("test"));
}

void TestSettings::rowsAreConvertedAndClamped()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, loaded);
    TempStore store;
    QVERIFY(OpenStore());
    StoreRow(key, stored);
    Settings s;
    const QMap<QString, QVariant> fields = {
        {"vquality", s.vquality}, {"pcache", s.pcache}, {"prate", s.prate}, {"dlfrom", s.dlfrom},
        {"pcont", s.pcont},       {"ppause", s.ppause}, {"vgpu", s.vgpu},   {"plang", s.plang},
        {"adevice", s.adevice}};
    QCOMPARE(fields.value(key), loaded);
}

void TestSettings::unknownKeyIsIgnoredAndKept()
{
    TempStore store;
    QVERIFY(OpenStore());
    StoreRow("colour", "blue");
    StoreRow("pgain", "80");
    Settings s;
    QCOMPARE(s.pgain, 80);
    QCOMPARE(StoredValue("colour"), QByteArray("blue"));
}

void TestSettings::savedValuesAreUtf8Text()
{
    TempStore store;
    QVERIFY(OpenStore());
    {
        Settings s;
        s.dlfrom = 22;
        s.SaveInt("dlfrom", s.dlfrom);
        s.aamp = true;
        s.SaveInt("aamp", s.aamp);
        s.SetLanguage(QString::fromUtf8("فارسی"));
        s.SaveInt("dlfrom", 23);  // the second write replaces the first
    }
    QCOMPARE(StoredValue("dlfrom"), QByteArray("23"));
    QCOMPARE(StoredValue("aamp"), QByteArray("1"));
    QCOMPARE(StoredValue("plang"), QString::fromUtf8("فارسی").toUtf8());
    Settings reloaded;
    QCOMPARE(reloaded.dlfrom, 23);
    QCOMPARE(reloaded.aamp, true);
    QCOMPARE(reloaded.plang, QString::fromUtf8("فارسی"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
