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
        pane.reset();
        store.reset();
    }
    void listsTheServersSinks();
    void chosenSinkIsStoredAndPlayedThrough();
    void storedSinkIsShownAtBuild();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<SSettings> pane;
};

void TestOutputDevices::listsTheServersSinks()
{
    const QStringList devices = SSettings::OutputDevices();
    QVERIFY2(devices.contains("test"), qPrintable(devices.join(", ")));
    // Only the sound server's sinks: names the platform lists under another realm stay out.
    QStringList serverSinks;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (info.realm() == QLatin1String("default"))
            serverSinks << info.deviceName();
    QCOMPARE(devices, serverSinks);
    QCOMPARE(devices.count("test"), 1);

    pane = std::make_unique<SSettings>();
    QComboBox *box = pane->DeviceBox();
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
    QCOMPARE(Writes("adevice"), QByteArrayList{"test"});
    QCOMPARE(gSettings->adevice, QString("test"));
    // The player takes the stored name to the very device.
    const QAudioDeviceInfo device = Player::ChooseDevice(gSettings->adevice);
    QCOMPARE(device.deviceName(), QString("test"));
    QCOMPARE(device.realm(), QString("default"));

    QVERIFY(Choose(pane->DeviceBox(), "Default Output Device"));
    QCOMPARE(Writes("adevice"), (QByteArrayList{"test", "Default Output Device"}));
}

void TestOutputDevices::storedSinkIsShownAtBuild()
{
    StoreRow("adevice", "test");
    delete gSettings;
    gSettings = new Settings;
    QVERIFY(WatchWrites());
    pane = std::make_unique<SSettings>();
    QCOMPARE(pane->DeviceBox()->currentText(), QString("test"));
    QVERIFY(AllWrites().isEmpty());
}

QTEST_MAIN(TestOutputDevices)
#include "tst_outputdevices.moc"
