// The main window against the reference course service: opening a course, gating, playing positions,
// viewing reports and pictures. The media files are absent and the delivery hosts unreachable, so the
// engine stays in its download wait and the test drives the position reports itself.
#include "app/win.h"
#include "app/wside.h"
#include "base/brand.h"
#include "course/scourse.h"
#include "course/waddcourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "exam/mexam.h"
#include "exam/wquestion.h"
#include "player/downloader.h"
#include "player/whead.h"
#include "player/wmain.h"
#include "settings/efolder.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/dialogs.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/urlcatcher.h"
#include "tests/common/winsteps.h"
#include "widgets/bload.h"
#include "widgets/merror.h"
#include "widgets/mload.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// Library and course ids as raw bytes; the add-course slot writes them back as hex inside the
// link.
const QByteArray kLid = QByteArray::fromHex("a1a1a1a1a1a1a1a1a1a1a1a1");
const QByteArray kCid = QByteArray::fromHex("b2b2b2b2b2b2b2b2b2b2b2b2");
// Item ids used in the served document. kGatedVideo comes after the exam, and the tests expect the
// exam to be its gate.
const QString kVideo = "0123456789abcdef01234567";
const QString kGatedVideo = "0123456789abcdef01234599";
const QString kExam = "0123456789abcdef01234588";

// Builds the served item list in order: a video, an exam with two questions, then a second video.
// The second question's picture name points outside the data folder, so the tests can check that
// it is never fetched.
QJsonArray Document()
{
    // Both videos use the same still picture, which lets the first-opening slot check that a
    // shared picture is fetched only once.
    auto media = [](const QString &id, const QString &name) {
        return QJsonObject{{"_id", id},          {"type", "vid"},         {"name", name},
                           {"stat", 1},          {"time", 600000},        {"size", QJsonArray{5000000, 0}},
                           {"cdn", QJsonArray{1, 0}}, {"img", "still.png"}};
    };
    QJsonObject exam{{"_id", kExam},
                     {"type", "exm"},
                     {"name", "Check"},
                     {"stat", 1},
                     {"exam", QJsonObject{{"time", 1}, {"mark", 50}, {"wait", 0}, {"preq", 1}}},
                     {"items", QJsonArray{QJsonObject{{"_id", "0123456789abcdef01234500"},
                                                      {"desc", "Q"},
                                                      {"img", "question.png"},
                                                      {"opts", QJsonArray{"a", "b"}}},
                                          QJsonObject{{"_id", "0123456789abcdef01234501"},
                                                      {"desc", "Q2"},
                                                      {"img", "../x"},
                                                      {"opts", QJsonArray{"a", "b"}}}}}};
    return QJsonArray{media(kVideo, "First"), exam, media(kGatedVideo, "After the exam")};
}

// Writes the three pictures the service can serve, each holding "picture " plus its name so a
// download can be compared byte for byte. Then it writes the served course with the stamp 5000,
// which the store must hold after the first opening.
void WriteServiceFolder(const QString &folder)
{
    QDir().mkpath(folder + "/data");
    for (const char *name : {"cover.png", "question.png", "still.png"}) {
        QFile picture(folder + "/data/" + name);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(QByteArray("picture ") + name);
    }
    QVERIFY(coursefixture::WriteServedCourse(folder, kLid, kCid, 5000,
                                             QJsonObject{{"name", "Intro To C"}, {"img", "cover.png"}}, Document()));
}

// A course as the older store's import leaves it: no document, no stamp.
void InsertImportedCourse(const QString &path)
{
    // The stored name is what the window shows when the service cannot be reached.
    QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, "{\"name\":\"Stored name\"}", path));
}

}  // namespace

// Drives a real Win against the test service. Each slot gets a fresh temporary store, a freshly
// written service folder and the imported course row from init.
class TestWinCourse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstOpeningStoresDocumentAndPictures();
    void failedRequestOpensStoredCourse();
    void serviceErrorKeepsCourseClosed();
    void gatedItemIsRefusedUntilExamPassed();
    void viewingStretchesAndPosition();
    void stretchesFromJumps();
    void closingWindowStoresReportForNextStart();
    void deleteItemFilesRemovesBothVariants();
    void addedCourseOpensAtOnce();
    void pinningKeepsRunningExam();
    void deletingEarlierLectureLeavesOpenExam();
    void storeErrorOnAnswerEndsOpening();
    void pictureNamesAreEncoded();
    void missingAccessSegmentIsSaid();
    void appButtonOpensPublisherSite();
    void deadRunLeavesReportAndPosition();

private:
    // Members are destroyed in reverse order (win, then service, then store), so the window never
    // outlives the store or service it uses; cleanup resets them in that order as well.
    std::unique_ptr<TempStore> store;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<Win> win;
    // One temporary directory lives as long as the test object: each init rewrites the service
    // folder inside it, and each cleanup removes the course folder.
    QTemporaryDir folders;
    QString courseFolder() const { return folders.path() + "/course"; }

    // Starts the service over the shared service folder and points the service variable at it.
    // Call it before creating the window that should use this service.
    bool StartService(const QStringList &extra = {})
    {
        service = std::make_unique<ServiceProcess>();
        if (!service->start(QStringList{"--course", folders.path() + "/service"} + extra))
            return false;
        qputenv("LUMORA_SERVICE", service->baseUrl().toString().toUtf8());
        return true;
    }
    // The side pane is disabled while a course opens, and the wait ends when it is enabled again,
    // whether or not the opening succeeded.
    void OpenCourse()
    {
        win = std::make_unique<Win>();
        win->Course(kLid, kCid, false);
        QTRY_VERIFY(win->Side()->isEnabled());
    }
    WMedia *Media(const QString &id) const { return CourseItem<WMedia>(*win, id); }
    // Returns the first exam among the course items, or null when there is none.
    WExam *Exam() const
    {
        for (WContent *item : win->Side()->CoursePane()->Items())
            if (auto *exam = qobject_cast<WExam *>(item))
                return exam;
        return nullptr;
    }
    // Replays engine position reports: one for from, flagged as a jump when asked, then one per
    // second up to to. Watch(300, 320, true) sends 300 as a jump, then 301 to 320 as plain
    // reports.
    void Watch(int from, int to, bool jumped)
    {
        win->OnPlaying(from, jumped);
        for (int second = from + 1; second <= to; ++second)
            win->OnPlaying(second, false);
    }
};

void TestWinCourse::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    // The rate notice is turned off so that no dialog interrupts these slots.
    gSettings->pratea = true;
    WriteServiceFolder(folders.path() + "/service");
    QDir().mkpath(courseFolder());
    InsertImportedCourse(courseFolder());
    qputenv("LUMORA_DELIVERY", coursefixture::kNoDelivery);  // the engine keeps waiting
}

void TestWinCourse::cleanup()
{
    // Dialogs are closed first, then the window, then the service and the store it used.
    testdialogs::CloseAll();
    win.reset();
    service.reset();
    store.reset();
    // Only the course folder is removed; the next init rewrites the service folder.
    QDir(courseFolder()).removeRecursively();
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
}

void TestWinCourse::firstOpeningStoresDocumentAndPictures()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    QVERIFY(win->CourseOpen());
    QCOMPARE(win->CourseName(), QStringLiteral("Intro To C"));
    QCOMPARE(win->Side()->CoursePane()->Items().size(), 3);
    QVERIFY(win->Side()->CoursePane()->isVisible());

    const auto requests = service->rows("SELECT sync FROM requests WHERE type = 11");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]["sync"].toLongLong(), 0);  // never fetched before
    // After the answer, the stored row holds the served stamp 5000, the three-item document and a
    // positive last value.
    QCOMPARE(Column("SELECT sync FROM courses").toLongLong(), 5000);
    QVERIFY(QJsonDocument::fromJson(Column("SELECT data FROM courses").toByteArray()).array().size() == 3);
    QVERIFY(Column("SELECT last FROM courses").toLongLong() > 0);

    // Course, item and question pictures arrive in data/; a name leaving the folder is never asked for.
    for (const char *name : {"cover.png", "question.png", "still.png"})
        QTRY_VERIFY2(QFile::exists(courseFolder() + "/data/" + name), name);
    QFile question(courseFolder() + "/data/question.png");
    QVERIFY(question.open(QIODevice::ReadOnly));
    QCOMPARE(question.readAll(), QByteArray("picture question.png"));
    // The ../x name would land beside the course folder or inside it; neither file may exist, and
    // the service must have seen no request for it.
    QVERIFY(!QFile::exists(folders.path() + "/x"));
    QVERIFY(!QFile::exists(courseFolder() + "/x"));
    QCOMPARE(service->rows("SELECT path FROM hits WHERE path LIKE '%x%' AND path NOT LIKE '%.png%'").size(), 0);

    // Each picture is asked for once, even the one two items share.
    QTest::qWait(300);
    // The wait lets any late duplicate request arrive before counting. Three names cover four
    // picture uses because both videos share one.
    const int pictureRequests = service->rows("SELECT path FROM hits WHERE path LIKE '%img/%'").size();
    QCOMPARE(pictureRequests, 3);

    // A second opening finds every picture present and fetches none.
    win->CloseCourse(0);
    QVERIFY(!win->CourseOpen());
    win->Course(kLid, kCid, false);
    // The second request carries the stamp stored by the first, 5000, and the picture count stays
    // where it was.
    QTRY_COMPARE(service->rows("SELECT sync FROM requests WHERE type = 11").size(), 2);
    QTRY_VERIFY(win->Side()->isEnabled());
    QCOMPARE(service->rows("SELECT sync FROM requests WHERE type = 11")[1]["sync"].toLongLong(), 5000);
    QCOMPARE(service->rows("SELECT path FROM hits WHERE path LIKE '%img/%'").size(), pictureRequests);
}

void TestWinCourse::failedRequestOpensStoredCourse()
{
    // Nothing answers at this address, so the request fails and the stored row opens as it is: the
    // imported name, no items because the row has no document, and no error banner.
    qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    OpenCourse();
    QVERIFY(win->CourseOpen());
    QCOMPARE(win->CourseName(), QStringLiteral("Stored name"));
    QCOMPARE(win->Side()->CoursePane()->Items().size(), 0);
    QVERIFY(!win->Main()->Error()->isVisible());
}

void TestWinCourse::serviceErrorKeepsCourseClosed()
{
    // The course request gets status 503: the course stays closed, the banner names the status,
    // and the stored stamp stays 0.
    QVERIFY2(StartService({"--status-course", "503"}), qPrintable(service->errorText()));
    OpenCourse();
    QVERIFY(!win->CourseOpen());
    QVERIFY(win->Main()->Error()->isVisible());
    QVERIFY(win->Main()->Error()->MessageText().contains("503"));
    QCOMPARE(Column("SELECT sync FROM courses").toLongLong(), 0);
}

void TestWinCourse::gatedItemIsRefusedUntilExamPassed()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *gated = Media(kGatedVideo);
    WExam *exam = Exam();
    QVERIFY(gated && exam);
    // The gated video must name the exam as its gate. Opening it while the exam is unpassed shows
    // the exam message with a button leading to the exam, and leaves nothing open.
    QCOMPARE(gated->gate, exam);

    win->OpenItem(gated);
    MError *error = win->Main()->Error();
    QVERIFY(error->isVisible());
    QCOMPARE(error->MessageText(), MError::tr("App Exam."));
    QVERIFY(error->ExamButton()->isVisibleTo(error));
    QVERIFY(win->CurrentItem() == nullptr);

    QTest::mouseClick(error->ExamButton(), Qt::LeftButton);
    QCOMPARE(win->CurrentItem(), exam);
    win->CloseMedia(false, false);

    // Passing the exam opens the gated item at once.
    exam->passed = true;
    // Setting passed directly stands for passing the exam. The gated video then becomes both the
    // current item and the current media, and closing it clears its current mark.
    win->OpenItem(gated);
    QCOMPARE(win->CurrentItem(), gated);
    QCOMPARE(win->CurrentMedia(), gated);
    QVERIFY(gated->Current());
    win->CloseMedia(false, false);
    QVERIFY(!gated->Current());
}

void TestWinCourse::viewingStretchesAndPosition()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *media = Media(kVideo);
    QVERIFY(media);
    win->OpenItem(media);
    QCOMPARE(win->CurrentMedia(), media);
    win->OpenItem(media);  // the same item again does nothing
    QCOMPARE(win->CurrentMedia(), media);

    // The -1 report comes before any real position, as it does in the other slots.
    win->OnPlaying(-1, false);
    Watch(0, 100, false);
    Watch(300, 320, true);
    win->CloseMedia(false, false);

    // The stored position is the last reported second, 320. The report bounds match the watched
    // seconds divided by five: 0 to 100 gives 0-20, and the jump to 300 to 320 gives 60-64.
    QCOMPARE(Column("SELECT num FROM metas WHERE id=? AND key=0", {media->id}).toInt(), 320);
    QTRY_COMPARE(service->rows("SELECT stretches FROM reports WHERE type = 110").size(), 1);
    QCOMPARE(service->rows("SELECT stretches FROM reports")[0]["stretches"].toString(), QStringLiteral("0-20,60-64"));
    QCOMPARE(service->rows("SELECT item FROM reports")[0]["item"].toString(), kVideo);
    // Once the service has accepted the report, the upload queue is empty again.
    QTRY_COMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
}

void TestWinCourse::stretchesFromJumps()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *media = Media(kVideo);
    win->OpenItem(media);
    win->OnPlaying(-1, false);  // the engine's first report for an item
    // 0:00 to 0:12, jump to 1:00, on to 1:40, jump to 3:00, close at 3:23.
    Watch(0, 12, false);
    Watch(60, 100, true);
    Watch(180, 203, true);
    // Jumping again within five seconds of a jump records nothing for that stretch.
    Watch(400, 404, true);
    Watch(500, 500, true);
    win->CloseMedia(false, false);
    // Divided by five and rounded, 0 to 12 gives 0-2, 60 to 100 gives 12-20 and 180 to 203 gives
    // 36-41; the runs starting at 400 and 500 add nothing.
    QTRY_COMPARE(service->rows("SELECT stretches FROM reports WHERE type = 110").size(), 1);
    QCOMPARE(service->rows("SELECT stretches FROM reports")[0]["stretches"].toString(),
             QStringLiteral("0-2,12-20,36-41"));

    // An item watched for five seconds or less sends no report at all.
    win->OpenItem(media);
    win->OnPlaying(-1, false);  // the engine's first report for an item
    Watch(0, 5, false);
    win->CloseMedia(false, false);
    // The wait gives a stray report time to arrive before the count confirms that only the first
    // one exists.
    QTest::qWait(300);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 1);
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
}

void TestWinCourse::closingWindowStoresReportForNextStart()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    win->OpenItem(Media(kVideo));
    win->OnPlaying(-1, false);  // the engine's first report for an item
    Watch(0, 30, false);
    // Closing the window does not send the open item's report: it leaves one row in the upload
    // queue, and the service receives nothing.
    win->close();
    QVERIFY(win->isHidden());
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 1);
    QTest::qWait(300);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 0);
    win.reset();

    // The next start sends it; a refusing service keeps it, an accepting one removes it.
    service.reset();
    // The restarted service refuses its first report, so the queued row must survive that start. A
    // second window then sends it again, the service accepts it, and the row goes; 0 to 30 seconds
    // gives 0-6.
    QVERIFY2(StartService({"--fail-reports", "1"}), qPrintable(service->errorText()));
    win = std::make_unique<Win>();
    QTRY_COMPARE(service->rows("SELECT path FROM hits WHERE method = 'POST'").size(), 1);
    QTest::qWait(200);
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 1);
    win.reset();
    win = std::make_unique<Win>();
    QTRY_COMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
    QCOMPARE(service->rows("SELECT stretches FROM reports")[0]["stretches"].toString(), QStringLiteral("0-6"));
}

void TestWinCourse::deleteItemFilesRemovesBothVariants()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *media = Media(kVideo);
    // Creates both file variants of the first video plus a file of the gated video; only the first
    // two may be removed.
    for (const QString &name : {kVideo + ".nolt", kVideo + "L.nolt", kGatedVideo + ".nolt"}) {
        QFile file(courseFolder() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    win->OpenItem(media);
    win->DeleteItemFiles(media);
    QVERIFY(win->CurrentItem() == nullptr);  // the playing item is closed first
    QVERIFY(!QFile::exists(courseFolder() + "/" + kVideo + ".nolt"));
    QVERIFY(!QFile::exists(courseFolder() + "/" + kVideo + "L.nolt"));
    QVERIFY(QFile::exists(courseFolder() + "/" + kGatedVideo + ".nolt"));
}

void TestWinCourse::addedCourseOpensAtOnce()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    // With no course or package rows, the window starts on the welcome pane.
    QVERIFY(QSqlQuery().exec("DELETE FROM courses"));
    QVERIFY(QSqlQuery().exec("DELETE FROM packages"));
    win = std::make_unique<Win>();
    QVERIFY(win->Side()->Welcome()->isVisible());
    // The request signal is emitted directly, and the add dialog it opens is then found among the
    // top-level widgets.
    emit win->Side()->AddCourseRequested();
    WAddCourse *dialog = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<WAddCourse *>(w))
            dialog = d;
    QVERIFY(dialog && dialog->isVisible());
    // The link carries both ids as hex, and the chosen folder becomes the course folder, where the
    // cover picture then arrives.
    dialog->LinkField()->setText("lumora://course/" + kLid.toHex() + "/" + kCid.toHex());
    dialog->FolderField()->setText(folders.path() + "/added");
    QTest::mouseClick(dialog->AddCourseButton(), Qt::LeftButton);
    QTRY_VERIFY(win->CourseOpen() && win->Side()->isEnabled());
    QCOMPARE(win->CourseName(), QStringLiteral("Intro To C"));
    QCOMPARE(win->Side()->CoursePane()->Items().size(), 3);
    QCOMPARE(win->CourseFolder().path(), folders.path() + "/added");
    QTRY_VERIFY(QFile::exists(folders.path() + "/added/data/cover.png"));
}

void TestWinCourse::pinningKeepsRunningExam()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WExam *exam = Exam();
    win->OpenItem(exam);
    MExam *page = win->Main()->Exam();
    page->Start();  // offline: starts at once
    QVERIFY(exam->running);
    // Answer the first question, then wait until the countdown drops below 60 and keep that value
    // as a reference for checking later that the timer kept running.
    page->Questions().at(0)->Option(1)->click();
    QTRY_VERIFY(page->Remaining() < 60);
    const qint64 before = page->Remaining();

    // Keeping the window on top re-creates the native window; the exam must not notice.
    win->Main()->Head()->PinButton()->click();
    QVERIFY(win->OnTop());
    win->Main()->Head()->PinButton()->click();
    QVERIFY(!win->OnTop());
    // Pinning and unpinning must keep the item, the selected answer, the active timer and the end
    // button, and the countdown must keep falling.
    QVERIFY(exam->running);
    QCOMPARE(win->CurrentItem(), exam);
    QCOMPARE(page->Questions().at(0)->Selected(), 1);
    QVERIFY(page->ExamTimer()->isActive());
    QVERIFY(page->EndButton()->isVisibleTo(page));
    QTRY_VERIFY(page->Remaining() < before);

    // Leaving the exam for real (the course goes away under it) stops it, unscored.
    win->CloseCourse(500);
    QVERIFY(!exam->running);
    QVERIFY(!page->ExamTimer()->isActive());
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
}

void TestWinCourse::deletingEarlierLectureLeavesOpenExam()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *media = Media(kVideo);
    WExam *exam = Exam();
    for (const QString &name : {kVideo + ".nolt", kVideo + "L.nolt"}) {
        QFile file(courseFolder() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The video is opened first, and the exam then replaces it as the current item.
    win->OpenItem(media);
    win->OpenItem(exam);
    win->Main()->Exam()->Start();
    QVERIFY(exam->running);

    // "Delete File" on the lecture played before: its files go, the exam stays open and guarded.
    win->DeleteItemFiles(media);
    QVERIFY(!QFile::exists(courseFolder() + "/" + kVideo + ".nolt"));
    QVERIFY(!QFile::exists(courseFolder() + "/" + kVideo + "L.nolt"));
    QCOMPARE(win->CurrentItem(), exam);
    // GateItem still reports the running exam after the other item's files are deleted.
    QCOMPARE(win->GateItem(), exam);
    QVERIFY(exam->running);
    // Trying to reopen the video while the exam runs keeps the exam open and shows one dialog
    // whose text is the exam-active message wrapped in a div.
    win->OpenItem(media);
    QCOMPARE(win->CurrentItem(), exam);
    QCOMPARE(testdialogs::Open().size(), 1);
    QCOMPARE(testdialogs::Text(testdialogs::Open().first()), "<div>" + Win::tr("Exam Active.") + "</div>");
}

void TestWinCourse::storeErrorOnAnswerEndsOpening()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    win = std::make_unique<Win>();
    // The opening starts without waiting, so the table can be renamed before the answer comes
    // back.
    win->Course(kLid, kCid, false);
    // The row is read again when the answer arrives; by then the store fails.
    QVERIFY(QSqlQuery().exec("ALTER TABLE courses RENAME TO courses_away"));
    // The failed re-read must still end the opening: the side pane is enabled again, the course
    // stays closed, the loading view is hidden and a database error dialog is open.
    QTRY_VERIFY(win->Side()->isEnabled());
    QTRY_COMPARE(service->rows("SELECT sync FROM requests WHERE type = 11").size(), 1);
    QVERIFY(!win->CourseOpen());
    QVERIFY(!win->Main()->Loading()->isVisible());
    QCOMPARE(testdialogs::Open().size(), 1);  // the database error dialog
    testdialogs::CloseAll();

    // The store works again: the next click opens the course.
    QVERIFY(QSqlQuery().exec("ALTER TABLE courses_away RENAME TO courses"));
    // Once the table has its name back, the same window opens the course through
    // OpenCourseAndWait.
    QVERIFY(OpenCourseAndWait(*win, kLid, kCid));
    QTRY_COMPARE(win->CourseName(), QStringLiteral("Intro To C"));
}

void TestWinCourse::pictureNamesAreEncoded()
{
    // Each name holds a character that has to be percent-encoded in the request path: a #, a ?, a
    // literal %41, a space or a lone %.
    const QStringList names{"a#b.png", "what?.png", "100%41.png", "two words.png", "50%.png"};
    const QString folder = folders.path() + "/service";
    // A decoy under the name the raw "%41" would turn into.
    for (const QString &name : names + QStringList{"100A.png", "a"}) {
        QFile picture(folder + "/data/" + name);
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("picture " + name.toUtf8());
    }
    QJsonArray data = Document();
    // Each name is attached to an extra text item appended after the three document items, with
    // ids ending 10 to 14.
    for (int i = 0; i < names.size(); ++i)
        data.append(QJsonObject{{"_id", QStringLiteral("0123456789abcdef012345%1").arg(10 + i)},
                                {"type", "txt"}, {"name", "Page"}, {"stat", 1}, {"img", names[i]}});
    // The course file written by init is read, given the extended list and written back before the
    // service starts, so the service serves the extra items.
    QFile file(folder + "/course.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject course = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    course.insert("data", data);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(course).toJson());
    file.close();

    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    for (const QString &name : names) {
        const QString path = courseFolder() + "/data/" + name;
        QTRY_VERIFY2(QFile::exists(path), qPrintable(name));
        QFile picture(path);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.readAll(), "picture " + name.toUtf8());
    }
    // Neither decoy may have been fetched, which shows that every name reached the service
    // encoded.
    QVERIFY(!QFile::exists(courseFolder() + "/data/a"));
    QVERIFY(!QFile::exists(courseFolder() + "/data/100A.png"));
}

void TestWinCourse::missingAccessSegmentIsSaid()
{
    // A stored document, but the service never answered: no access segment is known.
    QSqlQuery q;
    // The document is written straight into the imported row, with no service answer behind it.
    q.prepare("UPDATE courses SET data = ? WHERE lid = ? AND cid = ?");
    q.addBindValue(QJsonDocument(Document()).toJson(QJsonDocument::Compact));
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    QVERIFY(q.exec());
    qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    OpenCourse();
    WMedia *media = Media(kVideo);
    QVERIFY(media);

    win->OpenItem(media);
    MError *error = win->Main()->Error();
    QVERIFY(error->isVisible());
    // Opening a video that is not on disk needs the access segment; without it, the banner says No
    // Access and nothing opens.
    QCOMPARE(error->MessageText(), Win::tr("No Access."));
    QVERIFY(win->CurrentItem() == nullptr);

    // Queuing a download is refused the same way: no downloads row is added, and one dialog opens
    // with the same text.
    win->AddDownload(media, 0);
    QCOMPARE(Column("SELECT COUNT(*) FROM downloads").toInt(), 0);
    QCOMPARE(testdialogs::Open().size(), 1);
    QCOMPARE(testdialogs::Text(testdialogs::Open().first()), "<div>" + Win::tr("No Access.") + "</div>");
    testdialogs::CloseAll();

    // A file that is whole on disk needs no host: it opens.
    QByteArray whole(int(Downloader::HeaderLength(3)) + media->ExpectedLength(), 'x');
    whole[0] = char(3);
    QFile file(media->FilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(whole);
    file.close();
    win->OpenItem(media);
    QCOMPARE(win->CurrentItem(), media);
    win->CloseMedia(false, false);
}

void TestWinCourse::appButtonOpensPublisherSite()
{
    UrlCatcher catcher;
    // Routing https opens to the catcher records the URL instead of opening a browser. The handler
    // is removed before the check so that it does not outlive the slot.
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    win = std::make_unique<Win>();
    QTest::mouseClick(win->Main()->Head()->AppButton(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QLatin1String(Brand::publisherUrl))});
}

void TestWinCourse::deadRunLeavesReportAndPosition()
{
    QVERIFY2(StartService(), qPrintable(service->errorText()));
    OpenCourse();
    WMedia *media = Media(kVideo);
    const QByteArray mid = media->id;
    win->OpenItem(media);
    win->OnPlaying(-1, false);
    Watch(0, 40, false);
    Watch(100, 133, true);
    // Kept as playback goes: every few seconds, and at once on a pause.
    QCOMPARE(Column("SELECT num FROM metas WHERE id=? AND key=0", {mid}).toInt(), 130);
    win->SetPlaying(0);
    // The pause write moves the stored position from the last periodic value, 130, to the exact
    // one, 133.
    QCOMPARE(Column("SELECT num FROM metas WHERE id=? AND key=0", {mid}).toInt(), 133);

    // The run dies here: no item close, no window close.
    win.reset();
    // Destroying the window without closing it queues no upload and sends nothing.
    QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 0);

    // The next start turns what it left into the viewing report.
    win = std::make_unique<Win>();
    QTRY_COMPARE(service->rows("SELECT stretches FROM reports WHERE type = 110").size(), 1);
    // 0 to 40 gives 0-8, and 100 to 133 gives 20-27 (26.6 rounded up); the stored position stays
    // at 133.
    QCOMPARE(service->rows("SELECT stretches FROM reports")[0]["stretches"].toString(), QStringLiteral("0-8,20-27"));
    QCOMPARE(service->rows("SELECT item FROM reports")[0]["item"].toString(), kVideo);
    QTRY_COMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);
    QCOMPARE(Column("SELECT num FROM metas WHERE id=? AND key=0", {mid}).toInt(), 133);

    // Once only: a later start finds nothing left.
    win.reset();
    win = std::make_unique<Win>();
    // The wait lets a duplicate arrive if one were sent; the service must still hold just one
    // report.
    QTest::qWait(300);
    QCOMPARE(service->rows("SELECT id FROM reports").size(), 1);
}

QTEST_MAIN(TestWinCourse)
#include "tst_wincourse.moc"
