// The main window's side of the download queue: "Add to Download List" reaches the queue, opening the
// item that is being downloaded takes the file from the worker before playback opens it, and closing
// playback gives the queue back. Real course service, real store, a packed media file served by a
// delivery host on 127.0.0.1.
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "course/wcourse.h"
#include "course/wmedia.h"
#include "download/sdownloader.h"
#include "download/sdownloads.h"
#include "download/wdownload.h"
#include "player/decoder.h"
#include "player/downloader.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/dialogs.h"
#include "tests/common/faulthost.h"
#include "tests/common/mediafixture.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/bbutton.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace {

const QByteArray kLid = QByteArray::fromHex("a1a1a1a1a1a1a1a1a1a1a1a1");
const QByteArray kCid = QByteArray::fromHex("b2b2b2b2b2b2b2b2b2b2b2b2");
const QString kVideo = "0123456789abcdef01234567";
constexpr qint64 kStalledAt = 5000;

// Whether this process still holds a descriptor on the file that was at path before it was deleted.
bool HeldAfterDeletion(const QString &path)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)) {
        char target[4096];
        const ssize_t n = readlink(qPrintable(fds.filePath(fd)), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, int(n)) == path + QStringLiteral(" (deleted)"))
            return true;
    }
    return false;
}

}  // namespace

class TestWinDownloads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addReachesTheQueue();
    void downloadsPaneFromCourseList();
    void playbackTakesTheFileAndGivesItBack_data();
    void playbackTakesTheFileAndGivesItBack();
    void downloadedItemPlaysFromDisk();
    void deletingTheFileBeingDownloaded_data();
    void deletingTheFileBeingDownloaded();

private:
    std::unique_ptr<TempStore> store;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<FaultHost> host;
    std::unique_ptr<Win> win;
    QTemporaryDir folders;
    QByteArray source;  // the packed lecture as the delivery host serves it
    qint64 containerSize = 0;

    QString CourseFolder() const { return folders.path() + "/course"; }
    QString MediaPath() const { return CourseFolder() + "/" + kVideo + ".nolt"; }
    SDownloads *Downloads() const { return win->Side()->Downloads(); }

    void WriteServiceFolder()
    {
        const QJsonObject media{{"_id", kVideo},
                                {"type", "vid"},
                                {"name", "First"},
                                {"stat", 1},
                                {"time", 10000},
                                {"size", QJsonArray{double(containerSize), 0}},
                                {"cdn", QJsonArray{1, 0}}};
        QVERIFY(coursefixture::WriteServedCourse(folders.path() + "/service", kLid, kCid, 5000,
                                                 QJsonObject{{"name", "Intro To C"}}, QJsonArray{media}));
    }
    void OpenCourse()
    {
        service = std::make_unique<ServiceProcess>();
        QVERIFY2(service->start(QStringList{"--course", folders.path() + "/service"}),
                 qPrintable(service->errorText()));
        qputenv("LUMORA_SERVICE", service->baseUrl().toString().toUtf8());
        win = std::make_unique<Win>();
        win->Course(kLid, kCid, false);
        QTRY_VERIFY(win->Side()->isEnabled());
        QVERIFY(Media());
        // The playback fetcher took its hosts at construction (nothing listens there); the queue
        // takes them at every start, from now on this host.
        qputenv("LUMORA_DELIVERY", host->Template().toUtf8());
        Downloads()->SetClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    }
    WMedia *Media() const { return CourseItem<WMedia>(*win, kVideo); }
};

void TestWinDownloads::initTestCase()
{
    const QString path = folders.path() + "/source.nolt";
    QVERIFY(mediafixture::Synth(path, 10));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    source = file.readAll();
    QVERIFY(source.size() > 20000);
    containerSize = source.size() - Downloader::HeaderLength(source.at(0));
}

void TestWinDownloads::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    gSettings->pratea = true;
    WriteServiceFolder();
    QDir().mkpath(CourseFolder());
    QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, "{\"name\":\"Stored name\"}", CourseFolder()));
    host = std::make_unique<FaultHost>();
    QVERIFY(host->Listen());
    host->SetContent(source);
    qputenv("LUMORA_DELIVERY", coursefixture::kNoDelivery);
}

void TestWinDownloads::cleanup()
{
    testdialogs::CloseAll();
    win.reset();
    service.reset();
    host.reset();
    store.reset();
    QDir(CourseFolder()).removeRecursively();
    qunsetenv("LUMORA_SERVICE");
    qunsetenv("LUMORA_DELIVERY");
}

void TestWinDownloads::addReachesTheQueue()
{
    OpenCourse();
    Downloads()->SetSchedule(-1, 0);
    win->AddDownload(Media(), 0);
    win->AddDownload(Media(), 0);  // listed already: nothing changes
    QCOMPARE(Column("SELECT COUNT(*) FROM downloads").toInt(), 1);
    QCOMPARE(Downloads()->Rows().size(), 1);
    const WDownload *row = Downloads()->Rows().at(0);
    QCOMPARE(row->lid, kLid);
    QCOMPARE(row->cid, kCid);
    QCOMPARE(row->mid, QByteArray::fromHex(kVideo.toLatin1()));
    QCOMPARE(row->low, 0);
    QCOMPARE(row->size, containerSize);
    QCOMPARE(row->name, QStringLiteral("First"));
    QCOMPARE(Column("SELECT size FROM downloads").toLongLong(), containerSize);
    QVERIFY(Downloads()->EmptyNotice()->isHidden());
}

void TestWinDownloads::downloadsPaneFromCourseList()
{
    win = std::make_unique<Win>();
    WSide *side = win->Side();
    side->ShowList();
    QVERIFY(Downloads()->isHidden());
    emit side->Courses()->DownloadsRequested();
    QVERIFY(!Downloads()->isHidden());
    QVERIFY(side->Courses()->isHidden());
    Downloads()->BackButton()->click();
    QVERIFY(Downloads()->isHidden());
    // The schedule stored in the settings reached the pane at start-up: off by default.
    QCOMPARE(Downloads()->From(), -1);
    QVERIFY(!Downloads()->OffNotice()->isHidden());
}

void TestWinDownloads::playbackTakesTheFileAndGivesItBack_data()
{
    QTest::addColumn<bool>("userPaused");
    QTest::newRow("queue running") << false;
    QTest::newRow("queue paused by the user") << true;
}

void TestWinDownloads::playbackTakesTheFileAndGivesItBack()
{
    QFETCH(bool, userPaused);
    host->SetScript({FaultHost::Answer::StallAfter(kStalledAt)});
    OpenCourse();
    Downloads()->SetSchedule(0, 24);
    win->AddDownload(Media(), 0);
    QVERIFY(Downloads()->Worker()->Busy());
    QTRY_COMPARE(QFileInfo(MediaPath()).size(), kStalledAt);

    if (userPaused) {
        Downloads()->PauseButton()->click();
        QTRY_VERIFY(!Downloads()->Worker()->Busy());
    } else {
        // Keep the worker's loop busy for a while: only a window that waits finds the file closed.
        QMetaObject::invokeMethod(Downloads()->Worker(), [] { QThread::msleep(400); }, Qt::QueuedConnection);
    }
    win->OpenItem(Media());
    QCOMPARE(win->CurrentMedia(), Media());
    QVERIFY(Downloads()->Paused());
    QVERIFY(!Downloads()->Worker()->Busy());
    QCOMPARE(host->Requests().size(), 1);

    // Closing playback releases the queue whoever paused it; the entry resumes where it stopped.
    win->CloseMedia(false, false);
    QVERIFY(!Downloads()->Paused());
    QVERIFY(Downloads()->Worker()->Busy());
    QTRY_VERIFY(Downloads()->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 2);
    QCOMPARE(host->Requests().at(1).Value("bytes"), kStalledAt);
    QFile file(MediaPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), source);
}

void TestWinDownloads::downloadedItemPlaysFromDisk()
{
    OpenCourse();
    Downloads()->SetSchedule(0, 24);
    win->AddDownload(Media(), 0);
    QTRY_VERIFY(Downloads()->Rows().isEmpty());
    QCOMPARE(host->Requests().size(), 1);

    // The playback fetcher's hosts are unreachable: only a whole file on disk plays to its end.
    QSignalSpy started(win->Engine(), &Decoder::Started);
    QSignalSpy playing(win->Engine(), &Decoder::Playing);
    QSignalSpy failed(win->Engine(), &Decoder::Error);
    win->OpenItem(Media());
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(1).toInt(), 160);
    QCOMPARE(started.at(0).at(2).toInt(), 120);
    auto ended = [&playing] {
        for (const auto &report : playing)
            if (report.at(0).toInt() == -2)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 60000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(host->Requests().size(), 1);
}

void TestWinDownloads::deletingTheFileBeingDownloaded_data()
{
    QTest::addColumn<bool>("wholeCourse");
    QTest::addColumn<bool>("userPaused");
    QTest::newRow("item menu: Delete File") << false << false;
    QTest::newRow("course menu: Delete Files") << true << false;
    QTest::newRow("item menu, queue paused by the user") << false << true;
}

void TestWinDownloads::deletingTheFileBeingDownloaded()
{
    QFETCH(bool, wholeCourse);
    QFETCH(bool, userPaused);
    host->SetScript({FaultHost::Answer::StallAfter(kStalledAt)});
    OpenCourse();
    Downloads()->SetSchedule(0, 24);
    win->AddDownload(Media(), 0);
    QVERIFY(Downloads()->Worker()->Busy());
    QTRY_COMPARE(QFileInfo(MediaPath()).size(), kStalledAt);
    // Keep the worker's loop busy for a while: only a deletion that waits finds the file closed.
    QMetaObject::invokeMethod(Downloads()->Worker(), [] { QThread::msleep(400); }, Qt::QueuedConnection);

    if (wholeCourse) {
        win->CloseCourse(0);
        WCourse *tile = win->Side()->Courses()->findChild<WCourse *>();
        QVERIFY(tile);
        tile->AskDeleteFiles();
        QCOMPARE(testdialogs::Open().size(), 1);
        QPushButton *confirm = testdialogs::Button(testdialogs::Open().first(), WCourse::tr("Delete Files"));
        QVERIFY(confirm);
        if (userPaused)
            Downloads()->SetPaused(true);
        confirm->click();
        QVERIFY(!QDir(CourseFolder()).exists());
    } else {
        if (userPaused) {
            Downloads()->PauseButton()->click();
        }
        win->DeleteItemFiles(Media());
    }
    // The worker let go of the file before it was deleted, and nothing writes into it any more.
    QVERIFY(!QFile::exists(MediaPath()));
    QVERIFY(!HeldAfterDeletion(MediaPath()));
    QCOMPARE(Column("SELECT COUNT(*) FROM downloads").toInt(), 1);
    QCOMPARE(Downloads()->Rows().size(), 1);
    QCOMPARE(Downloads()->Paused(), userPaused);
    if (userPaused)
        return;

    if (wholeCourse) {
        // The folder is gone with the files: the entry says it cannot open its file, and stays listed.
        QTRY_COMPARE(Downloads()->Rows().at(0)->Error(), 2);
        QCOMPARE(host->Requests().size(), 1);
        return;
    }
    // The queue goes on: the entry starts over from the first byte.
    QTRY_COMPARE(host->Requests().size(), 2);
    QCOMPARE(host->Requests().at(1).Value("bytes"), qint64(0));
    QTRY_VERIFY(Downloads()->Rows().isEmpty());
    QFile file(MediaPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), source);
}

QTEST_MAIN(TestWinDownloads)
#include "tst_windownloads.moc"
