// The player page without a display: where the surface goes, when it is made again, who frees pictures,
// the still picture for audio items and the controls after an item starts.
#include "course/wmedia.h"
#include "player/mimage.h"
#include "player/mvideoc.h"
#include "player/mvideog.h"
#include "player/wfoot.h"
#include "player/whead.h"
#include "player/wmain.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/mload.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QRect)

namespace {

// A frame whose buffer the test keeps a reference to, so it can see when the page lets go.
struct TrackedFrame {
    // The AVFrame itself is handed to the page, which owns it; the struct keeps only its extra
    // buffer reference.
    AVFrame *frame = av_frame_alloc();
    AVBufferRef *ref = nullptr;
    TrackedFrame(int width = 64, int height = 36, AVPixelFormat format = AV_PIX_FMT_RGB32)
    {
        frame->format = format;
        frame->width = width;
        frame->height = height;
        // Alignment 0 lets FFmpeg choose the buffer layout.
        av_frame_get_buffer(frame, 0);
        // With this second reference the buffer outlives the page's release, so its count can
        // still be read.
        ref = av_buffer_ref(frame->buf[0]);
    }
    ~TrackedFrame() { av_buffer_unref(&ref); }
    // A count of 1 means only the test's reference remains, so the page has let go of its frame.
    bool Freed() const { return av_buffer_get_ref_count(ref) == 1; }
};

// A solid picture; a failed save marks the test failed but returns only from this helper.
void WritePicture(const QString &path, const QColor &colour)
{
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path));
}

}  // namespace

// init opens a fresh store before each test and cleanup drops it afterwards.
class TestWMain : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStore> store;
    QTemporaryDir dir;

    // Time is stored in milliseconds, so 300 seconds becomes 300000 and the position slider ends
    // at 300; an empty picture leaves the entry without an img key at all.
    std::unique_ptr<WMedia> Media(const QString &type, const QString &picture, int seconds = 300)
    {
        QJsonObject entry{{"_id", "0123456789abcdef01234567"}, {"type", type},       {"name", "Lecture one"},
                          {"stat", 1},                         {"time", seconds * 1000}, {"size", QJsonArray{1000, 0}},
                          {"items", QJsonArray{QJsonObject{{"name", "Opening"}, {"time", 0}},
                                               QJsonObject{{"name", "Middle"}, {"time", 120}}}}};
        if (!picture.isEmpty())
            entry.insert("img", picture);
        return std::make_unique<WMedia>(nullptr, entry, 1, QDir(dir.path()));
    }

private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
    }
    void cleanup() { store.reset(); }

    void videoRect_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("expected");
        // Sizes are rounded and offsets truncated: 1000 * 1080 / 1920 = 562.5 rounds to 563, and
        // (1000 - 562.5) / 2 = 218.75 becomes 218.
        QTest::newRow("16:9 in a square: 562.5 taken upward") << QSize(1000, 1000) << QSize(1920, 1080)
                                                               << QRect(0, 218, 1000, 563);
        // 500 * 16 / 9 = 888.9 rounds to 889; (1000 - 888.9) / 2 = 55.6 becomes 55.
        QTest::newRow("16:9 in a wide area: full height") << QSize(1000, 500) << QSize(1280, 720)
                                                           << QRect(55, 0, 889, 500);
        QTest::newRow("exact fit") << QSize(960, 540) << QSize(1920, 1080) << QRect(0, 0, 960, 540);
        QTest::newRow("960x600 with a 1080p video") << QSize(960, 600) << QSize(1920, 1080)
                                                    << QRect(0, 30, 960, 540);
        // 563 * 4 / 3 = 750.7 rounds to 751; (1000 - 750.7) / 2 = 124.7 becomes 124.
        QTest::newRow("4:3 in a 16:9 area") << QSize(1000, 563) << QSize(640, 480) << QRect(124, 0, 751, 563);
        // 600 * 720 / 1280 = 337.5 rounds to 338; (800 - 337.5) / 2 = 231.25 becomes 231.
        QTest::newRow("portrait video") << QSize(800, 600) << QSize(720, 1280) << QRect(231, 0, 338, 600);
    }
    void videoRect()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, video);
        QFETCH(QRect, expected);
        QCOMPARE(WMain::VideoRect(area.width(), area.height(), video.width(), video.height()), expected);
    }

    void pageLaysOutTheStartedVideo()
    {
        WMain page;
        page.resize(1000, 1000);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        QVERIFY(page.Surface());
        page.OnStarted(media.get(), 1920, 1080);
        QCOMPARE(page.Surface()->Widget()->geometry(), QRect(0, 218, 1000, 563));
        QVERIFY(page.Surface()->Widget()->isVisible());
        // The footer is 125 high across the bottom of the page and starts out visible.
        QCOMPARE(page.Foot()->geometry(), QRect(0, 1000 - 125, 1000, 125));
        QVERIFY(page.Foot()->isVisible());
        QCOMPARE(page.Foot()->Position()->maximum(), 300);
        QCOMPARE(page.Head()->width(), 1000);
        QCOMPARE(page.SideButton()->pos(), QPoint(952, 952));

        // A resize keeps the aspect ratio; a started item of another shape takes its own.
        page.resize(1000, 500);
        QCOMPARE(page.Surface()->Widget()->geometry(), QRect(55, 0, 889, 500));
        page.OnStarted(media.get(), 640, 480);
        // 640x480 in 1000x500: 500 * 4 / 3 = 666.7 rounds to 667 and (1000 - 666.7) / 2 = 166.7
        // becomes 166.
        QCOMPARE(page.Surface()->Widget()->geometry(), QRect(166, 0, 667, 500));

        // Closing hides the surface; the next start shows it again.
        page.CloseOverlays();
        QVERIFY(!page.Surface()->Widget()->isVisible());
        QVERIFY(!page.Foot()->isVisible());
        page.OnStarted(media.get(), 640, 480);
        QVERIFY(page.Surface()->Widget()->isVisible());
    }

    // PrepareSurface keeps the surface while the GPU and quality settings stay the same and
    // replaces it when either changes, in both directions between CPU and GPU.
    void surfaceIsMadeAgainOnlyWhenItsSettingsChange()
    {
        WMain page;
        QVERIFY(!page.Surface());
        gSettings->vgpu = false;
        gSettings->vquality = 1;
        page.PrepareSurface();
        MVideo *first = page.Surface();
        QVERIFY(dynamic_cast<MVideoC *>(first));
        page.PrepareSurface();
        QCOMPARE(page.Surface(), first);

        QPointer<QWidget> old = first->Widget();
        gSettings->vquality = 2;
        page.PrepareSurface();
        QVERIFY(page.Surface() != first);
        QVERIFY(dynamic_cast<MVideoC *>(page.Surface()));
        // The replaced widget is deleted through the event loop, so QTRY_VERIFY keeps spinning it
        // until the pointer clears.
        QTRY_VERIFY(old.isNull());  // the old one goes through the event loop

        MVideo *second = page.Surface();
        gSettings->vgpu = true;
        page.PrepareSurface();
        QVERIFY(page.Surface() != second);
        QVERIFY(dynamic_cast<MVideoG *>(page.Surface()));
        MVideo *third = page.Surface();
        page.PrepareSurface();
        QCOMPARE(page.Surface(), third);
        gSettings->vgpu = false;
        page.PrepareSurface();
        QVERIFY(dynamic_cast<MVideoC *>(page.Surface()));
    }

    // A quality change during an item does not replace the surface while it plays or paints; only
    // the next OpenMedia does.
    void changedQualityWaitsForTheNextItem()
    {
        WMain page;
        gSettings->vgpu = false;
        gSettings->vquality = 1;
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        MVideo *playing = page.Surface();
        gSettings->vquality = 3;  // changed while the item opens and plays
        page.OnStarted(media.get(), 320, 240);
        QCOMPARE(page.Surface(), playing);
        TrackedFrame painted;
        page.OnPaint(painted.frame);
        QCOMPARE(page.Surface(), playing);
        // The surface holds the very frame it was given.
        QCOMPARE(playing->Frame(), painted.frame);
        page.CloseOverlays();
        page.OpenMedia(media.get());
        QVERIFY(page.Surface() != playing);
    }

    // A frame stays alive while it is the shown one and is freed when the next frame or the next
    // started item replaces it.
    void framesBelongToTheSurfaceUntilTheNext()
    {
        WMain page;
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        page.OnStarted(media.get(), 64, 36);
        page.ShowLoading(0.5);
        auto first = std::make_unique<TrackedFrame>();
        auto second = std::make_unique<TrackedFrame>();
        page.OnPaint(first->frame);
        QVERIFY(!first->Freed());
        // The page is never shown here, so visibility is asked relative to the page.
        QVERIFY(!page.Loading()->isVisibleTo(&page));  // a picture ends the wait
        page.OnPaint(second->frame);
        QVERIFY(first->Freed());
        QVERIFY(!second->Freed());
        QCOMPARE(page.Surface()->Frame(), second->frame);

        // Paused: the last picture stays, also through a layout change.
        page.resize(500, 400);
        QCOMPARE(page.Surface()->Frame(), second->frame);
        // The next item drops it.
        page.OnStarted(media.get(), 64, 36);
        QVERIFY(second->Freed());
        QVERIFY(!page.Surface()->Frame());
    }

    void paintAfterCloseFreesTheFrame_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("closed after playing") << 0;
        QTest::newRow("never opened") << 1;
        QTest::newRow("audio item") << 2;
    }
    // A paint the page cannot show is freed at once: after closing, with no surface yet, and for
    // an audio item; any surface that exists holds no frame afterwards.
    void paintAfterCloseFreesTheFrame()
    {
        QFETCH(int, state);
        WMain page;
        auto video = Media("vid", QString());
        auto audio = Media("aud", QString());
        if (state == 0) {
            page.OpenMedia(video.get());
            page.OnStarted(video.get(), 64, 36);
            page.CloseOverlays();
        } else if (state == 2) {
            page.OpenMedia(audio.get());
            page.OnStarted(audio.get(), 0, 0);
        }
        TrackedFrame late;
        page.OnPaint(late.frame);
        QVERIFY(late.Freed());
        if (page.Surface())
            QVERIFY(!page.Surface()->Frame());
    }

    void audioItemsShowTheirPicture_data()
    {
        QTest::addColumn<QString>("itemPicture");
        QTest::addColumn<QString>("coursePicture");
        // The item's picture wins, the course picture is the fallback, and an item picture whose
        // file is missing hides the viewer without falling back.
        QTest::addColumn<QColor>("shown");  // invalid: no picture viewer
        QTest::newRow("the item's own") << "item.png" << "cover.png" << QColor(Qt::red);
        QTest::newRow("the course's when the item has none") << "" << "cover.png" << QColor(Qt::blue);
        QTest::newRow("missing file hides the viewer") << "gone.png" << "cover.png" << QColor();
        QTest::newRow("nothing at all") << "" << "" << QColor();
    }
    void audioItemsShowTheirPicture()
    {
        QFETCH(QString, itemPicture);
        QFETCH(QString, coursePicture);
        QFETCH(QColor, shown);
        // Both pictures exist in every row, so only the names given decide which one shows.
        QDir().mkpath(dir.filePath("data"));
        WritePicture(dir.filePath("data/item.png"), Qt::red);
        WritePicture(dir.filePath("data/cover.png"), Qt::blue);
        WMain page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.SetCourse(dir.filePath("data"), coursePicture);
        auto audio = Media("aud", itemPicture);
        page.OpenMedia(audio.get());
        page.OnStarted(audio.get(), 0, 0);
        QCOMPARE(page.Image()->isVisible(), shown.isValid());
        QVERIFY(!page.Surface()->Widget()->isVisible());
        QVERIFY(page.Foot()->isVisible());
        if (!shown.isValid())
            return;
        QCOMPARE(page.Image()->geometry(), QRect(0, 0, 600, 400));
        const QImage grabbed = page.grab().toImage();
        // The picture is centred in a square of two thirds of the shorter side; the backdrop is its blur.
        QCOMPARE(grabbed.pixelColor(300, 200), shown);
        // Two thirds of 400 is 266.7, rounded to 267; (600 - 266.7) / 2 = 166.7 and (400 - 266.7)
        // / 2 = 66.7 become 166 and 66.
        QCOMPARE(MImage::PictureRect(QSize(600, 400)), QRect(166, 66, 267, 267));
        const QColor backdrop = grabbed.pixelColor(20, 20);
        // (20, 20) lies outside the picture square, in the blurred backdrop.
        QVERIFY(backdrop != shown && backdrop != QColor(Qt::black));
    }

    void backdropGeometry()
    {
        // e = 1000, f = 16: x = 0 - 16, y = (600 - 1000) / 2, e + f wide, e + 2f high.
        QCOMPARE(MImage::BackdropRect(QSize(1000, 600)), QRect(-16, -200, 1016, 1032));
        // Here e = 500 and the same layout gives f = 8: x = (300 - 500) / 2 - 8 = -108, y = (500 -
        // 500) / 2 = 0, 508 wide, 516 high.
        QCOMPARE(MImage::BackdropRect(QSize(300, 500)), QRect(-108, 0, 508, 516));
    }

    // ShowCoursePicture brings up the viewer and ShowLogo takes it away.
    void coursePictureWhenNothingPlays()
    {
        QDir().mkpath(dir.filePath("data"));
        WritePicture(dir.filePath("data/cover.png"), Qt::green);
        WMain page;
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.SetCourse(dir.filePath("data"), "cover.png");
        page.ShowCoursePicture();
        QVERIFY(page.Image()->isVisible());
        page.ShowLogo();
        QVERIFY(!page.Image()->isVisible());
    }

    void blankCursorOnlyInFullScreen_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("full screen") << true;
        QTest::newRow("window") << false;
    }
    // The cursor is read from the top-level window, with the page as its child: idle hides it only
    // in full screen, and any activity brings the arrow back.
    void blankCursorOnlyInFullScreen()
    {
        QFETCH(bool, fullScreen);
        QWidget window;
        auto *page = new WMain(&window);
        window.resize(640, 360);
        page->resize(640, 360);
        if (fullScreen)
            window.showFullScreen();
        else
            window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.isFullScreen(), fullScreen);
        auto media = Media("vid", QString());
        page->OpenMedia(media.get());
        page->OnStarted(media.get(), 640, 360);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        for (int tick = 0; tick < 3; ++tick)
            page->ShowControls(false);
        QVERIFY(!page->Head()->isVisible());
        QCOMPARE(window.cursor().shape(), fullScreen ? Qt::BlankCursor : Qt::ArrowCursor);
        page->ShowControls(true);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    // Only survival is checked: making the GPU surface, painting a YUV frame, grabbing and closing
    // must all return.
    void gpuSurfaceWithoutOpenGLShowsNothingAndLives()
    {
        // Offscreen there is no OpenGL: the surface stays empty, and nothing else breaks.
        gSettings->vgpu = true;
        WMain page;
        page.resize(320, 240);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        page.OnStarted(media.get(), 64, 36);
        QVERIFY(dynamic_cast<MVideoG *>(page.Surface()));
        TrackedFrame frame(64, 36, AV_PIX_FMT_YUV420P);
        page.OnPaint(frame.frame);
        QApplication::processEvents();
        page.grab();
        page.CloseOverlays();
    }

    // Two idle ticks leave the bars up, the third hides both, and activity shows both again.
    void controlsHideAfterThreeIdleSeconds()
    {
        WMain page;
        page.resize(640, 360);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        page.OnStarted(media.get(), 640, 360);
        QVERIFY(page.Foot()->isVisible() && page.Head()->isVisible());
        page.ShowControls(false);
        page.ShowControls(false);
        QVERIFY(page.Foot()->isVisible());
        page.ShowControls(false);
        QVERIFY(!page.Foot()->isVisible() && !page.Head()->isVisible());
        page.ShowControls(true);
        QVERIFY(page.Foot()->isVisible() && page.Head()->isVisible());
        // The bars stay above the picture.
        QVERIFY(page.childAt(320, 350) != page.Surface()->Widget());
    }

    // The no-sound notice: one line over the picture, centred, shortened on a narrow page, gone by itself
    // after a few seconds or when the item closes.
    void noticeOverThePicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");  // the text fits without an ellipsis
        QTest::newRow("wide page") << 900 << true;
        QTest::newRow("narrow page") << 250 << false;
    }
    // The clock starts before the notice appears, so the elapsed time covers its whole life.
    void noticeOverThePicture()
    {
        QFETCH(int, width);
        QFETCH(bool, whole);
        WMain page;
        page.resize(width, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto media = Media("vid", QString());
        page.OpenMedia(media.get());
        page.OnStarted(media.get(), 640, 360);
        QElapsedTimer clock;
        clock.start();
        page.OnNoSound();
        QLabel *notice = page.Notice();
        const QString text = QStringLiteral("No sound output: playing without sound");
        QVERIFY(notice->isVisible());
        // The accessible name always holds the full text, even when the visible text is shortened
        // with an ellipsis.
        QCOMPARE(notice->accessibleName(), text);
        QCOMPARE(notice->text() == text, whole);
        if (!whole)
            QVERIFY(notice->text().endsWith(QChar(0x2026)));
        const QRect r = notice->geometry();
        QVERIFY2(page.rect().contains(r), qPrintable(QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        // Centred within one pixel of half the page width.
        QVERIFY(std::abs(r.center().x() - width / 2) <= 1);
        QVERIFY(r.height() < 2 * notice->fontMetrics().height());  // one line
        // Clicks go through to the page under it.
        QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
        // A resize keeps it centred.
        page.resize(width + 100, 400);
        QVERIFY(std::abs(notice->geometry().center().x() - (width + 100) / 2) <= 1);
        // Gone by itself after a few seconds, not at once.
        QTest::qWait(1500);
        QVERIFY(notice->isVisible());
        // Still visible at 1.5 s, gone within 10 s, and not before 3 s in all.
        QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 10000);
        QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
        // Closing the item takes it away at once.
        page.OnNoSound();
        QVERIFY(notice->isVisible());
        page.CloseOverlays();
        QVERIFY(!notice->isVisible());
    }

    // The report of an item the user has already left comes late: it must not put the notice over what
    // the page shows now.
    void noticeOnlyWhileAnItemIsOpen_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("logo") << "logo";
        QTest::newRow("course picture") << "picture";
        QTest::newRow("item closed") << "closed";
    }
    // The page column holds the state name; the page itself is main.
    void noticeOnlyWhileAnItemIsOpen()
    {
        QFETCH(QString, page);
        WMain main;
        main.resize(900, 400);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto media = Media("vid", QString());
        main.OpenMedia(media.get());
        main.OnStarted(media.get(), 640, 360);
        if (page == QLatin1String("logo"))
            main.ShowLogo();
        else if (page == QLatin1String("picture"))
            main.ShowCoursePicture();
        else
            main.CloseOverlays();
        // The item was started, then left, so the report arrives after the item is gone.
        main.OnNoSound();
        QVERIFY(!main.Notice()->isVisible());
        // The next item's own report shows it, even before the item has started.
        main.OpenMedia(media.get());
        main.OnNoSound();
        QVERIFY(main.Notice()->isVisible());
    }
};

QTEST_MAIN(TestWMain)
#include "tst_wmain.moc"
