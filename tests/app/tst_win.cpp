/*
 * Drives the main Win window through its fixture. It covers where the side bar sits in the grid at
 * the narrow-width boundary, and the keyboard and mouse controls for rate, volume, full screen,
 * playback and dragging. It also covers the rate notice and its stored acknowledgement, the
 * version check against a test service, the database error dialog, and a close that arrives while
 * the window is still being built. init opens a fresh store and turns the rate notice off before
 * each slot, and cleanup resets the fixture and clears the service variable, so slots share no
 * window or settings.
 */
#include "app/win.h"
#include "app/wside.h"
#include "player/wfoot.h"
#include "player/wgain.h"
#include "player/whead.h"
#include "player/wmain.h"
#include "player/wrate.h"
#include "store/settings.h"
#include "tests/common/dialogs.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/merror.h"
#include "widgets/wdialog.h"
#include "widgets/wslider.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>


// WinFixture supplies the win member and the OpenStore, MakeWin and Reset helpers used by every
// slot.
class TestWin : public QObject, WinFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sideBarMovesAcrossWidth();
    void keyboardTable();
    void unhandledKeysPassOn();
    void mouseTable();
    void rateNoticeUntilUnderstood();
    void storedFastRateShowsNoticeAtStart();
    void versionCheck_data();
    void versionCheck();
    void dbErrorDialog();
    void closeDuringStartIsCarriedOutAfterwards();
};

void TestWin::init()
{
    // A store that fails to open fails the slot before any window is built.
    QVERIFY(OpenStore());
    gSettings->pratea = true;  // most tests change the rate without wanting the notice
}

void TestWin::cleanup()
{
    Reset();
    // Clearing the variable keeps a later slot's window from reaching a service that versionCheck
    // started.
    qunsetenv("LUMORA_SERVICE");
}

void TestWin::sideBarMovesAcrossWidth()
{
    MakeWin();
    auto *grid = win->findChild<QGridLayout *>();
    // Returns a widget's grid cell as (column, row), so QPoint(1, 0) means the second column of
    // the first row.
    auto cellOf = [&](QWidget *w) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        return QPoint(column, row);
    };
    win->resize(900, 600);
    QCOMPARE(cellOf(win->Side()), QPoint(1, 0));
    QCOMPARE(win->Side()->maximumWidth(), 350);
    QVERIFY(!win->Narrow());

    // At 650 the side bar moves under the main area and loses its 350 cap; 651 is wide again, so
    // the boundary is exact.
    win->resize(650, 600);  // 650 and less is narrow
    QCOMPARE(cellOf(win->Side()), QPoint(0, 1));
    QVERIFY(win->Side()->maximumWidth() > 350);
    QVERIFY(win->Narrow());

    win->resize(651, 600);
    QCOMPARE(cellOf(win->Side()), QPoint(1, 0));
    QCOMPARE(cellOf(win->Main()), QPoint(0, 0));
}

void TestWin::keyboardTable()
{
    MakeWin();
    WSlider *rate = win->Main()->Foot()->Rate()->Slider();
    WSlider *volume = win->Main()->Foot()->Gain()->Slider();
    // Each key press must change the slider by one step and write the same value to the stored
    // setting at once.
    const int rateBefore = rate->value();
    const int volumeBefore = volume->value();

    QTest::keyClick(win.get(), Qt::Key_BracketRight);
    QCOMPARE(rate->value(), rateBefore + 1);
    QCOMPARE(gSettings->prate, rateBefore + 1);
    // Two presses of [ after one press of ] land one below the start; the label check relies on
    // the default slider value being one step above the value shown as 0.9x.
    QTest::keyClick(win.get(), Qt::Key_BracketLeft);
    QTest::keyClick(win.get(), Qt::Key_BracketLeft);
    QCOMPARE(rate->value(), rateBefore - 1);
    QCOMPARE(win->Main()->Foot()->Rate()->Label()->text(), QStringLiteral("0.9x"));

    QTest::keyClick(win.get(), Qt::Key_Up);
    QCOMPARE(volume->value(), volumeBefore + 1);
    QCOMPARE(gSettings->pgain, volumeBefore + 1);
    QTest::keyClick(win.get(), Qt::Key_Down);
    QTest::keyClick(win.get(), Qt::Key_Down);
    QCOMPARE(volume->value(), volumeBefore - 1);

    QVERIFY(!win->isFullScreen());
    QTest::keyClick(win.get(), Qt::Key_Escape);  // nothing outside full screen
    QVERIFY(!win->isFullScreen());
    // Return and Enter both toggle full screen, while Escape only leaves it; QTRY gives the window
    // state time to change.
    QTest::keyClick(win.get(), Qt::Key_Return);
    QTRY_VERIFY(win->isFullScreen());
    QTest::keyClick(win.get(), Qt::Key_Enter);
    QTRY_VERIFY(!win->isFullScreen());
    QTest::keyClick(win.get(), Qt::Key_Return);
    QTRY_VERIFY(win->isFullScreen());
    QTest::keyClick(win.get(), Qt::Key_Escape);
    QTRY_VERIFY(!win->isFullScreen());

    // Space toggles playback; with nothing opened the engine stays paused.
    QTest::keyClick(win.get(), Qt::Key_Space);
    QVERIFY(!win->Playing());
}

void TestWin::unhandledKeysPassOn()
{
    MakeWin();
    QKeyEvent handled(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // A key the window uses comes back accepted, while a plain letter must come back ignored so
    // that it can propagate further.
    QApplication::sendEvent(win.get(), &handled);
    QVERIFY(handled.isAccepted());
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(win.get(), &other);
    QVERIFY(!other.isAccepted());
}

void TestWin::mouseTable()
{
    MakeWin();
    WMain *area = win->Main();
    WSlider *volume = area->Foot()->Gain()->Slider();
    const int volumeBefore = volume->value();

    // A delta of 120 is one wheel notch: one notch up raises the volume by one step, and two
    // notches down leave it one below the start.
    QWheelEvent up(QPointF(50, 50), QPointF(area->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &up);
    QCOMPARE(volume->value(), volumeBefore + 1);
    QWheelEvent down(QPointF(50, 50), QPointF(area->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &down);
    QApplication::sendEvent(area, &down);
    QCOMPARE(volume->value(), volumeBefore - 1);

    // A left drag on the player page moves the window.
    const QPoint start = win->pos();
    // Pressing at (100,100) and dragging to (130,120) must move the window by (30,20).
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(130, 120), QPointF(area->mapToGlobal(QPoint(130, 120))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(130, 120));
    QCOMPARE(win->pos(), start + QPoint(30, 20));

    // The middle button toggles full screen on release.
    QTest::mouseClick(area, Qt::MiddleButton, {}, QPoint(10, 10));
    QTRY_VERIFY(win->isFullScreen());
    // No dragging in full screen.
    const QPoint fullPos = win->pos();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(100, 100));
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(130, 120));
    // In full screen the same drag must leave the position unchanged.
    QCOMPARE(win->pos(), fullPos);
    QTest::mouseClick(area, Qt::MiddleButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!win->isFullScreen());
}

void TestWin::rateNoticeUntilUnderstood()
{
    // Only this slot turns the flag off in order to see the notice; init turns it on for every
    // other slot.
    gSettings->pratea = false;
    MakeWin();
    WSlider *rate = win->Main()->Foot()->Rate()->Slider();
    // Value 5 raises no notice, while 6 opens exactly one.
    rate->setValue(5);
    QVERIFY(testdialogs::Open().isEmpty());

    rate->setValue(6);  // 1.1x
    QCOMPARE(testdialogs::Open().size(), 1);
    WDialog *notice = testdialogs::Open().first();
    QVERIFY(testdialogs::Text(notice).contains("Rate Computation."));
    // Pressing Understand closes the notice, sets the flag and stores it as 1 in the configs
    // table, after which a faster rate stays silent.
    QTest::mouseClick(testdialogs::Button(notice, "Understand") ? testdialogs::Button(notice, "Understand") : nullptr,
                      Qt::LeftButton);
    QTRY_VERIFY(testdialogs::Open().isEmpty());
    QVERIFY(gSettings->pratea);
    QSqlQuery q("SELECT val FROM configs WHERE key='pratea'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toByteArray(), QByteArray("1"));

    rate->setValue(7);
    QVERIFY(testdialogs::Open().isEmpty());

    // Dismissing the notice any other way keeps it coming back.
    gSettings->pratea = false;
    rate->setValue(8);
    QCOMPARE(testdialogs::Open().size(), 1);
    // Closing the notice any other way leaves the flag off, so the next rate change opens it
    // again.
    testdialogs::Open().first()->close();
    rate->setValue(9);
    QCOMPARE(testdialogs::Open().size(), 1);
    QVERIFY(!gSettings->pratea);
}

void TestWin::storedFastRateShowsNoticeAtStart()
{
    // A rate of 7 stored before the window exists, with the flag off, makes the notice appear
    // while the window is built.
    gSettings->pratea = false;
    gSettings->prate = 7;
    MakeWin();
    QCOMPARE(win->Main()->Foot()->Rate()->Slider()->value(), 7);
    QCOMPARE(testdialogs::Open().size(), 1);
    QVERIFY(testdialogs::Text(testdialogs::Open().first()).contains("Rate Computation."));
}

void TestWin::versionCheck_data()
{
    // Each row starts the service with its own arguments. kind 0 expects no banner, 1 expects the
    // newer-build banner with the errory icon, and any other value expects the unsupported-build
    // banner with the error icon; sideHidden says whether the side bar must hide.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("sideHidden");
    QTest::newRow("newer build available") << QStringList{"--min-build", "30", "--latest-build", "40"} << 1 << false;
    QTest::newRow("this build no longer supported") << QStringList{"--min-build", "34", "--latest-build", "40"} << 550
                                                    << true;
    // Taken together, the rows agree only if the running build is at least 33 and below 34.
    QTest::newRow("this build is the latest") << QStringList{"--min-build", "30", "--latest-build", "33"} << 0 << false;
    // A malformed body, non-numeric parts or a failed status must all show nothing.
    QTest::newRow("broken answer") << QStringList{"--version-body", "34-40-50"} << 0 << false;
    QTest::newRow("not numbers") << QStringList{"--version-body", "new-newer"} << 0 << false;
    QTest::newRow("service error") << QStringList{"--status-version", "500"} << 0 << false;
}

void TestWin::versionCheck()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, kind);
    QFETCH(bool, sideHidden);
    ServiceProcess service;
    QVERIFY2(service.start(arguments), qPrintable(service.errorText()));
    // The variable is set before MakeWin so that the window built next uses this service.
    qputenv("LUMORA_SERVICE", service.baseUrl().toString().toUtf8());
    MakeWin();
    MError *error = win->Main()->Error();
    if (kind == 0) {
        // With nothing expected there is no event to wait for, so a fixed half-second wait comes
        // before checking that the banner stayed hidden.
        QTest::qWait(500);
        QVERIFY(!error->isVisible());
        return;
    }
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->IconPath(), kind == 1 ? QStringLiteral(":/img/errory.svg") : QStringLiteral(":/img/error.svg"));
    QCOMPARE(error->MessageText(), kind == 1 ? MError::tr("App UpNew.") : MError::tr("App UpReq."));
    QCOMPARE(win->Side()->isHidden(), sideHidden);
}

void TestWin::dbErrorDialog()
{
    MakeWin();
    // An empty QSqlError counts as no error: DbError returns false and opens no dialog.
    QVERIFY(!win->DbError(QSqlError()));
    QVERIFY(testdialogs::Open().isEmpty());
    QVERIFY(win->DbError(QSqlError("driver says no", "database says no", QSqlError::StatementError)));
    QCOMPARE(testdialogs::Open().size(), 1);
    WDialog *dialog = testdialogs::Open().first();
    const QString text = testdialogs::Text(dialog);
    // QSqlError::StatementError has the value 2, which the text shows. The database text comes
    // before the driver text, and the dialog offers a reset button.
    QVERIFY2(text.contains(Win::tr("DB %1 Error.").arg(2)), qPrintable(text));
    QVERIFY(text.contains("database says no driver says no"));
    QVERIFY(testdialogs::Button(dialog, Win::tr("Reset APP")));
}

void TestWin::closeDuringStartIsCarriedOutAfterwards()
{
    // The window processes events while it is being built; a close arriving then must wait.
    bool closedEarly = false;
    // Queued with a zero delay, this runs on the first pass of the event loop, which happens
    // inside the Win constructor, so the close reaches a window that is still being built.
    QTimer::singleShot(0, [&closedEarly] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *early = qobject_cast<Win *>(w)) {
                closedEarly = true;
                early->close();
            }
    });
    win = std::make_unique<Win>();
    QVERIFY(closedEarly);
    // The deferred close is carried out once building ends, so the window ends up hidden.
    QTRY_VERIFY(win->isHidden());
    QSqlQuery q("SELECT val FROM configs WHERE key='pgain'");
    QVERIFY(q.next());  // the close sequence ran: settings saved
}

QTEST_MAIN(TestWin)
#include "tst_win.moc"
