// Rows made as they come near the view, in the content pane and the course list: a row scrolled into
// view is made and shows its number, lock and progress; search, the resume mark with its keyboard
// focus and gating work on rows that were never made; a long list makes only a few rows at first.
#include "widgets/icons.h"
#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "course/wcourse.h"
#include "course/wexam.h"
#include "course/wprogress.h"
#include "course/wseghead.h"
#include "course/wsegment.h"
#include "store/progress.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(WContent *)

namespace {

const int kRows = 400;

QString Id(int n)
{
    return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
}

// A prerequisite exam first, then kRows lectures and pages it gates, numbered 2 to kRows + 1; then a
// segment of 100 lectures.
QJsonArray Document()
{
    QJsonArray data;
    data.append(QJsonObject{{"_id", Id(1)}, {"type", "exm"}, {"name", "Gate"}, {"stat", 1},
                            {"exam", QJsonObject{{"preq", 1}, {"mark", 100}}}});
    for (int n = 2; n <= kRows + 1; ++n)
        data.append(QJsonObject{{"_id", Id(n)},
                                {"type", n % 5 == 0 ? "txt" : "vid"},
                                {"name", QStringLiteral("Lesson %1").arg(n)},
                                {"desc", QStringLiteral("<p>about topic %1</p>").arg(n)},
                                {"stat", 1},
                                {"cdn", QJsonArray{1}},
                                {"size", QJsonArray{1000, 0}},
                                {"time", n % 5 == 0 ? 61 : 61000}});
    data.append(QJsonObject{{"_id", Id(1000)}, {"type", "seg"}, {"name", "Appendix"}, {"stat", 1}});
    for (int n = 1001; n <= 1100; ++n)
        data.append(QJsonObject{{"_id", Id(n)}, {"type", "vid"}, {"name", QStringLiteral("Extra %1").arg(n)},
                                {"stat", 1}, {"cdn", QJsonArray{1}}});
    return data;
}

// True when the row lies inside the visible part of the pane's list.
bool InView(SCourse *pane, QWidget *row)
{
    QWidget *viewport = pane->ScrollArea()->viewport();
    const QRect rect(row->mapTo(viewport, QPoint(0, 0)), row->size());
    return row->isVisible() && viewport->rect().intersects(rect);
}

}  // namespace

class TestLazyRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void fewRowsMadeAtFirst();
    void rowScrolledIntoViewShowsItsRecord();
    void searchFindsRowNeverMade();
    void closingSearchMakesNoHiddenRow();
    void resumeMarkOnRowNeverMade();
    void passedGateFreesRowNeverMade();
    void openSegmentMakesRowsInView();
    void courseListBuildsTilesInView();
    void rightToLeftRowMadeLater();
    void resumeMarkDeepInClosedSegment();
    void currentRowSearchedAwayAndBack();
    void mixedActionsKeepRowsConsistent();
    void scrollingUpKeepsTheListStill();

private:
    SCourse *Shown();
    WContent *Item(int number) const { return pane->Items().at(number - 1); }

    TempStore store;
    QTemporaryDir folder;
    SCourse *pane = nullptr;
};

void TestLazyRows::initTestCase()
{
    qRegisterMetaType<WContent *>();
    QVERIFY(store.Open());
    gSettings->ltr = true;
    iconMap.insert("lock", QPixmap(12, 12));
}

void TestLazyRows::cleanup()
{
    delete pane;
    pane = nullptr;
}

SCourse *TestLazyRows::Shown()
{
    pane = new SCourse(nullptr);
    pane->resize(350, 500);
    pane->Load(QDir(folder.path()), QJsonObject{{"name", "Long"}}, Document(), QJsonObject{{"confs", 0}});
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane))
        return nullptr;
    return pane;
}

void TestLazyRows::fewRowsMadeAtFirst()
{
    QVERIFY(Shown());
    QTRY_VERIFY(pane->Rows()->Made(Item(1)));
    QVERIFY(InView(pane, Item(1)));
    QVERIFY(!pane->Rows()->Made(Item(kRows + 1)));
    // A screen and a half of rows, not hundreds; every made row was near the view.
    QVERIFY2(pane->Rows()->MadeCount() < 60, qPrintable(QString::number(pane->Rows()->MadeCount())));
    // The list is as long as all rows together: the scroll range reaches every row.
    const int rowHeight = Item(2)->height();
    QVERIFY(rowHeight > 0);
    QVERIFY(pane->Body()->height() >= kRows * rowHeight);
    QCOMPARE(pane->Rows()->Estimate(), rowHeight);
}

void TestLazyRows::rowScrolledIntoViewShowsItsRecord()
{
    // Progress stored for a lecture far down, and a share set on a page's record before its row exists.
    QVERIFY(Progress::SaveWatched(QByteArray::fromHex(Id(351).toLatin1()), Progress::Watched(), 400));
    QVERIFY(Shown());
    WContent *lecture = Item(351);
    WContent *page = Item(345);  // 345 % 5 == 0: a page
    QCOMPARE(page->kind, ItemKind::Text);
    page->SetWatched(Progress::kWhole);
    QVERIFY(!pane->Rows()->Made(lecture));
    QVERIFY(!pane->Rows()->Made(page));
    QCOMPARE(lecture->Watched(), 400);

    // Scrolled down as a user would: the rows are made as they come near the view, not before.
    QScrollBar *bar = pane->ScrollArea()->verticalScrollBar();
    QWidget *viewport = pane->ScrollArea()->viewport();
    while (!pane->Rows()->Made(page) && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        QCoreApplication::processEvents();
    }
    QVERIFY(pane->Rows()->Made(page));
    QVERIFY(page->mapTo(viewport, QPoint(0, 0)).y() < viewport->height() * 2);
    pane->ScrollArea()->ensureWidgetVisible(page);
    QTRY_VERIFY(InView(pane, page));
    QCOMPARE(page->NameLabel()->text(), QStringLiteral("\u200E345. Lesson 345"));
    QVERIFY(page->NameLabel()->isVisible());
    QCOMPARE(page->TimeLabel()->text(), QStringLiteral("1:01:00"));  // pages: minutes
    QVERIFY(page->Mark()->Share() == Progress::kWhole);
    QVERIFY(page->LockLabel() && page->LockLabel()->isVisible());  // the gate is not passed
    // Rows keep document order and do not overlap, made ones next to each other.
    WContent *next = Item(346);
    QTRY_VERIFY(pane->Rows()->Made(next));
    QVERIFY(next->geometry().top() >= page->geometry().bottom());

    while (!pane->Rows()->Made(lecture) && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        QCoreApplication::processEvents();
    }
    QVERIFY(pane->Rows()->Made(lecture));
    QCOMPARE(lecture->NameLabel()->text(), QStringLiteral("\u200E351. Lesson 351"));
    QCOMPARE(lecture->Mark()->Share(), 400);
    QCOMPARE(lecture->TimeLabel()->text(), QStringLiteral("1:01"));
}

void TestLazyRows::searchFindsRowNeverMade()
{
    QVERIFY(Shown());
    WContent *far = Item(377);
    QVERIFY(!pane->Rows()->Made(far));
    pane->Search("lesson 377");
    // The one match is now at the top of the list: it is made and seen.
    QTRY_VERIFY(pane->Rows()->Made(far));
    QTRY_VERIFY(InView(pane, far));
    QCOMPARE(far->NameLabel()->text(), QStringLiteral("\u200E377. Lesson 377"));
    // The description is searched too, on records of rows never made.
    pane->Search("topic 299");
    QVERIFY(Item(299)->isHidden() == false);
    QTRY_VERIFY(pane->Rows()->Made(Item(299)) && InView(pane, Item(299)));
    QVERIFY(!pane->Rows()->Made(Item(300)));
}

void TestLazyRows::closingSearchMakesNoHiddenRow()
{
    QVERIFY(Shown());
    const int madeBefore = pane->Rows()->MadeCount();
    pane->Search("zzz");
    pane->Search(QString());
    QCoreApplication::processEvents();
    for (WContent *item : pane->Items())
        QVERIFY(!item->isHidden());
    // Showing every row again made no more of them than the view needs.
    QVERIFY2(pane->Rows()->MadeCount() <= madeBefore + 5, qPrintable(QString::number(pane->Rows()->MadeCount())));
    QVERIFY(!pane->Rows()->Made(Item(kRows)));
}

void TestLazyRows::resumeMarkOnRowNeverMade()
{
    QVERIFY(Shown());
    pane->activateWindow();
    WContent *far = Item(300);
    QVERIFY(!pane->Rows()->Made(far));
    pane->MarkResume(far->id);
    QVERIFY(pane->Rows()->Made(far));
    QVERIFY(far->Current());
    QTRY_VERIFY(InView(pane, far));
    QTRY_COMPARE(pane->window()->focusWidget(), far);
    // Enter on the marked row resumes it.
    QSignalSpy open(pane, &SCourse::OpenRequested);
    QTest::keyClick(far, Qt::Key_Return);
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).value<WContent *>(), far);
}

void TestLazyRows::passedGateFreesRowNeverMade()
{
    QVERIFY(Shown());
    auto *gate = qobject_cast<WExam *>(Item(1));
    QVERIFY(gate && gate->prerequisite);
    WContent *made = Item(3);
    WContent *far = Item(390);
    QTRY_VERIFY(pane->Rows()->Made(made));
    QVERIFY(made->LockLabel()->isVisible());
    QVERIFY(!pane->Rows()->Made(far));
    QVERIFY(far->Locked());

    gate->SetPassed(true);
    QVERIFY(!far->Locked());
    QVERIFY(made->LockLabel()->isHidden());
    pane->ScrollArea()->verticalScrollBar()->setValue(pane->ScrollArea()->verticalScrollBar()->maximum());
    pane->Search("lesson 390");  // brings it to the top wherever the scroll ended
    QTRY_VERIFY(pane->Rows()->Made(far) && InView(pane, far));
    QVERIFY(far->LockLabel());
    QVERIFY(far->LockLabel()->isHidden());
    QVERIFY(far->NameLabel()->isVisible());
}

void TestLazyRows::openSegmentMakesRowsInView()
{
    QVERIFY(Shown());
    WSegment *appendix = pane->Segments().at(0);
    QCOMPARE(appendix->Items().size(), 100);
    QScrollBar *bar = pane->ScrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(InView(pane, appendix->Head()));
    for (WContent *item : appendix->Items())
        QVERIFY(!pane->Rows()->Made(item));  // closed: nothing of it is made
    appendix->SetOpen(true);
    WContent *first = appendix->Items().first();
    QTRY_VERIFY(pane->Rows()->Made(first) && InView(pane, first));
    QCOMPARE(first->NameLabel()->text(), QStringLiteral("\u200E%1. Extra 1001").arg(kRows + 2));
    QVERIFY(!pane->Rows()->Made(appendix->Items().last()));
    QVERIFY(first->geometry().top() >= appendix->Head()->geometry().bottom() - appendix->Content()->y());
    bar->setValue(bar->maximum());
    QTRY_VERIFY(pane->Rows()->Made(appendix->Items().last()) && InView(pane, appendix->Items().last()));
}

void TestLazyRows::courseListBuildsTilesInView()
{
    QSqlQuery q;
    for (int n = 1; n <= 300; ++n) {
        const QByteArray lid = QByteArray::fromHex(Id(n).toLatin1());
        q.prepare("INSERT INTO packages (lid, info) VALUES (?, ?)");
        q.addBindValue(lid);
        q.addBindValue("{}");
        QVERIFY(q.exec());
        q.prepare("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(lid);
        q.addBindValue(QByteArray::fromHex(Id(5000 + n).toLatin1()));
        q.addBindValue(QStringLiteral("{\"name\":\"Course %1\",\"desc\":\"<p>about %2</p>\"}").arg(n).arg(n * 7));
        q.addBindValue("/nonexistent");
        q.addBindValue(n);
        QVERIFY(q.exec());
    }
    QVERIFY(Progress::SaveCourse(QByteArray::fromHex(Id(2).toLatin1()), QByteArray::fromHex(Id(5002).toLatin1()),
                                 Progress::Course{2, 4, QByteArray(), QString()}));
    SCourses list(nullptr);
    list.resize(350, 500);
    QVERIFY(list.Reload());
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QList<WCourse *> tiles = list.Tiles();
    QCOMPARE(tiles.size(), 300);  // most recent first: Course 300 on top
    QTRY_VERIFY(tiles.first()->Built());
    QCOMPARE(tiles.first()->parentWidget(), list.Body());
    QVERIFY(!tiles.last()->Built());
    QVERIFY(tiles.last()->parentWidget() != list.Body());  // never made: not in the list's widgets
    int built = 0;
    for (WCourse *tile : tiles)
        built += tile->Built();
    QVERIFY2(built < 40, qPrintable(QString::number(built)));

    // The list scrolls to its end: the last tile is built with its name and progress.
    QScrollBar *bar = list.ScrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(tiles.at(298)->Built());
    QCOMPARE(tiles.at(298)->NameLabel()->text(), QStringLiteral("\u200E") + "Course 2");
    QVERIFY(tiles.at(298)->ProgressBar());
    QCOMPARE(tiles.at(298)->DoneLabel()->text(), WCourse::tr("Done %1 Of %2.").arg(2).arg(4));
    QTRY_VERIFY(tiles.last()->Built() && tiles.last()->isVisible());
    QVERIFY(tiles.last()->geometry().top() >= tiles.at(298)->geometry().bottom());

    // Search matches tiles never built.
    WCourse *middle = tiles.at(150);  // Course 150
    QVERIFY(!middle->Built());
    list.Search("about 1050");
    int shown = 0;
    for (WCourse *tile : tiles)
        shown += !tile->isHidden();
    QCOMPARE(shown, 1);
    QVERIFY(!middle->isHidden());
    QTRY_VERIFY(middle->Built() && middle->isVisible());
    QCOMPARE(middle->NameLabel()->text(), QStringLiteral("\u200E") + "Course 150");
}


void TestLazyRows::rightToLeftRowMadeLater()
{
    // Farsi and Arabic: a row made long after the load, even one whose widgets were built while it
    // waited, is mirrored like the rows made at once.
    pane = new SCourse(nullptr);
    pane->setLayoutDirection(Qt::RightToLeft);
    pane->resize(350, 500);
    pane->Load(QDir(folder.path()), QJsonObject{{"name", "Long"}}, Document(), QJsonObject{{"confs", 0}});
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    WContent *near = Item(3);
    QTRY_VERIFY(pane->Rows()->Made(near));
    WContent *far = Item(200);
    QVERIFY(far->NameLabel());  // built while it waits
    QVERIFY(!pane->Rows()->Made(far));
    pane->Search("lesson 200");
    QTRY_VERIFY(pane->Rows()->Made(far) && InView(pane, far));
    pane->Search(QString());
    pane->ScrollArea()->ensureWidgetVisible(near);
    QTRY_VERIFY(InView(pane, near));
    QCOMPARE(far->layoutDirection(), Qt::RightToLeft);
    // Names end at the same right edge; the icon sits at the left.
    const QRect nearName = near->NameLabel()->geometry();
    const QRect farName = far->NameLabel()->geometry();
    QCOMPARE(farName.right(), nearName.right());
    QVERIFY(far->IconLabel()->geometry().right() < farName.left());
}

void TestLazyRows::resumeMarkDeepInClosedSegment()
{
    QVERIFY(Shown());
    pane->activateWindow();
    WSegment *appendix = pane->Segments().at(0);
    WContent *far = appendix->Items().at(80);
    QVERIFY(!appendix->Content()->isVisible());
    pane->MarkResume(far->id);
    QVERIFY(pane->Rows()->Made(far));
    QVERIFY(appendix->Content()->isVisible());
    QTRY_VERIFY(InView(pane, far));
    QTRY_COMPARE(pane->window()->focusWidget(), far);
    // The rows made around it afterwards do not push it out of sight.
    QTest::qWait(100);
    QVERIFY(InView(pane, far));
    QVERIFY(far->NameLabel()->isVisible());
}

void TestLazyRows::currentRowSearchedAwayAndBack()
{
    QVERIFY(Shown());
    WContent *far = Item(250);
    pane->Search("lesson 377");
    far->SetCurrent(true);  // opened from the desktop's media keys while the search hides it
    QVERIFY(pane->Rows()->Made(far));
    QVERIFY(far->isHidden());
    pane->Search(QString());
    QVERIFY(!far->isHidden());
    pane->ScrollArea()->ensureWidgetVisible(far);
    QTRY_VERIFY(InView(pane, far));
    QVERIFY(far->NameLabel()->isVisible());
    QVERIFY(far->DescLabel()->isVisible());

    // Rows searched away and back while the list waits hidden, as the search bar does it, then made.
    far->SetCurrent(false);
    pane->ScrollArea()->hide();
    pane->Search("zzz");
    pane->Search(QString());
    pane->ScrollArea()->show();
    WContent *other = Item(330);
    QVERIFY(!pane->Rows()->Made(other));
    QScrollBar *bar = pane->ScrollArea()->verticalScrollBar();
    while (!pane->Rows()->Made(other) && bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 40);
        QCoreApplication::processEvents();
    }
    pane->ScrollArea()->ensureWidgetVisible(other);
    QTRY_VERIFY(InView(pane, other));
    QVERIFY(other->NameLabel()->isVisible());
}

void TestLazyRows::mixedActionsKeepRowsConsistent()
{
    // Searches, scrolls, segment clicks, resume marks, current rows, resizes and reloads in a fixed
    // random order; after each: every row is shown exactly when it matches, every made row sits in
    // its list, and no shown row in the view is left unmade.
    QVERIFY(Shown());
    QRandomGenerator rng(7);
    QScrollBar *bar = pane->ScrollArea()->verticalScrollBar();
    QString query;
    const QStringList queries{QString(), "lesson 3", "extra", "zzz", "topic 1", "lesson", "appendix"};
    for (int step = 0; step < 200; ++step) {
        const int action = rng.bounded(7);
        const QString where = QStringLiteral("step %1, action %2").arg(step).arg(action);
        if (action == 0) {
            query = queries.at(rng.bounded(queries.size()));
            const bool waiting = rng.bounded(2);
            if (waiting)
                pane->ScrollArea()->hide();
            pane->Search(query);
            pane->ScrollArea()->show();
        } else if (action == 1) {
            bar->setValue(rng.bounded(bar->maximum() + 1));
        } else if (action == 2) {
            WSegment *appendix = pane->Segments().at(0);
            appendix->SetOpen(!appendix->Content()->isVisible());
        } else if (action == 3) {
            pane->MarkResume(pane->Items().at(rng.bounded(pane->Items().size()))->id);
        } else if (action == 4) {
            WContent *item = pane->Items().at(rng.bounded(pane->Items().size()));
            item->SetCurrent(true);
            if (rng.bounded(2))
                item->SetCurrent(false);
        } else if (action == 5) {
            pane->resize(300 + rng.bounded(200), 300 + rng.bounded(400));
        } else if (rng.bounded(10) == 0) {
            pane->Load(QDir(folder.path()), QJsonObject{{"name", "Long"}}, Document(), QJsonObject{{"confs", 0}});
            query.clear();
        }
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QWidget *viewport = pane->ScrollArea()->viewport();
        for (WContent *item : pane->Items()) {
            const QString row = where + QStringLiteral(", row ") + item->NumberedName();
            QVERIFY2(item->isHidden() == !item->Matches(query), qPrintable(row));
            QWidget *list = item->segment ? item->segment->Content() : pane->Body();
            if (pane->Rows()->Made(item)) {
                QVERIFY2(item->parentWidget() == list, qPrintable(row));
                continue;
            }
            QVERIFY2(!item->isVisible(), qPrintable(row));
            if (item->isHidden() || !list->isVisible())
                continue;
            int index = list->layout()->count();
            while (--index >= 0 && list->layout()->itemAt(index)->widget() != item) {
            }
            QVERIFY2(index >= 0, qPrintable(row));
            const QRect place = list->layout()->itemAt(index)->geometry();
            const QRect seen(list->mapTo(viewport, place.topLeft()), place.size());
            QVERIFY2(!viewport->rect().intersects(seen), qPrintable(row + QStringLiteral(" unmade in the view")));
        }
    }
}


void TestLazyRows::scrollingUpKeepsTheListStill()
{
    // Tiles differ in height with their descriptions; the ones made above the view as the reader scrolls
    // up must not move what the reader is looking at.
    QSqlQuery q;
    QVERIFY(q.exec("DELETE FROM courses"));
    QVERIFY(q.exec("DELETE FROM packages"));
    for (int n = 1; n <= 120; ++n) {
        const QByteArray lid = QByteArray::fromHex(Id(n).toLatin1());
        q.prepare("INSERT INTO packages (lid, info) VALUES (?, ?)");
        q.addBindValue(lid);
        q.addBindValue("{}");
        QVERIFY(q.exec());
        q.prepare("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
        q.addBindValue(lid);
        q.addBindValue(QByteArray::fromHex(Id(5000 + n).toLatin1()));
        q.addBindValue(QStringLiteral("{\"name\":\"Course %1\",\"desc\":\"<p>%2</p>\"}")
                           .arg(n)
                           .arg(QStringLiteral("word ").repeated((n * 37) % 60)));
        q.addBindValue("/nonexistent");
        q.addBindValue(n);
        QVERIFY(q.exec());
    }
    SCourses list(nullptr);
    list.resize(350, 500);
    QVERIFY(list.Reload());
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QScrollBar *bar = list.ScrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QWidget *viewport = list.ScrollArea()->viewport();
    int steps = 0;
    while (bar->value() > 30) {
        // The tile in the middle of the view moves by the scroll step, and by nothing else.
        QWidget *seen = nullptr;
        for (int y = 200; !seen && y < 400; y += 5) {
            seen = list.Body()->childAt(list.Body()->mapFrom(viewport, QPoint(100, y)));
            while (seen && !qobject_cast<WCourse *>(seen))
                seen = seen->parentWidget();
        }
        QVERIFY(seen);
        const int before = seen->mapTo(viewport, QPoint(0, 0)).y();
        bar->setValue(bar->value() - 30);
        QCoreApplication::processEvents();
        QCOMPARE(seen->mapTo(viewport, QPoint(0, 0)).y(), before + 30);
        ++steps;
    }
    QVERIFY(steps > 50);
    QVERIFY(list.Tiles().first()->Built());
}

QTEST_MAIN(TestLazyRows)
#include "tst_lazyrows.moc"
