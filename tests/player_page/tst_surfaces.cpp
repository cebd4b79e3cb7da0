// Both video surfaces painting real pictures on a real display (Xvfb with Mesa's software OpenGL): colour bars
// decoded by the engine, 10-bit pictures converted for the GPU, and frames whose rows are padded.
#include "colourbars.h"
#include "player/mvideoc.h"
#include "player/mvideog.h"
#include "player/wmain.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QtTest>
#include <memory>

namespace {

// A frame with rows longer than its width; the padding holds a colour that must never show.
av::Frame PaddedYuv(int width, int height, int padding)
{
    // The planes are allocated by hand, not sized by FFmpeg, so each linesize is exactly the
    // visible width plus the requested padding.
    av::Frame f(av_frame_alloc());
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    // Chroma rows are half the luma width plus half the padding: with width 130 and padding 26,
    // luma rows are 156 bytes and chroma rows 78 (65 visible, 13 padding).
    const int lines[3] = {width + padding, width / 2 + padding / 2, width / 2 + padding / 2};
    const int rows[3] = {height, height / 2, height / 2};
    for (int p = 0; p < 3; ++p) {
        f->buf[p] = av_buffer_alloc(size_t(lines[p]) * rows[p]);
        f->data[p] = f->buf[p]->data;
        f->linesize[p] = lines[p];
        // Every byte, visible part included, is filled first, so whatever the quadrant loop below
        // does not reach keeps the padding colour.
        memset(f->data[p], p == 0 ? 16 : 240, size_t(lines[p]) * rows[p]);  // padding: a strong purple
    }
    // Quadrants (BT.601 limited range): top left red, top right green, bottom left blue, bottom right grey.
    const uint8_t yuv[4][3] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {126, 128, 128}};
    // Quadrant index is (bottom half) * 2 + (right half), so 0 is top left and 3 bottom right;
    // chroma halves use the chroma plane's own width and height.
    for (int p = 0; p < 3; ++p) {
        const int w = p ? width / 2 : width, h = rows[p];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[p][y * lines[p] + x] = yuv[(y >= h / 2) * 2 + (x >= w / 2)][p];
    }
    // Only the first width (or width / 2) bytes of each row are written; the samples are addressed
    // by y * linesize, so a surface that reads rows by width instead of linesize would show the
    // purple.
    return f;
}

// The RGB counterpart of PaddedYuv: padding is counted in pixels of 4 bytes each, and the padding
// pixels are magenta instead of purple.
av::Frame PaddedRgb(int width, int height, int padding)
{
    av::Frame f(av_frame_alloc());
    f->format = AV_PIX_FMT_RGB32;
    f->width = width;
    f->height = height;
    // Linesize is in bytes: width 130 with padding 13 gives 4 * 143 = 572 bytes per row.
    f->linesize[0] = 4 * (width + padding);
    f->buf[0] = av_buffer_alloc(size_t(f->linesize[0]) * height);
    f->data[0] = f->buf[0]->data;
    // Packed 32-bit values with alpha in the top byte, then red, green and blue: red, green, blue,
    // mid grey in quadrant order.
    const uint32_t colours[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xff808080};
    for (int y = 0; y < height; ++y) {
        // Each row starts at y * linesize, never at y * 4 * width, so the padding pixels sit
        // between visible rows.
        auto *row = reinterpret_cast<uint32_t *>(f->data[0] + y * f->linesize[0]);
        for (int x = 0; x < width + padding; ++x)
            row[x] = x >= width ? 0xffff00ff : colours[(y >= height / 2) * 2 + (x >= width / 2)];
    }
    return f;
}

// Checks each quadrant at five points between 10% and 40% of its half, away from the centre lines
// and the edges where scaling blurs colours together; each channel may differ by up to tolerance.
// The first point that misses sets why and returns false.
bool ShowsQuadrants(const QImage &picture, int tolerance, QString *why)
{
    const QColor want[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(128, 128, 128)};
    const int w = picture.width(), h = picture.height();
    for (int q = 0; q < 4; ++q)
        for (const QPointF &f : {QPointF(0.1, 0.1), QPointF(0.25, 0.25), QPointF(0.4, 0.4), QPointF(0.1, 0.4),
                                 QPointF(0.4, 0.1)}) {
            // Right and bottom quadrants add half the picture: for a 260x192 picture, quadrant 3
            // at (0.4, 0.4) samples (234, 172).
            const QPoint at(int(w * (f.x() + (q % 2) * 0.5)), int(h * (f.y() + (q / 2) * 0.5)));
            const QColor got = picture.pixelColor(at);
            if (std::abs(got.red() - want[q].red()) > tolerance ||
                std::abs(got.green() - want[q].green()) > tolerance ||
                std::abs(got.blue() - want[q].blue()) > tolerance) {
                *why = QStringLiteral("quadrant %1 at (%2, %3) is %4").arg(q).arg(at.x()).arg(at.y()).arg(got.name());
                return false;
            }
        }
    return true;
}

}  // namespace

// Each test builds its own surface or page; the store and the three decoded colour bar files last
// for the whole run.
class TestSurfaces : public QObject {
    Q_OBJECT

    TempStore store;
    // Holds the files written in initTestCase until the test object goes away.
    QTemporaryDir dir;
    // Paths of the 8-bit, 10-bit and full-range streams, in the order of the stream column below.
    QString bars8, bars10, barsFull;

    // Shows a surface as a window of its own with the frame and returns what it painted.
    QImage Show(MVideo *surface, av::Frame frame, const QSize &size)
    {
        // Start must come before the frame so the surface knows the picture size; release() hands
        // the raw frame to SetFrame, which owns it from then on.
        QWidget *widget = surface->Widget();
        surface->Start(frame->width, frame->height);
        surface->SetGeometry(QPoint(0, 0), size);
        surface->SetFrame(frame.release());
        widget->show();
        // If the window never appears an empty image comes back, and the caller's size or pixel
        // checks fail.
        if (!QTest::qWaitForWindowExposed(widget))
            return QImage();
        // The GPU surface is read back from its framebuffer; the CPU one through an ordinary
        // widget grab.
        if (auto *gl = dynamic_cast<MVideoG *>(surface))
            return gl->grabFramebuffer();
        return widget->grab().toImage();
    }

private slots:
    // The store opens before anything reads settings; a failed stream stops the run with the
    // maker's error text.
    void initTestCase()
    {
        QVERIFY(store.Open());
        QString error;
        bars8 = dir.filePath(QStringLiteral("b8b8b8b8b8b8b8b8b8b8b8b8.nolt"));
        QVERIFY2(colourbars::Make(bars8, QStringLiteral("yuv420p"), &error), qPrintable(error));
        bars10 = dir.filePath(QStringLiteral("b10b10b10b10b10b10b10b10.nolt"));
        QVERIFY2(colourbars::Make(bars10, QStringLiteral("yuv420p10le"), &error), qPrintable(error));
        barsFull = dir.filePath(QStringLiteral("f0f0f0f0f0f0f0f0f0f0f0f0.nolt"));
        QVERIFY2(colourbars::Make(barsFull, QStringLiteral("yuvj420p"), &error), qPrintable(error));
    }

    // Fails early and plainly when the display offers no OpenGL, before the GPU rows below fail in
    // less obvious ways.
    void openGLIsThere()
    {
        QOpenGLContext context;
        QVERIFY2(context.create(), "no OpenGL on this display");
        MVideoG surface;
        surface.resize(64, 64);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // Grabbing forces a render, so the widget has set up its context and programs before
        // isValid and ProgramReady are asked.
        surface.grabFramebuffer();
        QVERIFY(surface.isValid());
        QVERIFY(surface.ProgramReady());  // the exact programs compile and link
    }

    void barsOnBothSurfaces_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::addColumn<int>("stream");  // 0: 8-bit, 1: 10-bit, 2: 8-bit full range
        QTest::newRow("CPU surface") << false << 0;
        QTest::newRow("GPU surface") << true << 0;
        QTest::newRow("GPU surface, 10-bit stream") << true << 1;
        QTest::newRow("CPU surface, 10-bit stream") << false << 1;
        QTest::newRow("GPU surface, full-range stream") << true << 2;
        QTest::newRow("CPU surface, full-range stream") << false << 2;
    }
    // The setting decides what Paint decodes into: YUV420P for the GPU, even from the 10-bit
    // stream, and RGB32 for the CPU, so it is set before decoding.
    void barsOnBothSurfaces()
    {
        QFETCH(bool, gpu);
        QFETCH(int, stream);
        gSettings->vgpu = gpu;
        av::Frame frame = colourbars::Paint(stream == 0 ? bars8 : stream == 1 ? bars10 : barsFull);
        QVERIFY(frame);
        QCOMPARE(frame->format, int(gpu ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB32));
        QCOMPARE(frame->width, colourbars::kWidth);
        // The surface type comes from the row itself, independent of the setting.
        std::unique_ptr<MVideo> surface;
        if (gpu)
            surface = std::make_unique<MVideoG>();
        else
            surface = std::make_unique<MVideoC>();
        const QImage shown = Show(surface.get(), std::move(frame), QSize(colourbars::kWidth, colourbars::kHeight));
        // The surface must fill exactly the size it was given; a colour tolerance of 24 per
        // channel allows for conversion and scaling.
        QCOMPARE(shown.size(), QSize(colourbars::kWidth, colourbars::kHeight));
        QString why;
        QVERIFY2(colourbars::ShowsBars(shown, 24, &why), qPrintable(why));
    }

    // GPU padding counts luma bytes, of which chroma rows get half, so 26 leaves 13 bytes on each
    // chroma row; CPU padding counts 4-byte pixels.
    void paddedRows_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::addColumn<int>("padding");
        QTest::newRow("GPU, 64 bytes more") << true << 64;
        QTest::newRow("GPU, odd padding") << true << 26;
        QTest::newRow("CPU, 64 pixels more") << false << 64;
        QTest::newRow("CPU, odd padding") << false << 13;
    }
    void paddedRows()
    {
        QFETCH(bool, gpu);
        QFETCH(int, padding);
        // Width 130 makes the chroma planes 65 wide, an odd width; the picture is shown at twice
        // its size.
        av::Frame frame = gpu ? PaddedYuv(130, 96, padding) : PaddedRgb(130, 96, padding);
        // Confirms the rows really are longer than the visible picture, in bytes for either
        // format.
        QVERIFY(frame->linesize[0] > (gpu ? 130 : 4 * 130));
        std::unique_ptr<MVideo> surface;
        if (gpu)
            surface = std::make_unique<MVideoG>();
        else
            surface = std::make_unique<MVideoC>();
        const QImage shown = Show(surface.get(), std::move(frame), QSize(260, 192));
        QString why;
        QVERIFY2(ShowsQuadrants(shown, 24, &why), qPrintable(why));
    }

    void pageShowsTheGpuSurface_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::newRow("GPU") << true;
        QTest::newRow("CPU") << false;
    }
    // The page picks its surface from the setting when media opens, even with a null media object.
    void pageShowsTheGpuSurface()
    {
        QFETCH(bool, gpu);
        gSettings->vgpu = gpu;
        WMain page;
        page.resize(640, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.OpenMedia(nullptr);
        page.OnStarted(nullptr, 130, 96);
        QCOMPARE(bool(dynamic_cast<MVideoG *>(page.Surface())), gpu);
        // A padded frame of 130x96 goes through the page's own paint path.
        page.OnPaint((gpu ? PaddedYuv(130, 96, 30) : PaddedRgb(130, 96, 30)).release());
        // 130x96 in 640x480 is width-limited, so the picture is 640 wide and about 473 high,
        // leaving a thin black strip above and below.
        const QRect area = WMain::VideoRect(640, 480, 130, 96);
        QCOMPARE(page.Surface()->Widget()->geometry(), area);
        // Three idle ticks hide the bars, the same count controlsHideAfterThreeIdleSeconds relies
        // on.
        for (int tick = 0; tick < 3; ++tick)  // the bars go, so nothing covers the picture
            page.ShowControls(false);
        // Lets pending paints run before the grab.
        QApplication::processEvents();
        const QImage shown = page.grab(area).toImage();
        QString why;
        QVERIFY2(ShowsQuadrants(shown, 24, &why), qPrintable(why));
        // Outside the picture the page stays black.
        QCOMPARE(page.grab(QRect(0, 0, 640, area.top())).toImage().pixelColor(320, 2), QColor(Qt::black));
    }

    // Reads back the texture sizes the GPU surface uploaded; the window is smaller than the frame,
    // so the sizes come from the frame, not the display.
    void chromaPlanesAtHalfSize()
    {
        MVideoG surface;
        Show(&surface, PaddedYuv(1280, 720, 0), QSize(320, 180));
        // Texture queries go to the current context, so it must be the surface's own.
        surface.makeCurrent();
        auto *gl = surface.context()->versionFunctions<QOpenGLFunctions_1_1>();
        // versionFunctions returns null when the context offers no 1.1 functions.
        QVERIFY(gl && gl->initializeOpenGLFunctions());
        QSize sizes[3];
        for (int plane = 0; plane < 3; ++plane) {
            GLint w = 0, h = 0;
            gl->glBindTexture(GL_TEXTURE_2D, surface.Texture(plane));
            gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            sizes[plane] = QSize(w, h);
        }
        surface.doneCurrent();
        QCOMPARE(sizes[0], QSize(1280, 720));
        QCOMPARE(sizes[1], QSize(640, 360));
        QCOMPARE(sizes[2], QSize(640, 360));
    }

    // The top-left quadrant of PaddedYuv is red, so (8, 8) tells whether the old picture is still
    // drawn.
    void startDropsThePictureAndHides()
    {
        MVideoG surface;
        const QImage first = Show(&surface, PaddedYuv(64, 64, 0), QSize(64, 64));
        QVERIFY(first.pixelColor(8, 8).red() > 200);
        surface.Start(64, 64);  // a new item: the old picture goes
        QVERIFY(!surface.Frame());
        const QImage cleared = surface.grabFramebuffer();
        QVERIFY(cleared.pixelColor(8, 8).red() < 16);
        // A zero size, as audio items start with, hides the surface.
        surface.Start(0, 0);
        QVERIFY(surface.isHidden());
    }

    // Desktop programs start straight with their declarations; OpenGL ES programs get a precision
    // line, lowp for 3, mediump for 2 and highp for 1 as the second argument.
    void precisionOnlyOnOpenGLES()
    {
        QVERIFY(MVideoG::FragmentProgram(false, 3).startsWith(QStringLiteral("varying vec2 tOut;")));
        QVERIFY(MVideoG::FragmentProgram(true, 3).startsWith(QStringLiteral("precision lowp float;varying")));
        QVERIFY(MVideoG::FragmentProgram(true, 2).startsWith(QStringLiteral("precision mediump float;")));
        QVERIFY(MVideoG::FragmentProgram(true, 1).startsWith(QStringLiteral("precision highp float;")));
    }
};

QTEST_MAIN(TestSurfaces)
#include "tst_surfaces.moc"
