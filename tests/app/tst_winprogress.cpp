// Learner progress through the main window: what a lecture has shown is kept as the union of its
// viewing stretches (watching a part again adds nothing), survives a restart and a dead run, shows on
// the rows, the segment heads and the course tile, and opening the course again marks the item the
// learner stopped at, which Enter or a click resumes. The course opens from the store (the course
// service does not answer) and the media files are absent, so the engine waits for its download and
// the test drives the position reports itself.
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "course/wcourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wprogress.h"
#include "course/wseghead.h"
#include "course/wsegment.h"
#include "player/decoder.h"
#include "store/progress.h"
#include "store/settings.h"
#include "tests/common/dialogs.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("c1c1c1c1c1c1c1c1c1c1c1c1");
const QByteArray kCid = QByteArray::fromHex("d2d2d2d2d2d2d2d2d2d2d2d2");
const QString kWelcome = "0000000000000000000000a1";  // 600 s, segment "Basics"
const QString kNotes = "0000000000000000000000a2";    // text page
const QString kQuiz = "0000000000000000000000a3";     // exam
const QString kDeepDive = "0000000000000000000000b1";  // 300 s, segment "More"
const QString kTalk = "0000000000000000000000b2";     // audio, 120 s

using Plan = QVector<QVector<int>>;  // {from, to, jumped}

QJsonArray Document()
{
    auto media = [](const QString &id, const char *type, const char *name, int seconds) {
        return QJsonObject{{"_id", id},   {"type", type},           {"name", name},
                           {"stat", 1},   {"time", seconds * 1000}, {"size", QJsonArray{5000000, 0}},
                           {"cdn", QJsonArray{1, 0}}};
    };
    auto segment = [](const char *id, const char *name) {
        return QJsonObject{{"_id", id}, {"type", "seg"}, {"name", name}, {"stat", 1}};
    };
    const QJsonObject notes{{"_id", kNotes}, {"type", "txt"}, {"name", "Notes"}, {"stat", 1}, {"time", 5},
                            {"text", "<p>Read me</p>"}};
    const QJsonObject quiz{{"_id", kQuiz},
                           {"type", "exm"},
                           {"name", "Quiz"},
                           {"stat", 1},
                           {"exam", QJsonObject{{"time", 5}, {"mark", 50}}},
                           {"items", QJsonArray{QJsonObject{{"_id", "0000000000000000000000f1"},
                                                            {"desc", "Which?"},
                                                            {"opts", QJsonArray{"a", "b"}}}}}};
    return QJsonArray{segment("0000000000000000000000c1", "Basics"),
                      media(kWelcome, "vid", "Welcome", 600),
                      notes,
                      quiz,
                      segment("0000000000000000000000c2", "More"),
                      media(kDeepDive, "vid", "Deep dive", 300),
                      media(kTalk, "aud", "Talk", 120)};
}

void InsertCourse(const QString &path)
{
    QSqlQuery q;
    q.prepare("INSERT INTO packages (lid, user, info) VALUES (?, ?, ?)");
    q.addBindValue(kLid);
    q.addBindValue(QByteArray("{}"));
    q.addBindValue(QString("{\"seg\":\"00112233445566778899aabbccddeeff\"}"));
    QVERIFY(q.exec());
    q.prepare("INSERT INTO courses (lid, cid, data, info, path, sync, last) VALUES (?, ?, ?, ?, ?, 1, 1)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue(QJsonDocument(Document()).toJson(QJsonDocument::Compact));
    q.addBindValue(QString("{\"name\":\"Progress Course\"}"));
    q.addBindValue(path);
    QVERIFY(q.exec());
}

}  // namespace

class TestWinProgress : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fractionCountsEverySecondOnce_data();
    void fractionCountsEverySecondOnce();
    void ninetyPercentIsDone_data();
    void ninetyPercentIsDone();
    void restartKeepsWhatWasWatched_data();
    void restartKeepsWhatWasWatched();
    void storeFromBeforeShowsEverythingUntouched();
    void pagesAndExamsCountWhenDone();
    void laterRowsShowTheirStoredState();
    void openingMarksWhereTheLearnerStopped_data();
    void openingMarksWhereTheLearnerStopped();
    void openingAnotherItemClearsTheMark();
    void lateReportsCountForNoOtherItem_data();
    void lateReportsCountForNoOtherItem();
    void summaryFollowsTheDocument_data();
    void summaryFollowsTheDocument();
    void unknownLengthKeepsTheShare();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<Win> win;
    QTemporaryDir folders;

    void StartWin()
    {
        win = std::make_unique<Win>();
        win->show();
    }
    void OpenCourse()
    {
        if (!win)
            StartWin();
        QVERIFY(OpenCourseAndWait(*win, kLid, kCid));
    }
    SCourse *Pane() const { return win->Side()->CoursePane(); }
    WContent *Item(const QString &id) const { return CourseItem(*win, id); }
    WSegment *Segment(const QString &name) const
    {
        for (WSegment *segment : Pane()->Segments())
            if (segment->Name() == name)
                return segment;
        return nullptr;
    }
    QString HeadCount(const QString &name) const
    {
        QLabel *label = Segment(name)->Head()->DoneLabel();
        return label->isVisibleTo(Segment(name)) ? label->text() : QString();
    }
    WCourse *Tile() const
    {
        const auto tiles = win->Side()->Courses()->Body()->findChildren<WCourse *>();
        return tiles.size() == 1 ? tiles.first() : nullptr;
    }
    void Watch(int from, int to, bool jumped)
    {
        win->OnPlaying(from, jumped);
        for (int second = from + 1; second <= to; ++second)
            win->OnPlaying(second, false);
    }
    void Play(const QString &id, const Plan &plan)
    {
        WContent *item = Item(id);
        QVERIFY(item);
        OpenWhenEngineIdle(*win, item);
        QCOMPARE(win->CurrentItem(), item);
        win->OnPlaying(-1, false);
        for (const QVector<int> &step : plan)
            Watch(step[0], step[1], step[2] != 0);
    }
    static int StoredShare(const QString &id)
    {
        const QVariant num = Column("SELECT num FROM metas WHERE id = ? AND key = 2", {QByteArray::fromHex(id.toLatin1())});
        return num.isValid() ? num.toInt() : -1;
    }
};

void TestWinProgress::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    gSettings->pratea = true;
    gSettings->pcont = true;
    QDir().mkpath(folders.path() + "/course");
    InsertCourse(folders.path() + "/course");
    qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");  // nothing listens: the course opens as stored
    qputenv("LUMORA_DELIVERY", "127.0.0.1:9/h%1/");
}

void TestWinProgress::cleanup()
{
    testdialogs::CloseAll();
    win.reset();
    store.reset();
    QDir(folders.path() + "/course").removeRecursively();
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
}

void TestWinProgress::fractionCountsEverySecondOnce_data()
{
    QTest::addColumn<Plan>("plan");
    QTest::addColumn<int>("share");  // of the 600-second lecture, in thousandths
    QTest::addColumn<QString>("stretches");
    QTest::newRow("straight") << Plan{{0, 120, 0}} << 200 << "0-120";
    QTest::newRow("back and again") << Plan{{0, 120, 0}, {60, 180, 1}} << 300 << "0-180";
    QTest::newRow("the same part twice") << Plan{{0, 300, 0}, {0, 300, 1}} << 500 << "0-300";
    QTest::newRow("ahead, then the gap") << Plan{{0, 60, 0}, {300, 360, 1}, {60, 300, 1}} << 600 << "0-360";
    QTest::newRow("two apart") << Plan{{0, 60, 0}, {300, 360, 1}} << 200 << "0-60,300-360";
    // Stretches of five seconds or less are not recorded, as in the viewing report.
    QTest::newRow("short hops") << Plan{{0, 5, 0}, {100, 104, 1}} << 0 << "";
}

void TestWinProgress::fractionCountsEverySecondOnce()
{
    QFETCH(Plan, plan);
    QFETCH(int, share);
    QFETCH(QString, stretches);
    OpenCourse();
    Play(kWelcome, plan);
    win->CloseMedia(false, false);

    QCOMPARE(StoredShare(kWelcome), share);
    QCOMPARE(Item(kWelcome)->Watched(), share);
    QStringList spans;
    const Progress::Watched stored = Progress::LoadWatched(QByteArray::fromHex(kWelcome.toLatin1()));
    for (const auto &s : stored.Stretches())
        spans << QString("%1-%2").arg(s.first).arg(s.second);
    QCOMPARE(spans.join(','), stretches);
    QCOMPARE(Item(kWelcome)->Mark()->State(), share > 0 ? QString("bar") : QString("untouched"));
    QCOMPARE(Item(kWelcome)->Mark()->Share(), share);
}

void TestWinProgress::ninetyPercentIsDone_data()
{
    QTest::addColumn<int>("until");
    QTest::addColumn<bool>("done");
    QTest::newRow("just short of 90 %") << 539 << false;
    QTest::newRow("90 %") << 540 << true;
    QTest::newRow("to the end") << 600 << true;
}

void TestWinProgress::ninetyPercentIsDone()
{
    QFETCH(int, until);
    QFETCH(bool, done);
    OpenCourse();
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(0).arg(3));
    Play(kWelcome, {{0, until, 0}});
    // The row follows while the lecture plays, not only when it closes.
    QCOMPARE(Item(kWelcome)->Done(), done);
    QCOMPARE(Item(kWelcome)->Mark()->State(), done ? QString("check") : QString("bar"));
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(done ? 1 : 0).arg(3));
    QCOMPARE(HeadCount("More"), WSegHead::tr("Done %1 Of %2.").arg(0).arg(2));

    // The course list shows the course's bar and count.
    win->CloseCourse(0);
    WCourse *tile = Tile();
    QVERIFY(tile && tile->ProgressBar());
    QCOMPARE(tile->DoneLabel()->text(), WCourse::tr("Done %1 Of %2.").arg(done ? 1 : 0).arg(5));
    QCOMPARE(tile->ProgressBar()->Share(), done ? 200 : 0);
    QCOMPARE(tile->StoppedLabel()->toolTip(), WCourse::tr("Stopped %1.").arg("1. Welcome"));
}

void TestWinProgress::restartKeepsWhatWasWatched_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("closed") << false;
    QTest::newRow("killed while playing") << true;
}

void TestWinProgress::restartKeepsWhatWasWatched()
{
    QFETCH(bool, killed);
    OpenCourse();
    Play(kDeepDive, {{0, 100, 0}, {200, 262, 1}});
    if (killed) {
        win.reset();  // no item close, no window close: what the last few seconds kept is all there is
    } else {
        win->close();
        win.reset();
    }
    const int first = killed ? (100 + 60) * 1000 / 300 : (100 + 62) * 1000 / 300;
    QCOMPARE(StoredShare(kDeepDive), first);

    OpenCourse();
    QCOMPARE(Item(kDeepDive)->Watched(), first);
    QCOMPARE(Item(kDeepDive)->Done(), false);
    // Watching on adds to what the earlier run kept: 0-100 and 200-262 grow into 0-262 ... 300.
    Play(kDeepDive, {{90, 300, 1}});
    win->CloseMedia(false, false);
    QCOMPARE(StoredShare(kDeepDive), 1000);
    QVERIFY(Item(kDeepDive)->Done());
    QCOMPARE(HeadCount("More"), WSegHead::tr("Done %1 Of %2.").arg(1).arg(2));
}

void TestWinProgress::storeFromBeforeShowsEverythingUntouched()
{
    // What the player kept before progress existed: a position and a pending viewing report.
    const QByteArray welcome = QByteArray::fromHex(kWelcome.toLatin1());
    QSqlQuery q;
    q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, 300)");
    q.addBindValue(welcome);
    QVERIFY(q.exec());
    q.prepare("REPLACE INTO metas (id, key, num, buf) VALUES (?, 1, 300, ?)");
    q.addBindValue(welcome);
    q.addBindValue(QByteArray("a report body"));
    QVERIFY(q.exec());

    StartWin();
    WCourse *tile = Tile();
    QVERIFY(tile && tile->ProgressBar());
    QCOMPARE(tile->ProgressBar()->Share(), 0);
    QCOMPARE(tile->DoneLabel()->text(), WCourse::tr("Done %1 Of %2.").arg(0).arg(5));
    QVERIFY(!tile->StoppedLabel()->isVisibleTo(tile));

    OpenCourse();
    QVERIFY(!Pane()->ResumeItem());
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(0).arg(3));
    QCOMPARE(HeadCount("More"), WSegHead::tr("Done %1 Of %2.").arg(0).arg(2));
    for (WSegment *segment : Pane()->Segments())
        segment->SetOpen(true);
    for (WContent *item : Pane()->Items()) {
        QCOMPARE(item->Watched(), 0);
        QCOMPARE(item->Mark()->State(), QString("untouched"));
    }
    // The old position still resumes.
    QCOMPARE(Decoder::RememberedSecond(welcome), 300);
}

void TestWinProgress::pagesAndExamsCountWhenDone()
{
    OpenCourse();
    WContent *notes = Item(kNotes);
    auto *quiz = qobject_cast<WExam *>(Item(kQuiz));
    QVERIFY(notes && quiz);
    QCOMPARE(notes->Mark()->State(), QString("untouched"));
    QCOMPARE(quiz->Mark()->State(), QString("untouched"));

    win->OpenItem(notes);  // a page is done once it is shown
    QCOMPARE(notes->Mark()->State(), QString("check"));
    QCOMPARE(StoredShare(kNotes), 1000);
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(1).arg(3));

    win->OpenItem(quiz);  // an exam only once it is passed
    QCOMPARE(quiz->Mark()->State(), QString("untouched"));
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(1).arg(3));
    quiz->SetPassed(true);
    QCOMPARE(quiz->Mark()->State(), QString("check"));
    QCOMPARE(HeadCount("Basics"), WSegHead::tr("Done %1 Of %2.").arg(2).arg(3));
    Progress::Course summary;
    QVERIFY(Progress::LoadCourse(kLid, kCid, &summary));
    QCOMPARE(summary.done, 2);
    QCOMPARE(summary.listed, 5);
    QCOMPARE(summary.title, QString("3. Quiz"));
}

void TestWinProgress::laterRowsShowTheirStoredState()
{
    OpenCourse();
    Play(kTalk, {{0, 120, 0}});
    win->CloseMedia(false, false);
    Play(kDeepDive, {{0, 150, 0}});
    win->CloseMedia(false, false);
    win->OpenItem(Item(kNotes));  // the course opens again at the notes, in the other segment
    win->CloseCourse(0);

    OpenCourse();
    WSegment *more = Segment("More");
    QVERIFY(!more->IsOpen());
    // The segment counts its rows before any of them is built.
    QVERIFY(Item(kTalk)->findChildren<QLabel *>().isEmpty());
    QCOMPARE(HeadCount("More"), WSegHead::tr("Done %1 Of %2.").arg(1).arg(2));
    more->SetOpen(true);
    QCOMPARE(Item(kTalk)->Mark()->State(), QString("check"));
    QCOMPARE(Item(kDeepDive)->Mark()->State(), QString("bar"));
    QCOMPARE(Item(kDeepDive)->Mark()->Share(), 500);
}

void TestWinProgress::openingMarksWhereTheLearnerStopped_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Enter") << true;
    QTest::newRow("click") << false;
}

void TestWinProgress::openingMarksWhereTheLearnerStopped()
{
    QFETCH(bool, byKey);
    OpenCourse();
    Play(kDeepDive, {{0, 100, 0}});
    win->CloseCourse(0);
    WCourse *tile = Tile();
    QVERIFY(tile);
    QCOMPARE(tile->StoppedLabel()->toolTip(), WCourse::tr("Stopped %1.").arg("4. Deep dive"));
    QVERIFY(tile->StoppedLabel()->isVisibleTo(tile));

    win->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win.get()));
    QTest::mouseClick(tile->NameLabel(), Qt::LeftButton);  // the tile opens the course
    QTRY_VERIFY(win->CourseOpen() && win->Side()->isEnabled());

    WContent *stopped = Item(kDeepDive);
    QCOMPARE(Pane()->ResumeItem(), stopped);
    QVERIFY(stopped->Current());
    QVERIFY(win->CurrentItem() == nullptr);  // marked, not opened
    QVERIFY(Segment("More")->IsOpen());
    QVERIFY(Segment("More")->HoldsCurrent());
    // In sight in the pane, and holding the keyboard.
    QScrollArea *area = Pane()->ScrollArea();
    QTRY_VERIFY(area->viewport()->rect().contains(
        QRect(stopped->mapTo(area->viewport(), QPoint(0, 0)), stopped->size())));
    QTRY_VERIFY(stopped->hasFocus());

    if (byKey)
        QTest::keyClick(stopped, Qt::Key_Return);
    else
        QTest::mouseClick(stopped, Qt::LeftButton, {}, QPoint(20, 10));
    QCOMPARE(win->CurrentItem(), stopped);
    QVERIFY(stopped->Current());
    QVERIFY(!Pane()->ResumeItem());
    QVERIFY(!stopped->hasFocus());  // the player's keys are the window's again
    // With "Continue Playback" on, the engine opens it where the learner stopped.
    QCOMPARE(Decoder::RememberedSecond(stopped->id), 100);
}

void TestWinProgress::openingAnotherItemClearsTheMark()
{
    OpenCourse();
    Play(kDeepDive, {{0, 100, 0}});
    win->CloseCourse(0);
    OpenCourse();
    WContent *stopped = Item(kDeepDive);
    QCOMPARE(Pane()->ResumeItem(), stopped);

    // Another row of the same segment opens: the mark goes and the segment stays held by the new row.
    WContent *talk = Item(kTalk);
    win->OpenItem(talk);
    QCOMPARE(win->CurrentItem(), talk);
    QVERIFY(!Pane()->ResumeItem());
    QVERIFY(!stopped->Current());
    QVERIFY(talk->Current());
    QVERIFY(Segment("More")->HoldsCurrent());
    QVERIFY(!Segment("More")->Head()->Clickable());
    // Return on the old row is the window's full-screen key again, not a resume.
    QVERIFY(!win->isFullScreen());
    QTest::keyClick(stopped, Qt::Key_Return);
    QCOMPARE(win->CurrentItem(), talk);
    QVERIFY(win->isFullScreen());
}

QTEST_MAIN(TestWinProgress)
void TestWinProgress::lateReportsCountForNoOtherItem_data()
{
    QTest::addColumn<bool>("courseClosed");
    QTest::newRow("next item opened at once") << false;
    QTest::newRow("course closed mid-item") << true;
}

void TestWinProgress::lateReportsCountForNoOtherItem()
{
    // The engine's reports are queued from its thread: a few of the lecture left may arrive after the
    // next one was opened (or after the course closed), before the engine begins the next one.
    QFETCH(bool, courseClosed);
    OpenCourse();
    Play(kWelcome, {{0, 100, 0}});
    if (courseClosed) {
        win->CloseCourse(0);
        Watch(101, 280, false);
        OpenCourse();
        win->OpenItem(Item(kDeepDive));
    } else {
        win->OpenItem(Item(kDeepDive));
        Watch(101, 280, false);
    }
    QCOMPARE(win->CurrentItem(), Item(kDeepDive));
    win->OnPlaying(-1, false);
    Watch(200, 230, true);  // resumed where it was left
    win->CloseMedia(false, false);

    auto spans = [](const QString &id) {
        QStringList out;
        const Progress::Watched stored = Progress::LoadWatched(QByteArray::fromHex(id.toLatin1()));
        for (const auto &s : stored.Stretches())
            out << QString("%1-%2").arg(s.first).arg(s.second);
        return out.join(',');
    };
    QCOMPARE(spans(kDeepDive), QString("200-230"));
    QCOMPARE(StoredShare(kDeepDive), 100);
    QCOMPARE(spans(kWelcome), QString("0-100"));
}

void TestWinProgress::summaryFollowsTheDocument_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("listed");
    QTest::newRow("item still listed, renamed and renumbered") << kDeepDive << true;
    QTest::newRow("item removed from the course") << QString("0000000000000000000000ee") << false;
}

void TestWinProgress::summaryFollowsTheDocument()
{
    // A summary stored when the course had other items: nine of them, the last one opened named so.
    QFETCH(QString, last);
    QFETCH(bool, listed);
    Progress::Course old;
    old.done = 7;
    old.listed = 9;
    old.last = QByteArray::fromHex(last.toLatin1());
    old.title = "9. Old name";
    QVERIFY(Progress::SaveCourse(kLid, kCid, old));

    OpenCourse();
    Progress::Course now;
    QVERIFY(Progress::LoadCourse(kLid, kCid, &now));
    QCOMPARE(now.listed, 5);
    QCOMPARE(now.done, 0);
    if (listed) {
        QCOMPARE(now.last, QByteArray::fromHex(last.toLatin1()));
        QCOMPARE(now.title, Item(last)->NumberedName());
        QCOMPARE(Pane()->ResumeItem(), Item(last));
    } else {
        QVERIFY(now.last.isEmpty());
        QVERIFY(now.title.isEmpty());
        QVERIFY(!Pane()->ResumeItem());
    }
    QVERIFY(!now.title.contains("Old name"));
}

void TestWinProgress::unknownLengthKeepsTheShare()
{
    // A lecture the document gives no length for, closed before the engine found it out, keeps the
    // share an earlier run stored; its stretches still grow.
    OpenCourse();
    Play(kDeepDive, {{0, 150, 0}});
    win->CloseMedia(false, false);
    QCOMPARE(StoredShare(kDeepDive), 500);
    Item(kDeepDive)->duration = 0;
    Play(kDeepDive, {{150, 200, 1}});
    win->CloseMedia(false, false);
    QCOMPARE(StoredShare(kDeepDive), 500);
    QCOMPARE(Item(kDeepDive)->Watched(), 500);
    QCOMPARE(Progress::LoadWatched(QByteArray::fromHex(kDeepDive.toLatin1())).Seconds(), 200);
}

#include "tst_winprogress.moc"
