// The course content pane: what rows show, the current row and its segment, clicks, the media menu
// with its confirmation, and the search rules of rows and segments.
#include "course/coursedoc.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wseghead.h"
#include "course/wsegment.h"
#include "course/wtext.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"
#include "widgets/icons.h"
#include "widgets/wdialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// Lets QSignalSpy arguments be read back as WContent and WMedia pointers through QVariant::value;
// initTestCase also registers both types at run time.
Q_DECLARE_METATYPE(WContent *)
Q_DECLARE_METATYPE(WMedia *)

namespace {

// Course document for every Loaded() call: a top-level text row, a segment holding a video and an
// audio row, a second segment holding an exam, and a zip entry that the tests expect to make no
// row. The audio row's and second segment's descriptions are blank markup, used to check that
// blank descriptions get no label.
const char *courseDoc = R"([
    {"_id":"000000000000000000000001","type":"txt","name":"Welcome","desc":"<p>Read <b>first</b></p>","stat":1},
    {"_id":"000000000000000000000002","type":"seg","name":"Basics","desc":"<div>Start here</div>","stat":1},
    {"_id":"000000000000000000000003","type":"vid","name":"Intro To C","stat":1,"cdn":[1,1],"size":[1000,500],
     "time":59000},
    {"_id":"000000000000000000000004","type":"aud","name":"Pointers","desc":"<p> </p>","stat":1,"cdn":[1],
     "size":[800,0]},
    {"_id":"000000000000000000000005","type":"seg","name":"Advanced","desc":"<p>&nbsp;</p>","stat":1},
    {"_id":"000000000000000000000006","type":"exm","name":"Final Test","desc":"memory <i>layout</i>","stat":1,
     "exam":{"time":30}},
    {"_id":"000000000000000000000007","type":"zip","name":"Mystery","stat":1}])";

// Each new pixmap gets its own cacheKey, so comparing a label's pixmap key with the one stored in
// iconMap tells which icon the row took.
QPixmap Solid(const QColor &colour)
{
    QPixmap pixmap(15, 15);
    pixmap.fill(colour);
    return pixmap;
}

// A null menu gives an empty list, so a wrong menu fails the comparison with both lists shown
// instead of crashing.
QStringList EntryTexts(QMenu *menu)
{
    QStringList texts;
    if (menu)
        for (QAction *action : menu->actions())
            texts << action->text();
    return texts;
}

// Exact text match; the nullptr result lets mediaMenu skip the download check when the menu offers
// no download entry.
QAction *Entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The confirmation dialog is found this way because the test never receives a pointer to it; only
// a visible WDialog counts, so a closed one is not returned.
WDialog *OpenDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<WDialog *>(widget))
            if (dialog->isVisible())
                return dialog;
    return nullptr;
}

// Matches the exact, possibly translated, button text.
QPushButton *DialogButton(WDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace

// Each test builds a fresh pane from courseDoc through Loaded(), and cleanup() deletes it and
// empties the media folder.
class TestSCourse : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void durationText_data();
    void durationText();
    void blankDescription_data();
    void blankDescription();
    void rowTexts();
    void rightToLeftMark();
    void kindIcons();
    void currentRowLocksItsSegment();
    void segmentHeadToggles();
    void closedSegmentRowsAppearWhenOpened();
    void rowClicks();
    void backButton();
    void searchRows_data();
    void searchRows();
    void mediaMenu_data();
    void mediaMenu();
    void deleteFileConfirmation_data();
    void deleteFileConfirmation();
    void deleteFileConfirmationShowsNameAsText();
    void translatedMenu_data();
    void translatedMenu();

private:
    // Stores the new pane in pane so cleanup() can delete it, gives it a 350 by 600 size and
    // passes the temporary folder as the folder where media files are looked for.
    SCourse *Loaded();

    // Opened once in initTestCase and kept open for the whole run.
    TempStore store;
    // Media files written by a test live here; cleanup() removes them so they cannot change the
    // menu of the next test.
    QTemporaryDir folder;
    SCourse *pane = nullptr;
};

void TestSCourse::initTestCase()
{
    qRegisterMetaType<WContent *>();
    qRegisterMetaType<WMedia *>();
    QVERIFY(store.Open());
    QVERIFY(folder.isValid());
    // Only four icons go in the map: uw and dw are the closed and open segment arrows checked in
    // currentRowLocksItsSegment, and aud is left out so kindIcons can expect a null pixmap.
    iconMap.insert("uw", Solid(Qt::red));
    iconMap.insert("dw", Solid(Qt::green));
    iconMap.insert("vid", Solid(Qt::blue));
    iconMap.insert("txt", Solid(Qt::yellow));
}

void TestSCourse::init()
{
    // Every test starts with vlow off and left-to-right text, since mediaMenu and rightToLeftMark
    // change these globals.
    gSettings->vlow = false;
    gSettings->ltr = true;
}

void TestSCourse::cleanup()
{
    // Deleting a null pane is harmless for tests that never called Loaded().
    delete pane;
    pane = nullptr;
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        QFile::remove(QDir(folder.path()).filePath(name));
}

SCourse *TestSCourse::Loaded()
{
    pane = new SCourse(nullptr);
    pane->resize(350, 600);
    pane->Load(QDir(folder.path()), CourseDoc::ParseObject(R"({"name":"C Course"})"),
               CourseDoc::ParseArray(courseDoc), QJsonObject{{"confs", 0}});
    return pane;
}

void TestSCourse::durationText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    // Below an hour only minutes and seconds show, with unpadded minutes, so 330 s gives 5:30.
    QTest::newRow("59 s") << qint64(59) << "0:59";
    QTest::newRow("330 s") << qint64(330) << "5:30";
    QTest::newRow("900 s") << qint64(900) << "15:00";
    // 3723 s is 1 h, 2 min and 3 s; once hours appear, minutes and seconds are padded to two
    // digits: 1:02:03.
    QTest::newRow("3723 s") << qint64(3723) << "1:02:03";
    QTest::newRow("600 s") << qint64(600) << "10:00";
    QTest::newRow("36000 s") << qint64(36000) << "10:00:00";
    QTest::newRow("last second of a day") << qint64(86399) << "23:59:59";
    // From one whole day, 86400 s, the text is empty; 86399 is the largest value that still gives
    // a time, and 3000000000 is past the 32-bit range.
    QTest::newRow("a whole day") << qint64(86400) << "";
    QTest::newRow("many days") << qint64(3000000000LL) << "";
}

void TestSCourse::durationText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(WContent::DurationText(seconds), text);
}

void TestSCourse::blankDescription_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("blank");
    // Markup counts as blank when it holds no visible text: spaces, a non-breaking space, breaks,
    // tabs or empty elements; an entity that decodes to a character, as &amp;, is not blank.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("paragraph with a space") << "<p> </p>" << true;
    QTest::newRow("non-breaking space") << "<p>&nbsp;</p>" << true;
    QTest::newRow("breaks and tabs") << "<div><br>\t<br/></div>\n" << true;
    QTest::newRow("empty elements") << "<p></p><div><span></span></div>" << true;
    QTest::newRow("one letter") << "<p> a </p>" << false;
    QTest::newRow("plain text") << "text" << false;
    QTest::newRow("entity") << "<p>&amp;</p>" << false;
}

void TestSCourse::blankDescription()
{
    QFETCH(QString, html);
    QFETCH(bool, blank);
    QCOMPARE(WContent::IsBlank(html), blank);
}

void TestSCourse::rowTexts()
{
    Loaded();
    QCOMPARE(pane->Title(), QStringLiteral("C Course"));
    const QList<WContent *> &items = pane->Items();
    // Seven entries give four rows: the two segments are kept apart in Segments() and the zip
    // entry makes no row.
    QCOMPARE(items.size(), 4);
    // A name starts with a left-to-right mark, then a number that runs on across segments, so
    // Pointers inside Basics is number 3.
    QCOMPARE(items.at(0)->NameLabel()->text(), QStringLiteral("\u200E1. Welcome"));
    QCOMPARE(items.at(0)->NameLabel()->toolTip(), QStringLiteral("Welcome"));
    QCOMPARE(items.at(0)->NameLabel()->objectName(), QStringLiteral("name"));
    QCOMPARE(items.at(1)->NameLabel()->text(), QStringLiteral("\u200E2. Intro To C"));
    // The video's 59000 shows as 0:59 and the exam's 30 as 30:00, so the video's time is read in
    // milliseconds and the exam's in minutes.
    QCOMPARE(items.at(1)->TimeLabel()->text(), QStringLiteral("0:59"));
    QCOMPARE(items.at(1)->TimeLabel()->objectName(), QStringLiteral("time"));
    QCOMPARE(items.at(3)->TimeLabel()->text(), QStringLiteral("30:00"));

    // Descriptions: shown only while current; blank ones get no label at all.
    QLabel *welcome = items.at(0)->DescLabel();
    QVERIFY(welcome);
    QCOMPARE(welcome->objectName(), QStringLiteral("desc"));
    QVERIFY(welcome->text().contains("<b>first</b>"));
    // The description is wrapped in a style block and a div, with the direction mark right after
    // the div; rightToLeftMark checks the other mark at the same place.
    QVERIFY(welcome->text().startsWith("<style>a {color: #FF0}</style><div style='line-height: 1.1;'>\u200E"));
    QVERIFY(welcome->isHidden());
    QVERIFY(!welcome->openExternalLinks());  // links go through the web-and-mail filter instead
    QCOMPARE(items.at(1)->DescLabel(), nullptr);  // no description
    QCOMPARE(items.at(2)->DescLabel(), nullptr);  // "<p> </p>"
    QVERIFY(items.at(3)->DescLabel());

    QVERIFY(pane->Segments().at(0)->DescLabel());
    QVERIFY(pane->Segments().at(0)->DescLabel()->text().contains("<div>Start here</div>"));
    QCOMPARE(pane->Segments().at(1)->DescLabel(), nullptr);  // "<p>&nbsp;</p>"

    // A long title is shortened against the measuring font, the tool tip keeps it whole.
    const QString longName = QString("Very long title ").repeated(200);
    // Two hundred repeats make the title far wider than the 350-pixel pane.
    QJsonArray data{QJsonObject{{"_id", "000000000000000000000009"}, {"type", "txt"}, {"name", longName},
                                {"stat", 1}}};
    // A second Load on the same pane replaces its rows, here with no settings at all.
    pane->Load(QDir(folder.path()), QJsonObject{{"name", longName}}, data, {});
    const QLabel *name = pane->Items().first()->NameLabel();
    QVERIFY(name->text().endsWith(QChar(0x2026)));
    QVERIFY(name->text().size() < longName.size());
    QCOMPARE(name->toolTip(), longName);
    QVERIFY(pane->Title().endsWith(QChar(0x2026)));
}

void TestSCourse::rightToLeftMark()
{
    // With ltr false both names and descriptions carry U+200F where they otherwise carry U+200E.
    gSettings->ltr = false;
    Loaded();
    QCOMPARE(pane->Items().at(0)->NameLabel()->text(), QStringLiteral("\u200F1. Welcome"));
    QVERIFY(pane->Items().at(0)->DescLabel()->text().contains("1.1;'>\u200F"));
}

void TestSCourse::kindIcons()
{
    Loaded();
    const QList<WContent *> &items = pane->Items();
    QCOMPARE(items.at(0)->IconLabel()->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("txt").cacheKey());
    QCOMPARE(items.at(1)->IconLabel()->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("vid").cacheKey());
    // The audio row finds no icon under its kind, so its label holds a null pixmap.
    QVERIFY(items.at(2)->IconLabel()->pixmap(Qt::ReturnByValue).isNull());  // "aud" is not in this map
}

void TestSCourse::currentRowLocksItsSegment()
{
    Loaded();
    WSegment *basics = pane->Segments().at(0);
    WSegment *advanced = pane->Segments().at(1);
    WContent *video = pane->Items().at(1);
    WContent *exam = pane->Items().at(3);
    QCOMPARE(video->segment, basics);
    QCOMPARE(basics->Head()->Arrow()->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("uw").cacheKey());

    // Making a row current opens its segment and locks the head: the head stops taking clicks, its
    // arrow fades to 0.3 and shows the open icon, and the row takes the highlight style sheet.
    video->SetCurrent(true);
    QVERIFY(video->Current());
    QVERIFY(basics->IsOpen());
    QVERIFY(!basics->Content()->isHidden());
    QVERIFY(basics->HoldsCurrent());
    QVERIFY(!basics->Head()->Clickable());
    QCOMPARE(basics->Head()->ArrowOpacity(), 0.3);
    QCOMPARE(basics->Head()->Arrow()->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("dw").cacheKey());
    QVERIFY(video->styleSheet().contains("WContent {background: #101515}"));
    QVERIFY(video->styleSheet().contains("#desc, #time, #name {color: #FFF}"));

    // The head ignores clicks while its segment holds the current row.
    QTest::mouseClick(basics->Head(), Qt::LeftButton);
    QVERIFY(basics->IsOpen());
    QVERIFY(!basics->Content()->isHidden());

    // Another row becomes current: the first segment stays open and unlocks.
    video->SetCurrent(false);
    exam->SetCurrent(true);
    QVERIFY(video->styleSheet().isEmpty());
    QVERIFY(basics->IsOpen());
    QVERIFY(!basics->HoldsCurrent());
    QVERIFY(basics->Head()->Clickable());
    // Once unlocked the arrow returns to opacity 0.999.
    QCOMPARE(basics->Head()->ArrowOpacity(), 0.999);
    // The exam sits in Advanced, so that segment opens and locks while Basics stays open.
    QVERIFY(advanced->IsOpen());
    QVERIFY(!advanced->Head()->Clickable());
    QVERIFY(!exam->DescLabel()->isHidden());

    // With Basics no longer holding the current row, a left click closes it and the arrow goes
    // back to the closed icon.
    QTest::mouseClick(basics->Head(), Qt::LeftButton);
    QVERIFY(!basics->IsOpen());
    QVERIFY(basics->Content()->isHidden());
    QCOMPARE(basics->Head()->Arrow()->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("uw").cacheKey());

    // A top-level row touches no segment.
    exam->SetCurrent(false);
    // Welcome sits outside any segment, so making it current leaves Basics closed and Advanced
    // unlocked.
    WContent *welcome = pane->Items().at(0);
    welcome->SetCurrent(true);
    QVERIFY(!welcome->DescLabel()->isHidden());
    QVERIFY(!basics->IsOpen());
    QVERIFY(advanced->Head()->Clickable());
    welcome->SetCurrent(false);
    QVERIFY(welcome->DescLabel()->isHidden());
}

void TestSCourse::segmentHeadToggles()
{
    Loaded();
    WSegment *basics = pane->Segments().at(0);
    // A right click does not toggle the segment; only the left button opens and closes it.
    QTest::mouseClick(basics->Head(), Qt::RightButton);
    QVERIFY(!basics->IsOpen());
    QTest::mouseClick(basics->Head(), Qt::LeftButton);
    QVERIFY(basics->IsOpen());
    QVERIFY(!basics->Content()->isHidden());
    QTest::mouseClick(basics->Head(), Qt::LeftButton);
    QVERIFY(!basics->IsOpen());
}

void TestSCourse::closedSegmentRowsAppearWhenOpened()
{
    // A search made while the segments are closed holds when they open, and the rows then show their
    // texts, take room in the list and answer clicks.
    Loaded();
    // The pane must be shown and exposed for isVisible and geometry checks to mean anything.
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    QSignalSpy open(pane, &SCourse::OpenRequested);
    WSegment *basics = pane->Segments().at(0);
    WContent *video = pane->Items().at(1);
    WContent *audio = pane->Items().at(2);
    // The search runs while both segments are closed; the filter must still hold once Basics
    // opens, so only Pointers shows in it.
    pane->Search("pointers");

    QTest::mouseClick(basics->Head(), Qt::LeftButton);
    // Layout happens through queued events, so the checks on visibility and size wait with QTRY.
    QTRY_VERIFY(audio->isVisible());
    QVERIFY(!video->isVisible());
    QVERIFY(audio->NameLabel()->isVisible());
    QCOMPARE(audio->NameLabel()->text(), QStringLiteral("\u200E3. Pointers"));
    QTRY_VERIFY(audio->height() >= audio->NameLabel()->height());
    QVERIFY(audio->NameLabel()->height() > 0);
    QCOMPARE(audio->DescLabel(), nullptr);  // "<p> </p>"

    // An empty query brings back every row of the open segment.
    pane->Search("");
    QTRY_VERIFY(video->isVisible());
    QVERIFY(video->TimeLabel()->isVisible());
    QCOMPARE(video->TimeLabel()->text(), QStringLiteral("0:59"));
    QTRY_VERIFY(video->geometry().bottom() <= audio->geometry().top());  // document order
    QTest::mouseClick(video, Qt::LeftButton);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).value<WContent *>(), video);

    // The exam of the still closed second segment becomes current: the segment opens and the exam shows
    // its description.
    WContent *exam = pane->Items().at(3);
    // Making the exam current opens Advanced, which was closed.
    exam->SetCurrent(true);
    QVERIFY(pane->Segments().at(1)->IsOpen());
    QTRY_VERIFY(exam->DescLabel()->isVisible());
    QVERIFY(exam->DescLabel()->text().contains("memory <i>layout</i>"));
    // The description lies below the row's name line, and Basics' description below its own head
    // sits above its rows.
    QVERIFY(exam->DescLabel()->geometry().top() >= exam->NameLabel()->parentWidget()->geometry().bottom());
    QVERIFY(pane->Segments().at(1)->DescLabel() == nullptr);  // "<p>&nbsp;</p>"
    QVERIFY(basics->DescLabel()->isVisible());
    QVERIFY(basics->DescLabel()->geometry().bottom() <= video->geometry().top());  // above the rows
}

void TestSCourse::rowClicks()
{
    Loaded();
    QSignalSpy open(pane, &SCourse::OpenRequested);
    WContent *welcome = pane->Items().at(0);
    WContent *video = pane->Items().at(1);
    // Both segments are opened so their rows can take clicks.
    pane->Segments().at(0)->SetOpen(true);
    pane->Segments().at(1)->SetOpen(true);
    pane->show();

    QTest::mouseClick(welcome, Qt::LeftButton);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).value<WContent *>(), welcome);

    // Right-clicking a text row opens nothing and shows no menu.
    QTest::mouseClick(welcome, Qt::RightButton);
    // The exam row is not a media row either, so its right click shows no menu.
    QTest::mouseClick(pane->Items().at(3), Qt::RightButton);
    QCOMPARE(open.count(), 1);
    QVERIFY(!QApplication::activePopupWidget());

    QTest::mouseClick(video, Qt::LeftButton);
    QCOMPARE(open.count(), 2);
    QCOMPARE(open.at(1).at(0).value<WContent *>(), video);

    // A media row's right click shows its menu (nothing is on disk, so it offers the download).
    QTest::mouseClick(video, Qt::RightButton);
    // The menu opens as a popup, so QTRY waits until it becomes the active popup.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(EntryTexts(menu), QStringList{"Add to Download List"});
    // Closing the popup first lets later clicks reach the row; the right click itself must not
    // have emitted OpenRequested.
    menu->close();
    QCOMPARE(open.count(), 2);

    // A disabled media row ignores clicks.
    video->setEnabled(false);
    QTest::mouseClick(video, Qt::LeftButton);
    QCOMPARE(open.count(), 2);
}

void TestSCourse::backButton()
{
    Loaded();
    QSignalSpy close(pane, &SCourse::CloseRequested);
    // The back button only emits CloseRequested; the pane does not close itself.
    QCOMPARE(pane->BackButton()->toolTip(), QStringLiteral("Back to Courses"));
    QVERIFY(!pane->BackButton()->isHidden());
    pane->BackButton()->click();
    QCOMPARE(close.count(), 1);
}

void TestSCourse::searchRows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("visible");  // one letter per row, then one per segment: 1 shown, 0 hidden

    // Each string reads Welcome, Intro To C, Pointers, Final Test, then Basics and Advanced. A
    // segment shows when its title, its description or one of its rows matches, and a match on the
    // segment alone shows none of its rows.
    QTest::newRow("empty query shows all") << "" << "1111 11";
    QTest::newRow("segment title only") << "basics" << "0000 10";
    QTest::newRow("one row of a segment") << "pointers" << "0010 10";
    QTest::newRow("name key is lower case") << "intro to c" << "0100 10";
    // The query is matched against raw description markup, so <i> finds the exam and, through it,
    // Advanced.
    QTest::newRow("description markup is searched") << "<i>" << "0001 01";
    QTest::newRow("segment description") << "start here" << "0000 10";
    QTest::newRow("common letters") << "o" << "1111 11";
    QTest::newRow("no match") << "zzz" << "0000 00";
    // The query is used as given against lower-case keys, so any capital letter matches nothing.
    QTest::newRow("capitals never match keys") << "Basics" << "0000 00";
}

void TestSCourse::searchRows()
{
    QFETCH(QString, query);
    QFETCH(QString, visible);
    Loaded();
    pane->Search("zzz");  // a previous query must not leak into the next
    pane->Search(query);
    QString shown;
    for (const WContent *item : pane->Items())
        shown += item->isHidden() ? '0' : '1';
    shown += ' ';
    for (const WSegment *segment : pane->Segments())
        shown += segment->isHidden() ? '0' : '1';
    QCOMPARE(shown, visible);
    // Searching never opens or closes a segment.
    QVERIFY(!pane->Segments().at(0)->IsOpen());
    QVERIFY(!pane->Segments().at(1)->IsOpen());
}

void TestSCourse::mediaMenu_data()
{
    QTest::addColumn<bool>("vlow");
    QTest::addColumn<int>("normalBytes");  // -1: no file
    QTest::addColumn<int>("lowBytes");
    QTest::addColumn<int>("version");      // first byte of the files: the header is 186 bytes for 0 and 2, else 184
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("variant");

    const QString add = "Add to Download List", del = "Delete File";
    // The video states 1000 normal and 500 low bytes. A version-3 file is complete at 1000 + 184 =
    // 1184 and a version-0 file at 1000 + 186 = 1186, so 1184 under version 0 is two short; the
    // low file is complete at 500 + 184 = 684. Complete offers only Delete, partial or empty
    // offers both, and no file offers only Add.
    QTest::newRow("nothing on disk") << false << -1 << -1 << 3 << QStringList{add} << 0;
    QTest::newRow("normal complete") << false << 1184 << -1 << 3 << QStringList{del} << 0;
    // A file longer than its stated size still counts as complete.
    QTest::newRow("normal longer than stated") << false << 1400 << -1 << 3 << QStringList{del} << 0;
    QTest::newRow("normal partial") << false << 400 << -1 << 3 << QStringList{add, del} << 0;
    QTest::newRow("payload length without the header") << false << 1000 << -1 << 3 << QStringList{add, del} << 0;
    QTest::newRow("version 0 complete") << false << 1186 << -1 << 0 << QStringList{del} << 0;
    QTest::newRow("version 0, two bytes short") << false << 1184 << -1 << 0 << QStringList{add, del} << 0;
    QTest::newRow("empty normal file") << false << 0 << -1 << 3 << QStringList{add, del} << 0;
    // With vlow set only the low file counts: a complete normal file alone still offers Add, and
    // the download asks for variant 1 instead of 0.
    QTest::newRow("vlow, only normal complete") << true << 1184 << -1 << 3 << QStringList{add} << 1;
    QTest::newRow("vlow, low complete") << true << -1 << 684 << 3 << QStringList{del} << 1;
    QTest::newRow("vlow, low partial") << true << 1184 << 100 << 3 << QStringList{add, del} << 1;
}

void TestSCourse::mediaMenu()
{
    QFETCH(bool, vlow);
    QFETCH(int, normalBytes);
    QFETCH(int, lowBytes);
    QFETCH(int, version);
    QFETCH(QStringList, entries);
    QFETCH(int, variant);

    const QDir dir(folder.path());
    // A negative size writes no file at all; a zero size writes an empty file with no version
    // byte.
    auto write = [&](const QString &name, int bytes) {
        if (bytes < 0)
            return;
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray content(bytes, 'x');
        if (bytes > 0)
            content[0] = char(version);
        QCOMPARE(file.write(content), qint64(bytes));
    };
    // The normal file is named by the row's id and the low file by the id followed by L.
    write("000000000000000000000003.nolt", normalBytes);
    write("000000000000000000000003L.nolt", lowBytes);
    gSettings->vlow = vlow;
    Loaded();
    auto *video = qobject_cast<WMedia *>(pane->Items().at(1));
    QVERIFY(video);
    QSignalSpy download(pane, &SCourse::DownloadRequested);
    // The caller owns the built menu and deletes it at the end.
    QMenu *menu = video->BuildMenu();
    QCOMPARE(EntryTexts(menu), entries);
    // Triggering Add emits DownloadRequested with the row and the variant it chose.
    if (QAction *add = Entry(menu, "Add to Download List")) {
        add->trigger();
        QCOMPARE(download.count(), 1);
        QCOMPARE(download.at(0).at(0).value<WMedia *>(), video);
        QCOMPARE(download.at(0).at(1).toInt(), variant);
    }
    delete menu;
}

void TestSCourse::deleteFileConfirmation_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("deletes");
    QTest::newRow("confirmed") << "Delete File" << 1;
    QTest::newRow("cancelled") << "Cancel" << 0;
}

void TestSCourse::deleteFileConfirmation()
{
    QFETCH(QString, button);
    QFETCH(int, deletes);
    // The audio row states 800 bytes, so 800 + 184 with a version-3 first byte makes a complete
    // file that offers only Delete.
    QFile file(QDir(folder.path()).filePath("000000000000000000000004.nolt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray complete(800 + 184, 'x');  // the payload and a version-3 header: nothing left to fetch
    complete[0] = 3;
    file.write(complete);
    file.close();
    Loaded();
    auto *audio = qobject_cast<WMedia *>(pane->Items().at(2));
    QVERIFY(audio);
    QSignalSpy remove(pane, &SCourse::DeleteRequested);
    QMenu *menu = audio->BuildMenu();
    QCOMPARE(EntryTexts(menu), QStringList{"Delete File"});
    // Triggering Delete only opens the confirmation dialog; DeleteRequested waits for the answer.
    Entry(menu, "Delete File")->trigger();
    delete menu;
    WDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->findChildren<QLabel *>().isEmpty());
    bool named = false;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        named = named || label->text().contains("Delete Pointers File?");
    QVERIFY(named);
    QCOMPARE(remove.count(), 0);
    QPushButton *choice = DialogButton(dialog, button);
    QVERIFY(choice);
    choice->click();
    QCOMPARE(remove.count(), deletes);
    if (deletes)
        QCOMPARE(remove.at(0).at(0).value<WMedia *>(), audio);
    // Either button closes the dialog.
    QTRY_VERIFY(!OpenDialog());
    // The pane itself never deletes files; the main window does.
    QVERIFY(file.exists());
}

void TestSCourse::deleteFileConfirmationShowsNameAsText()
{
    // The name is the publisher's text; the dialog's message is rich text.
    const QString name = QStringLiteral("<b>Bold</b> & <img src='x'>");
    // The name holds markup and an ampersand, to check that the dialog shows them as text.
    QJsonObject audio{{"_id", "000000000000000000000004"}, {"type", "aud"}, {"name", name}, {"stat", 1},
                      {"cdn", QJsonArray{1}}, {"size", QJsonArray{800, 0}}};
    QFile file(QDir(folder.path()).filePath("000000000000000000000004.nolt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A 10-byte file is partial but exists, so the menu still offers Delete.
    file.write(QByteArray(10, 'x'));
    file.close();
    pane = new SCourse(nullptr);
    // An empty course object is enough to build the row.
    pane->Load(QDir(folder.path()), {}, QJsonArray{audio}, QJsonObject{{"confs", 0}});
    auto *row = qobject_cast<WMedia *>(pane->Items().at(0));
    QVERIFY(row);
    QMenu *menu = row->BuildMenu();
    QVERIFY(Entry(menu, "Delete File"));
    Entry(menu, "Delete File")->trigger();
    delete menu;
    WDialog *dialog = OpenDialog();
    QVERIFY(dialog);
    QString message;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text().contains(QLatin1String("Delete ")))
            message = label->text();
    // The dialog is deleted before the checks, since a failing QVERIFY2 returns at once and would
    // leave it open.
    delete dialog;
    // The message must hold the escaped name and never a raw <b> tag from it.
    QVERIFY2(message.contains(name.toHtmlEscaped()), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("<b>")), qPrintable(message));
}

void TestSCourse::translatedMenu_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::newRow("English") << "English" << QStringList{"Add to Download List", "Delete File"} << "Delete File"
                             << "Are you sure you want to delete Intro To C files?";
    // The Farsi message is checked only for the course name, which stays untranslated.
    QTest::newRow("Farsi") << "Farsi"
                           << QStringList{QString::fromUtf8("افزودن به فهرست دانلود"), QString::fromUtf8("حذف فایل")}
                           << QString::fromUtf8("حذف فایل") << "Intro To C";
}

void TestSCourse::translatedMenu()
{
    QFETCH(QString, language);
    QFETCH(QStringList, entries);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFile partial(QDir(folder.path()).filePath("000000000000000000000003.nolt"));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    // A partial 10-byte file makes the menu offer both entries, with Delete last in either
    // language.
    partial.write(QByteArray(10, 'x'));
    partial.close();
    QTranslator translator;
    // Translations come from the application's resources under :/qm/ followed by the language
    // name.
    QVERIFY(translator.load(QStringLiteral(":/qm/") + language));
    QCoreApplication::installTranslator(&translator);
    Loaded();
    auto *video = qobject_cast<WMedia *>(pane->Items().at(1));
    QMenu *menu = video->BuildMenu();
    QCOMPARE(EntryTexts(menu), entries);
    // The last action is Delete File in both languages; its dialog is built while the translator
    // is installed.
    menu->actions().last()->trigger();
    delete menu;
    WDialog *dialog = OpenDialog();
    // Removed right after the dialog is built, since only the menu and dialog texts need the
    // translation and later tests expect English.
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(dialog);
    QVERIFY(DialogButton(dialog, confirm));
    bool shown = false;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        shown = shown || label->text().contains(message);
    QVERIFY(shown);
    // The dialog is closed and deleted here so OpenDialog in the next test cannot find it.
    dialog->close();
    delete dialog;
}

// Runs every private slot as a test function with a full QApplication, which the widgets need.
QTEST_MAIN(TestSCourse)
#include "tst_scourse.moc"
