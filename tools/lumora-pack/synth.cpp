// synth: a test lecture from generated pictures and a tone, encoded like any packed input.
#include "commands.h"
#include "encoder.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// 25 pictures a second, 44.1 kHz audio, and 1024 samples per audio block handed to the encoder.
constexpr int kFps = 25;
constexpr int kRate = 44100;
constexpr int kBlock = 1024;

// A picture that changes every frame: moving bars, a sweeping box and a colour that follows the second.
void Paint(AVFrame *f, int n)
{
    // Luma is made of bars 16 pixels wide that shift 4 pixels per frame, XORed with a vertical
    // gradient up to about 63. For example, x 0 at frame 4 gives (0+16)/16 % 2 = 1, so that bar is
    // 200.
    const int w = f->width, h = f->height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f->data[0][y * f->linesize[0] + x] = uint8_t(((x + 4 * n) / 16 % 2) ? 200 : 60) ^ uint8_t(y * 255 / h / 4);
    // The box is a quarter of the height (at least 8) and moves 7 pixels per frame, wrapping
    // within w - box. For w 320 and h 240, the box is 60 and frame 40 puts it at x 280 % 260 = 20.
    // The max(1, …) avoids a modulo by zero when the box is as wide as the picture.
    const int box = std::max(8, h / 4), bx = (n * 7) % std::max(1, w - box), by = (h - box) / 2;
    for (int y = by; y < by + box && y < h; ++y)
        for (int x = bx; x < bx + box && x < w; ++x)
            f->data[0][y * f->linesize[0] + x] = 235;
    // The chroma planes are half size in 4:2:0. Both take one colour per second, so the tint
    // changes every 25 frames.
    const int second = n / kFps;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            f->data[1][y * f->linesize[1] + x] = uint8_t(64 + (second * 37) % 128);
            f->data[2][y * f->linesize[2] + x] = uint8_t(192 - (second * 53) % 128);
        }
}

// Fills both planar float channels with a 440 Hz sine at 0.3 amplitude. first is the absolute
// sample number, so consecutive blocks continue the wave without a jump.
void Tone(AVFrame *f, int64_t first)
{
    for (int c = 0; c < 2; ++c) {
        auto *out = reinterpret_cast<float *>(f->data[c]);
        for (int i = 0; i < f->nb_samples; ++i)
            out[i] = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(first + i) / kRate));
    }
}

}  // namespace

int Synth(const QStringList &args)
{
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        PrintError(QStringLiteral("synth needs an output file"));
        return kUsage;
    }
    const QString out = args[0];
    bool ok = false;
    // The defaults are 10 seconds at 320x240; anything up to four hours is accepted.
    const double seconds = Option(args, QStringLiteral("--seconds"), QStringLiteral("10")).toDouble(&ok);
    const auto size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$"))
                          .match(Option(args, QStringLiteral("--size"), QStringLiteral("320x240")));
    if (!ok || seconds <= 0 || seconds > 4 * 3600 || !size.hasMatch()) {
        PrintError(QStringLiteral("synth: --seconds must be a positive number and --size WxH"));
        return kUsage;
    }
    const int width = size.captured(1).toInt(), height = size.captured(2).toInt();
    if (width < 16 || height < 16 || width > 4096 || height > 4096) {
        PrintError(QStringLiteral("synth: the size must be from 16x16 to 4096x4096"));
        return kUsage;
    }
    const bool audioOnly = args.contains(QStringLiteral("--audio-only"));

    QString error;
    // All the audio is encoded first, then the video, and both tracks reach Finish together.
    AudioTrack audio;
    VideoTrack video;
    AudioEncoder sound;
    if (!sound.Open(kRate, 2, false, &error)) {
        PrintError(error);
        return kOutput;
    }
    av::Frame block = av::NewFrame();
    block->format = AV_SAMPLE_FMT_FLTP;
    block->sample_rate = kRate;
    av_channel_layout_default(&block->ch_layout, 2);
    block->nb_samples = kBlock;
    // The buffer is allocated once for a full block. av_frame_make_writable runs before each
    // refill so a buffer the encoder still references is not overwritten.
    av_frame_get_buffer(block.get(), 0);
    const int64_t totalSamples = int64_t(seconds * kRate);
    for (int64_t s = 0; s < totalSamples; s += kBlock) {
        av_frame_make_writable(block.get());
        // The last block is shorter: 10 seconds gives 441000 samples, which is 430 full blocks and
        // a final block of 680.
        block->nb_samples = int(std::min<int64_t>(kBlock, totalSamples - s));
        Tone(block.get(), s);
        if (!sound.Encode(block.get(), audio, &error)) {
            PrintError(error);
            return kOutput;
        }
    }
    // A null frame flushes the encoder so its buffered packets reach the track.
    if (!sound.Encode(nullptr, audio, &error)) {
        PrintError(error);
        return kOutput;
    }

    if (!audioOnly) {
        VideoEncoder picture;
        if (!picture.Open(width, height, AVRational{1, kFps}, AVRational{kFps, 1}, false, &error)) {
            PrintError(error);
            return kOutput;
        }
        av::Frame frame = av::NewFrame();
        frame->format = AV_PIX_FMT_YUV420P;
        // 4:2:0 needs even sizes, so an odd width or height loses its last column or row.
        frame->width = width & ~1;
        frame->height = height & ~1;
        av_frame_get_buffer(frame.get(), 0);
        const int frames = int(seconds * kFps);
        for (int n = 0; n < frames; ++n) {
            av_frame_make_writable(frame.get());
            Paint(frame.get(), n);
            // pts counts frames, matching the {1, 25} rational passed to Open.
            frame->pts = n;
            if (!picture.Encode(frame.get(), video, &error)) {
                PrintError(error);
                return kOutput;
            }
        }
        if (!picture.Encode(nullptr, video, &error)) {
            PrintError(error);
            return kOutput;
        }
    }
    // Finish gets both tracks and the output path; with --audio-only the video track stays empty.
    return Finish(audio, video, false, out);
}
