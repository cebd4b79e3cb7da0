/*
 * Tests the settings side-bar pane SSettings against a fresh temporary store in each test. A test
 * stores raw rows with StoreRow, then Build() reloads the global gSettings from them, starts
 * watching writes and creates the pane with a callback that appends every reported night window
 * (from, till) to told. The checks compare the pane's controls against several sources: AllWrites
 * and Writes (rows written since watching began), Stored (the row now in the store), gSettings
 * fields and told. Tests that act on a built pane call WatchWrites again and clear told, so only
 * the effects of their own action are compared.
 */
#include "app/stylesheet.h"
#include "base/site.h"
#include "settings/ssettings.h"
#include "settingsprobe.h"
#include "store/settings.h"
#include "store/store.h"
#include "tests/common/dialogs.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"
#include "tests/common/urlcatcher.h"
#include "widgets/bbutton.h"
#include "widgets/wdialog.h"
#include "widgets/wslider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace settingsprobe;

namespace {

using Window = QPair<int, int>;

// Collects a combo box's item texts in list order, so a whole list can be checked with one
// QCOMPARE.
QStringList Items(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Builds the hours from first to last inclusive as decimal strings, e.g. Hours(23, 24) gives
// {"23", "24"}; the list is empty when first is greater than last.
QStringList Hours(int first, int last)
{
    QStringList hours;
    for (int h = first; h <= last; ++h)
        hours << QString::number(h);
    return hours;
}

}  // namespace

class TestSSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formFitsTheSideBar();
    void nightWindowAtBuild_data();
    void nightWindowAtBuild();
    void fromTwentyThreeOffersOnlyTwentyFour();
    void tillWritesItsHourAndTellsTheWindow();
    void fromBackToOffKeepsTillAndTellsOff();
    void bufferIsWrittenOnceOnRelease();
    void bufferWheelAndKeysOnlyMoveTheLabel();
    void reselectingTheLanguageDoesNothing();
    void wheelOverAListScrollsThePane();
    void newLanguageIsStoredAndAsksForRestart();
    void cancelledResetChangesNothing();
    void helpOpensTheSettingsPage();
    void controlsShowTheStoredValues();
    void everyRowWritesItsKey_data();
    void everyRowWritesItsKey();
    void unmatchedStoredValueWritesNothing_data();
    void unmatchedStoredValueWritesNothing();

private:
    // Reloads the settings object from the rows written so far and builds the pane on it.
    SSettings *Build();

    // Opened anew in init for each test; it is the store that every stored row and every read goes
    // to.
    std::unique_ptr<TempStore> store;
    // Created by Build and reset before a rebuild, so only one pane is alive at a time.
    std::unique_ptr<SSettings> pane;
    // Every (from, till) pair the pane reported through its callback, in order. init clears it, so
    // windows told at build are included unless a test clears it again.
    QList<Window> told;
};

void TestSSettings::initTestCase()
{
    // The pane as the program shows it: its fonts and its style sheet.
    testlook::Apply();
}

void TestSSettings::init()
{
    // A new store for each test, so rows stored by one test never reach the next.
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    told.clear();
}

void TestSSettings::cleanup()
{
    // Dialogs left open by a test are closed first, then the pane is destroyed before the store.
    testdialogs::CloseAll();
    pane.reset();
    store.reset();
}

SSettings *TestSSettings::Build()
{
    // A new Settings reads the rows stored since the last build; without it the pane would show
    // what the previous Settings loaded.
    delete gSettings;
    gSettings = new Settings;
    // Watching starts after the load, so writes the pane makes while being built are counted, as
    // nightWindowAtBuild expects. A failure returns nullptr, which every caller checks with
    // QVERIFY.
    if (!WatchWrites())
        return nullptr;
    // The callback records each window the pane reports, so tests can check both how many it sent
    // and with which hours.
    pane = std::make_unique<SSettings>(nullptr, [this](int from, int till) { told << Window(from, till); });
    // The side bar's width, and a height that stays on the test screen so clicks land where aimed.
    pane->setGeometry(0, 0, 350, 500);
    pane->show();
    return pane.get();
}

void TestSSettings::formFitsTheSideBar()
{
    SSettings *s = Build();
    QVERIFY(s);
    // Made taller than the build geometry, then events are processed so the layout has settled
    // before any width is measured.
    s->resize(350, 600);
    QApplication::processEvents();
    // The pane never scrolls sideways, so the form must not be wider than what the side bar shows.
    QVERIFY2(s->Body()->width() <= s->ScrollArea()->viewport()->width(),
             qPrintable(QString("%1 > %2").arg(s->Body()->width()).arg(s->ScrollArea()->viewport()->width())));
    // The device list must stretch with the pane instead of asking for the width of its longest
    // item.
    QCOMPARE(s->DeviceBox()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    // Nor is any text squeezed below what it needs.
    for (QAbstractButton *button : s->Body()->findChildren<QAbstractButton *>())
        QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->text()));
    for (QLabel *label : s->Body()->findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(label->text()));
    // Values of one and two digits; the label must cover its whole text as the number changes.
    for (int megabytes : {1, 40, 99}) {
        s->BufferSlider()->setValue(megabytes);
        const QLabel *label = s->BufferLabel();
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
}

void TestSSettings::nightWindowAtBuild_data()
{
    // Columns: the raw dlfrom and dltill rows; the expected from text, till items, till text and
    // till enabled state; the writes made while building; and the window told.
    QTest::addColumn<QByteArray>("dlfrom");
    QTest::addColumn<QByteArray>("dltill");
    QTest::addColumn<QString>("fromShown");
    QTest::addColumn<QStringList>("tillItems");
    QTest::addColumn<QString>("tillShown");
    QTest::addColumn<bool>("tillEnabled");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<Window>("window");

    // A start of -1 means off: the till list holds only "Off" and is disabled, nothing is written
    // and the window told is (-1, 0).
    QTest::newRow("off") << QByteArray("-1") << QByteArray("0") << "Off" << QStringList{"Off"} << "Off" << false
                         << QStringList{} << Window(-1, 0);
    // Till 5 is not after from 22, so the till list starts at 23 and till becomes 23; both keys
    // are written back.
    QTest::newRow("end before start is lifted to start + 1")
        << QByteArray("22") << QByteArray("5") << "22" << Hours(23, 24) << "23" << true
        << QStringList{"dlfrom=22", "dltill=23"} << Window(22, 23);
    QTest::newRow("stored window kept") << QByteArray("1") << QByteArray("5") << "1" << Hours(2, 24) << "5" << true
                                        << QStringList{"dlfrom=1", "dltill=5"} << Window(1, 5);
    // Hours 0 to 24 span the whole day, and till offers every hour from 1.
    QTest::newRow("whole day") << QByteArray("0") << QByteArray("24") << "0" << Hours(1, 24) << "24" << true
                               << QStringList{"dlfrom=0", "dltill=24"} << Window(0, 24);
    // Rows no session of ours writes: the form can only show what its lists hold.
    QTest::newRow("start hour out of range shows off") << QByteArray("30") << QByteArray("5") << "Off"
                                                       << QStringList{"Off"} << "Off" << false << QStringList{}
                                                       << Window(-1, 0);
    // 31 lies beyond the last item, 24, so till shows 24 and 24 is written.
    QTest::newRow("end past midnight ends at 24") << QByteArray("20") << QByteArray("31") << "20" << Hours(21, 24)
                                                  << "24" << true << QStringList{"dlfrom=20", "dltill=24"}
                                                  << Window(20, 24);
}

void TestSSettings::nightWindowAtBuild()
{
    QFETCH(QByteArray, dlfrom);
    QFETCH(QByteArray, dltill);
    QFETCH(QString, fromShown);
    QFETCH(QStringList, tillItems);
    QFETCH(QString, tillShown);
    QFETCH(bool, tillEnabled);
    QFETCH(QStringList, writes);
    QFETCH(Window, window);

    StoreRow("dlfrom", dlfrom);
    StoreRow("dltill", dltill);
    // Reloaded here so StoredWindow can be read before any pane exists; Build reloads it again.
    delete gSettings;
    gSettings = new Settings;
    // What the side bar hands the downloads pane before this pane exists is what the pane tells when built.
    QCOMPARE(SSettings::StoredWindow(), window);
    SSettings *s = Build();
    QVERIFY(s);
    QCOMPARE(s->FromBox()->currentText(), fromShown);
    QCOMPARE(Items(s->TillBox()), tillItems);
    QCOMPARE(s->TillBox()->currentText(), tillShown);
    QCOMPARE(s->TillBox()->isEnabled(), tillEnabled);
    // Exactly one window is told at build for every row, off included.
    QCOMPARE(told, QList<Window>{window});
    // StartHour matches the window's start, which is -1 when off.
    QCOMPARE(s->StartHour(), window.first);

    QCOMPARE(AllWrites(), writes);
    // A write reads e.g. "dltill=23", and mid(7) drops the 7-character "dltill=" prefix to leave
    // "23". With no writes the raw row stays as stored, e.g. "0" in the off row.
    const QByteArray storedTill = writes.isEmpty() ? dltill : writes.last().mid(7).toUtf8();
    QCOMPARE(Stored("dltill"), storedTill);
    // dlfrom never changes in value: it is either untouched or written back as stored, so the raw
    // row reads back even for the out-of-range 30.
    QCOMPARE(Stored("dlfrom"), dlfrom);
    QCOMPARE(gSettings->dltill, storedTill.toInt());
}

void TestSSettings::fromTwentyThreeOffersOnlyTwentyFour()
{
    StoreRow("dlfrom", "10");
    StoreRow("dltill", "12");
    SSettings *s = Build();
    QVERIFY(s);
    // Restarts watching and clears told, so the writes and windows from building are left out of
    // the checks below.
    QVERIFY(WatchWrites());
    told.clear();

    // With from 23, 24 is the only later hour, so the stored till 12 cannot stay and both keys are
    // written.
    QVERIFY(Choose(s->FromBox(), "23"));
    QCOMPARE(s->FromBox()->currentText(), QString("23"));
    QCOMPARE(Items(s->TillBox()), QStringList{"24"});
    QCOMPARE(s->TillBox()->currentText(), QString("24"));
    QCOMPARE(AllWrites(), (QStringList{"dlfrom=23", "dltill=24"}));
    QCOMPARE(told, QList<Window>{Window(23, 24)});
    QCOMPARE(gSettings->dlfrom, 23);
    QCOMPARE(gSettings->dltill, 24);
}

void TestSSettings::tillWritesItsHourAndTellsTheWindow()
{
    StoreRow("dlfrom", "20");
    StoreRow("dltill", "21");
    SSettings *s = Build();
    QVERIFY(s);
    QVERIFY(WatchWrites());
    told.clear();

    // Changing only the end writes only dltill and tells the window with the unchanged start 20.
    QVERIFY(Choose(s->TillBox(), "23"));
    QCOMPARE(AllWrites(), QStringList{"dltill=23"});
    QCOMPARE(told, QList<Window>{Window(20, 23)});

    // A later start keeps a chosen end that still lies after it.
    QVERIFY(Choose(s->FromBox(), "5"));
    // From 5 the list offers 6 through 24; 23 is among them, so it stays chosen.
    QCOMPARE(Items(s->TillBox()), Hours(6, 24));
    QCOMPARE(s->TillBox()->currentText(), QString("23"));
    QCOMPARE(told.last(), Window(5, 23));
}

void TestSSettings::fromBackToOffKeepsTillAndTellsOff()
{
    StoreRow("dlfrom", "20");
    StoreRow("dltill", "22");
    SSettings *s = Build();
    QVERIFY(s);
    QVERIFY(WatchWrites());
    told.clear();

    // Off writes only dlfrom=-1. The till list, its choice 22 and the dltill row are left as they
    // were, and the list is only disabled.
    QVERIFY(Choose(s->FromBox(), "Off"));
    QVERIFY(!s->TillBox()->isEnabled());
    QCOMPARE(Items(s->TillBox()), Hours(21, 24));
    QCOMPARE(s->TillBox()->currentText(), QString("22"));
    QCOMPARE(AllWrites(), QStringList{"dlfrom=-1"});
    QCOMPARE(Stored("dltill"), QByteArray("22"));
    QCOMPARE(told, QList<Window>{Window(-1, 0)});
    QCOMPARE(s->StartHour(), -1);

    // Reopened, the store gives the same picture.
    pane.reset();
    // Build reloads gSettings from the store, so the rebuilt pane shows Off from the stored -1 and
    // tells (-1, 0) again.
    Build();
    QCOMPARE(pane->FromBox()->currentText(), QString("Off"));
    QVERIFY(!pane->TillBox()->isEnabled());
    QCOMPARE(told.last(), Window(-1, 0));
}

void TestSSettings::bufferIsWrittenOnceOnRelease()
{
    StoreRow("pcache", "5");
    SSettings *s = Build();
    QVERIFY(s);
    WSlider *slider = s->BufferSlider();
    QCOMPARE(slider->value(), 5);
    QCOMPARE(s->BufferLabel()->text(), QString("Buffer 5MB"));

    // Moved to 40 with the third argument false and released only below. The label follows the
    // value, but neither the row nor gSettings->pcache changes.
    Drag(slider, 40, false);
    QCOMPARE(slider->value(), 40);
    QCOMPARE(s->BufferLabel()->text(), QString("Buffer 40MB"));
    QVERIFY(Writes("pcache").isEmpty());
    QCOMPARE(gSettings->pcache, 5);

    // Letting go writes 40 exactly once and updates gSettings.
    Release(slider);
    QCOMPARE(Writes("pcache"), QByteArrayList{"40"});
    QCOMPARE(gSettings->pcache, 40);
    QCOMPARE(AllWrites(), QStringList{"pcache=40"});
}

void TestSSettings::bufferWheelAndKeysOnlyMoveTheLabel()
{
    StoreRow("pcache", "5");
    SSettings *s = Build();
    QVERIFY(s);
    WSlider *slider = s->BufferSlider();

    const QPoint centre = slider->rect().center();
    // One wheel notch up (120 units), then Right and PageUp; together they move the value from the
    // stored 5 to past 6.
    QWheelEvent wheel(centre, slider->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_PageUp);
    QVERIFY(slider->value() > 6);
    QCOMPARE(s->BufferLabel()->text(), QString("Buffer %1MB").arg(slider->value()));
    // None of these moves writes, and the stored row stays 5.
    QVERIFY(Writes("pcache").isEmpty());
    QCOMPARE(Stored("pcache"), QByteArray("5"));

    // A drag with its default arguments writes exactly one row, 30, and nothing for the earlier
    // wheel and key moves.
    Drag(slider, 30);
    QCOMPARE(Writes("pcache"), QByteArrayList{"30"});
}

void TestSSettings::reselectingTheLanguageDoesNothing()
{
    StoreRow("plang", "Farsi");
    SSettings *s = Build();
    QVERIFY(s);
    QCOMPARE(s->LanguageBox()->currentText(), QString("Farsi"));
    QCOMPARE(Items(s->LanguageBox()), (QStringList{"English", "Farsi"}));

    // Choosing the item already shown is no change: nothing is written and no restart dialog
    // opens, even after pending events have run.
    QVERIFY(Choose(s->LanguageBox(), "Farsi"));
    QApplication::processEvents();
    QVERIFY(AllWrites().isEmpty());
    QVERIFY(testdialogs::Open().isEmpty());
}

void TestSSettings::wheelOverAListScrollsThePane()
{
    StoreRow("plang", "English");
    StoreRow("dlfrom", "3");
    StoreRow("dltill", "6");
    SSettings *s = Build();
    QVERIFY(s);
    QVERIFY(WatchWrites());
    QScrollBar *bar = s->ScrollArea()->verticalScrollBar();
    // The content must be taller than the 500-pixel viewport, or there would be nothing to scroll.
    QVERIFY(bar->maximum() > 0);

    // The till list is enabled here because the stored window 3 to 6 is on.
    for (QComboBox *box : {s->LanguageBox(), s->TillBox()}) {
        // Scrolled into view first, so the wheel event lands on the box.
        Reveal(box);
        const int scrolled = bar->value();
        const QString shown = box->currentText();
        const QPoint centre = box->rect().center();
        QWheelEvent wheel(centre, box->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A wheel notch down over a list must leave its choice alone and scroll the pane instead;
        // nothing is written and no dialog opens.
        QApplication::sendEvent(box, &wheel);
        QCOMPARE(box->currentText(), shown);
        QVERIFY(bar->value() > scrolled);
    }
    QVERIFY(AllWrites().isEmpty());
    QVERIFY(testdialogs::Open().isEmpty());
}

void TestSSettings::newLanguageIsStoredAndAsksForRestart()
{
    StoreRow("plang", "Farsi");
    SSettings *s = Build();
    QVERIFY(s);

    QVERIFY(Choose(s->LanguageBox(), "English"));
    // The new language is written once and is in gSettings at once.
    QCOMPARE(AllWrites(), QStringList{"plang=English"});
    QCOMPARE(gSettings->plang, QString("English"));
    // The restart question appears through the event loop, so the test waits for it.
    QTRY_COMPARE(testdialogs::Open().size(), 1);
    WDialog *dialog = testdialogs::Open().first();
    QCOMPARE(testdialogs::Text(dialog), QString("<div>Language Change Restart.</div>"));
    QVERIFY(testdialogs::Button(dialog, "Restart"));
    QPointer<WDialog> guard(dialog);
    // Later closes the dialog and keeps the English row; no second write follows.
    QTest::mouseClick(testdialogs::Button(dialog, "Later"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(Stored("plang"), QByteArray("English"));
    QCOMPARE(AllWrites().size(), 1);
}

void TestSSettings::cancelledResetChangesNothing()
{
    // A settings row and a course row, so the test can show that the cancelled reset keeps both.
    StoreRow("vgpu", "1");
    {
        QSqlQuery q;
        QVERIFY(q.exec("INSERT INTO courses (lid, cid, path) VALUES (x'01', x'02', '/tmp/c')"));
    }
    SSettings *s = Build();
    QVERIFY(s);
    QCOMPARE(s->ResetButton()->objectName(), QString("reset"));

    // Scrolled into view so the click lands on the button.
    Reveal(s->ResetButton());
    QTest::mouseClick(s->ResetButton(), Qt::LeftButton);
    QTRY_COMPARE(testdialogs::Open().size(), 1);
    WDialog *dialog = testdialogs::Open().first();
    QCOMPARE(testdialogs::Text(dialog), QString("<div>Reset Database?</div>"));
    QVERIFY(testdialogs::Button(dialog, "Reset DB"));
    QPointer<WDialog> guard(dialog);
    // Cancel must close the dialog and leave the store file, the course row and vgpu as they were,
    // with no writes.
    QTest::mouseClick(testdialogs::Button(dialog, "Cancel"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());

    QVERIFY(QFile::exists(store->storeFile()));
    QSqlQuery q("SELECT COUNT(*) FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(Stored("vgpu"), QByteArray("1"));
    QVERIFY(AllWrites().isEmpty());
}

void TestSSettings::helpOpensTheSettingsPage()
{
    // siteBase and the https handler are both restored before the compare, because a failing
    // QCOMPARE returns at once and would leave them changed for later tests.
    const QString oldBase = siteBase;
    siteBase = "help.example.org/fa";
    UrlCatcher browser;
    QDesktopServices::setUrlHandler("https", &browser, "Open");
    SSettings *s = Build();
    QVERIFY(s);
    QCOMPARE(s->HelpButton()->toolTip(), QString("Settings Help"));
    QTest::mouseClick(s->HelpButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    siteBase = oldBase;
    QCOMPARE(browser.urls, QList<QUrl>{QUrl("https://help.example.org/fa/player/help/setting")});
}

void TestSSettings::controlsShowTheStoredValues()
{
    // One stored row for each control checked below.
    const QList<QPair<QString, QByteArray>> rows = {
        {"plang", "English"}, {"pcont", "0"}, {"ppause", "1"}, {"pcache", "17"}, {"vlow", "1"},
        {"vgpu", "1"}, {"vquality", "2"}, {"adevice", "Default Output Device"}, {"asample", "Int32"},
        {"arate", "22050"}, {"amono", "1"}, {"aamp", "1"}};
    for (const auto &row : rows)
        StoreRow(row.first, row.second);
    SSettings *s = Build();
    QVERIFY(s);

    QCOMPARE(s->LanguageBox()->currentText(), QString("English"));
    QCOMPARE(s->CheckBox("pcont")->isChecked(), false);
    QCOMPARE(s->CheckBox("ppause")->isChecked(), true);
    QCOMPARE(s->BufferSlider()->value(), 17);
    QCOMPARE(s->BufferLabel()->text(), QString("Buffer 17MB"));
    QCOMPARE(s->CheckBox("vlow")->isChecked(), true);
    QCOMPARE(s->CheckBox("vgpu")->isChecked(), true);
    // vquality 2 checks only the second radio, leaving 1 and 3 unchecked.
    QVERIFY(!s->QualityButton(1)->isChecked());
    QVERIFY(s->QualityButton(2)->isChecked());
    QVERIFY(!s->QualityButton(3)->isChecked());
    QCOMPARE(s->DeviceBox()->currentText(), QString("Default Output Device"));
    QCOMPARE(s->SampleTypeBox()->currentText(), QString("Int32"));
    QCOMPARE(s->SampleRateBox()->currentText(), QString("22050"));
    QCOMPARE(s->CheckBox("amono")->isChecked(), true);
    QCOMPARE(s->CheckBox("aamp")->isChecked(), true);
    QVERIFY(AllWrites().isEmpty());  // showing writes nothing (the night window is off here)
}

void TestSSettings::everyRowWritesItsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("choice");  // item text for lists, quality for radios, megabytes for the buffer
    QTest::addColumn<QByteArray>("stored");

    QTest::newRow("language") << "plang" << "English" << QByteArray("English");
    // Check-box rows leave choice empty: one click toggles the box, and the expected row is what
    // that toggle writes.
    QTest::newRow("continue playback off") << "pcont" << "" << QByteArray("0");
    QTest::newRow("pause on focus on") << "ppause" << "" << QByteArray("1");
    QTest::newRow("from") << "dlfrom" << "3" << QByteArray("3");
    QTest::newRow("till") << "dltill" << "9" << QByteArray("9");
    QTest::newRow("buffer") << "pcache" << "60" << QByteArray("60");
    QTest::newRow("low complexity") << "vlow" << "" << QByteArray("1");
    QTest::newRow("gpu") << "vgpu" << "" << QByteArray("1");
    QTest::newRow("quality medium") << "vquality" << "2" << QByteArray("2");
    QTest::newRow("quality low") << "vquality" << "3" << QByteArray("3");
    QTest::newRow("sample type") << "asample" << "UInt8" << QByteArray("UInt8");
    QTest::newRow("sample rate") << "arate" << "11025" << QByteArray("11025");
    QTest::newRow("mono") << "amono" << "" << QByteArray("1");
    QTest::newRow("amplify") << "aamp" << "" << QByteArray("1");
}

void TestSSettings::everyRowWritesItsKey()
{
    QFETCH(QString, key);
    QFETCH(QString, choice);
    QFETCH(QByteArray, stored);

    // Farsi and the window 2 to 4 are stored first, so English, 3 and 9 are all changes; 9 lies
    // after both 2 and 3.
    StoreRow("plang", "Farsi");
    StoreRow("dlfrom", "2");
    StoreRow("dltill", "4");
    SSettings *s = Build();
    QVERIFY(s);
    // Restarts watching, so the window rows written at build do not count toward the single write
    // checked below.
    QVERIFY(WatchWrites());

    if (QCheckBox *box = s->CheckBox(key)) {
        Reveal(box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    } else if (key == "vquality") {
        Reveal(s->QualityButton(choice.toInt()));
        QTest::mouseClick(s->QualityButton(choice.toInt()), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, s->QualityButton(choice.toInt())->height() / 2));
    } else if (key == "pcache") {
        Drag(s->BufferSlider(), choice.toInt());
    } else {
        QComboBox *box = key == "plang"     ? s->LanguageBox()
                         : key == "dlfrom"  ? s->FromBox()
                         : key == "dltill"  ? s->TillBox()
                         : key == "asample" ? s->SampleTypeBox()
                                            : s->SampleRateBox();
        QVERIFY(Choose(box, choice));
    }
    // Lets queued work, such as the language row's restart dialog, happen before the writes are
    // counted.
    QApplication::processEvents();
    // Exactly one write for the key, and it holds the expected text.
    QCOMPARE(Writes(key).size(), 1);
    QCOMPARE(Writes(key).first(), stored);
    // Closes the restart dialog the language row opens, before the pane is dropped.
    testdialogs::CloseAll();

    // Reopened from the file, a fresh settings object holds the new value.
    pane.reset();
    // Closing and reopening makes the check read the file itself.
    CloseDefaultStore();
    QVERIFY(OpenStore());
    Settings reloaded;
    QCOMPARE(Stored(key), stored);
    // Maps each key to its reloaded field as text, so one compare covers every row; numeric fields
    // go through QString::number.
    const QMap<QString, QString> values = {
        {"plang", reloaded.plang}, {"pcont", QString::number(reloaded.pcont)},
        {"ppause", QString::number(reloaded.ppause)}, {"dlfrom", QString::number(reloaded.dlfrom)},
        {"dltill", QString::number(reloaded.dltill)}, {"pcache", QString::number(reloaded.pcache)},
        {"vlow", QString::number(reloaded.vlow)}, {"vgpu", QString::number(reloaded.vgpu)},
        {"vquality", QString::number(reloaded.vquality)}, {"asample", reloaded.asample},
        {"arate", QString::number(reloaded.arate)}, {"amono", QString::number(reloaded.amono)},
        {"aamp", QString::number(reloaded.aamp)}};
    QCOMPARE(values.value(key), QString::fromUtf8(stored));
}

void TestSSettings::unmatchedStoredValueWritesNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("firstItem");

    QTest::newRow("device no longer present") << "adevice" << QByteArray("Gone Device") << "Default Output Device";
    QTest::newRow("unknown sample type") << "asample" << QByteArray("Int24") << "Auto";
    QTest::newRow("rate not offered") << "arate" << QByteArray("96000") << "Auto";
    QTest::newRow("language not in this build") << "plang" << QByteArray("Arabic") << "English";
}

void TestSSettings::unmatchedStoredValueWritesNothing()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, firstItem);

    // The value is none of the list's items, so the list falls back to its first item.
    StoreRow(key, value);
    SSettings *s = Build();
    QVERIFY(s);
    QComboBox *box = key == "adevice"   ? s->DeviceBox()
                     : key == "asample" ? s->SampleTypeBox()
                     : key == "arate"   ? s->SampleRateBox()
                                        : s->LanguageBox();
    // Showing the fallback writes nothing and leaves the unmatched row in the store.
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), firstItem);
    QVERIFY(AllWrites().isEmpty());
    QCOMPARE(Stored(key), value);

    // Picking the item that is shown is a choice of its own and is stored.
    QVERIFY(Choose(box, firstItem));
    // For arate the first item, "Auto", is stored as 0; every other list stores its item text.
    const QByteArray expected = key == "arate" ? QByteArray("0") : firstItem.toUtf8();
    QCOMPARE(Writes(key), QByteArrayList{expected});
}

QTEST_MAIN(TestSSettings)
#include "tst_ssettings.moc"
