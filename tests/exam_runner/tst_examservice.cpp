// The exam runner and the text viewer inside the main window, against the reference course service:
// the start check and its wait, a service that is down, results reaching the service through the
// upload queue, the gate opening on a pass, and the exam guard. The window runs in Farsi.
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wtext.h"
#include "exam/mexam.h"
#include "exam/mtext.h"
#include "exam/wquestion.h"
#include "player/wmain.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/dialogs.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/bload.h"
#include "widgets/merror.h"
#include "widgets/mload.h"
#include "widgets/wdialog.h"

#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// Runs the reference course service as a separate process, serves it a five-item course, and opens
// that course in a full main window for each test. init writes the service folder and stores the
// course locally. StartService launches the process with options for one test and points the app's
// service address at it, and OpenCourse builds the window only after that, so each test must start
// the service before it opens the course. Tests then drive the exam page through the window and
// read the service's own tables with rows() and the local store with Column(). cleanup stops any
// running exam before it frees the window, then frees the service and the store.
const QByteArray kLid = QByteArray::fromHex("a1a1a1a1a1a1a1a1a1a1a1a1");
const QByteArray kCid = QByteArray::fromHex("b2b2b2b2b2b2b2b2b2b2b2b2");
const QString kOnlineExam = "0123456789abcdef0123e001";
const QString kOfflineExam = "0123456789abcdef0123e002";
const QString kText = "0123456789abcdef0123f001";
const QString kGatedVideo = "0123456789abcdef0123a001";
const QString kGatedText = "0123456789abcdef0123f002";

// Builds an exam of three questions with four options each, a 2-minute limit and a 60 percent
// minimum. Question ids are the exam id's first 20 hex digits, then "00" and a two-digit index.
// For kOnlineExam they end in 0000, 0001 and 0002, which are the ids the report check expects.
QJsonObject ExamEntry(const QString &id, int online, int preq, int wait)
{
    QJsonArray items;
    for (int i = 0; i < 3; ++i)
        items.append(QJsonObject{{"_id", id.left(20) + QString("00%1").arg(i, 2, 10, QChar('0'))},
                                 {"desc", QString("Question %1").arg(i + 1)},
                                 {"opts", QJsonArray{"yes", "no", "maybe", "never"}}});
    return QJsonObject{{"_id", id},
                       {"type", "exm"},
                       {"name", online ? "Online check" : "Offline check"},
                       {"stat", 1},
                       {"items", items},
                       {"exam", QJsonObject{{"time", 2}, {"mark", 60}, {"wait", wait}, {"preq", preq}, {"online", online}}}};
}

// Holds five items in order: a text with one picture, the offline exam, the online exam with its
// prerequisite and a 30-minute wait, then a text and a video. The last two are the items whose
// gate is the online exam.
QJsonArray Document()
{
    return QJsonArray{
        QJsonObject{{"_id", kText}, {"type", "txt"}, {"name", "Reading"}, {"stat", 1}, {"time", 3},
                    {"text", "<p>Intro</p><br/> <img src=\"/img/page.png\"><p>After</p>"}, {"imgs", QJsonArray{"page.png"}}},
        ExamEntry(kOfflineExam, 0, 0, 0),
        ExamEntry(kOnlineExam, 1, 1, 30),
        QJsonObject{{"_id", kGatedText}, {"type", "txt"}, {"name", "Summary"}, {"stat", 1}, {"text", "<p>Done</p>"}},
        QJsonObject{{"_id", kGatedVideo}, {"type", "vid"}, {"name", "Gated"}, {"stat", 1}, {"time", 60000},
                    {"size", QJsonArray{5000000, 0}}, {"cdn", QJsonArray{1, 0}}}};
}

// The picture is 640 by 120, and its width of 640 is the value the viewer test later reads back
// from the image format.
void WriteServiceFolder(const QString &folder)
{
    QDir().mkpath(folder + "/data");
    QImage picture(640, 120, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(folder + "/data/page.png"));
    QVERIFY(coursefixture::WriteServedCourse(folder, kLid, kCid, 7000, QJsonObject{{"name", "Exams"}}, Document()));
}

// This prefix matches the text the page puts before the retake time, because the translator that
// initTestCase installs is the Farsi one.
const QString kRetakePrefix = QStringLiteral("› شرکت مجدد در آزمون پس از: ");

}  // namespace

class TestExamService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlineExamStartsWhenServiceAllows();
    void passingReportsAndOpensGatedItems();
    void serviceWaitShowsRetakeCountdown();
    void serviceDownShowsConnectionError_data();
    void serviceDownShowsConnectionError();
    void failedOnlineResultIsReported();
    void examGuardRefusesLeaving();
    void goToExamOpensTheGate();
    void textItemOpensInViewer();

private:
    bool StartService(const QStringList &extra = {});
    void OpenCourse();
    WContent *Item(const QString &id) const;
    // Returns null when the item with that id is not an exam.
    WExam *Exam(const QString &id) const { return qobject_cast<WExam *>(Item(id)); }
    // A single exam page belongs to the window and is shared by every exam the window opens.
    MExam *Page() const { return win->Main()->Exam(); }
    void Press(BLoad *button);
    void Answer(const QList<int> &choices);

    std::unique_ptr<TempStore> store;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<Win> win;
    QTemporaryDir folders;
    QString courseFolder() const { return folders.path() + "/course"; }
    // The translator is a member so that it outlives every test; installTranslator keeps only a
    // pointer to it.
    QTranslator farsi;
};

void TestExamService::initTestCase()
{
    QVERIFY(farsi.load(":/qm/Farsi.qm"));
    QCoreApplication::installTranslator(&farsi);
}

// Replaces any earlier service. It returns false without touching the environment when the process
// does not start. On success, later requests take their address from the environment variable.
bool TestExamService::StartService(const QStringList &extra)
{
    service = std::make_unique<ServiceProcess>();
    if (!service->start(QStringList{"--course", folders.path() + "/service"} + extra))
        return false;
    qputenv("LUMORA_SERVICE", service->baseUrl().toString().toUtf8());
    return true;
}

// The side pane is enabled only once the course has loaded, so the wait comes first. A count of
// five items shows that the whole served document arrived.
void TestExamService::OpenCourse()
{
    win = std::make_unique<Win>();
    win->Course(kLid, kCid, false);
    QTRY_VERIFY(win->Side()->isEnabled());
    QVERIFY(win->CourseOpen());
    QCOMPARE(win->Side()->CoursePane()->Items().size(), 5);
}

WContent *TestExamService::Item(const QString &id) const
{
    return CourseItem(*win, id);
}

void TestExamService::Press(BLoad *button)
{
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Handles each question in order: it scrolls the chosen option into view, waits until that option
// is the widget under the click point, clicks it, and waits for the selection to register. The
// choices are option indexes, so {0, 0, 2} picks the first, first and third options.
void TestExamService::Answer(const QList<int> &choices)
{
    for (int i = 0; i < choices.size(); ++i) {
        QRadioButton *option = Page()->Questions()[i]->Option(choices[i]);
        Page()->ensureWidgetVisible(option);
        QTRY_COMPARE(QApplication::widgetAt(option->mapToGlobal(QPoint(5, 5))), option);
        QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_COMPARE(Page()->Questions()[i]->Selected(), choices[i]);
    }
}

void TestExamService::init()
{
    // Each test gets a fresh store and a freshly written service folder and stored course, so
    // reports and retake times from an earlier test do not carry over.
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    gSettings->pratea = true;
    WriteServiceFolder(folders.path() + "/service");
    QDir().mkpath(courseFolder());
    QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, "{}", courseFolder()));
    qputenv("LUMORA_DELIVERY", coursefixture::kNoDelivery);
}

void TestExamService::cleanup()
{
    testdialogs::CloseAll();
    if (win) {
        for (WContent *item : win->Side()->CoursePane()->Items())
            if (auto *exam = qobject_cast<WExam *>(item))
                exam->running = false;  // lets the window go
    }
    // The window, which talks to both the service and the store, is freed before either of them.
    win.reset();
    service.reset();
    store.reset();
    QDir(courseFolder()).removeRecursively();
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
}

void TestExamService::onlineExamStartsWhenServiceAllows()
{
    // "--wait id=0" makes the service answer this exam's start check with a wait of 0, which lets
    // the exam start.
    QVERIFY2(StartService({"--wait", kOnlineExam + "=0"}), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam(kOnlineExam);
    win->OpenItem(exam);
    QVERIFY(Page()->isVisible());
    QCOMPARE(Page()->Item(), exam);
    Press(Page()->StartButton());
    // The start button stays busy while the start check is on its way, and it is released once the
    // exam runs.
    QVERIFY(Page()->StartButton()->Busy());
    QTRY_VERIFY(exam->running);
    QVERIFY(!Page()->StartButton()->Busy());
    QVERIFY(Page()->QuestionBox()->isVisible());
    // The 2-minute limit gives a first countdown text of 00:02:00.
    QCOMPARE(Page()->CountdownLabel()->text(), QStringLiteral("00:02:00"));
    // Start checks are stored as requests of type 50. Exactly one is expected, for this course's
    // lid and this exam, and the service records the wait it sent back.
    const auto checks = service->rows("SELECT lid, item, answer FROM requests WHERE type = 50");
    QCOMPARE(checks.size(), 1);
    QCOMPARE(checks[0]["lid"].toString(), QString(kLid.toHex()));
    QCOMPARE(checks[0]["item"].toString(), kOnlineExam);
    QCOMPARE(checks[0]["answer"].toString(), QStringLiteral("x-wait 0"));
}

void TestExamService::passingReportsAndOpensGatedItems()
{
    // Without a rule the service sends no "x-wait", which counts as 0.
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam(kOnlineExam);
    // A text page keeps the engine out of it; the video after the exam has the same gate.
    WContent *gated = Item(kGatedText);
    // Both items that come after the online exam name it as their gate.
    QCOMPARE(gated->gate, exam);
    QCOMPARE(Item(kGatedVideo)->gate, exam);
    win->OpenItem(gated);
    // While the gate is closed, the main area shows its error page instead of the text.
    QVERIFY(win->Main()->Error()->isVisible());  // refused while the exam is not passed

    win->OpenItem(exam);
    Press(Page()->StartButton());
    QTRY_VERIFY(exam->running);
    // Choices 0, 0 and 2 give 2 of 3 right, about 67 percent against a minimum of 60, so the run
    // passes.
    Answer({0, 0, 2});
    Press(Page()->EndButton());
    QVERIFY(exam->passed);

    // The result reaches the service and leaves the queue.
    QTRY_COMPARE(service->rows("SELECT id FROM reports WHERE type = 111").size(), 1);
    const auto report = service->rows("SELECT item, correct, answers, passed, lid, cid FROM reports")[0];
    QCOMPARE(report["item"].toString(), kOnlineExam);
    QCOMPARE(report["correct"].toInt(), 2);
    QCOMPARE(report["passed"].toInt(), 1);
    QCOMPARE(report["cid"].toString(), QString(kCid.toHex()));
    // Answers arrive as the question id, a colon and the chosen index, joined by commas in
    // question order.
    QCOMPARE(report["answers"].toString(), QString("%1:0,%2:0,%3:2")
                                               .arg(kOnlineExam.left(20) + "0000", kOnlineExam.left(20) + "0001",
                                                    kOnlineExam.left(20) + "0002"));
    // An empty uploads table shows that the report left the local queue once it was delivered.
    QTRY_COMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);

    // The account record keeps the pass; the gated item opens at once.
    const QJsonObject account = QJsonDocument::fromJson(Column("SELECT user FROM packages WHERE lid = ?", {kLid}).toByteArray()).object();
    QVERIFY(account["exams"].toArray().contains(kOnlineExam));
    QVERIFY(win->Account()["exams"].toArray().contains(kOnlineExam));
    win->OpenItem(gated);
    QCOMPARE(win->CurrentItem(), gated);
    QVERIFY(!win->Main()->Error()->isVisible());
    QVERIFY(win->Main()->Text()->isVisible());
}

void TestExamService::serviceWaitShowsRetakeCountdown()
{
    QVERIFY2(StartService({"--wait", kOnlineExam + "=2"}), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam(kOnlineExam);
    win->OpenItem(exam);
    // The clock is read before the press, so the stored start can be bounded from both sides.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Press(Page()->StartButton());
    QTRY_VERIFY(Page()->RetakeLabel()->isVisible());
    QVERIFY(!exam->running);
    QVERIFY(!Page()->StartButton()->isVisible());
    QVERIFY(Page()->RetakeLabel()->text().startsWith(kRetakePrefix));
    // Stored so that the retake check later finds the same two seconds: num = now - (30 * 60 - 2).
    const qint64 num = Column("SELECT num FROM metas WHERE id=? AND key=0", {exam->id}).toLongLong();
    // The stored start must lie between the clock before the press and the clock now, each less
    // 1798.
    QVERIFY(num >= before - 1798 && num <= QDateTime::currentSecsSinceEpoch() - 1798);
    // With two seconds left, Start returns well within six seconds, and the retake line hides at
    // the same time.
    QTRY_VERIFY_WITH_TIMEOUT(Page()->StartButton()->isVisible(), 6000);
    QVERIFY(!Page()->RetakeLabel()->isVisible());
}

void TestExamService::serviceDownShowsConnectionError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");  // a loopback server's whole answer to the start check
    // Four ways the start check can fail: nothing at the address, a 503 from the service itself,
    // and two answers with status 200 whose x-wait is either not a number or negative.
    QTest::newRow("nothing listens") << QStringList() << QByteArray();
    QTest::newRow("error status") << QStringList{"--status-start", "503"} << QByteArray();
    QTest::newRow("unreadable wait") << QStringList()
                                     << QByteArray("HTTP/1.1 200 OK\r\nx-wait: soon\r\nContent-Length: 0\r\n"
                                                   "Connection: close\r\n\r\n");
    QTest::newRow("negative wait") << QStringList()
                                   << QByteArray("HTTP/1.1 200 OK\r\nx-wait: -40\r\nContent-Length: 0\r\n"
                                                 "Connection: close\r\n\r\n");
}

void TestExamService::serviceDownShowsConnectionError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QVERIFY2(StartService(arguments), qPrintable(service->errorText()));
    OpenCourse();
    // The endpoint is read for every request: the start check goes wherever it points now.
    QTcpServer fake;
    // The fake server only serves rows that have an answer. It lives on this function's stack
    // until the test ends, which the lambdas rely on when they capture it by reference.
    if (!answer.isEmpty()) {
        QVERIFY(fake.listen(QHostAddress::LocalHost));
        connect(&fake, &QTcpServer::newConnection, &fake, [&fake, answer] {
            QTcpSocket *socket = fake.nextPendingConnection();
            // The buffer is shared, so every readyRead on this socket adds to the same bytes
            // however the request is split.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer, request] {
                request->append(socket->readAll());
                // Answer once the whole start check (26 bytes after the head) has arrived.
                const int head = request->indexOf("\r\n\r\n");
                // Example: a head whose blank line starts at index 150 needs at least 150 + 4 + 26
                // = 180 bytes before the answer goes out.
                if (head >= 0 && request->size() >= head + 4 + 26) {
                    socket->write(answer);
                    socket->disconnectFromHost();
                }
            });
        });
        qputenv("LUMORA_SERVICE", QString("http://127.0.0.1:%1/").arg(fake.serverPort()).toUtf8());
    } else if (arguments.isEmpty()) {
        service.reset();  // the service went away after the course opened
    }
    // In the "error status" row neither branch runs, so the real service, started with
    // --status-start 503, receives the check.
    WExam *exam = Exam(kOnlineExam);
    win->OpenItem(exam);
    Press(Page()->StartButton());
    QTRY_VERIFY(Page()->ConnectionError()->isVisible());
    QVERIFY(!exam->running);
    QVERIFY(!Page()->StartButton()->Busy());
    QVERIFY(Page()->StartButton()->isVisible());  // it can be pressed again
    QVERIFY(!Page()->RetakeLabel()->isVisible());
    QCOMPARE(Page()->ConnectionError()->text(), QStringLiteral("› ارتباط با سرور برقرار نشد."));
    // A failed check stores no retake start, so the next press asks the service again.
    QVERIFY(Column("SELECT num FROM metas WHERE id=? AND key=0", {exam->id}).isNull());
}

void TestExamService::failedOnlineResultIsReported()
{
    // "--fail-reports 1" makes the service refuse the first report with status 500, as the check
    // on its hits confirms.
    QVERIFY2(StartService({"--fail-reports", "1"}), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam(kOnlineExam);
    win->OpenItem(exam);
    Press(Page()->StartButton());
    QTRY_VERIFY(exam->running);
    Press(Page()->EndButton());  // nothing answered: failed, 13 bytes of payload
    QVERIFY(!exam->passed);
    QVERIFY(Page()->RetakeLabel()->isVisible());
    // "30:0" is the 30-minute wait shown in minutes and seconds.
    QCOMPARE(Page()->RetakeLabel()->text(), kRetakePrefix + "30:0");
    // The service refused the first report: the row stays for the next start.
    QTRY_COMPARE(service->rows("SELECT id FROM hits WHERE method = 'POST' AND status = 500").size(), 1);
    // A short pause before counting means that a row removed just after the refusal would show up
    // as zero.
    QTest::qWait(100);
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 1);
    // The stored body is the 13-byte result payload plus 2, 19 and 24 further bytes, 58 bytes in
    // all.
    QCOMPARE(Column("SELECT length(body) FROM uploads").toInt(), 2 + 19 + 24 + 13);
    // Closing the course and making a new window brings up a fresh window while the row is still
    // queued; that window sends it, and the service records the failed result.
    win->CloseCourse(0);
    win.reset();
    win = std::make_unique<Win>();
    QTRY_COMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
    const auto reports = service->rows("SELECT correct, answers, passed FROM reports WHERE type = 111");
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports[0]["correct"].toInt(), 0);
    // With nothing answered, the answers field is empty and the correct count is 0.
    QCOMPARE(reports[0]["answers"].toString(), QString());
    QCOMPARE(reports[0]["passed"].toInt(), 0);
}

void TestExamService::examGuardRefusesLeaving()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam(kOfflineExam);
    win->OpenItem(exam);
    Press(Page()->StartButton());
    QVERIFY(exam->running);

    // Each refused action must raise exactly one dialog with the "Exam Active." text and a Close
    // button. The helper presses Close and waits until no dialog is open, so the next action
    // starts clean.
    auto expectGuard = [] {
        QList<WDialog *> dialogs = testdialogs::Open();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(testdialogs::Text(dialogs[0]), QStringLiteral("<div>%1</div>").arg(Win::tr("Exam Active.")));
        QPushButton *close = testdialogs::Button(dialogs[0], Win::tr("Close"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_COMPARE(testdialogs::Open().size(), 0);
    };
    // Closing the window, opening another item and closing the course are each refused while the
    // exam runs. The window stays visible, the current item stays the exam, and the course stays
    // open.
    win->close();
    QVERIFY(win->isVisible());
    expectGuard();
    win->OpenItem(Item(kText));
    QCOMPARE(win->CurrentItem(), exam);
    expectGuard();
    win->CloseCourse(0);
    QVERIFY(win->CourseOpen());
    expectGuard();
    QVERIFY(exam->running);
    QVERIFY(Page()->isVisible());

    // After End no guard is raised: the text item opens, and the window closes without a dialog.
    Press(Page()->EndButton());
    win->OpenItem(Item(kText));
    QCOMPARE(win->CurrentItem(), Item(kText));
    QVERIFY(testdialogs::Open().isEmpty());
    win->close();
    QVERIFY(!win->isVisible());
}

void TestExamService::goToExamOpensTheGate()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    // The gated video opens to the error page, which shows "App Exam." and a button that leads to
    // the gate.
    win->OpenItem(Item(kGatedVideo));
    MError *error = win->Main()->Error();
    QVERIFY(error->isVisible());
    QCOMPARE(error->MessageText(), MError::tr("App Exam."));
    QTest::mouseClick(error->ExamButton(), Qt::LeftButton);
    QCOMPARE(win->CurrentItem(), Exam(kOnlineExam));
    QVERIFY(Page()->isVisible());
    QVERIFY(!error->isVisible());
    QCOMPARE(Page()->Item(), Exam(kOnlineExam));
}

void TestExamService::textItemOpensInViewer()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    // The picture is fetched into the course's data folder, and the viewer is opened only once the
    // file is there, so the image can be measured.
    QTRY_VERIFY(QFile::exists(courseFolder() + "/data/page.png"));
    auto *text = qobject_cast<WText *>(Item(kText));
    win->OpenItem(text);
    MText *viewer = win->Main()->Text();
    QVERIFY(viewer->isVisible());
    QVERIFY(!win->Main()->Loading()->isVisible());
    QCOMPARE(viewer->geometry(), win->Main()->rect());
    // The document's first block is the item's name, which comes before the item's own text.
    QCOMPARE(viewer->document()->firstBlock().text(), QStringLiteral("Reading"));
    QCOMPARE(viewer->Images().size(), 1);
    // The image format keeps the picture's natural width, 640, in its user property, and shows the
    // picture at that width or at the viewer's width less 42, whichever is smaller.
    QCOMPARE(viewer->ImageFormat(0).intProperty(QTextFormat::UserProperty), 640);
    QCOMPARE(viewer->ImageFormat(0).width(), qreal(std::min(640, viewer->width() - 42)));

    // Another item puts the viewer away.
    win->OpenItem(Exam(kOfflineExam));
    QVERIFY(!viewer->isVisible());
    QVERIFY(Page()->isVisible());
    // Closing the media area hides the exam page as well.
    win->CloseMedia(false, false);
    QVERIFY(!Page()->isVisible());
}

QTEST_MAIN(TestExamService)
#include "tst_examservice.moc"
