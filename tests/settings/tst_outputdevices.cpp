/*
 * Tests the output-device row of SSettings. It lists only the sound server's sinks after a default
 * entry, and each choice is written to the store once. A stored name is shown when the pane is
 * built, and the full list is fetched when the pane first shows, without writing anything. Each
 * test gets a fresh temporary store with the write log running.
 */
#include "player/player.h"
#include "settings/ssettings.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "settingsprobe.h"

#include <QAudioDeviceInfo>
#include <QComboBox>
#include <QtTest>
#include <memory>

using namespace settingsprobe;

class TestOutputDevices : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        QVERIFY(WatchWrites());
    }
    void cleanup()
    {
        // The pane is destroyed while the store it was built against is still open.
        pane.reset();
        store.reset();
    }
    void listsTheServersSinks();
    void chosenSinkIsStoredAndPlayedThrough();
    void storedSinkIsShownAtBuild();
    void devicesAreListedWhenThePaneFirstShows_data();
    void devicesAreListedWhenThePaneFirstShows();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<SSettings> pane;
};

void TestOutputDevices::listsTheServersSinks()
{
    const QStringList devices = SSettings::OutputDevices();
    // On failure, the message shows the whole list that was returned.
    QVERIFY2(devices.contains("test"), qPrintable(devices.join(", ")));
    // Only the sound server's sinks: names the platform lists under another realm stay out.
    QStringList serverSinks;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (info.realm() == QLatin1String("default"))
            serverSinks << info.deviceName();
    QCOMPARE(devices, serverSinks);
    // A sink listed under several realms must still appear only once.
    QCOMPARE(devices.count("test"), 1);

    pane = std::make_unique<SSettings>();
    pane->show();
    QComboBox *box = pane->DeviceBox();
    // Index 0 holds the default entry, and the sinks follow in the same order OutputDevices
    // returns.
    QCOMPARE(box->itemText(0), QString("Default Output Device"));
    QStringList shown;
    for (int i = 1; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, devices);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->layoutDirection(), Qt::LeftToRight);
}

void TestOutputDevices::chosenSinkIsStoredAndPlayedThrough()
{
    pane = std::make_unique<SSettings>();
    pane->show();
    QVERIFY(Choose(pane->DeviceBox(), "test"));
    // One mouse choice gives exactly one insert under adevice.
    QCOMPARE(Writes("adevice"), QByteArrayList{"test"});
    QCOMPARE(gSettings->adevice, QString("test"));
    // The player takes the stored name to the very device.
    const QAudioDeviceInfo device = Player::ChooseDevice(gSettings->adevice);
    QCOMPARE(device.deviceName(), QString("test"));
    QCOMPARE(device.realm(), QString("default"));

    QVERIFY(Choose(pane->DeviceBox(), "Default Output Device"));
    // Choosing the default entry stores its label text, logged after the earlier choice.
    QCOMPARE(Writes("adevice"), (QByteArrayList{"test", "Default Output Device"}));
}

void TestOutputDevices::storedSinkIsShownAtBuild()
{
    StoreRow("adevice", "test");
    delete gSettings;
    // Rebuilt so that the settings read back the row just stored.
    gSettings = new Settings;
    // The second call empties the log of StoreRow's own insert, so AllWrites below sees only what
    // building the pane writes.
    QVERIFY(WatchWrites());
    pane = std::make_unique<SSettings>();
    QCOMPARE(pane->DeviceBox()->currentText(), QString("test"));
    QVERIFY(AllWrites().isEmpty());
}

// The window builds this pane at start but shows it only when asked for: the sound back end is asked for
// its outputs then, and until then the row holds the stored choice alone. Nothing is written either way.
void TestOutputDevices::devicesAreListedWhenThePaneFirstShows_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("beforeShown");
    QTest::addColumn<QString>("shownChoice");

    QTest::newRow("system default") << QByteArray("Default Output Device") << QStringList{"Default Output Device"}
                                    << "Default Output Device";
    QTest::newRow("the server's sink") << QByteArray("test") << QStringList{"Default Output Device", "test"}
                                       << "test";
    // An unlisted name is shown while the pane is hidden. After showing, the row falls back to the
    // default entry.
    QTest::newRow("device no longer present") << QByteArray("Gone Device")
                                              << QStringList{"Default Output Device", "Gone Device"}
                                              << "Default Output Device";
}

void TestOutputDevices::devicesAreListedWhenThePaneFirstShows()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, beforeShown);
    QFETCH(QString, shownChoice);

    StoreRow("adevice", stored);
    delete gSettings;
    gSettings = new Settings;
    QVERIFY(WatchWrites());
    pane = std::make_unique<SSettings>();
    QComboBox *box = pane->DeviceBox();
    QVERIFY(!pane->DevicesListed());
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, beforeShown);
    // Before the list is fetched, even a device that is no longer present is shown as stored.
    QCOMPARE(box->currentText(), QString::fromUtf8(stored));

    pane->show();
    QVERIFY(pane->DevicesListed());
    items.clear();
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, QStringList{"Default Output Device"} + SSettings::OutputDevices());
    QCOMPARE(box->currentText(), shownChoice);
    QVERIFY(AllWrites().isEmpty());
    // The store keeps the old name even when the row shows the fallback.
    QCOMPARE(Stored("adevice"), stored);

    // Shown again, the row keeps what it holds: the list is asked for once.
    pane->hide();
    pane->show();
    // An unchanged count shows the list was not appended a second time.
    QCOMPARE(box->count(), items.size());
}

QTEST_MAIN(TestOutputDevices)
#include "tst_outputdevices.moc"
