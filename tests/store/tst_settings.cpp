/*
 * Checks how Settings turns rows of the configs table into typed fields and writes fields back.
 * Each test opens a fresh TempStore, seeds or reads rows with raw SQL through the helpers below,
 * and then constructs Settings, which loads the keys on construction. WithKey walks the
 * SettingKeys::all tuple at compile time, so a data row named after a key reaches that key's
 * member pointer and its Settings::Set overload. A second Settings built on the same store reads
 * back what the first one wrote.
 */
#include "store/settings.h"
#include "store/store.h"
#include "tests/common/tempstore.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Writes one raw row on the default connection. REPLACE overwrites any row already held under the
// same key. A failed statement fails the running test through QVERIFY, which returns from this
// helper only.
void StoreRow(const QString &key, const QByteArray &value)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    QVERIFY(q.exec());
}

// Returns the raw bytes kept under key. A failed query or an absent row yields the marker
// <missing>, which no expected value below equals, so a row that was never written fails the
// comparison.
QByteArray StoredValue(const QString &key)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT val FROM configs WHERE key=?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return "<missing>";
    return q.value(0).toByteArray();
}

// Overload resolution on the key's value type names it in the same words as the type column of
// everyKeyIsSetStoredAndLoaded_data, so a key declared with another type fails there.
const char *TypeOf(const SettingKey<bool> &) { return "bool"; }
const char *TypeOf(const SettingKey<int> &) { return "int"; }
const char *TypeOf(const SettingKey<QString> &) { return "text"; }

// Calls visit(key) for the key of the table named name; false when the table has none.
template <typename Visit>
bool WithKey(const QString &name, Visit visit)
{
    bool found = false;
    // The comma expression runs visit and then sets found. The || fold short-circuits, so visiting
    // stops at the first key whose name matches, and a later key of the same name is never
    // visited.
    std::apply([&](const auto &...keys) { ((name == QLatin1String(keys.name) && (visit(keys), found = true)) || ...); },
               SettingKeys::all);
    return found;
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
    void everyKeyIsSetStoredAndLoaded_data();
    void everyKeyIsSetStoredAndLoaded();
};

void TestSettings::emptyTableGivesDefaults()
{
    TempStore store;
    QVERIFY(OpenStore());
    // A fresh store holds only the version row, so each field below must come from Settings' own
    // defaults rather than from a row.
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

    // These rows require clamping: vquality ends in 1..3, so 0 gives 1 and 9 gives 3, and pcache
    // ends in 1..100, so -5 gives 1 and 500 gives 100.
    QTest::newRow("vquality 0") << "vquality" << QByteArray("0") << QVariant(1);
    QTest::newRow("vquality 2") << "vquality" << QByteArray("2") << QVariant(2);
    QTest::newRow("vquality 9") << "vquality" << QByteArray("9") << QVariant(3);
    QTest::newRow("pcache 0") << "pcache" << QByteArray("0") << QVariant(1);
    QTest::newRow("pcache -5") << "pcache" << QByteArray("-5") << QVariant(1);
    QTest::newRow("pcache 1") << "pcache" << QByteArray("1") << QVariant(1);
    QTest::newRow("pcache 37") << "pcache" << QByteArray("37") << QVariant(37);
    QTest::newRow("pcache 500") << "pcache" << QByteArray("500") << QVariant(100);
    // Text that is not a number must load as 0, not as prate's default 5. For bools, any non-zero
    // number is true and non-numeric text is false.
    QTest::newRow("prate abc") << "prate" << QByteArray("abc") << QVariant(0);
    QTest::newRow("prate 35") << "prate" << QByteArray("35") << QVariant(35);
    QTest::newRow("dlfrom 22") << "dlfrom" << QByteArray("22") << QVariant(22);
    QTest::newRow("pcont 0") << "pcont" << QByteArray("0") << QVariant(false);
    QTest::newRow("ppause 7") << "ppause" << QByteArray("7") << QVariant(true);
    QTest::newRow("vgpu text") << "vgpu" << QByteArray("yes") << QVariant(false);
    // Text keys are read as UTF-8, so the non-Latin digit must survive the round trip.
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
    // The map is built after loading. A key absent from it would give an invalid QVariant, which
    // no expected value equals.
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
    // A key Settings does not know must not stop the known pgain from loading, and loading must
    // not remove it from the table.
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
        // Settings lives in its own scope, so the reads below run only after it is gone. Bools are
        // expected as the text 1 and text as its UTF-8 bytes.
        Settings s;
        s.Set(SettingKeys::dlfrom, 22);
        s.Set(SettingKeys::aamp, true);
        s.Set(SettingKeys::plang, QString::fromUtf8("فارسی"));
        s.Set(SettingKeys::dlfrom, 23);  // the second write replaces the first
    }
    QCOMPARE(StoredValue("dlfrom"), QByteArray("23"));
    QCOMPARE(StoredValue("aamp"), QByteArray("1"));
    QCOMPARE(StoredValue("plang"), QString::fromUtf8("فارسی").toUtf8());
    // A new Settings on the same store must read back exactly what was written.
    Settings reloaded;
    QCOMPARE(reloaded.dlfrom, 23);
    QCOMPARE(reloaded.aamp, true);
    QCOMPARE(reloaded.plang, QString::fromUtf8("فارسی"));
}

void TestSettings::everyKeyIsSetStoredAndLoaded_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");  // not the default, so that a key that is not loaded shows
    QTest::addColumn<QByteArray>("stored");

    // Each data tag is the key name that WithKey looks up, and the stored column holds the exact
    // bytes the configs row must contain.
    QTest::newRow("plang") << "text" << QVariant(QString::fromUtf8("فارسی")) << QString::fromUtf8("فارسی").toUtf8();
    QTest::newRow("ppause") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("pcont") << "bool" << QVariant(false) << QByteArray("0");
    QTest::newRow("prate") << "int" << QVariant(12) << QByteArray("12");
    QTest::newRow("pratea") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("pgain") << "int" << QVariant(0) << QByteArray("0");
    QTest::newRow("pcache") << "int" << QVariant(99) << QByteArray("99");
    QTest::newRow("dlfrom") << "int" << QVariant(23) << QByteArray("23");
    QTest::newRow("dltill") << "int" << QVariant(24) << QByteArray("24");
    QTest::newRow("vlow") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("vgpu") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("vquality") << "int" << QVariant(3) << QByteArray("3");
    QTest::newRow("adevice") << "text" << QVariant(QString("Null Output")) << QByteArray("Null Output");
    QTest::newRow("arate") << "int" << QVariant(44100) << QByteArray("44100");
    QTest::newRow("asample") << "text" << QVariant(QString("Int16")) << QByteArray("Int16");
    QTest::newRow("amono") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("aamp") << "bool" << QVariant(true) << QByteArray("1");
    QTest::newRow("psubs") << "text" << QVariant(QString("English")) << QByteArray("English");
}

void TestSettings::everyKeyIsSetStoredAndLoaded()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, stored);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The table holds exactly the keys above, each once.
    QCOMPARE(int(std::tuple_size<std::decay_t<decltype(SettingKeys::all)>>::value), 18);

    TempStore store;
    QVERIFY(OpenStore());
    Settings s;
    // The lambda is instantiated once per key type. T is the field's type, so value.value<T>()
    // converts the data column to what Set expects. QCOMPARE and QVERIFY inside return from the
    // lambda only, but a failure still fails the test.
    QVERIFY(WithKey(name, [&](const auto &key) {
        using T = std::decay_t<decltype(s.*key.field)>;
        QCOMPARE(QString::fromLatin1(TypeOf(key)), type);
        // Confirms that the fresh field does not already hold the test value, so a field that Set
        // leaves unchanged cannot pass the comparison after it.
        QVERIFY(QVariant::fromValue(s.*key.field) != value);
        s.Set(key, value.value<T>());
        QCOMPARE(QVariant::fromValue(s.*key.field), value);
    }));
    QCOMPARE(StoredValue(name), stored);

    Settings reloaded;
    // The reload must find the same key again and see the new value in its field.
    QVERIFY(WithKey(name, [&](const auto &key) { QCOMPARE(QVariant::fromValue(reloaded.*key.field), value); }));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
