// The exam page in the interface's language: every fixed text comes from the translation, the page runs
// in the interface's direction, and each question and option is marked by the direction of its own text.
// In Farsi the page shows exactly the fixed Farsi texts it has always shown.
//
// With LUMORA_SCREENSHOTS=<folder> it also saves the page after a passed exam, in English and in Farsi,
// as exam-english.png and exam-farsi.png (the pictures under docs/).
#include "app/stylesheet.h"
#include "course/wexam.h"
#include "exam/mexam.h"
#include "exam/wquestion.h"
#include "store/settings.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"
#include "widgets/bload.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Drives an exam page under an installed translation and compares what it shows with expectations
// written out per language. TextsFor gives the expected fixed texts, while QuestionsFor and Entry
// build a three-question exam entry in the shape the page reads; Span rebuilds each piece of the
// rule line so that the whole line can be compared at once. pageInLanguage runs a passed exam and
// then a failed one on the same page, in that order, because the second Show replaces the first
// exam. textDirection checks the direction rule on its own, and everyTextTranslated loads each
// translation file and looks up every key in kKeys. The two marks here are the Unicode
// left-to-right and right-to-left marks, which start each question and option text.
const QChar lrm(0x200E);
const QChar rlm(0x200F);

// The page's fixed texts as a user of that language reads them. The Farsi ones are the page's own texts.
struct Texts {
    // The fields follow the page's order. First come the rule pieces: passed, prerequisite, a
    // minimum of 70, a duration of 15, and the retake line for a 90-minute wait. Then come the two
    // notices, the result lines for 2 of 3 and 0 of 3 right, and the countdown for 86405 seconds.
    QString passed, prerequisite, mark70, time15, retake90, netError, timeOver, pass23, fail03, retakeIn;
};

// Any name other than "Farsi" gets the English list, so every language but Farsi is held to the
// English texts.
Texts TextsFor(const QString &language)
{
    if (language == QLatin1String("Farsi"))
        return {QStringLiteral("گذرانده شده"),
                QStringLiteral("پیش نیاز مطالب بعدی"),
                QStringLiteral("حداقل درصد صحیح: 70"),
                QStringLiteral("مدت آزمون: 15 دقیقه"),
                QStringLiteral("شرکت مجدد: 2 ساعت"),
                QStringLiteral("› ارتباط با سرور برقرار نشد."),
                QStringLiteral("› زمان آزمون پایان یافت."),
                QStringLiteral("<div style='color:#098'>› پاسخ صحیح به 2 از 3 سوال، حداقل نمره کسب شد.</div>"),
                QStringLiteral("<div style='color:#B05'>› پاسخ صحیح به 0 از 3 سوال، حداقل نمره کسب نشد.</div>"),
                QStringLiteral("› شرکت مجدد در آزمون پس از: 1d/0:0:5")};
    // Each result line keeps the page's own colour markup around the translated sentence, so the
    // colour is compared along with the words.
    return {QStringLiteral("Passed"),
            QStringLiteral("Prerequisite for what follows"),
            QStringLiteral("Minimum correct: 70%"),
            QStringLiteral("Duration: 15 min"),
            QStringLiteral("Retake after: 2 h"),
            QStringLiteral("› Could not connect to the server."),
            QStringLiteral("› The time for the exam is over."),
            QStringLiteral("<div style='color:#098'>› 2 of 3 answers correct: you reached the minimum score.</div>"),
            QStringLiteral("<div style='color:#B05'>› 0 of 3 answers correct: you did not reach the minimum score.</div>"),
            QStringLiteral("› You can take the exam again in: 1d/0:0:5")};
}

// One question as the entry's items carry it: its text, and its options in index order, which is
// the order the page scores by.
struct Question {
    QString desc;
    QStringList opts;
};

// Two questions in the interface's script (one with numbers only as options) and one in the other script.
QList<Question> QuestionsFor(const QString &language)
{
    const Question farsi{QStringLiteral("پایتخت ایران کدام شهر است؟"),
                         {QStringLiteral("تهران"), QStringLiteral("شیراز"), QStringLiteral("تبریز"),
                          QStringLiteral("مشهد")}};
    const Question english{QStringLiteral("What is the capital of Iran?"),
                           {QStringLiteral("Tehran"), QStringLiteral("Shiraz"), QStringLiteral("Tabriz"),
                            QStringLiteral("Mashhad")}};
    const Question minutesFa{QStringLiteral("یک ساعت چند دقیقه است؟"), {"60", "30", "100", "90"}};
    const Question minutesEn{QStringLiteral("How many minutes are in an hour?"), {"60", "30", "100", "90"}};
    // In both languages the third question is in the other script, so it is the one expected to
    // take the other direction. The second question has numbers-only options, which give no
    // letters and so follow the page.
    if (language == QLatin1String("Farsi"))
        return {farsi, minutesFa, english};
    return {english, minutesEn, farsi};
}

// Builds an entry of type "exm" whose items get ids made of "00000000000000000000aa" and a
// two-digit index, 24 hex digits each; item 1 gets "...aa01". The rules object goes in under
// "exam" exactly as given.
QJsonObject Entry(const QString &id, const QString &name, const QList<Question> &questions, const QJsonObject &rules)
{
    QJsonArray items;
    for (int i = 0; i < questions.size(); ++i)
        items.append(QJsonObject{{"_id", QString("00000000000000000000aa%1").arg(i, 2, 10, QChar('0'))},
                                 {"desc", questions[i].desc},
                                 {"opts", QJsonArray::fromStringList(questions[i].opts)}});
    return QJsonObject{{"_id", id}, {"type", "exm"}, {"name", name}, {"stat", 1}, {"items", items}, {"exam", rules}};
}

// Builds one rule-line piece: the opening tag, the glyph, a space, the text and "</span>". For
// example, Span(plain, 0xE002, "X") gives plain, then that glyph, then " X</span>".
QString Span(const QString &opening, ushort glyph, const QString &text)
{
    return opening + QChar(glyph) + " " + text + "</span>";
}

// These are the source keys of the "MExam" context; each translation file must give every one of
// them a text of its own.
const char *const kKeys[] = {"End Exam",      "Start Exam",       "Exam Passed",     "Exam Prerequisite",
                             "Exam Mark %1",  "Exam Time %1",     "Exam Retake %1",  "Wait Minutes %1",
                             "Wait Hours %1", "Wait Days %1",     "Exam Net Error.", "Exam Time Over.",
                             "Exam Pass %1 %2.", "Exam Fail %1 %2.", "Exam Retake In %1", "Retake Days %1"};

}  // namespace

class TestExamLanguage : public QObject {
    Q_OBJECT

    QString shots;

private slots:
    // The screenshot folder stays empty unless pictures are asked for, and an empty folder skips
    // the save step further down.
    void initTestCase()
    {
        testlook::Apply();
        QVERIFY(testlook::ScreenshotFolder(&shots));
    }

    void pageInLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Farsi") << "Farsi";
    }
    void pageInLanguage()
    {
        QFETCH(QString, language);
        const Texts texts = TextsFor(language);
        const bool english = language == QLatin1String("English");
        // The translation stays installed while this object lives, so every text the page builds
        // in this row comes from that language.
        const testlook::Translation translation(language);
        QVERIFY(translation.Installed());

        TempStore store;
        QVERIFY(store.Open());
        // The page takes its direction from settings, and the settings take it from the translated
        // "direction" string. The compare below holds English to left to right and Farsi to right
        // to left.
        gSettings->ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
        QCOMPARE(gSettings->ltr, english);
        const Qt::LayoutDirection interface = english ? Qt::LeftToRight : Qt::RightToLeft;
        const Qt::LayoutDirection other = english ? Qt::RightToLeft : Qt::LeftToRight;

        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/data"));
        QWidget window;
        window.resize(760, 780);
        auto *page = new MExam(&window);
        page->resize(window.size());
        // The page gets a 12-byte course id and a data folder that already exists; question
        // pictures are looked up inside that folder.
        page->SetCourse(QByteArray(12, 'L'), QDir(dir.path() + "/data"));
        window.show();

        // The rule line: every piece in the language, in order, joined by five spaces.
        const QList<Question> questions = QuestionsFor(language);
        // The last argument lists this exam's own id, and the rule line below expects the passed
        // piece first, so this exam starts out passed. The rules set a 15-minute limit, a 70
        // percent minimum, a 90-minute retake wait and the prerequisite flag. The window becomes
        // the parent so that the exam is freed with it.
        auto *ruled = new WExam(nullptr,
                                Entry("e1e1e1e1e1e1e1e1e1e1e1e1", english ? "Final check" : "آزمون پایانی", questions,
                                      QJsonObject{{"time", 15}, {"mark", 70}, {"wait", 90}, {"preq", 1}}),
                                1, QJsonArray{"e1e1e1e1e1e1e1e1e1e1e1e1"});
        ruled->setParent(&window);
        ruled->hide();
        page->Show(ruled);
        const QString plain = QStringLiteral("<span style='white-space: nowrap'>");
        // Only the passed and prerequisite pieces carry a colour; minimum, duration and retake
        // share the plain opening. The list order is the order the page must write them in.
        const QStringList pieces{
            Span(QStringLiteral("<span style='white-space: nowrap; color: #098;'>"), 0xE004, texts.passed),
            Span(QStringLiteral("<span style='white-space: nowrap; color: #B05;'>"), 0xE001, texts.prerequisite),
            Span(plain, 0xE002, texts.mark70), Span(plain, 0xE000, texts.time15), Span(plain, 0xE003, texts.retake90)};
        QVERIFY(page->RuleLabel());
        QCOMPARE(page->RuleLabel()->text(),
                 QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>")
                     + pieces.join("     ") + "</div>");
        QCOMPARE(page->ConnectionError()->text(), texts.netError);
        QCOMPARE(page->TimeoutNotice()->text(), texts.timeOver);

        // The page runs in the interface's direction; a question in the other script keeps its own.
        QCOMPARE(page->widget()->layoutDirection(), interface);
        const QList<WQuestion *> &shown = page->Questions();
        QCOMPARE(shown.size(), 3);
        // The first two questions are in the interface's script and the third is in the other. For
        // English this expects left, left, right; for Farsi it expects right, right, left.
        const Qt::LayoutDirection expected[] = {interface, interface, other};
        for (int i = 0; i < 3; ++i) {
            // Each question text must start with the mark of its own direction, then its number
            // and a dot. In the English row, question 3 therefore starts with "<div>", the
            // right-to-left mark and "3. ".
            const QChar mark = expected[i] == Qt::RightToLeft ? rlm : lrm;
            QCOMPARE(shown[i]->layoutDirection(), expected[i]);
            QVERIFY2(shown[i]->Text()->text().startsWith(QString("<div>") + mark + QString::number(i + 1) + ". "),
                     qPrintable(shown[i]->Text()->text()));
            for (int option = 0; option < shown[i]->OptionCount(); ++option) {
                QWidget *row = shown[i]->Option(option)->parentWidget();
                QCOMPARE(row->layoutDirection(), expected[i]);  // numbers alone follow their question
                QVERIFY(row->findChild<QLabel *>()->text().startsWith(QString("<div>") + mark));
            }
        }

        // A passed run, shown for review: the result in the language.
        Press(page->StartButton());
        QVERIFY(ruled->running);
        // The first two questions get option 0 and the third gets option 1, which the page counts
        // as 2 of 3 correct, the figure in pass23.
        shown[0]->Option(0)->setChecked(true);
        shown[1]->Option(0)->setChecked(true);
        shown[2]->Option(1)->setChecked(true);
        for (WQuestion *question : shown) {
            // The button stands at the start of its option's text, left or right by that text's direction.
            QWidget *row = question->Option(0)->parentWidget();
            // Processing events lets each row finish its layout before the positions of the button
            // and the label are compared.
            QApplication::processEvents();
            const bool buttonLeft = question->Option(0)->x() < row->findChild<QLabel *>()->x();
            QCOMPARE(buttonLeft, question->layoutDirection() == Qt::LeftToRight);
        }
        ruled->passed = false;  // so that this run counts
        // Lowering the minimum from 70 to 60 turns 2 of 3, about 67 percent, into a pass; at 70
        // the same answers would fail.
        ruled->mark = 60;
        Press(page->EndButton());
        QVERIFY(ruled->passed);
        QCOMPARE(page->ResultLabel()->text(), texts.pass23);
        QVERIFY(page->ResultLabel()->isVisible());
        // Scrolling to the top makes the saved picture start at the head of the page.
        page->verticalScrollBar()->setValue(0);
        if (!shots.isEmpty()) {
            QApplication::processEvents();
            // The file name carries the language in lower case: exam-english.png or
            // exam-farsi.png.
            QVERIFY(window.grab().save(shots + "/exam-" + language.toLower() + ".png"));
        }

        // A failed run and the retake countdown with its day unit.
        auto *failing = new WExam(nullptr, Entry("e2e2e2e2e2e2e2e2e2e2e2e2", "Fail", questions, QJsonObject{{"mark", 100}}),
                                  2, QJsonArray{});
        failing->setParent(&window);
        failing->hide();
        // The empty list leaves this exam not passed, and a minimum of 100 with nothing answered
        // gives 0 of 3 and a fail. With no time limit, Start and End follow each other at once.
        page->Show(failing);
        Press(page->StartButton());
        Press(page->EndButton());
        QCOMPARE(page->ResultLabel()->text(), texts.fail03);
        // 86405 seconds is one day and five seconds. The page shows it as "1d/0:0:5": days, then
        // hours, minutes and seconds, none of them padded.
        page->RetakeCountdown(86405);
        QCOMPARE(page->RetakeLabel()->text(), texts.retakeIn);
        // Stopping the retake timer keeps it from ticking after this row's checks are done.
        page->RetakeTimer()->stop();
    }

    // A fragment's direction is its first letter's, markup and numbers aside; without letters, the page's.
    void textDirection_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("expected");
        // Directions go into the table as ints and are cast back to Qt::LayoutDirection when the
        // row runs.
        const int ltr = Qt::LeftToRight;
        const int rtl = Qt::RightToLeft;
        QTest::newRow("Latin") << "<b>Hello</b>" << rtl << ltr;
        QTest::newRow("Farsi") << "<p>سلام</p>" << ltr << rtl;
        QTest::newRow("Arabic after numbers") << "12. مرحبا" << ltr << rtl;
        // The tag and its style are skipped, and so are the digits, which leaves a Farsi letter
        // first.
        QTest::newRow("markup names do not count") << "<span style='color:red'>۱۲ کتاب</span>" << ltr << rtl;
        QTest::newRow("numbers only follow the page") << "60 - 30" << rtl << rtl;
        QTest::newRow("numbers only, left to right page") << "60" << ltr << ltr;
        QTest::newRow("picture only follows the page") << "<img src='a.png'>" << rtl << rtl;
        // The escaped tag turns into the text "<b>", whose first letter, b, is Latin, so this
        // reads left to right even on a right-to-left page.
        QTest::newRow("escaped markup is text") << "&lt;b&gt; سلام" << rtl << ltr;
    }
    void textDirection()
    {
        QFETCH(QString, html);
        QFETCH(int, page);
        QFETCH(int, expected);
        QCOMPARE(int(WQuestion::TextDirection(html, Qt::LayoutDirection(page))), expected);
    }

    // Arabic and Kurdish get real translations of every fixed text of the page, not the English ones.
    void everyTextTranslated_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : {"English", "Farsi", "Arabic", "Kurdi"})
            QTest::newRow(language) << language;
    }
    void everyTextTranslated()
    {
        QFETCH(QString, language);
        QTranslator translator;
        // Translation files come from the ":/qm/" resource path, one per language name, so all
        // four rows need their .qm file built in.
        QVERIFY(translator.load(":/qm/" + language + ".qm"));
        QTranslator englishFile;
        QVERIFY(englishFile.load(":/qm/English.qm"));
        // A key counts as translated only when its text is not empty and differs from the key. For
        // Arabic and Kurdi the text must also differ from the English file's text for the same
        // key, so an English text copied in fails.
        for (const char *key : kKeys) {
            const QString text = translator.translate("MExam", key);
            QVERIFY2(!text.isEmpty(), key);
            QVERIFY2(text != QLatin1String(key), key);
            if (language == QLatin1String("Arabic") || language == QLatin1String("Kurdi"))
                QVERIFY2(text != englishFile.translate("MExam", key), key);
        }
    }

private:
    // Checks that the button exists and is shown, then clicks the centre of its own rectangle.
    static void Press(BLoad *button)
    {
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }
};

QTEST_MAIN(TestExamLanguage)
#include "tst_examlanguage.moc"
