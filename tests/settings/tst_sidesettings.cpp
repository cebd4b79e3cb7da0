#include "app/win.h"
#include "app/wside.h"
#include "course/library.h"
#include "course/scourses.h"
#include "download/sdownloads.h"
#include "player/itemsettings.h"
#include "player/wmain.h"
#include "settings/ssettings.h"
#include "settingsprobe.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>
#include <memory>

class TestSideSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        gSettings->pratea = true;
        qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    }
    void cleanup()
    {
        store.reset();
        qunsetenv("LUMORA_SERVICE");
    }
    void settingsButtonOpensThePaneAndBackReturns();
    void paneIsBuiltOnceWithTheStoredWindow();
    void nightWindowReachesTheDownloadsPane();
    void emptyLibraryStillReachesSettings();
    void devicesAreListedWhenTheUserOpensSettings();
    void settingsPaneIsBuiltWhenFirstOpened();
    void storedDeviceReachesPlaybackUnlisted();

private:
    std::unique_ptr<TempStore> store;
};

void TestSideSettings::settingsButtonOpensThePaneAndBackReturns()
{
    QTemporaryDir folder;
    QCOMPARE(Library::AddCourse("lumora://course/0123456789abcdef01234567/89abcdef0123456789abcdef", folder.path()),
             Library::Result::Added);
    Win win;
    WSide *side = win.Side();
    side->ShowList();
    SSettings *pane = side->SettingsPane();
    QVERIFY(pane);
    QVERIFY(side->Courses()->isVisible());
    QVERIFY(!pane->isVisible());

    QTest::mouseClick(side->Courses()->SettingsButton(), Qt::LeftButton);
    QVERIFY(pane->isVisible());
    QVERIFY(!side->Courses()->isVisible());
    QCOMPARE(pane->Title(), QString("Settings"));
    QVERIFY(pane->BackButton()->isVisible());

    QTest::mouseClick(pane->BackButton(), Qt::LeftButton);
    QVERIFY(!pane->isVisible());
    QVERIFY(side->Courses()->isVisible());
}

void TestSideSettings::paneIsBuiltOnceWithTheStoredWindow()
{
    gSettings->Set(SettingKeys::dlfrom, 22);
    gSettings->Set(SettingKeys::dltill, 5);
    Win win;
    SSettings *pane = win.Side()->SettingsPane();
    QCOMPARE(win.Side()->findChildren<SSettings *>().size(), 1);
    QCOMPARE(pane->FromBox()->currentText(), QString("22"));
    QCOMPARE(pane->TillBox()->currentText(), QString("23"));
    QCOMPARE(gSettings->dltill, 23);
}

void TestSideSettings::nightWindowReachesTheDownloadsPane()
{
    gSettings->Set(SettingKeys::dlfrom, 22);
    gSettings->Set(SettingKeys::dltill, 5);
    Win win;
    SSettings *pane = win.Side()->SettingsPane();
    SDownloads *downloads = win.Side()->Downloads();
    // Told once while the side bar was built, with the window the form shows.
    QCOMPARE(downloads->From(), 22);
    QCOMPARE(downloads->Till(), 23);

    win.Side()->Courses()->SettingsButton()->click();
    QVERIFY(pane->isVisible());
    QVERIFY(settingsprobe::Choose(pane->TillBox(), "24"));
    QCOMPARE(downloads->Till(), 24);
    QVERIFY(settingsprobe::Choose(pane->FromBox(), "3"));
    QCOMPARE(downloads->From(), 3);
    QCOMPARE(downloads->Till(), 24);
    QVERIFY(settingsprobe::Choose(pane->FromBox(), "Off"));
    QCOMPARE(downloads->From(), -1);
    QVERIFY(downloads->OffNotice()->isVisibleTo(downloads));
}

void TestSideSettings::emptyLibraryStillReachesSettings()
{
    Win win;
    WSide *side = win.Side();
    QVERIFY(side->Welcome()->isVisible());
    QTest::mouseClick(side->WelcomeSettingsButton(), Qt::LeftButton);
    QVERIFY(side->SettingsPane()->isVisible());
    QVERIFY(!side->Welcome()->isVisible());
    QTest::mouseClick(side->SettingsPane()->BackButton(), Qt::LeftButton);
    QVERIFY(!side->SettingsPane()->isVisible());
    QVERIFY(side->Welcome()->isVisible());
}

// The window's first picture does not wait for the sound back end's list of outputs: the settings pane
// asks for it when the user first opens the pane, and shows it from its first picture on.
void TestSideSettings::devicesAreListedWhenTheUserOpensSettings()
{
    Win win;
    WSide *side = win.Side();
    SSettings *pane = side->SettingsPane();
    QVERIFY(win.isVisible());
    QVERIFY(!pane->DevicesListed());
    QCOMPARE(pane->DeviceBox()->count(), 1);

    QTest::mouseClick(side->WelcomeSettingsButton(), Qt::LeftButton);
    QVERIFY(pane->isVisible());
    QVERIFY(pane->DevicesListed());
    QStringList items;
    for (int i = 0; i < pane->DeviceBox()->count(); ++i)
        items << pane->DeviceBox()->itemText(i);
    QCOMPARE(items, QStringList{"Default Output Device"} + SSettings::OutputDevices());
}

// The window's first picture does not wait for the settings pane: it is made when the user first opens it,
// while the downloads pane has the stored night window from the start.
void TestSideSettings::settingsPaneIsBuiltWhenFirstOpened()
{
    QTemporaryDir folder;
    QCOMPARE(Library::AddCourse("lumora://course/0123456789abcdef01234567/89abcdef0123456789abcdef", folder.path()),
             Library::Result::Added);
    gSettings->Set(SettingKeys::dlfrom, 22);
    gSettings->Set(SettingKeys::dltill, 5);
    Win win;
    WSide *side = win.Side();
    side->ShowList();
    QVERIFY(win.isVisible());
    QCOMPARE(side->findChildren<SSettings *>().size(), 0);
    QCOMPARE(side->Downloads()->From(), 22);
    QCOMPARE(side->Downloads()->Till(), 23);
    QCOMPARE(gSettings->dltill, 5);  // corrected in the store once the pane shows the window

    QTest::mouseClick(side->Courses()->SettingsButton(), Qt::LeftButton);
    QCOMPARE(side->findChildren<SSettings *>().size(), 1);
    SSettings *pane = side->SettingsPane();
    QVERIFY(pane->isVisible());
    QVERIFY(!side->Courses()->isVisible());
    QCOMPARE(pane->TillBox()->currentText(), QString("23"));
    QCOMPARE(gSettings->dltill, 23);
    QCOMPARE(side->Downloads()->From(), 22);
    QCOMPARE(side->Downloads()->Till(), 23);

    // Back and again: the same pane.
    QTest::mouseClick(pane->BackButton(), Qt::LeftButton);
    QTest::mouseClick(side->Courses()->SettingsButton(), Qt::LeftButton);
    QCOMPARE(side->findChildren<SSettings *>().size(), 1);
    QCOMPARE(side->SettingsPane(), pane);
    QVERIFY(pane->isVisible());
}

// Playback takes the device from the stored setting, so a device chosen in an earlier session is used
// although this session never listed the outputs.
void TestSideSettings::storedDeviceReachesPlaybackUnlisted()
{
    gSettings->Set(SettingKeys::adevice, QStringLiteral("Some Sink"));
    Win win;
    QVERIFY(!win.Side()->SettingsPane()->DevicesListed());
    QCOMPARE(win.Side()->SettingsPane()->DeviceBox()->currentText(), QString("Some Sink"));
    QCOMPARE(ItemSettings::Current().device, QString("Some Sink"));
}

QTEST_MAIN(TestSideSettings)
#include "tst_sidesettings.moc"
