// The whole road of a video in the window: a stored course whose media file is complete on disk, a click
// on its video row, Started, pictures and position reports, pause, a seek while paused, and closing with
// the position remembered and the viewing report queued. Runs in English and in Farsi (right to left).
//
// With LUMORA_TEST_NO_SOUND set (and no sound output reachable) the same road runs without sound: the
// notice over the picture says so and hides by itself, and everything else behaves as with sound.
//
// With LUMORA_SCREENSHOTS=<folder> it also saves the window playing and paused, in both languages, as
// player-<language>-playing.png and player-<language>-paused.png (the pictures under docs/).
#include "app/stylesheet.h"
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wmedia.h"
#include "player/decoder.h"
#include "player/mvideo.h"
#include "player/player.h"
#include "player/wfoot.h"
#include "player/wgain.h"
#include "player/whead.h"
#include "player/wmain.h"
#include "player/wrate.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/looks.h"
#include "tests/common/mediafixture.h"
#include "tests/common/queuedspy.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/merror.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTranslator>
#include <QProcess>
#include <cmath>
#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("c3c3c3c3c3c3c3c3c3c3c3c3");
const QByteArray kCid = QByteArray::fromHex("d4d4d4d4d4d4d4d4d4d4d4d4");
const QString kVideo = QStringLiteral("5a5a5a5a5a5a5a5a5a5a5a01");
constexpr int kSeconds = 14;

struct Texts {
    QString course, video, audio, chapter1, chapter2;
};

Texts TextsFor(const QString &language)
{
    if (language == QLatin1String("Farsi"))
        return {QStringLiteral("مبانی برنامه‌نویسی"), QStringLiteral("جلسه اول: آشنایی با محیط"),
                QStringLiteral("گفتگو با مدرس"), QStringLiteral("شروع"), QStringLiteral("نمونه‌ها")};
    return {QStringLiteral("Programming Basics"), QStringLiteral("Lesson one: the workspace"),
            QStringLiteral("A talk with the teacher"), QStringLiteral("Start"), QStringLiteral("Examples")};
}

}  // namespace

class TestPlayerPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString lecture;  // packed once, copied into each run's course folder
    QString shots;
    const bool soundless = qEnvironmentVariableIsSet("LUMORA_TEST_NO_SOUND");

    void WriteServiceFolder(const QString &folder, const Texts &texts, qint64 containerSize)
    {
        QVERIFY(coursefixture::WritePicture(folder + "/data/cover.png", 320, QColor("#00736d")));
        const QJsonArray data{
            QJsonObject{{"_id", kVideo},
                        {"type", "vid"},
                        {"name", texts.video},
                        {"stat", 1},
                        {"time", kSeconds * 1000},
                        {"size", QJsonArray{containerSize, 0}},
                        {"cdn", QJsonArray{1, 0}},
                        {"items", QJsonArray{QJsonObject{{"name", texts.chapter1}, {"time", 0}},
                                             QJsonObject{{"name", texts.chapter2}, {"time", 6}}}}},
            QJsonObject{{"_id", "5a5a5a5a5a5a5a5a5a5a5a02"},
                        {"type", "aud"},
                        {"name", texts.audio},
                        {"stat", 1},
                        {"time", 754000},
                        {"size", QJsonArray{9000000, 0}},
                        {"cdn", QJsonArray{1, 0}}}};
        QVERIFY(coursefixture::WriteServedCourse(folder, kLid, kCid, 7000,
                                                 QJsonObject{{"name", texts.course}, {"img", "cover.png"}}, data));
    }

    // The store rows (the course stored under storedName) and the service folder of a course in these texts,
    // with the lecture complete on disk, and the reference service serving it (extra: its further arguments).
    void ServeCourse(ServiceProcess &service, const QString &root, const Texts &texts, const QString &storedName,
                     const QStringList &extra = {})
    {
        const QString courseFolder = root + "/course";
        QVERIFY(QDir().mkpath(courseFolder));
        QVERIFY(QFile::copy(lecture, courseFolder + "/" + kVideo + ".nolt"));
        WriteServiceFolder(root + "/service", texts, QFileInfo(lecture).size() - 184);
        QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, QStringLiteral("{\"name\":\"%1\"}").arg(storedName),
                                                  courseFolder));
        QVERIFY2(service.start(QStringList{"--course", root + "/service"} + extra), qPrintable(service.errorText()));
    }
    // Opens the prepared course in the window and returns its video row.
    static WMedia *OpenCourse(Win &win)
    {
        win.resize(1100, 640);
        if (!OpenCourseAndWait(win, kLid, kCid, 10000))
            return nullptr;
        return CourseItem<WMedia>(win, kVideo);
    }
    // Root mean square of the left channel over `seconds` from one second after the sound begins.
    static double Level(const QByteArray &pcm, double seconds)
    {
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        const int frames = pcm.size() / 4;
        int onset = 0;
        while (onset < frames && std::abs(s[2 * onset]) < 200)
            ++onset;
        const int from = onset + 44100, to = from + int(seconds * 44100);
        if (to > frames)
            return -1;
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += double(s[2 * i]) * s[2 * i];
        return std::sqrt(sum / (to - from));
    }

    void Shoot(Win &win, const QString &name)
    {
        if (shots.isEmpty() || soundless)
            return;
        QApplication::processEvents();
        QVERIFY(win.grab().save(shots + "/" + name));
    }

private slots:
    void initTestCase()
    {
        testlook::Apply(true);
        QVERIFY(testlook::ScreenshotFolder(&shots));
        lecture = dir.filePath("lecture.nolt");
        QVERIFY(mediafixture::Lecture(lecture, kSeconds, "960x540"));
    }

    void watchPauseSeekClose_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Farsi") << "Farsi";
    }
    void watchPauseSeekClose()
    {
        QFETCH(QString, language);
        const Texts texts = TextsFor(language);
        const testlook::Translation translation(language);
        QVERIFY(translation.Installed());

        TempStore store;
        QVERIFY(store.Open());
        gSettings->ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");
        QCOMPARE(gSettings->ltr, language == QLatin1String("English"));
        gSettings->pratea = true;
        gSettings->vgpu = false;  // the page is grabbed as widgets; the GPU surface has its own test

        const QString root = dir.filePath(language);
        ServiceProcess service;
        ServeCourse(service, root, texts, texts.course, {"--fail-reports", "-1"});
        if (QTest::currentTestFailed())
            return;
        // The file is complete: nothing is fetched.
        const coursefixture::ServiceAddresses addresses(service.baseUrl().toString().toUtf8());

        Win win;
        WMedia *media = OpenCourse(win);
        QVERIFY(media);

        Decoder *decoder = win.Engine();
        QueuedSpy started(decoder, &Decoder::Started);
        QueuedSpy painted(decoder, &Decoder::Paint);
        QueuedSpy playing(decoder, &Decoder::Playing);
        QueuedSpy noSound(decoder, &Decoder::NoSound);
        WMain *page = win.Main();
        QElapsedTimer clock;
        clock.start();

        // A click on the row plays the item.
        QVERIFY(media->isVisible());
        QTest::mouseClick(media, Qt::LeftButton, Qt::NoModifier, QPoint(20, media->height() / 2));
        QCOMPARE(win.CurrentMedia(), media);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 20000);
        QCOMPARE(started[0][1].toInt(), 960);
        QCOMPARE(started[0][2].toInt(), 540);
        QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), 20000);
        if (soundless) {
            // One line over the picture, in the page's language.
            const QString text = QCoreApplication::translate("WMain", "No sound output: playing without sound");
            QTRY_VERIFY(page->Notice()->isVisible());
            QCOMPARE(page->Notice()->accessibleName(), text);
            QCOMPARE(page->Notice()->text(), text);
            QVERIFY(language == QLatin1String("English") || !text.startsWith(QLatin1String("No sound")));
            QVERIFY(page->rect().contains(page->Notice()->geometry()));
            QVERIFY(page->Notice()->height() < 2 * page->Notice()->fontMetrics().height() + 20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 7), 20000);
        // About real time, with sound or without (a sound output that paced nothing would be done at once).
        QVERIFY2(clock.elapsed() >= 3500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(win.Playing());
        QVERIFY(decoder->Output().Playing());

        // The picture is on the surface, shaped like the video, with the controls over it.
        MVideo *surface = page->Surface();
        QVERIFY(surface && surface->Frame());
        QVERIFY(surface->Widget()->isVisible());
        const QRect area = surface->Widget()->geometry();
        QCOMPARE(area, WMain::VideoRect(page->width(), page->height(), 960, 540));
        // The engine scales to the page's size, so at a device pixel ratio of 1 the picture is drawn as it is.
        QCOMPARE(page->devicePixelRatioF(), 1.0);
        QVERIFY2(std::abs(surface->Frame()->width - area.width()) <= 1 &&
                     std::abs(surface->Frame()->height - area.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(surface->Frame()->width).arg(surface->Frame()->height)
                                .arg(area.width()).arg(area.height())));
        // Three seconds without activity while playing hid the bars; moving the mouse brings them back.
        QVERIFY(!page->Foot()->isVisible());
        QHoverEvent hover(QEvent::HoverMove, QPointF(300, 300), QPointF(290, 300));
        QApplication::sendEvent(page, &hover);
        QVERIFY(page->Foot()->isVisible());
        QVERIFY(page->Foot()->Title()->text().contains(texts.video.left(8)));
        QVERIFY(page->Foot()->Chapter()->isVisible());  // past the second chapter's start
        QTRY_VERIFY(page->Foot()->Position()->value() >= 7);
        QCOMPARE(page->Foot()->Position()->maximum(), kSeconds);
        Shoot(win, "player-" + language.toLower() + "-playing.png");

        // Sound reaches the device, or the clock without one; volume and rate go to the engine and the settings.
        QVERIFY(decoder->Output().bytesWritten > 0);
        if (soundless) {
            QCOMPARE(noSound.size(), 1);
            QCOMPARE(decoder->Output().bytesSilent.load(), decoder->Output().bytesWritten.load());
            QVERIFY(!page->Notice()->isVisible());  // gone by itself after a few seconds
        } else {
            QCOMPARE(noSound.size(), 0);
            QCOMPARE(decoder->Output().bytesSilent.load(), 0);
        }
        page->Foot()->Gain()->Slider()->setValue(30);
        QCOMPARE(gSettings->pgain, 30);
        QCOMPARE(double(decoder->gain), 0.3);
        page->Foot()->Rate()->Slider()->setValue(10);
        QCOMPARE(double(decoder->rate), 1.5);
        QCOMPARE(page->Foot()->Rate()->Label()->text(), QStringLiteral("1.5x"));
        page->Foot()->Rate()->Slider()->setValue(5);
        QCOMPARE(double(decoder->rate), 1.0);

        // Pause: pictures stop, the last one stays.
        QTest::mouseClick(page->Foot()->PlayButton(), Qt::LeftButton);
        QVERIFY(!win.Playing());
        QTRY_VERIFY(!decoder->Output().Playing());
        // Paused, the bars stay however long nothing happens.
        QTest::qWait(3500);
        QVERIFY(page->Foot()->isVisible() && page->Head()->isVisible());
        const int lastBeforeSeek = decoder->lastSecond;
        const AVFrame *paused = surface->Frame();
        QVERIFY(paused);
        Shoot(win, "player-" + language.toLower() + "-paused.png");

        // A seek while paused shows the picture at the new position and reports it as a jump.
        const int reports = playing.size();
        page->Foot()->Position()->setValue(2);
        QTRY_VERIFY_WITH_TIMEOUT(playing.size() > reports && playing.last()[0].toInt() == 2 &&
                                     playing.last()[1].toBool(),
                                 10000);
        QTRY_VERIFY(surface->Frame() != paused);
        QVERIFY(!win.Playing());
        QCOMPARE(win.Stretches().size(), 1);
        QCOMPARE(int(win.Stretches()[0].first), 0);
        QCOMPARE(int(win.Stretches()[0].second), qRound(lastBeforeSeek / 5.0));

        // Closing the course closes the item: position remembered, report queued (the service refuses it).
        win.CloseCourse(0);
        QVERIFY(win.CurrentItem() == nullptr);
        QVERIFY(!surface->Widget()->isVisible());
        QCOMPARE(Column("SELECT num FROM metas WHERE id = ? AND key = 0", {media->id}).toInt(), 2);
        QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 1);
        QByteArray stretch(4, '\0');
        qToBigEndian<quint16>(0, stretch.data());
        qToBigEndian<quint16>(quint16(qRound(lastBeforeSeek / 5.0)), stretch.data() + 2);
        QVERIFY(Column("SELECT body FROM uploads").toByteArray().endsWith(QByteArray::fromHex(kVideo.toLatin1()) + stretch));
        QTRY_VERIFY(!service.rows("SELECT path FROM hits WHERE method = 'POST'").isEmpty());
        QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 1);
    }

    // Reports an item sent just before it was closed reach the window afterwards; they must not act on
    // the page or on the next item.
    void reportsOfAClosedItemAreDropped()
    {
        TempStore store;
        QVERIFY(store.Open());
        gSettings->pratea = true;
        gSettings->vgpu = false;
        const QString root = dir.filePath("stale");
        ServiceProcess service;
        ServeCourse(service, root, TextsFor("English"), "course");
        if (QTest::currentTestFailed())
            return;
        const coursefixture::ServiceAddresses addresses(service.baseUrl().toString().toUtf8());

        Win win;
        WMedia *media = OpenCourse(win);
        QVERIFY(media);
        Decoder *decoder = win.Engine();
        QueuedSpy playing(decoder, &Decoder::Playing);
        win.OpenItem(media);
        QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 2), 20000);
        // The window is busy while the item goes on reporting; it closes the item before it gets to them.
        const int sent = playing.sent;
        QThread::msleep(2500);
        QVERIFY(playing.sent > sent);
        win.CloseMedia(false, false);
        const int closedAt = Column("SELECT num FROM metas WHERE id = ? AND key = 0", {media->id}).toInt();
        QVERIFY(closedAt >= 2);
        QCOMPARE(win.Main()->Foot()->Position()->value(), 0);
        QTest::qWait(300);
        QCOMPARE(win.Main()->Foot()->Position()->value(), 0);
        QVERIFY(!win.Main()->Foot()->isVisible());
        QVERIFY(!win.Main()->Error()->isVisible());

        // The next item gets none of the old one's reports: closed at once, before its own first report, it
        // records no stretch and leaves the remembered position where the last close put it.
        win.OpenItem(media);
        QThread::msleep(500);
        QVERIFY(win.Stretches().isEmpty());
        win.CloseMedia(false, false);
        QCOMPARE(Column("SELECT num FROM metas WHERE id = ? AND key = 0", {media->id}).toInt(), closedAt);
        QCOMPARE(Column("SELECT COUNT(*) FROM uploads").toInt(), 0);

        // An error an earlier open sends late is no error of the item open now.
        win.OpenItem(media);
        QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 1), 20000);
        emit decoder->Error(12, 99, QString(), decoder->openSerial - 1);
        QTest::qWait(100);
        QCOMPARE(win.CurrentMedia(), media);
        QVERIFY(win.CurrentItem() == media);
        QVERIFY(!win.Main()->Error()->isVisible());
        win.CloseMedia(false, true);
    }

    // The stored volume reaches the engine at start-up, also when the slider already shows that value:
    // at 50 a known tone is recorded at half the level it has at 100.
    void storedVolumeAtStart()
    {
        if (soundless)
            QSKIP("measures the level recorded from the sound server, which this run has none of");
        double level[2] = {0, 0};
        const int gains[2] = {100, 50};
        for (int i = 0; i < 2; ++i) {
            TempStore store;
            QVERIFY(store.Open());
            gSettings->pratea = true;
            gSettings->vgpu = false;
            gSettings->pgain = gains[i];
            const QString root = dir.filePath(QStringLiteral("volume%1").arg(gains[i]));
            ServiceProcess service;
            ServeCourse(service, root, TextsFor("English"), "course");
            if (QTest::currentTestFailed())
                return;
            const coursefixture::ServiceAddresses addresses(service.baseUrl().toString().toUtf8());

            Win win;
            QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), gains[i]);
            WMedia *media = OpenCourse(win);
            QVERIFY(media);
            QueuedSpy playing(win.Engine(), &Decoder::Playing);
            QProcess rec;
            rec.start(QStringLiteral("parec"), {"-d", "test.monitor", "--format=s16le", "--rate=44100", "--channels=2"});
            QVERIFY(rec.waitForStarted());
            win.OpenItem(media);
            QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 9), 30000);
            rec.terminate();
            QVERIFY(rec.waitForFinished());
            win.CloseMedia(false, true);
            level[i] = Level(rec.readAllStandardOutput(), 5);
            QVERIFY2(level[i] > 0, "no tone recorded");
        }
        const double ratio = level[1] / level[0];
        QVERIFY2(ratio > 0.4 && ratio < 0.6, qPrintable(QStringLiteral("level at 50: %1, at 100: %2")
                                                             .arg(level[1]).arg(level[0])));
    }
};

QTEST_MAIN(TestPlayerPage)
#include "tst_playerpage.moc"
