// The pane frame and its search bar: one search 1.5 s after the last edit, lower-case queries, the
// waiting state with its spinner, and closing the bar.
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"
#include "widgets/wload.h"
#include "widgets/wsearch.h"
#include "widgets/wspane.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A pane with a few plain rows that remembers every query it was asked.
class ProbePane : public WSPane {
public:
    // Builds three rows as direct children of Body(), in the order that Visible() reports, and one
    // more row nested under the first. The title "Probe" is what frame() expects back from
    // Title().
    ProbePane() : WSPane(QStringLiteral("Probe"))
    {
        auto *layout = new QVBoxLayout(Body());
        for (const char *name : {"intro to c", "pointers", "memory layout"}) {
            auto *row = new WSearch(Body());
            row->nameKey = QString::fromLatin1(name);
            // The description takes the last word of the name, giving "<p>c notes</p>",
            // "<p>pointers notes</p>" and "<p>layout notes</p>". Since every description holds
            // "notes", the "description" case shows all three rows.
            row->descKey = QStringLiteral("<p>%1 notes</p>").arg(QString::fromLatin1(name).section(' ', -1));
            layout->addWidget(row);
            rows.append(row);
        }
        // Only direct children of the body are asked; a row nested deeper is its parent's business.
        nested = new WSearch(rows.first());
        nested->nameKey = QStringLiteral("nested");
    }

    // Records each query before passing it on, so tests can count searches, including the empty
    // one sent on close. Calling WSPane::Search directly filters without recording.
    void Search(const QString &query) override
    {
        queries.append(query);
        WSPane::Search(query);
    }

    // Gives one character per row in `rows` order: '1' unless the row was explicitly hidden. Since
    // it relies on isHidden(), it works before the pane is shown.
    QString Visible() const
    {
        QString shown;
        for (const WSearch *row : rows)
            shown += row->isHidden() ? '0' : '1';
        return shown;
    }

    QStringList queries;
    QList<WSearch *> rows;
    // This row is a child of the first row, not of the body, and tests expect a search to leave it
    // unhidden.
    WSearch *nested;
};

}  // namespace

// QtTest runs the private slots in declaration order, with initTestCase first. A failed check
// there skips every later test.
class TestWSPane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frame();
    void barOpensAndCloses();
    void oneSearchAfterTheLastEdit();
    void queryIsLowerCase_data();
    void queryIsLowerCase();
    void codeEditsDoNotSearch();
    void closeWhileWaiting();
    void clearSearchDoesNotSearch();
    void translatedTexts_data();
    void translatedTexts();

private:
    // Opened once in initTestCase, before any pane is built.
    TempStore store;
};

void TestWSPane::initTestCase()
{
    QVERIFY(store.Open());
}

void TestWSPane::frame()
{
    // Runs every check under both interface directions. Only the back icon is expected to differ,
    // and ltr is set back to true at the end so later tests run left-to-right.
    for (bool ltr : {true, false}) {
        gSettings->ltr = ltr;
        // A fresh pane on each pass, built after gSettings->ltr is set, so the icon checked
        // matches the current direction.
        ProbePane pane;
        QVERIFY(pane.isHidden());
        QCOMPARE(pane.Head()->objectName(), QStringLiteral("SHead"));
        QCOMPARE(pane.Title(), QStringLiteral("Probe"));
        QCOMPARE(pane.BackButton()->IconName(), ltr ? QStringLiteral("a1l") : QStringLiteral("a1r"));
        QCOMPARE(pane.BackButton()->toolTip(), QStringLiteral("Back to Courses"));
        QCOMPARE(pane.SearchButton()->toolTip(), QStringLiteral("Search"));
        QCOMPARE(pane.CloseButton()->toolTip(), QStringLiteral("Close Search"));
        QCOMPARE(pane.SearchBar()->objectName(), QStringLiteral("search"));
        QCOMPARE(pane.SearchField()->placeholderText(), QStringLiteral("Search"));
        // The field is switched to right-to-left once, whatever the interface direction.
        QCOMPARE(pane.SearchField()->layoutDirection(), Qt::RightToLeft);
        QVERIFY(pane.SearchBar()->isHidden());
        QVERIFY(pane.Spinner()->isHidden());
        QCOMPARE(pane.ScrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(QScroller::hasScroller(pane.ScrollArea()->viewport()));
        const QScrollerProperties properties = QScroller::scroller(pane.ScrollArea()->viewport())->scrollerProperties();
        QCOMPARE(properties.scrollMetric(QScrollerProperties::VerticalOvershootPolicy)
                     .value<QScrollerProperties::OvershootPolicy>(),
                 QScrollerProperties::OvershootAlwaysOff);
        QCOMPARE(properties.scrollMetric(QScrollerProperties::HorizontalOvershootPolicy)
                     .value<QScrollerProperties::OvershootPolicy>(),
                 QScrollerProperties::OvershootAlwaysOff);

        // Head buttons follow the stretch: the search button first, then the pane's own.
        auto *extra = new BButton("setting", "Settings", 18, 30);
        pane.AddHeadButton(extra);
        auto *row = qobject_cast<QHBoxLayout *>(pane.HeadRow()->layout());
        QVERIFY(row);
        QCOMPARE(row->indexOf(pane.BackButton()), 0);
        // The back button stays at index 0, and an added head button lands directly after the
        // search button.
        QCOMPARE(row->indexOf(extra), row->indexOf(pane.SearchButton()) + 1);
    }
    gSettings->ltr = true;
}

void TestWSPane::barOpensAndCloses()
{
    ProbePane pane;
    pane.show();
    // Waits for exposure and activates the window so focus can reach the field. QTRY_VERIFY polls
    // because focus arrives through the event loop.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.activateWindow();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    QVERIFY(!pane.SearchBar()->isHidden());
    QVERIFY(pane.HeadRow()->isHidden());
    QTRY_VERIFY(pane.SearchField()->hasFocus());
    // Opening the bar by itself runs no search.
    QVERIFY(pane.queries.isEmpty());

    // Closing while the list is shown (no search pending) shows every row and leaves the list shown.
    pane.WSPane::Search(QStringLiteral("pointers"));
    QCOMPARE(pane.Visible(), QStringLiteral("010"));
    QTest::mouseClick(pane.CloseButton(), Qt::LeftButton);
    QVERIFY(pane.SearchBar()->isHidden());
    QVERIFY(!pane.HeadRow()->isHidden());
    // Closing makes exactly one recorded search, with a null string, which brings every row back
    // ("010" becomes "111").
    QCOMPARE(pane.queries, QStringList{QString()});
    QCOMPARE(pane.Visible(), QStringLiteral("111"));
    QVERIFY(!pane.ScrollArea()->isHidden());
    QVERIFY(pane.rows.first()->isVisible());
}

void TestWSPane::oneSearchAfterTheLastEdit()
{
    ProbePane pane;
    pane.show();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);

    QElapsedTimer sinceLast;
    // Keys are 500 ms apart, so 'i' comes 1 s after 'p'. A timer started only at 'p' would fire
    // about 0.5 s after 'i', and sinceLast would read about 500, failing the 1400 check (1.5 s
    // minus slack).
    for (char letter : {'p', 'o', 'i'}) {
        if (letter != 'p')
            QTest::qWait(500);  // spacing between keystrokes, not an assertion
        QTest::keyClick(pane.SearchField(), letter);
        sinceLast.start();
        // After each key there is no search yet: the list is hidden and the spinner runs.
        QVERIFY(pane.queries.isEmpty());
        QVERIFY(pane.ScrollArea()->isHidden());
        QVERIFY(!pane.Spinner()->isHidden());
        QVERIFY(pane.Spinner()->Running());
    }
    // The 5000 ms timeout leaves wide margin over the 1.5 s delay.
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 5000);
    // Each edit restarted the full delay: the search came 1.5 s after the third letter, not the first.
    QVERIFY2(sinceLast.elapsed() >= 1400, qPrintable(QString::number(sinceLast.elapsed())));
    QCOMPARE(pane.queries.first(), QStringLiteral("poi"));
    // "poi" occurs only in "pointers" and its description, so only the middle row stays.
    QCOMPARE(pane.Visible(), QStringLiteral("010"));
    QVERIFY(!pane.ScrollArea()->isHidden());
    QVERIFY(pane.Spinner()->isHidden());
    QVERIFY(!pane.DelayTimer()->isActive());
    QVERIFY(!pane.nested->isHidden());  // not a direct row of the body
}

void TestWSPane::queryIsLowerCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("visible");
    // Columns: the text typed, the query the pane should record, and the expected row visibility.
    QTest::newRow("capitals") << "INTRO" << "intro" << "100";
    QTest::newRow("mixed") << "Memory L" << "memory l" << "001";
    // Blanks survive lower-casing, and no name or description contains " pointers " with a leading
    // blank, so every row hides.
    QTest::newRow("blanks kept") << " Pointers " << " pointers " << "000";
    QTest::newRow("description") << "NOTES" << "notes" << "111";
    // Lower-casing also covers non-Latin capitals; no row contains "été", so all rows hide.
    QTest::newRow("non-latin") << QString::fromUtf8("ÉTÉ") << QString::fromUtf8("été") << "000";
}

void TestWSPane::queryIsLowerCase()
{
    QFETCH(QString, typed);
    QFETCH(QString, query);
    QFETCH(QString, visible);
    ProbePane pane;
    pane.show();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    // Each typed character is an edit that restarts the delay, so one search follows the whole
    // string.
    QTest::keyClicks(pane.SearchField(), typed);
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 5000);
    QCOMPARE(pane.queries.first(), query);
    QCOMPARE(pane.Visible(), visible);
}

void TestWSPane::codeEditsDoNotSearch()
{
    ProbePane pane;
    pane.show();
    // A change set from code starts no delay, shows no spinner and leaves the rows alone; only
    // user edits search.
    pane.SearchField()->setText("pointers");
    QVERIFY(!pane.DelayTimer()->isActive());
    QVERIFY(pane.Spinner()->isHidden());
    QVERIFY(!pane.ScrollArea()->isHidden());
    QCOMPARE(pane.Visible(), QStringLiteral("111"));
}

void TestWSPane::closeWhileWaiting()
{
    ProbePane pane;
    pane.show();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    QTest::keyClicks(pane.SearchField(), "intro");
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 5000);
    QCOMPARE(pane.Visible(), QStringLiteral("100"));

    // Close at once after another edit: every row shows again, but the list waits for the pending timer.
    QTest::keyClick(pane.SearchField(), Qt::Key_Backspace);
    QTest::mouseClick(pane.CloseButton(), Qt::LeftButton);
    QCOMPARE(pane.queries.size(), 2);
    QCOMPARE(pane.queries.last(), QString());
    QCOMPARE(pane.Visible(), QStringLiteral("111"));
    QVERIFY(pane.SearchField()->text().isEmpty());
    QVERIFY(pane.SearchBar()->isHidden());
    QVERIFY(!pane.HeadRow()->isHidden());
    QVERIFY(pane.ScrollArea()->isHidden());
    QVERIFY(!pane.Spinner()->isHidden());

    // The pending timer still fires after close. The field is empty by then, so the third query is
    // empty too, and the list and spinner return to normal.
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 3, 5000);
    QCOMPARE(pane.queries.last(), QString());
    QCOMPARE(pane.Visible(), QStringLiteral("111"));
    QVERIFY(!pane.ScrollArea()->isHidden());
    QVERIFY(pane.Spinner()->isHidden());
}

void TestWSPane::clearSearchDoesNotSearch()
{
    ProbePane pane;
    pane.show();
    QTest::mouseClick(pane.SearchButton(), Qt::LeftButton);
    QTest::keyClicks(pane.SearchField(), "memory");
    QTRY_COMPARE_WITH_TIMEOUT(pane.queries.size(), 1, 5000);
    // ClearSearch empties the field and hides the bar without calling Search. The count stays at 1
    // and the rows keep the "memory" filter, so "001" remains.
    pane.ClearSearch();
    QCOMPARE(pane.queries.size(), 1);
    QVERIFY(pane.SearchField()->text().isEmpty());
    QVERIFY(pane.SearchBar()->isHidden());
    QVERIFY(!pane.HeadRow()->isHidden());
    QCOMPARE(pane.Visible(), QStringLiteral("001"));  // the rows keep the last query until rebuilt
}

void TestWSPane::translatedTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("close");
    QTest::newRow("English") << "English" << "Search" << "Close Search";
    QTest::newRow("Farsi") << "Farsi" << QString::fromUtf8("جستجو") << QString::fromUtf8("بستن جستجو");
}

void TestWSPane::translatedTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, search);
    QFETCH(QString, close);
    // The translator is loaded from the resource path ":/qm/" plus the language name, and is
    // installed only while the pane is built. The checks after removal pass only if the pane fixes
    // its texts at construction.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/qm/") + language));
    QCoreApplication::installTranslator(&translator);
    ProbePane pane;
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(pane.SearchField()->placeholderText(), search);
    QCOMPARE(pane.SearchButton()->toolTip(), search);
    QCOMPARE(pane.CloseButton()->toolTip(), close);
    QVERIFY(!pane.BackButton()->toolTip().isEmpty());
    // Only the English row may give the English back tooltip; for Farsi the test asks only that it
    // is non-empty and different.
    QCOMPARE(pane.BackButton()->toolTip() == QLatin1String("Back to Courses"), language == QLatin1String("English"));
}

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestWSPane)
#include "tst_wspane.moc"
