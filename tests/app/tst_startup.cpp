/*
 * Tests start-up: the site base for each language, the language chooser and when it is skipped,
 * the stored language deciding the layout direction, store failures ending in the fatal dialog,
 * and the once-only call after a window's first paint. The calls under test block inside modal
 * dialogs or the application's own loop, so each test arms 20 ms polling timers beforehand to
 * answer the dialogs or close the main window. cleanup deletes those timers after every test.
 */
#include "app/startup.h"
#include "app/win.h"
#include "base/brand.h"
#include "base/site.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/wdialog.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// The timers have no parent, so this list is what deletes them. Without it, one test's pollers
// would keep answering the next test's dialogs.
QList<QTimer *> watchers;  // pollers of the running test; stopped after each test

// Runs act on the first modal dialog that appears (polling, so it works inside the dialog's own loop).
void OnModal(std::function<void(WDialog *)> act)
{
    auto *timer = new QTimer;
    watchers << timer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // activeModalWidget is null between dialogs. The timer stops before act runs, so act fires
        // only once even if it turns the event loop.
        if (auto *dialog = qobject_cast<WDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            act(dialog);
        }
    });
    timer->start();
}

// Closes the main window as soon as it shows, noting whether one was built.
void CloseWinWhenShown(bool *seen)
{
    auto *timer = new QTimer;
    watchers << timer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        // Closing the visible main window is what lets RunApplication return.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<Win *>(w); win && win->isVisible()) {
                *seen = true;
                timer->stop();
                win->close();
            }
    });
    timer->start();
}

void PressEscape(WDialog *dialog)
{
    QTest::keyClick(dialog, Qt::Key_Escape);
}

QString StoredLanguage()
{
    // Reads the raw stored value on the default connection, decoded as UTF-8 like the text
    // settings. It gives an empty string when there is no row.
    QSqlQuery q(QStringLiteral("SELECT val FROM configs WHERE key='plang'"));
    return q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        qDeleteAll(watchers);
        watchers.clear();
    }
    void siteBaseFollowsLanguage_data();
    void siteBaseFollowsLanguage();
    void chooserPreselection_data();
    void chooserPreselection();
    void chooserButtonTakesSelectedRow();
    void singleLanguageNeedsNoChooser();
    void firstRunAsksAndStoresLanguage();
    void storedLanguageDecidesDirection_data();
    void storedLanguageDecidesDirection();
    void unopenableStoreEndsInFatalDialog();
    void storeThatIsNoDatabaseEndsInFatalDialog();
    void afterFirstPaint_data();
    void afterFirstPaint();
};

void TestStartup::siteBaseFollowsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("suffix");
    // Each language maps to the site host followed by a two-letter path.
    QTest::newRow("English") << "English" << "/en";
    QTest::newRow("Farsi") << "Farsi" << "/fa";
    QTest::newRow("Arabic") << "Arabic" << "/ar";
    QTest::newRow("Kurdi") << "Kurdi" << "/ku";
}

void TestStartup::siteBaseFollowsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, suffix);
    QCOMPARE(SiteBaseFor(language), QLatin1String(Brand::siteHost) + suffix);
}

void TestStartup::chooserPreselection_data()
{
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<QString>("chosen");
    // Preferences that name no row are expected to fall back to the Farsi row.
    QTest::newRow("build default fa matches no row") << "fa" << "Farsi";
    QTest::newRow("exact name") << "English" << "English";
    QTest::newRow("no default, C locale") << "" << "Farsi";
}

void TestStartup::chooserPreselection()
{
    QFETCH(QString, preferred);
    QFETCH(QString, chosen);
    QStringList rows;
    QString title;
    // Armed before ChooseLanguage, because that call blocks inside the dialog's own loop.
    OnModal([&](WDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        for (int i = 0; list && i < list->count(); ++i)
            rows << list->item(i)->text();
        title = dialog->findChild<QLabel *>("head")->text();
        PressEscape(dialog);
    });
    // Escape leaves the preselected row as the answer.
    QCOMPARE(ChooseLanguage({"English", "Farsi"}, preferred), chosen);
    QCOMPARE(rows, QStringList({"English", "Farsi"}));
    QCOMPARE(title, QStringLiteral("Lumora Language"));
}

void TestStartup::chooserButtonTakesSelectedRow()
{
    OnModal([](WDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        // Row 0 is English, not the Farsi row that "fa" preselects, so the result shows that the
        // button takes the selected row.
        list->setCurrentRow(0);
        auto *select = dialog->findChild<QPushButton *>();
        QCOMPARE(select->text(), QStringLiteral("Select"));
        QTest::mouseClick(select, Qt::LeftButton);
    });
    QCOMPARE(ChooseLanguage({"English", "Farsi"}, "fa"), QStringLiteral("English"));
}

void TestStartup::singleLanguageNeedsNoChooser()
{
    bool asked = false;
    OnModal([&](WDialog *dialog) {
        asked = true;
        PressEscape(dialog);
    });
    QCOMPARE(FirstRunLanguage({"English"}, "fa"), QStringLiteral("English"));
    // 100 ms gives the poller about five turns to catch a dialog that appears late.
    QTest::qWait(100);
    QVERIFY(!asked);
}

void TestStartup::firstRunAsksAndStoresLanguage()
{
    // A fresh store with no plang row, so the run is treated as a first run.
    TempStore store;
    bool asked = false;
    bool winShown = false;
    OnModal([&](WDialog *dialog) {
        asked = true;
        PressEscape(dialog);  // closing the chooser still stores the current row
    });
    CloseWinWhenShown(&winShown);
    // 0 once the watcher has closed the main window.
    QCOMPARE(RunApplication(*qApp), 0);
    QVERIFY(asked);
    QVERIFY(winShown);
    QCOMPARE(gSettings->plang, QStringLiteral("Farsi"));
    // The chooser's answer is checked both in memory and as the stored configs row.
    QCOMPARE(StoredLanguage(), QStringLiteral("Farsi"));
    QVERIFY(siteBase.endsWith("/fa"));
    QVERIFY(!gSettings->ltr);
    QVERIFY(qApp->styleSheet().contains("WSide { background: #00736d }"));
    QCOMPARE(QApplication::palette().brush(QPalette::Disabled, QPalette::Light).color().alpha(), 0);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Lumora"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("5.3.3.33"));
}

void TestStartup::storedLanguageDecidesDirection_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("ltr");
    QTest::newRow("English") << "English" << true;
    QTest::newRow("Farsi") << "Farsi" << false;
    // Arabic is expected to be right-to-left as well.
    QTest::newRow("Arabic has no direction entry") << "Arabic" << false;
}

void TestStartup::storedLanguageDecidesDirection()
{
    QFETCH(QString, language);
    QFETCH(bool, ltr);
    // Set writes plang to the store at once. The store is then closed so that RunApplication opens
    // it again and reads the row.
    TempStore store;
    QVERIFY(store.Open());
    gSettings->Set(SettingKeys::plang, language);
    CloseDefaultStore();

    bool asked = false;
    bool winShown = false;
    OnModal([&](WDialog *dialog) {
        asked = true;
        PressEscape(dialog);
    });
    CloseWinWhenShown(&winShown);
    QCOMPARE(RunApplication(*qApp), 0);
    // With a stored language, no chooser is shown.
    QVERIFY(!asked);
    QVERIFY(winShown);
    QCOMPARE(gSettings->plang, language);
    QCOMPARE(gSettings->ltr, ltr);
    QCOMPARE(siteBase, SiteBaseFor(language));
}

void TestStartup::unopenableStoreEndsInFatalDialog()
{
    TempStore store;
    // Writing a plain file at the folder's path makes the folder impossible to create, so opening
    // the store fails.
    QFile blocker(store.storeFolder());  // a plain file where the data folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString message;
    QString button;
    OnModal([&](WDialog *dialog) {
        for (auto *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                message = label->text();
        auto *close = dialog->findChild<QPushButton *>();
        button = close->text();
        QTest::mouseClick(close, Qt::LeftButton);
    });
    bool winShown = false;
    CloseWinWhenShown(&winShown);
    // The result is the fatal dialog's, after its close button is pressed.
    QCOMPARE(RunApplication(*qApp), int(QDialog::Rejected));
    // The message holds the store file's path, HTML-escaped.
    QCOMPARE(message, QStringLiteral("<div>DbErr.<br>") + store.storeFile().toHtmlEscaped() + QStringLiteral("</div>"));
    QCOMPARE(button, QStringLiteral("Close APP"));
    QTest::qWait(100);
    QVERIFY(!winShown);
    QVERIFY(!gSettings);  // settings are not loaded on this path
}

void TestStartup::storeThatIsNoDatabaseEndsInFatalDialog()
{
    TempStore store;
    QVERIFY(QDir().mkpath(store.storeFolder()));
    // OpenStore's schema read fails on this content, and it closes the file without writing. The
    // last compare checks that.
    const QByteArray garbage = QByteArray("not a database at all, just the user's file\n").repeated(200);
    QFile file(store.storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    // Every dialog of the run, in order; the language chooser is answered, the fatal dialog's button
    // pressed, any other dialog closed together with the main window.
    QStringList messages;
    auto *timer = new QTimer;
    watchers << timer;
    timer->setInterval(20);
    // messages is captured by reference. This is only safe because the timer fires during
    // RunApplication and is deleted in cleanup.
    QObject::connect(timer, &QTimer::timeout, [&messages] {
        auto *dialog = qobject_cast<WDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The chooser is recognised by its list widget. It would add an entry of its own, so a
        // single message also shows that no chooser came first.
        if (dialog->findChild<QListWidget *>()) {
            messages << QStringLiteral("language chooser");
            PressEscape(dialog);
            return;
        }
        for (auto *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                messages << label->text();
        QPushButton *button = dialog->findChild<QPushButton *>();
        if (button && button->text() == QLatin1String("Close APP")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        // Any other dialog is closed unanswered: "Reset APP" would delete the store and start the program anew.
        dialog->deleteLater();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<Win *>(w))
                win->close();
    });
    timer->start();
    bool winShown = false;
    CloseWinWhenShown(&winShown);
    // The result is not compared here. What matters is which dialogs appeared and that the file is
    // unchanged.
    RunApplication(*qApp);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("<div>DbErr.")), qPrintable(messages.first()));
    QVERIFY2(messages.first().contains(store.storeFile().toHtmlEscaped()), qPrintable(messages.first()));
    QTest::qWait(100);
    QVERIFY(!winShown);
    QVERIFY(!gSettings);
    // The store is closed before the file is read back.
    CloseDefaultStore();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), garbage);  // never overwritten
}

// The warm-up waits for the window's first paint, once: the main window paints inside its own constructor,
// before the watcher exists, and an idle window does not paint again, so a window already shown counts.
void TestStartup::afterFirstPaint_data()
{
    QTest::addColumn<bool>("shownBefore");
    QTest::newRow("window painted before the watcher") << true;
    QTest::newRow("window shown after the watcher") << false;
}

void TestStartup::afterFirstPaint()
{
    QFETCH(bool, shownBefore);
    QWidget window;
    window.resize(200, 100);
    if (shownBefore) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Flushes the first paint so that it happens before the watcher exists.
        QApplication::processEvents();
    }
    // Paints the window gets from here on; the call must come after one of them, so that the work it starts
    // never competes with the first picture.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // Returning false lets every paint reach the window.
            return false;
        }
    } counter;
    window.installEventFilter(&counter);
    int calls = 0;
    int paintsAtCall = -1;
    // Records how many paints had passed when the callback ran.
    AfterFirstPaint watcher(&window, [&] {
        ++calls;
        paintsAtCall = counter.paints;
    });
    QCOMPARE(calls, 0);  // never from inside the constructor or a paint
    if (!shownBefore) {
        // 50 ms with the window hidden, to show that no call comes before a paint.
        QTest::qWait(50);
        QCOMPARE(calls, 0);  // nothing before the window is painted
        window.show();
    }
    // Polls until the call comes, or fails after QtTest's default timeout.
    QTRY_COMPARE(calls, 1);
    QVERIFY2(paintsAtCall > 0, "called before the window painted");
    // update schedules a paint and repaint paints at once. Neither may bring a second call.
    window.update();
    window.repaint();
    QTest::qWait(100);
    QCOMPARE(calls, 1);  // once only
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
