// The exam page on its own: rules, countdown, scoring, the result payload and the retake wait, with a
// real store for the retake times. Countdowns are driven tick by tick; one test lets a timer run.
// The page runs under the Farsi translation, whose texts are the page's own fixed Farsi texts.
#include "course/wexam.h"
#include "exam/mexam.h"
#include "exam/wquestion.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/bload.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Builds exam entries from a Rules value and shows them one at a time on a single MExam page. The
// page sits inside a window that is made fresh for each test, along with a fresh temporary store.
// MakeExam parents each exam to that window so that cleanup frees it. Answer clicks options the
// way a user would, and StoredNum and StoreNum read and write the retake start kept for each exam
// in the metas table under key 0. Most tests stop the page's timers and call ExamTick or
// RetakeTick themselves, so the text after each tick can be checked. Results are caught by a
// signal spy on Result, whose second argument is the byte payload.
const QString kExamId = "e0e0e0e0e0e0e0e0e0e0e0e0";

// Ids are 22 zeros and a two-digit index, 24 hex digits that become 12 bytes in the payload;
// QuestionId(3) ends in "03".
QString QuestionId(int i)
{
    return QString("0000000000000000000000%1").arg(i, 2, 10, QChar('0'));
}

// Every rule defaults to 0: no time limit, a minimum of 0, no retake wait, no prerequisite, and
// offline.
struct Rules {
    int time = 0;
    int mark = 0;
    int wait = 0;
    int preq = 0;
    int online = 0;
};

// Option 0 of every question is "right" and the other three are wrong, so index 0 is the correct
// choice throughout. The name holds angle brackets so that escaping can be checked.
QJsonObject Entry(int questionCount, const Rules &rules, const QString &id = kExamId)
{
    QJsonArray items;
    for (int i = 0; i < questionCount; ++i)
        items.append(QJsonObject{{"_id", QuestionId(i)},
                                 {"desc", QString("Question %1").arg(i)},
                                 {"opts", QJsonArray{"right", "wrong a", "wrong b", "wrong c"}}});
    return QJsonObject{{"_id", id},
                       {"type", "exm"},
                       {"name", "Final <check>"},
                       {"stat", 1},
                       {"items", items},
                       {"exam", QJsonObject{{"time", rules.time}, {"mark", rules.mark}, {"wait", rules.wait},
                                            {"preq", rules.preq}, {"online", rules.online}}}};
}

// Reads the retake start stored for an exam, keyed by the 12 bytes of its hex id. A result of -1
// means no row, which the tests treat as never stored.
qint64 StoredNum(const QString &id = kExamId)
{
    QSqlQuery q;
    q.prepare("SELECT num FROM metas WHERE id=? AND key=0");
    q.addBindValue(QByteArray::fromHex(id.toLatin1()));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// REPLACE overwrites any earlier row for the same exam, so a test can set a new start without
// deleting the old one first.
void StoreNum(qint64 num, const QString &id = kExamId)
{
    QSqlQuery q;
    q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, ?)");
    q.addBindValue(QByteArray::fromHex(id.toLatin1()));
    q.addBindValue(num);
    QVERIFY(q.exec());
}

const QString kRetakePrefix = QStringLiteral("› شرکت مجدد در آزمون پس از: ");

}  // namespace

class TestMExam : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ruleLine_data();
    void ruleLine();
    void headShowsTitleAsText();
    void oneMinuteCountdownEndsAtSixtyFirstTick();
    void noTimeLimitShowsNoCountdown();
    void scoringRoundsHalvesUp_data();
    void scoringRoundsHalvesUp();
    void passShowsGreenReviewAndReportsAnswers();
    void resultWithoutAnswersIsThirteenBytes();
    void failedExamWaitsThirtyMinutes();
    void storedRetakeTimeHoldsBackTheStart();
    void onlineStartAnswerWithWait();
    void alreadyPassedIsNeverReportedAgain();
    void failedOfflineExamIsNotReported();
    void optionsShuffleButKeepTheirIndex();
    void reopeningClearsAnswersOtherExamRebuilds();
    void questionPicturesOnlyFromDataFolder();
    void leavingMidExamStopsWithoutReport();
    void retakeTimerRunsByItself();
    void chosenOptionLooksChosen();

private:
    WExam *MakeExam(int questions, const Rules &rules, const QString &id = kExamId);
    void Answer(const QList<int> &choices);  // option index per question, -1 for none
    void Press(BLoad *button);

    std::unique_ptr<TempStore> store;
    std::unique_ptr<QWidget> window;
    MExam *page = nullptr;
    QTemporaryDir dir;
    // The translator is installed once, in initTestCase, and has to stay alive for as long as it
    // is installed.
    QTranslator farsi;
};

void TestMExam::initTestCase()
{
    QVERIFY(farsi.load(":/qm/Farsi.qm"));
    QCoreApplication::installTranslator(&farsi);
}

void TestMExam::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    // The page runs right to left, as it would under the Farsi interface.
    gSettings->ltr = false;
    window = std::make_unique<QWidget>();
    window->resize(700, 600);
    page = new MExam(window.get());
    page->resize(700, 600);
    QDir().mkpath(dir.path() + "/data");
    // The data folder exists before SetCourse gets it, because question pictures are accepted only
    // from inside it.
    page->SetCourse(QByteArray(12, 'L'), QDir(dir.path() + "/data"));
    window->show();
}

void TestMExam::cleanup()
{
    // The window goes first, taking the page and every exam with it, and then the store closes.
    window.reset();
    store.reset();
}

WExam *TestMExam::MakeExam(int questions, const Rules &rules, const QString &id)
{
    auto *exam = new WExam(nullptr, Entry(questions, rules, id), 1, QJsonArray{});
    exam->setParent(window.get());  // a row of no pane, kept out of sight
    exam->hide();
    return exam;
}

void TestMExam::Answer(const QList<int> &choices)
{
    QCOMPARE(page->Questions().size(), choices.size());
    for (int i = 0; i < choices.size(); ++i) {
        // A choice of -1 leaves that question unanswered.
        if (choices[i] >= 0) {
            QRadioButton *option = page->Questions()[i]->Option(choices[i]);
            page->ensureWidgetVisible(option);
            // Clicks reach the option through the page's kinetic scroller, which finds it by position.
            QTRY_COMPARE(QApplication::widgetAt(option->mapToGlobal(QPoint(5, 5))), option);
            QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTRY_COMPARE(page->Questions()[i]->Selected(), choices[i]);
        }
    }
}

void TestMExam::Press(BLoad *button)
{
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

void TestMExam::ruleLine_data()
{
    QTest::addColumn<int>("wait");
    QTest::addColumn<QString>("piece");
    // The rows show the unit rule for the retake wait. Up to 60 minutes stays in minutes; 90
    // becomes 2 hours, and 150, which is 2.5 hours, rounds to 3. 1440 stays at 24 hours, and 2160,
    // which is 1.5 days, rounds to 2 days.
    QTest::newRow("30 minutes") << 30 << "شرکت مجدد: 30 دقیقه";
    QTest::newRow("60 minutes") << 60 << "شرکت مجدد: 60 دقیقه";
    QTest::newRow("90 is two hours") << 90 << "شرکت مجدد: 2 ساعت";
    QTest::newRow("150 rounds to three hours") << 150 << "شرکت مجدد: 3 ساعت";
    QTest::newRow("1440 is 24 hours") << 1440 << "شرکت مجدد: 24 ساعت";
    QTest::newRow("2160 rounds to two days") << 2160 << "شرکت مجدد: 2 روز";
}

void TestMExam::ruleLine()
{
    QFETCH(int, wait);
    QFETCH(QString, piece);
    Rules rules;
    rules.wait = wait;
    rules.mark = 70;
    rules.time = 15;
    rules.preq = 1;
    WExam *exam = MakeExam(2, rules);
    // Setting the passed flag by hand gives the rule line its passed piece.
    exam->passed = true;
    page->Show(exam);
    QLabel *line = page->RuleLabel();
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->objectName(), QStringLiteral("feature"));
    const QString text = line->text();
    QVERIFY2(text.contains(QChar(0xE003) + QString(" ") + piece + "</span>"), qPrintable(text));
    // In order: passed, prerequisite, minimum, duration, retake; joined by five spaces.
    const QStringList order{QString(QChar(0xE004)) + " گذرانده شده", QString(QChar(0xE001)) + " پیش نیاز مطالب بعدی",
                            QString(QChar(0xE002)) + " حداقل درصد صحیح: 70",
                            QString(QChar(0xE000)) + " مدت آزمون: 15 دقیقه", QString(QChar(0xE003))};
    int at = 0;
    for (const QString &part : order) {
        const int found = text.indexOf(part, at);
        // Each piece must come strictly after the one before it; the first must come after index
        // 0, which the line's opening takes.
        QVERIFY2(found > at, qPrintable(part));
        at = found;
    }
    // Five pieces give four joins.
    QCOMPARE(text.count("</span>     <span"), 4);

    // Nothing to say: no rule line at all.
    page->Show(MakeExam(1, Rules()));
    // With no rules and no pass there is nothing to show, so the page keeps no rule label at all.
    QVERIFY(page->RuleLabel() == nullptr);
}

void TestMExam::headShowsTitleAsText()
{
    page->Show(MakeExam(1, Rules()));
    QLabel *title = nullptr;
    for (QLabel *label : page->widget()->findChild<QFrame *>("head")->findChildren<QLabel *>())
        if (label->text().contains("Final"))
            title = label;
    QVERIFY(title);
    // The angle brackets come back escaped, so the name shows as text and not as markup.
    QVERIFY(title->text().contains("Final &lt;check&gt;"));
}

void TestMExam::oneMinuteCountdownEndsAtSixtyFirstTick()
{
    Rules rules;
    rules.time = 1;
    rules.mark = 50;
    WExam *exam = MakeExam(2, rules);
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    Press(page->StartButton());
    QVERIFY(exam->running);
    QVERIFY(page->ExamTimer()->isActive());
    QCOMPARE(page->ExamTimer()->interval(), 1000);
    // The timer ran at a one-second interval; after it is stopped, the test drives each second
    // itself.
    page->ExamTimer()->stop();  // driven by hand from here
    QVERIFY(page->CountdownLabel()->isVisible());
    QCOMPARE(page->CountdownLabel()->text(), QStringLiteral("00:01:00"));
    // The countdown sits 18 pixels from the left and 48 above the bottom of the page.
    QCOMPARE(page->CountdownLabel()->pos(), QPoint(18, page->height() - 48));

    page->ExamTick();
    // The first tick still shows the full minute, and each later tick takes a second off, so tick
    // n shows 61 − n seconds: tick 2 shows 59 and tick 60 shows 1.
    QCOMPARE(page->CountdownLabel()->text(), QStringLiteral("00:01:00"));
    page->ExamTick();
    QCOMPARE(page->CountdownLabel()->text(), QStringLiteral("00:00:59"));
    // Ticks 3 to 60, 58 more in all, bring the text down to 00:00:01.
    for (int second = 3; second <= 60; ++second)
        page->ExamTick();
    QCOMPARE(page->CountdownLabel()->text(), QStringLiteral("00:00:01"));
    QVERIFY(exam->running);
    QVERIFY(!page->TimeoutNotice()->isVisible());

    page->ExamTick();  // the 61st second shows 00:00:00 and ends the exam
    QCOMPARE(page->CountdownLabel()->text(), QStringLiteral("00:00:00"));
    QVERIFY(!exam->running);
    QVERIFY(page->TimeoutNotice()->isVisible());
    QVERIFY(!page->CountdownLabel()->isVisible());
    QVERIFY(page->ResultLabel()->isVisible());
    QVERIFY(!page->EndButton()->isVisible());
    QVERIFY(!page->ExamTimer()->isActive());
    QCOMPARE(results.size(), 0);  // failed offline: nothing to report
}

void TestMExam::noTimeLimitShowsNoCountdown()
{
    WExam *exam = MakeExam(1, Rules());
    page->Show(exam);
    Press(page->StartButton());
    QVERIFY(exam->running);
    QVERIFY(!page->CountdownLabel()->isVisible());
    QVERIFY(!page->ExamTimer()->isActive());
    QVERIFY(page->QuestionBox()->isVisible());
    QVERIFY(!page->StartButton()->isVisible());
    Press(page->EndButton());
    QVERIFY(!exam->running);
}

void TestMExam::scoringRoundsHalvesUp_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("passed");
    // The percent is correct answers over questions, rounded half up, and a run passes when it
    // reaches the mark. 1 of 8 is 12.5, which rounds to 13: it passes 13 and fails 14. 2 of 3 is
    // 66.7, which rounds to 67. 3 of 4 is 75, below 76. With a mark of 0, even none right passes.
    QTest::newRow("12.5 rounds to 13") << 8 << 1 << 13 << true;
    QTest::newRow("12.5 is below 14") << 8 << 1 << 14 << false;
    QTest::newRow("66.7 rounds to 67") << 3 << 2 << 67 << true;
    QTest::newRow("66.7 is below 68") << 3 << 2 << 68 << false;
    QTest::newRow("none right, no mark") << 2 << 0 << 0 << true;
    QTest::newRow("all right") << 4 << 4 << 100 << true;
    QTest::newRow("one wrong of 4") << 4 << 3 << 76 << false;
}

void TestMExam::scoringRoundsHalvesUp()
{
    QFETCH(int, questions);
    QFETCH(int, correct);
    QFETCH(int, mark);
    QFETCH(bool, passed);
    Rules rules;
    rules.mark = mark;
    WExam *exam = MakeExam(questions, rules);
    page->Show(exam);
    Press(page->StartButton());
    QList<int> choices;
    for (int i = 0; i < questions; ++i)
        choices << (i < correct ? 0 : (i % 2 ? 3 : -1));
    Answer(choices);
    Press(page->EndButton());
    QCOMPARE(exam->passed, passed);
    // The result line gives the number correct and the total in the Farsi phrase. The green colour
    // and the reached phrase appear only on a pass.
    const QString numbers = QString("%1 از %2 سوال").arg(correct).arg(questions);
    QVERIFY2(page->ResultLabel()->text().contains(numbers), qPrintable(page->ResultLabel()->text()));
    QCOMPARE(page->ResultLabel()->text().contains("color:#098"), passed);
    QCOMPARE(page->ResultLabel()->text().contains("کسب شد"), passed);
}

void TestMExam::passShowsGreenReviewAndReportsAnswers()
{
    Rules rules;
    rules.mark = 50;
    rules.preq = 1;
    WExam *exam = MakeExam(4, rules);
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    Press(page->StartButton());
    // Questions 0 and 3 are right, so 2 of 4 gives 50 percent, exactly the minimum, and the run
    // passes.
    Answer({0, 2, -1, 0});
    Press(page->EndButton());

    QVERIFY(exam->passed);  // the gate reads this flag, so gated items open at once
    QVERIFY(page->QuestionBox()->isVisible());
    // The review turns the correct options green through a rule on the object name "answer".
    QCOMPARE(page->QuestionBox()->styleSheet(), QStringLiteral("#answer {color: #098}"));
    QVERIFY(!page->StartButton()->isVisible());
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0][0].value<WExam *>(), exam);
    // The payload is the exam's 12-byte id and one byte for the number correct, 2 here. Then, for
    // each answered question, come its 12-byte id and the chosen index.
    QByteArray expected = QByteArray::fromHex(kExamId.toLatin1()) + char(2);
    expected += QByteArray::fromHex(QuestionId(0).toLatin1()) + char(0);
    expected += QByteArray::fromHex(QuestionId(1).toLatin1()) + char(2);
    expected += QByteArray::fromHex(QuestionId(3).toLatin1()) + char(0);  // question 3 unanswered: left out
    QCOMPARE(results[0][1].toByteArray(), expected);
    // The option labels: the correct one of each question carries the name the green rule addresses.
    for (WQuestion *question : page->Questions()) {
        QLabel *answer = question->findChild<QLabel *>("answer");
        QVERIFY(answer && answer->text().contains("right"));
    }
}

void TestMExam::resultWithoutAnswersIsThirteenBytes()
{
    Rules rules;
    rules.online = 1;
    rules.mark = 10;
    WExam *exam = MakeExam(3, rules);
    exam->passed = false;
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    // Online exams ask the service first; without one the test starts it as an answer of 0 would.
    exam->online = false;
    Press(page->StartButton());
    // Online is set back before End, so the result is handled as an online one and reported even
    // though it failed.
    exam->online = true;
    Press(page->EndButton());
    QCOMPARE(results.size(), 1);
    const QByteArray payload = results[0][1].toByteArray();
    // With no answers, the payload is only the 12-byte id and a count byte of 0.
    QCOMPARE(payload.size(), 13);
    QCOMPARE(payload.left(12), QByteArray::fromHex(kExamId.toLatin1()));
    QCOMPARE(payload.at(12), char(0));
    QVERIFY(!exam->passed);
}

void TestMExam::failedExamWaitsThirtyMinutes()
{
    Rules rules;
    rules.mark = 100;
    rules.wait = 30;
    WExam *exam = MakeExam(2, rules);
    page->Show(exam);
    Press(page->StartButton());
    Answer({0, 1});
    // The clock is read before End, so the stored start can be bounded on both sides.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Press(page->EndButton());
    QVERIFY(!exam->passed);
    QVERIFY(page->RetakeTimer()->isActive());
    // The timer is stopped so the test can drive the ticks by hand.
    page->RetakeTimer()->stop();
    QVERIFY(StoredNum() >= before && StoredNum() <= QDateTime::currentSecsSinceEpoch());
    QVERIFY(page->RetakeLabel()->isVisible());
    QVERIFY(!page->StartButton()->isVisible());
    // The wait shows as minutes and seconds without padding, so 1800 seconds reads "30:0".
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "30:0");
    page->RetakeTick();
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "29:59");
    // One tick plus 1738 leaves 61 seconds, "1:1"; one more leaves 60, "1:0"; 58 more leave 2,
    // shown as seconds alone.
    for (int i = 0; i < 1738; ++i)
        page->RetakeTick();
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "1:1");
    page->RetakeTick();
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "1:0");
    for (int i = 0; i < 58; ++i)
        page->RetakeTick();
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "2");
    QVERIFY(!page->StartButton()->isVisible());
    page->RetakeTick();  // shows 1, then the Start button returns
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "1");
    QVERIFY(page->StartButton()->isVisible());
    QVERIFY(!page->RetakeLabel()->isVisible());
    QVERIFY(!page->ResultLabel()->isVisible());
}

void TestMExam::storedRetakeTimeHoldsBackTheStart()
{
    Rules rules;
    rules.wait = 1500;  // 25 hours
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The stored start is 100 seconds ago, against a wait of 90000 seconds.
    StoreNum(now - 100);
    page->Show(MakeExam(1, rules));
    page->RetakeTimer()->stop();
    QVERIFY(!page->StartButton()->isVisible());
    // 25 hours less 100 seconds: one day, 0 hours, 58 minutes, 20 seconds (19 if the clock moved on).
    const QString shown = page->RetakeLabel()->text();
    QVERIFY2(shown == kRetakePrefix + "1d/0:58:20" || shown == kRetakePrefix + "1d/0:58:19", qPrintable(shown));

    // A wait that is over, or no row at all, lets the exam start at once.
    StoreNum(now - 1500 * 60 - 1);
    page->Show(MakeExam(1, rules, "e1e1e1e1e1e1e1e1e1e1e1e1"));
    QVERIFY(page->StartButton()->isVisible());
    page->Show(MakeExam(1, rules));
    QVERIFY(page->StartButton()->isVisible());
    QVERIFY(!page->RetakeLabel()->isVisible());
}

void TestMExam::onlineStartAnswerWithWait()
{
    // What the start check stores for a wait of w seconds: the retake check later finds w seconds left.
    Rules rules;
    rules.wait = 10;
    WExam *exam = MakeExam(1, rules);
    page->Show(exam);
    // RetakeCountdown takes the seconds left directly; under a minute, the line shows the seconds
    // alone.
    page->RetakeCountdown(45);
    page->RetakeTimer()->stop();
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "45");
    QVERIFY(!page->StartButton()->isVisible());
}

void TestMExam::alreadyPassedIsNeverReportedAgain()
{
    Rules rules;
    rules.online = 1;  // passed exams start at once, without the service
    rules.mark = 100;
    rules.wait = 30;
    WExam *exam = MakeExam(2, rules);
    exam->passed = true;
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    Press(page->StartButton());
    QVERIFY(exam->running);
    // Option 1 is wrong for both questions: 0 percent against a minimum of 100.
    Answer({1, 1});
    Press(page->EndButton());
    QCOMPARE(results.size(), 0);
    QVERIFY(exam->passed);  // a worse retake keeps the pass
    QVERIFY(page->StartButton()->isVisible());  // no retake wait after a pass
    // No retake start is stored after a run on an exam that is already passed.
    QCOMPARE(StoredNum(), qint64(-1));
}

void TestMExam::failedOfflineExamIsNotReported()
{
    Rules rules;
    rules.mark = 60;
    WExam *exam = MakeExam(2, rules);
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    Press(page->StartButton());
    Answer({0, 3});
    Press(page->EndButton());
    QCOMPARE(results.size(), 0);
    // The run failed with no retake wait, so Start returns at once and the questions hide.
    QVERIFY(page->StartButton()->isVisible());
    QVERIFY(!page->QuestionBox()->isVisible());
    // The next run starts without the choices of the last one and without the green answers.
    Press(page->StartButton());
    for (WQuestion *question : page->Questions())
        QCOMPARE(question->Selected(), -1);
    // The empty style sheet shows that the green rule is gone.
    QCOMPARE(page->QuestionBox()->styleSheet(), QString());
}

void TestMExam::optionsShuffleButKeepTheirIndex()
{
    QSet<QVector<int>> arrangements;
    for (int run = 0; run < 30; ++run) {
        // Each run builds a new question from the single item of a one-question entry; Position(i)
        // gives the cell in which option i is shown.
        WQuestion question(1, Entry(1, Rules())["items"].toArray()[0].toObject(), QDir(dir.path() + "/data"));
        QVector<int> cells;
        for (int i = 0; i < question.OptionCount(); ++i)
            cells << question.Position(i);
        QVector<int> sorted = cells;
        std::sort(sorted.begin(), sorted.end());
        // The cells must be a permutation of 0 to 3, so that each option has one cell and each
        // cell has one option.
        QCOMPARE(sorted, (QVector<int>{0, 1, 2, 3}));
        arrangements.insert(cells);
        // Choosing the option shown in cell 0 gives that option's index, whatever it is.
        const int index = cells.indexOf(0);
        question.Option(index)->setChecked(true);
        QCOMPARE(question.Selected(), index);
    }
    // Thirty runs that all gave the same arrangement would mean the options were never shuffled.
    QVERIFY(arrangements.size() > 1);
}

void TestMExam::reopeningClearsAnswersOtherExamRebuilds()
{
    WExam *exam = MakeExam(2, Rules());
    page->Show(exam);
    Press(page->StartButton());
    Answer({1, 0});
    Press(page->EndButton());  // mark 0: passed, review shown
    const QList<WQuestion *> before = page->Questions();
    page->Show(exam);
    // Showing the same exam again keeps the same question widgets but clears their choices.
    QCOMPARE(page->Questions(), before);
    for (WQuestion *question : page->Questions())
        QCOMPARE(question->Selected(), -1);
    QVERIFY(page->ResultLabel()->isVisible());  // the rest stays as it was

    // A different exam rebuilds the questions and puts the page back in its start state.
    page->Show(MakeExam(3, Rules(), "e2e2e2e2e2e2e2e2e2e2e2e2"));
    QCOMPARE(page->Questions().size(), 3);
    QVERIFY(!page->ResultLabel()->isVisible());
    QVERIFY(page->StartButton()->isVisible());
}

void TestMExam::questionPicturesOnlyFromDataFolder()
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(dir.path() + "/data/q.png"));
    QVERIFY(picture.save(dir.path() + "/outside.png"));
    const QDir data(dir.path() + "/data");
    const QJsonObject good{{"_id", QuestionId(1)}, {"desc", "with picture"}, {"img", "q.png"}, {"opts", QJsonArray{"a"}}};
    // The picture named in "img" lies inside the data folder, so it is accepted and shown in a
    // widget named "image".
    WQuestion shown(1, good, data);
    QVERIFY(shown.Picture());
    QCOMPARE(shown.Picture()->objectName(), QStringLiteral("image"));
    shown.resize(250, 600);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    // Inside a question 250 pixels wide, the 400 by 200 picture scales down and keeps its 2 to 1
    // shape; the wait lets the layout finish first.
    QTRY_COMPARE(shown.Picture()->height(), shown.Picture()->width() / 2);
    QVERIFY(shown.Picture()->width() <= 400);

    const QJsonObject climbing{{"_id", QuestionId(2)}, {"desc", QString("<img src='%1/outside.png'>x").arg(dir.path())},
                               {"img", "../outside.png"}, {"opts", QJsonArray{"a"}}};
    // A path that climbs out through ".." is refused, and so is an inline img tag that points
    // outside the data folder. No picture widget is made and no img tag is left in the text.
    WQuestion refused(2, climbing, data);
    QVERIFY(refused.Picture() == nullptr);
    QVERIFY(!refused.Text()->text().contains("<img"));
    // What is left is Latin text, so it reads left to right with its number in front.
    QVERIFY(refused.Text()->text().startsWith(QString("<div>") + QChar(0x200E) + "2. "));
}

void TestMExam::leavingMidExamStopsWithoutReport()
{
    Rules rules;
    rules.time = 5;
    rules.online = 1;
    WExam *exam = MakeExam(1, rules);
    exam->passed = true;  // starts without the service
    page->Show(exam);
    QSignalSpy results(page, &MExam::Result);
    Press(page->StartButton());
    QVERIFY(exam->running);
    // Hidden for a moment (a native window re-created, another page in front): the exam goes on.
    page->hide();
    QVERIFY(exam->running);
    QVERIFY(page->ExamTimer()->isActive());
    page->show();
    // Left for good: stopped, unscored, unreported.
    page->Leave();
    QVERIFY(!exam->running);
    QVERIFY(!page->ExamTimer()->isActive());
    QCOMPARE(results.size(), 0);
    // Showing the exam again offers Start, because leaving stored no result.
    page->Show(exam);
    QVERIFY(page->StartButton()->isVisible());
}

void TestMExam::retakeTimerRunsByItself()
{
    page->Show(MakeExam(1, Rules()));
    // The retake timer is left running so its own ticks bring Start back; 2 seconds fit within the
    // 5-second wait.
    page->RetakeCountdown(2);
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "2");
    QVERIFY(!page->StartButton()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(page->StartButton()->isVisible(), 5000);
    // The last text shown is "1", the same as in the countdown driven by hand, and the timer stops
    // by itself.
    QCOMPARE(page->RetakeLabel()->text(), kRetakePrefix + "1");
    QVERIFY(!page->RetakeTimer()->isActive());
}

void TestMExam::chosenOptionLooksChosen()
{
    page->Show(MakeExam(1, Rules()));
    Press(page->StartButton());
    QRadioButton *option = page->Questions()[0]->Option(1);
    // The option's picture is taken before choosing it; after the click, its drawing must differ.
    const QImage before = option->grab().toImage();
    Answer({1});
    QVERIFY(option->isChecked());
    QVERIFY(option->grab().toImage() != before);
}

QTEST_MAIN(TestMExam)
#include "tst_mexam.moc"
