// The filter graphs on real FFmpeg filters: the output audio format, initialisation, frames through both
// graphs and the run-time commands.
#include "player/filtergraphs.h"
#include "player/pictureconverter.h"
#include "base/playerror.h"

#include <QImage>
#include <QtTest>
#include <cmath>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Stands for the format the audio device prefers, which is the first input of OutputFormat. A
// default QAudioFormat plays the part of having no device.
QAudioFormat Preferred(int rate, int channels, QAudioFormat::SampleType type, int size)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleType(type);
    f.setSampleSize(size);
    return f;
}

// A codec context with no codec behind it. It carries only what the audio graph's source reads:
// 44100 Hz planar float and FFmpeg's default layout for the channel count. With that layout, 2
// channels give mask 0x3 and 6 give 0x3f, as audioGraph expects.
av::Codec AudioCodec(int channels)
{
    av::Codec c(avcodec_alloc_context3(nullptr));
    c->sample_rate = 44100;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&c->ch_layout, channels);
    return c;
}

// The video counterpart holds size, pixel format and square pixels; the square pixels show up as
// sar=1/1 in the source's init string.
av::Codec VideoCodec(int width, int height, AVPixelFormat format)
{
    av::Codec c(avcodec_alloc_context3(nullptr));
    c->width = width;
    c->height = height;
    c->pix_fmt = format;
    c->sample_aspect_ratio = AVRational{1, 1};
    return c;
}

// A tone of the given amplitude in the codec's layout.
av::Frame Tone(const AVCodecContext *c, int samples, float amplitude, int64_t pts)
{
    av::Frame f = av::NewFrame();
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    f->nb_samples = samples;
    f->pts = pts;
    // For FLTP the buffer has one plane per channel, so the samples are written through
    // extended_data, one channel at a time.
    av_frame_get_buffer(f.get(), 0);
    // The phase comes from pts + i, with pts counted in samples. RunAudio's blocks at 0, 1024,
    // 2048 and so on therefore join into one unbroken 440 Hz sine, and the peak stays at the
    // amplitude.
    for (int ch = 0; ch < c->ch_layout.nb_channels; ++ch)
        for (int i = 0; i < samples; ++i)
            reinterpret_cast<float *>(f->extended_data[ch])[i] =
                amplitude * float(std::sin(2 * M_PI * 440 * double(pts + i) / c->sample_rate));
    return f;
}

av::Frame Picture(const AVCodecContext *c, uint8_t luma, int64_t pts)
{
    av::Frame f = av::NewFrame();
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    f->pts = pts;
    av_frame_get_buffer(f.get(), 0);
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(c->pix_fmt);
    // Chroma planes are shorter by log2_chroma_h: a 4:2:0 picture of 240 lines has 120 chroma
    // lines, while 4:4:4 keeps all 240. Whole rows, padding included, are filled.
    for (int p = 0; p < 3; ++p) {
        const int h = p == 0 ? c->height : AV_CEIL_RSHIFT(c->height, d->log2_chroma_h);
        // Setting chroma to 128 gives a grey picture whose brightness is the luma alone, so 16
        // comes out black and 235 comes out white.
        memset(f->data[p], p == 0 ? luma : 128, size_t(f->linesize[p]) * size_t(h));
    }
    return f;
}

// Fills a size×size RGBA image with one colour given as 0xRRGGBBAA. The alpha is the lowest byte,
// so 0xff0000ff is opaque red and 0 is fully transparent.
av::Frame Overlay(int size, uint32_t rgba)
{
    av::Frame f = av::NewFrame();
    f->format = AV_PIX_FMT_RGBA;
    f->width = f->height = size;
    f->sample_aspect_ratio = AVRational{1, 1};
    av_frame_get_buffer(f.get(), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t *px = f->data[0] + y * f->linesize[0] + 4 * x;
            px[0] = uint8_t(rgba >> 24), px[1] = uint8_t(rgba >> 16), px[2] = uint8_t(rgba >> 8), px[3] = uint8_t(rgba);
        }
    return f;
}

// Feeds audio frames and gathers the filtered output.
std::vector<av::Frame> RunAudio(FilterGraphs &g, const AVCodecContext *c, float amplitude, int blocks)
{
    std::vector<av::Frame> out;
    for (int b = 0; b < blocks; ++b) {
        av::Frame in = Tone(c, 1024, amplitude, int64_t(b) * 1024);
        // With KEEP_REF the graph takes its own reference, so the tone frame can be freed at the
        // end of the iteration. A failed add returns whatever came out so far, which the callers
        // then find empty or short.
        if (av_buffersrc_add_frame_flags(g.AudioIn(), in.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return out;
        // After each block the sink is drained until it has nothing ready. No end of stream is
        // ever sent, so samples the graph still holds after the last block never come out, and the
        // tests allow for that.
        for (;;) {
            av::Frame f = av::NewFrame();
            if (av_buffersink_get_frame(g.AudioOut(), f.get()) < 0)
                break;
            out.push_back(std::move(f));
        }
    }
    return out;
}

av::Frame RunVideo(FilterGraphs &g, const AVCodecContext *c, const AVFrame *overlay, int64_t pts, uint8_t luma = 16)
{
    // The overlay copy goes in first, stamped with the picture's pts, so the overlay stage has an
    // image for that time before the picture arrives. With a null overlay only the picture goes
    // in, which suits graphs built without an overlay source.
    if (overlay) {
        av::Frame over(av_frame_clone(overlay));
        over->pts = pts;
        if (av_buffersrc_add_frame_flags(g.OverlayIn(), over.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return nullptr;
    }
    av::Frame picture = Picture(c, luma, pts);
    if (av_buffersrc_add_frame_flags(g.VideoIn(), picture.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        return nullptr;
    av::Frame out = av::NewFrame();
    // Only one frame is asked for, so a graph that holds a picture back yields nullptr here, just
    // as any failed step does.
    if (av_buffersink_get_frame(g.VideoOut(), out.get()) < 0)
        return nullptr;
    return out;
}

double Peak(const std::vector<av::Frame> &frames)
{
    // Reads plane 0 as nb_samples × channels interleaved floats. That holds only for packed float
    // output, and every caller asks for it with sampleType "Float".
    double peak = 0;
    for (const av::Frame &f : frames)
        for (int i = 0; i < f->nb_samples * f->ch_layout.nb_channels; ++i)
            peak = std::max(peak, double(std::abs(reinterpret_cast<const float *>(f->data[0])[i])));
    return peak;
}

}  // namespace

class TestFilterGraphs : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the device's preferred format and the settings' type, mono flag and rate,
    // where 0 means the rate is not forced. It then gives the expected channels, rate, type, size
    // and FFmpeg sample-format name.
    void outputFormat_data()
    {
        QTest::addColumn<QAudioFormat>("preferred");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("outRate");
        QTest::addColumn<int>("outType");
        QTest::addColumn<int>("outSize");
        QTest::addColumn<QString>("name");
        const QAudioFormat s16 = Preferred(48000, 2, QAudioFormat::SignedInt, 16);
        QTest::newRow("auto keeps the device's type") << s16 << "Auto" << false << 0 << 2 << 48000
                                                      << int(QAudioFormat::SignedInt) << 16 << "s16";
        QTest::newRow("UInt8") << s16 << "UInt8" << false << 0 << 2 << 48000 << int(QAudioFormat::UnSignedInt) << 8
                               << "u8";
        QTest::newRow("Int32") << s16 << "Int32" << false << 0 << 2 << 48000 << int(QAudioFormat::SignedInt) << 32
                               << "s32";
        QTest::newRow("Float") << s16 << "Float" << false << 0 << 2 << 48000 << int(QAudioFormat::Float) << 32
                               << "flt";
        QTest::newRow("mono") << s16 << "Int16" << true << 0 << 1 << 48000 << int(QAudioFormat::SignedInt) << 16
                              << "s16";
        // A rate in the settings wins over the device's 48000.
        QTest::newRow("own rate") << s16 << "Auto" << false << 22050 << 2 << 22050 << int(QAudioFormat::SignedInt)
                                  << 16 << "s16";
        QTest::newRow("device prefers float")
            << Preferred(44100, 2, QAudioFormat::Float, 32) << "Auto" << false << 0 << 2 << 44100
            << int(QAudioFormat::Float) << 32 << "flt";
        // A 24-bit device type is not kept under Auto and becomes 16-bit signed; likewise 16-bit
        // unsigned becomes 8-bit unsigned.
        QTest::newRow("24-bit device becomes 16")
            << Preferred(44100, 2, QAudioFormat::SignedInt, 24) << "Auto" << false << 0 << 2 << 44100
            << int(QAudioFormat::SignedInt) << 16 << "s16";
        QTest::newRow("16-bit unsigned becomes 8")
            << Preferred(44100, 2, QAudioFormat::UnSignedInt, 16) << "Auto" << false << 0 << 2 << 44100
            << int(QAudioFormat::UnSignedInt) << 8 << "u8";
        // With no device, the rate comes from the stream's 44100 passed to OutputFormat, and the
        // type is 16-bit signed.
        QTest::newRow("no device: 16-bit at the stream's rate")
            << QAudioFormat() << "Auto" << false << 0 << 2 << 44100 << int(QAudioFormat::SignedInt) << 16 << "s16";
    }
    void outputFormat()
    {
        QFETCH(QAudioFormat, preferred);
        QFETCH(QString, type);
        QFETCH(bool, mono);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(int, outRate);
        QFETCH(int, outType);
        QFETCH(int, outSize);
        QFETCH(QString, name);
        GraphSettings s;
        s.sampleType = type;
        s.mono = mono;
        s.sampleRate = rate;
        QString format;
        // The call stands for a stereo 44100 Hz stream. The name written into format is what
        // BuildAudio later receives for its aformat stage.
        const QAudioFormat f = FilterGraphs::OutputFormat(preferred, 2, 44100, s, &format);
        QCOMPARE(f.codec(), QStringLiteral("audio/pcm"));
        QCOMPARE(f.channelCount(), channels);
        QCOMPARE(f.sampleRate(), outRate);
        QCOMPARE(int(f.sampleType()), outType);
        QCOMPARE(f.sampleSize(), outSize);
        QCOMPARE(format, name);
    }

    // The graph delivers exactly the decided format, whatever the stream's layout.
    void audioGraph_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("mono");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("sampleFormat");
        QTest::addColumn<int>("outChannels");
        QTest::newRow("stereo, UInt8") << 2 << "UInt8" << false << "0x3" << int(AV_SAMPLE_FMT_U8) << 2;
        QTest::newRow("5.1, Int16") << 6 << "Int16" << false << "0x3f" << int(AV_SAMPLE_FMT_S16) << 6;
        QTest::newRow("stereo, mono on") << 2 << "Float" << true << "0x3" << int(AV_SAMPLE_FMT_FLT) << 1;
    }
    void audioGraph()
    {
        QFETCH(int, channels);
        QFETCH(QString, type);
        QFETCH(bool, mono);
        QFETCH(QString, layout);
        QFETCH(int, sampleFormat);
        QFETCH(int, outChannels);
        av::Codec c = AudioCodec(channels);
        GraphSettings s;
        s.sampleType = type;
        s.mono = mono;
        QString name;
        // The s16 device fixes the rate at 48000, the row picks the type, and mono turns the
        // output into one channel whatever the input layout.
        const QAudioFormat out =
            FilterGraphs::OutputFormat(Preferred(48000, 2, QAudioFormat::SignedInt, 16), channels, 44100, s, &name);
        FilterGraphs g;
        g.BuildAudio(c.get(), AVRational{1, 1000000}, out, name, 1.0, 1.0);
        // The source shows the codec's layout as a channel mask, together with the time base
        // passed in. aformat asks for the decided rate, the format name and the channel count
        // written as "2c", "6c" or "1c".
        QCOMPARE(g.Inits().value(QStringLiteral("ain")),
                 QStringLiteral("sample_rate=44100:sample_fmt=fltp:channel_layout=%1:time_base=1/1000000").arg(layout));
        QCOMPARE(g.Inits().value(QStringLiteral("aformat")),
                 QStringLiteral("sample_rates=48000:sample_fmts=%1:channel_layouts=%2c").arg(name).arg(outChannels));
        const std::vector<av::Frame> frames = RunAudio(g, c.get(), 0.5f, 20);
        QVERIFY(!frames.empty());
        int samples = 0;
        for (const av::Frame &f : frames) {
            QCOMPARE(f->format, sampleFormat);
            QCOMPARE(f->ch_layout.nb_channels, outChannels);
            QCOMPARE(f->sample_rate, 48000);
            QCOMPARE(f->width, 0);  // the player tells audio from video by the width
            samples += f->nb_samples;
        }
        // 20 blocks × 1024 make 20480 input samples at 44100 Hz, which become 20480 × 48000 /
        // 44100 = 22291 samples at 48000 in integer arithmetic. The 4096 below that, 18195, leaves
        // room for samples the resampler still holds, since nothing flushes it.
        QVERIFY2(samples > 20 * 1024 * 48000 / 44100 - 4096, qPrintable(QString::number(samples)));
    }

    void volume_data()
    {
        QTest::addColumn<bool>("amplify");
        QTest::addColumn<double>("gain");
        QTest::addColumn<QString>("init");
        QTest::addColumn<double>("peak");
        // BuildAudio's last argument is (amplify + 1) × gain. Amplified at half volume this gives
        // 2 × 0.5 = 1, so the 0.4 tone keeps its 0.4 peak. Without amplify, 0.5 gives a 0.2 peak,
        // and a third gives volume=0.333333 and a peak of about 0.133.
        QTest::newRow("amplified, half volume") << true << 0.5 << "volume=1" << 0.4;
        QTest::newRow("half volume") << false << 0.5 << "volume=0.5" << 0.2;
        QTest::newRow("a third") << false << 1.0 / 3 << "volume=0.333333" << 0.4 / 3;
    }
    void volume()
    {
        QFETCH(bool, amplify);
        QFETCH(double, gain);
        QFETCH(QString, init);
        QFETCH(double, peak);
        av::Codec c = AudioCodec(2);
        GraphSettings s;
        s.sampleType = QStringLiteral("Float");
        QString name;
        const QAudioFormat out = FilterGraphs::OutputFormat(QAudioFormat(), 2, 44100, s, &name);
        FilterGraphs g;
        g.BuildAudio(c.get(), AVRational{1, 1000000}, out, name, 1.0, (amplify + 1) * gain);
        QCOMPARE(g.Inits().value(QStringLiteral("avolume")), init);
        const double got = Peak(RunAudio(g, c.get(), 0.4f, 20));
        // The peak is measured on the filtered float output, allowing 0.01 either way.
        QVERIFY2(std::abs(got - peak) < 0.01, qPrintable(QString::number(got)));
    }

    void audioCommands()
    {
        av::Codec c = AudioCodec(2);
        GraphSettings s;
        s.sampleType = QStringLiteral("Float");
        QString name;
        // With no device the output stays at the stream's 44100 Hz, so only the tempo changes the
        // sample count.
        const QAudioFormat out = FilterGraphs::OutputFormat(QAudioFormat(), 2, 44100, s, &name);
        FilterGraphs g;
        g.BuildAudio(c.get(), AVRational{1, 1000000}, out, name, 1.0, 1.0);
        // The commands are sent before any frame. Volume 0.25 brings the 0.8 tone down to a peak
        // of 0.2, and tempo 2.0 halves the duration. The last argument is the code that EX carries
        // when the command fails.
        g.Command("avolume", "volume", 0.25, 705);
        g.Command("atempo", "tempo", 2.0, 704);
        int samples = 0;
        const std::vector<av::Frame> frames = RunAudio(g, c.get(), 0.8f, 40);
        for (const av::Frame &f : frames)
            samples += f->nb_samples;
        // 40 blocks × 1024 make 40960 input samples, which at double tempo come to about 20480.
        // The 3000 margin covers samples still held in atempo and at its start.
        QVERIFY2(std::abs(samples - 20 * 1024) < 3000, qPrintable(QString::number(samples)));  // twice as fast
        QVERIFY(std::abs(Peak(frames) - 0.2) < 0.01);
        try {
            // atempo refuses a tempo of 1000. Command then throws EX carrying the code it was
            // given, 704, and a negative value.
            g.Command("atempo", "tempo", 1000, 704);
            QFAIL("a tempo out of range was taken");
        } catch (const EX &ex) {
            QCOMPARE(ex.code, 704);
            QVERIFY(ex.value < 0);
        }
    }

    void scaleAlgorithm_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("name");
        // Qualities 1, 2 and 3 choose the bicubic, bilinear and neighbor flags of the scale stage.
        QTest::newRow("high") << 1 << "bicubic";
        QTest::newRow("medium") << 2 << "bilinear";
        QTest::newRow("low") << 3 << "neighbor";
    }
    void scaleAlgorithm()
    {
        QFETCH(int, quality);
        QFETCH(QString, name);
        av::Codec c = VideoCodec(1280, 720, AV_PIX_FMT_YUV420P);
        av::Frame overlay = Overlay(2, 0);
        GraphSettings s;
        s.quality = quality;
        FilterGraphs g;
        // The surface is 1000×1000, and the scale stage fits the 1280×720 picture inside it
        // without changing its shape.
        g.BuildVideo(c.get(), AVRational{1, 1000000}, overlay.get(), 1000, 1000, s);
        QCOMPARE(g.Inits().value(QStringLiteral("vscale")),
                 QStringLiteral("w=1000:h=1000:force_original_aspect_ratio=decrease:flags=%1").arg(name));
        QCOMPARE(g.Inits().value(QStringLiteral("vin")),
                 QStringLiteral("width=1280:height=720:pix_fmt=0:sar=1/1:time_base=1/1000000"));
        QCOMPARE(g.Inits().value(QStringLiteral("voin")),
                 QStringLiteral("width=2:height=2:pix_fmt=%1:sar=1/1:time_base=1/1000000").arg(int(AV_PIX_FMT_RGBA)));
        av::Frame out = RunVideo(g, c.get(), overlay.get(), 0);
        QVERIFY(out);
        QCOMPARE(out->width, 1000);
        // Width 1000 is the limit, so the height is 1000 × 720 / 1280 = 562.5, which the scaler
        // may round either way.
        QVERIFY(out->height == 562 || out->height == 563);
        QCOMPARE(out->format, int(AV_PIX_FMT_YUV420P));  // made RGB as it leaves the player's queue
        // Only a graph with a scale stage can take the surface-size commands.
        QVERIFY(g.HasScaler());
        PictureConverter converter;
        av::Frame rgb = converter.Convert(std::move(out));
        QVERIFY(rgb);
        QCOMPARE(rgb->format, int(AV_PIX_FMT_RGB32));
        QCOMPARE(rgb->width, 1000);
    }

    void surfaceSizeCommand()
    {
        av::Codec c = VideoCodec(320, 240, AV_PIX_FMT_YUV420P);
        av::Frame overlay = Overlay(2, 0);
        FilterGraphs g;
        g.BuildVideo(c.get(), AVRational{1, 1000000}, overlay.get(), 320, 240, GraphSettings());
        // Before any command the surface matches the picture, so the picture passes at 320.
        QCOMPARE(RunVideo(g, c.get(), overlay.get(), 0)->width, 320);
        // The sizes change at run time through the scale stage. The 320×240 picture then fits into
        // 160×160 as 160×120, keeping 4:3. The codes 702 and 703 are only carried for failures, as
        // in audioCommands.
        g.Command("vscale", "w", 160, 702);
        g.Command("vscale", "h", 160, 703);
        av::Frame out = RunVideo(g, c.get(), overlay.get(), 40000);
        QVERIFY(out);
        QCOMPARE(out->width, 160);
        QCOMPARE(out->height, 120);
    }

    // The overlay image lies on the picture where it is opaque and leaves it alone where it is transparent.
    void overlay_data()
    {
        QTest::addColumn<uint>("rgba");
        QTest::addColumn<uint>("pixel");  // 0xAARRGGBB at (0, 0) of the output
        QTest::newRow("opaque red") << 0xff0000ffu << 0xffff0000u;
        QTest::newRow("transparent") << 0x00000000u << 0xff000000u;  // the black picture shows
    }
    void overlay()
    {
        QFETCH(uint, rgba);
        QFETCH(uint, pixel);
        av::Codec c = VideoCodec(64, 64, AV_PIX_FMT_YUV420P);
        // The 16×16 image covers only the top-left corner of the 64×64 black picture.
        av::Frame image = Overlay(16, rgba);
        FilterGraphs g;
        g.BuildVideo(c.get(), AVRational{1, 1000000}, image.get(), 0, 0, GraphSettings());
        PictureConverter converter;
        av::Frame out = converter.Convert(RunVideo(g, c.get(), image.get(), 0));
        QVERIFY(out);
        QCOMPARE(out->format, int(AV_PIX_FMT_RGB32));
        const uint32_t got = *reinterpret_cast<const uint32_t *>(out->data[0]);
        // Each of the four bytes, alpha included, may differ by up to 6 after the conversion from
        // YUV to RGB.
        for (int shift = 0; shift < 32; shift += 8)  // allow the colour conversion's rounding
            QVERIFY2(std::abs(int((got >> shift) & 0xff) - int((pixel >> shift) & 0xff)) <= 6,
                     qPrintable(QString::number(got, 16)));
        // The point (40, 40) lies outside the 16×16 image. A red below 8 there shows the black
        // picture, even under the opaque red row.
        const uint32_t far = *reinterpret_cast<const uint32_t *>(out->data[0] + 40 * out->linesize[0] + 4 * 40);
        QVERIFY(((far >> 16) & 0xff) < 8);  // outside the image the picture is untouched
    }

    // Without an overlay image the graph has no overlay stage; pictures come out as with a transparent image.
    void noOverlayImage_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::newRow("CPU surface") << false;
        QTest::newRow("GPU surface") << true;
    }
    void noOverlayImage()
    {
        QFETCH(bool, gpu);
        av::Codec c = VideoCodec(64, 64, AV_PIX_FMT_YUV420P);
        GraphSettings s;
        s.gpu = gpu;
        FilterGraphs bare, transparent;
        // Built without an image, the graph has a null OverlayIn and no voin entry. RunVideo given
        // a null overlay therefore pushes only the picture.
        bare.BuildVideo(c.get(), AVRational{1, 1000000}, nullptr, 32, 32, s);
        QVERIFY(!bare.OverlayIn());
        QVERIFY(!bare.Inits().contains(QStringLiteral("voin")));
        av::Frame image = Overlay(16, 0);
        transparent.BuildVideo(c.get(), AVRational{1, 1000000}, image.get(), 32, 32, s);
        for (int64_t pts : {0, 40000, 80000}) {
            // The three times give lumas of 60, 100 and 140, so a stale picture would not match.
            const uint8_t luma = uint8_t(60 + pts / 1000);
            av::Frame a = RunVideo(bare, c.get(), nullptr, pts, luma);
            av::Frame b = RunVideo(transparent, c.get(), image.get(), pts, luma);
            QVERIFY(a && b);  // every picture comes out at once, without waiting for an overlay frame
            QCOMPARE(a->pts, pts);
            QCOMPARE(a->format, b->format);
            // The CPU graph scales to the 32×32 surface, while the GPU graph leaves the size to
            // the surface, so its output stays at 64.
            QCOMPARE(a->width, gpu ? 64 : 32);
            QCOMPARE(a->height, b->height);
            // Only the luma plane is compared, a->width bytes per row, so row padding is left out.
            for (int y = 0; y < a->height; ++y)
                QVERIFY(memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0], size_t(a->width)) ==
                        0);
        }
    }

    // Pictures become RGB as they leave the queue: the same colours as scaling straight into RGB, the same size
    // and times; a picture of another format passes as it is.
    void pictureConverter()
    {
        av::Codec c = VideoCodec(64, 36, AV_PIX_FMT_YUV420P);
        PictureConverter converter;
        for (uint8_t luma : {16, 128, 235}) {
            // The pts is 40000 × luma, so 16 gives 640000. The time base is set so the test can
            // see both carried over.
            av::Frame in = Picture(c.get(), luma, 40000 * luma);
            in->time_base = AVRational{1, 1000000};
            av::Frame reference(av_frame_alloc());
            reference->format = AV_PIX_FMT_RGB32;
            reference->width = 64;
            reference->height = 36;
            QCOMPARE(av_frame_get_buffer(reference.get(), 0), 0);
            // The reference is one bicubic swscale pass straight into RGB32 at the same size, and
            // the converter has to match it byte for byte.
            SwsContext *direct = sws_getContext(64, 36, AV_PIX_FMT_YUV420P, 64, 36, AV_PIX_FMT_RGB32, SWS_BICUBIC,
                                                nullptr, nullptr, nullptr);
            sws_scale(direct, in->data, in->linesize, 0, 36, reference->data, reference->linesize);
            sws_freeContext(direct);
            av::Frame out = converter.Convert(std::move(in));
            QVERIFY(out);
            QCOMPARE(out->format, int(AV_PIX_FMT_RGB32));
            QCOMPARE(out->width, 64);
            QCOMPARE(out->height, 36);
            QCOMPARE(out->pts, int64_t(40000 * luma));
            QCOMPARE(out->time_base.den, 1000000);
            for (int y = 0; y < 36; ++y)
                QVERIFY(memcmp(out->data[0] + y * out->linesize[0], reference->data[0] + y * reference->linesize[0],
                               64 * 4) == 0);
        }
        av::Codec other = VideoCodec(32, 32, AV_PIX_FMT_YUV444P);
        av::Frame keep = Picture(other.get(), 50, 0);
        AVFrame *raw = keep.get();
        av::Frame same = converter.Convert(std::move(keep));
        // A 4:4:4 picture is not converted: the very same AVFrame comes back.
        QCOMPARE(same.get(), raw);
    }

    // The CPU surface shows a picture in its own colour matrix, as when the graph's scaler made the RGB: an HD
    // lecture tagged BT.709 must not turn redder and greener on the way through the queue. Untagged is BT.601.
    void pictureConverterColourMatrix_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<bool>("bt709");
        QTest::newRow("BT.709") << int(AVCOL_SPC_BT709) << true;
        QTest::newRow("untagged") << int(AVCOL_SPC_UNSPECIFIED) << false;
        QTest::newRow("BT.601 (SMPTE 170M)") << int(AVCOL_SPC_SMPTE170M) << false;
        QTest::newRow("BT.601 (BT.470 BG)") << int(AVCOL_SPC_BT470BG) << false;
    }
    void pictureConverterColourMatrix()
    {
        QFETCH(int, space);
        QFETCH(bool, bt709);
        av::Codec c = VideoCodec(64, 36, AV_PIX_FMT_YUV420P);
        FilterGraphs g;
        // The graph is built at the picture's own 64×36 with no overlay, so the size stays put and
        // only the colours are under test.
        g.BuildVideo(c.get(), AVRational{1, 1000000}, nullptr, 64, 36, GraphSettings());
        PictureConverter converter;
        const int y = 100, u = 110, v = 170;
        // Here l = 1.164 × 84 ≈ 97.8. BT.601 then gives R≈164, G≈70, B≈61, and BT.709 gives R≈173,
        // G≈79, B≈59. A tolerance of 3 tells the two apart by red and green.
        const double l = 1.164 * (y - 16);
        const int expected[3] = {bt709 ? int(l + 1.793 * (v - 128)) : int(l + 1.596 * (v - 128)),
                                 bt709 ? int(l - 0.213 * (u - 128) - 0.533 * (v - 128))
                                       : int(l - 0.392 * (u - 128) - 0.813 * (v - 128)),
                                 bt709 ? int(l + 2.112 * (u - 128)) : int(l + 2.017 * (u - 128))};
        // Twice, and the second time after a picture of the other matrix: the converter keeps no stale one.
        for (int round = 0; round < 2; ++round) {
            av::Frame in = Picture(c.get(), uint8_t(y), 40000 * round);
            // 18 chroma lines are half of the 36 picture lines in 4:2:0. They overwrite the 128
            // that Picture wrote there.
            memset(in->data[1], u, size_t(in->linesize[1]) * 18);
            memset(in->data[2], v, size_t(in->linesize[2]) * 18);
            in->colorspace = AVColorSpace(space);
            av::Frame scaled = av::NewFrame();
            // The picture passes through the graph first, so the converter gets the graph's output
            // with its colour tag, as in the player.
            QCOMPARE(av_buffersrc_add_frame_flags(g.VideoIn(), in.get(), AV_BUFFERSRC_FLAG_KEEP_REF), 0);
            QCOMPARE(av_buffersink_get_frame(g.VideoOut(), scaled.get()), 0);
            av::Frame out = converter.Convert(std::move(scaled));
            QVERIFY(out);
            QCOMPARE(out->format, int(AV_PIX_FMT_RGB32));
            // The pixel at row 18, column 32 sits mid-picture. Read as one uint32, an RGB32 pixel
            // is 0xAARRGGBB, hence the shifts below.
            const uint32_t got = *reinterpret_cast<const uint32_t *>(out->data[0] + 18 * out->linesize[0] + 4 * 32);
            const int rgb[3] = {int(got >> 16) & 0xff, int(got >> 8) & 0xff, int(got) & 0xff};
            for (int i = 0; i < 3; ++i)
                QVERIFY2(std::abs(rgb[i] - expected[i]) <= 3,
                         qPrintable(QStringLiteral("channel %1: %2, expected %3").arg(i).arg(rgb[i]).arg(expected[i])));
            av::Frame other = Picture(c.get(), 50, 0);
            // The picture between rounds carries the other matrix, so a converter that kept its
            // last one would get the second round wrong.
            other->colorspace = bt709 ? AVCOL_SPC_BT470BG : AVCOL_SPC_BT709;
            QVERIFY(converter.Convert(std::move(other)));
        }
    }

    // The surface holds the last picture until the next one comes: the converter's pooled buffers must not be
    // handed out again while a picture is held, across a change of size (a resize) and the converter's end.
    void heldPicturesStayIntact()
    {
        av::Codec small = VideoCodec(64, 36, AV_PIX_FMT_YUV420P);
        av::Codec large = VideoCodec(80, 46, AV_PIX_FMT_YUV420P);
        // Alpha is masked off, leaving black as 0 and white as 0xffffff.
        auto corner = [](const av::Frame &f) { return *reinterpret_cast<const uint32_t *>(f->data[0]) & 0xffffff; };
        av::Frame black, white;
        {
            PictureConverter converter;
            black = converter.Convert(Picture(small.get(), 16, 0));
            QVERIFY(black);
            QCOMPARE(corner(black), 0u);
            white = converter.Convert(Picture(small.get(), 235, 1));
            // While black is still held, white must land in a buffer of its own.
            QVERIFY(white && white->data[0] != black->data[0]);
            QCOMPARE(corner(white), 0xffffffu);
            // 80×46 makes the converter switch sizes. Both frames of the old and new size are
            // released after the switch, and the next small picture must still convert.
            av::Frame resized = converter.Convert(Picture(large.get(), 235, 2));
            QVERIFY(resized);
            QCOMPARE(resized->width, 80);
            resized.reset();
            black.reset();  // back to the pool of the old size, which has been let go of
            av::Frame again = converter.Convert(Picture(small.get(), 128, 3));
            QVERIFY(again && again->width == 64);
        }
        QCOMPARE(corner(white), 0xffffffu);  // outlives the converter
    }

    void invisibleImage_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("invisible");
        QImage clear(8, 8, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QImage onePixel = clear;
        // An alpha of 1 on a single pixel is enough to make the image count as visible.
        onePixel.setPixelColor(7, 7, QColor(255, 255, 255, 1));
        QImage opaque(8, 8, QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QTest::newRow("null") << QImage() << true;
        QTest::newRow("fully transparent") << clear << true;
        QTest::newRow("one faint pixel") << onePixel << false;
        // RGB32 has no alpha channel, so even an all-black image counts as visible.
        QTest::newRow("no alpha channel") << opaque << false;
    }
    void invisibleImage()
    {
        QFETCH(QImage, image);
        QFETCH(bool, invisible);
        QCOMPARE(FilterGraphs::Invisible(image), invisible);
    }

    void gpuSurfaceGetsYuv420_data()
    {
        QTest::addColumn<int>("input");
        QTest::newRow("4:2:0 stays") << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("4:4:4 is converted") << int(AV_PIX_FMT_YUV444P);
        QTest::newRow("10-bit is converted") << int(AV_PIX_FMT_YUV420P10LE);
    }
    void gpuSurfaceGetsYuv420()
    {
        QFETCH(int, input);
        av::Codec c = VideoCodec(320, 240, AVPixelFormat(input));
        av::Frame overlay = Overlay(2, 0);
        GraphSettings s;
        s.gpu = true;
        FilterGraphs g;
        // With gpu set there is no scale stage, and the output is YUV420P whether the input was
        // 4:2:0, 4:4:4 or 10-bit.
        g.BuildVideo(c.get(), AVRational{1, 1000000}, overlay.get(), 100, 100, s);
        QVERIFY(!g.Inits().contains(QStringLiteral("vscale")));
        QVERIFY(!g.HasScaler());  // size changes are not sent to this graph
        av::Frame out = RunVideo(g, c.get(), overlay.get(), 0);
        QVERIFY(out);
        QCOMPARE(out->format, int(AV_PIX_FMT_YUV420P));
        QCOMPARE(out->width, 320);  // the GPU surface scales
    }

    void failuresCarryTheirCodes()
    {
        av::Codec c = AudioCodec(2);
        // The audio build throws EX with code 646 when its source refuses the rate.
        c->sample_rate = 0;  // no abuffer takes this
        FilterGraphs g;
        QString name;
        const QAudioFormat out = FilterGraphs::OutputFormat(QAudioFormat(), 2, 44100, GraphSettings(), &name);
        try {
            g.BuildAudio(c.get(), AVRational{1, 1000000}, out, name, 1.0, 1.0);
            QFAIL("built with a sample rate of 0");
        } catch (const EX &ex) {
            QCOMPARE(ex.code, 646);
        }
        av::Codec v = VideoCodec(320, 240, AV_PIX_FMT_YUV420P);
        av::Frame overlay = Overlay(2, 0);
        // An overlay image of no format makes the video build throw EX with code 618.
        overlay->format = AV_PIX_FMT_NONE;
        FilterGraphs video;
        try {
            video.BuildVideo(v.get(), AVRational{1, 1000000}, overlay.get(), 100, 100, GraphSettings());
            QFAIL("built with an overlay image of no format");
        } catch (const EX &ex) {
            QCOMPARE(ex.code, 618);
        }
    }

    void numbers()
    {
        // Number writes at most six significant digits and drops trailing zeros, as in the
        // volume=0.333333 init string above.
        QCOMPARE(FilterGraphs::Number(1.0), QStringLiteral("1"));
        QCOMPARE(FilterGraphs::Number(1.5), QStringLiteral("1.5"));
        QCOMPARE(FilterGraphs::Number(2.0 / 3), QStringLiteral("0.666667"));
    }
};

QTEST_GUILESS_MAIN(TestFilterGraphs)
#include "tst_filtergraphs.moc"
