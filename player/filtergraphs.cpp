/*
 * Builds and drives the FFmpeg filter graphs for one item. The video graph takes decoded pictures,
 * composites an overlay image when there is one, and ends in a buffersink. The audio graph runs
 * through atempo, volume and aformat into an abuffersink. OutputFormat chooses the sound device
 * format first, and the sample format name it gives feeds BuildAudio. Every filter is made through
 * Add, which records its init string in inits and throws EX with the step's code on failure; Link
 * does the same for links. Command sends runtime changes to a named filter, and Reset drops both
 * graphs and clears every filter pointer.
 */
#include "player/filtergraphs.h"

#include "base/playerror.h"

#include <QImage>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace {
// Slice threads for the video graph when pictures do not go to the GPU surface; the GPU path uses
// one thread.
constexpr int kSliceThreads = 4;
}  // namespace

// Starts from the device's preferred format and overrides codec, channels, rate and sample type
// from settings. The sample type then fixes the sample size, and sampleFormat gets the matching
// FFmpeg name for aformat. An unrecognised sampleType keeps the preferred type, and a type outside
// the three handled falls back to 16-bit signed. Example: a preferred 24-bit SignedInt with no
// sampleType gives "s16".
QAudioFormat FilterGraphs::OutputFormat(const QAudioFormat &preferred, int decoderChannels, int decoderRate,
                                        const GraphSettings &settings, QString *sampleFormat)
{
    QAudioFormat f = preferred;
    f.setCodec(QStringLiteral("audio/pcm"));
    // mono forces one channel; otherwise the decoder's channel count is used, not the device's.
    f.setChannelCount(settings.mono ? 1 : decoderChannels);
    if (settings.sampleRate != 0)
        f.setSampleRate(settings.sampleRate);
    // A device without a preferred format (none found) still gets a graph; its output then fails to open.
    if (f.sampleRate() <= 0)
        f.setSampleRate(decoderRate);
    const QString &type = settings.sampleType;
    if (type == QLatin1String("Int16") || type == QLatin1String("Int32")) {
        f.setSampleType(QAudioFormat::SignedInt);
        f.setSampleSize(type == QLatin1String("Int16") ? 16 : 32);
    } else if (type == QLatin1String("Float")) {
        f.setSampleType(QAudioFormat::Float);
    } else if (type == QLatin1String("UInt8")) {
        f.setSampleType(QAudioFormat::UnSignedInt);
    }
    // Every format comes out little-endian.
    f.setByteOrder(QAudioFormat::LittleEndian);
    switch (f.sampleType()) {
    case QAudioFormat::UnSignedInt:
        f.setSampleSize(8);
        *sampleFormat = QStringLiteral("u8");
        break;
    case QAudioFormat::Float:
        f.setSampleSize(32);
        *sampleFormat = QStringLiteral("flt");
        break;
    case QAudioFormat::SignedInt:
        if (f.sampleSize() != 32)
            f.setSampleSize(16);
        *sampleFormat = f.sampleSize() == 32 ? QStringLiteral("s32") : QStringLiteral("s16");
        break;
    default:
        f.setSampleType(QAudioFormat::SignedInt);
        f.setSampleSize(16);
        *sampleFormat = QStringLiteral("s16");
    }
    return f;
}

// Any quality other than 2 or 3, including 0 and negative values, gives bicubic.
const char *FilterGraphs::ScaleAlgorithm(int quality)
{
    switch (quality) {
    case 2:
        return "bilinear";
    case 3:
        return "neighbor";
    default:
        return "bicubic";
    }
}

QString FilterGraphs::Number(double value)
{
    return QString::number(value, 'g', 6);
}

// A null image, or one in which every pixel has alpha 0, counts as invisible. An image without an
// alpha channel counts as visible at once, without a scan. After conversion to RGBA8888, alpha is
// the fourth byte of each pixel.
bool FilterGraphs::Invisible(const QImage &image)
{
    if (image.isNull())
        return true;
    if (!image.hasAlphaChannel())
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (row[4 * x + 3] != 0)
                return false;
    }
    return true;
}

// The pixel format is passed as its integer value.
QString FilterGraphs::BufferArgs(int width, int height, int format, AVRational sar, AVRational timeBase)
{
    return QStringLiteral("width=%1:height=%2:pix_fmt=%3:sar=%4/%5:time_base=%6/%7")
        .arg(width)
        .arg(height)
        .arg(format)
        .arg(sar.num)
        .arg(sar.den)
        .arg(timeBase.num)
        .arg(timeBase.den);
}

// Allocates the named filter in graph, sets its thread count when threads is positive, and
// initialises it from args; empty args means no options. Throws allocCode or initCode, the latter
// with FFmpeg's return value.
AVFilterContext *FilterGraphs::Add(AVFilterGraph *graph, const char *filter, const char *name, const QString &args,
                                   int allocCode, int initCode, int threads)
{
    AVFilterContext *context = avfilter_graph_alloc_filter(graph, avfilter_get_by_name(filter), name);
    if (!context)
        throw EX{allocCode, 0, {}};
    if (threads > 0)
        context->nb_threads = threads;
    const QByteArray text = args.toLatin1();
    // Recorded before init, so a filter whose init throws still has its arguments in inits.
    inits.insert(QString::fromLatin1(name), args);
    const int r = avfilter_init_str(context, args.isEmpty() ? nullptr : text.constData());
    if (r < 0)
        throw EX{initCode, r, {}};
    return context;
}

void FilterGraphs::Link(AVFilterContext *from, int pad, AVFilterContext *to, int toPad, int code)
{
    const int r = avfilter_link(from, unsigned(pad), to, unsigned(toPad));
    if (r < 0)
        throw EX{code, r, {}};
}

// Replaces any previous video graph. The chain is vin, then vover when there is an overlay, then
// either a yuv420p format filter (GPU path, only when the decoder's pixels differ) or scale
// followed by format (CPU path), and finally vout. scaler records which of the two was built.
void FilterGraphs::BuildVideo(const AVCodecContext *codec, AVRational timeBase, const AVFrame *overlay,
                              int surfaceWidth, int surfaceHeight, const GraphSettings &settings)
{
    scaler = false;
    video.reset(avfilter_graph_alloc());
    if (!video)
        throw EX{ErrVideoGraph, 0, {}};
    AVFilterGraph *g = video.get();
    // Slice threading splits each picture across the graph's threads.
    g->thread_type = AVFILTER_THREAD_SLICE;
    g->nb_threads = settings.gpu ? 1 : kSliceThreads;
    vin = Add(g, "buffer", "vin",
              BufferArgs(codec->width, codec->height, codec->pix_fmt, codec->sample_aspect_ratio, timeBase),
              ErrVinAlloc, ErrVinInit);
    // Without an image to show, the pictures go straight on: compositing needs a writable picture, which costs
    // a copy of every decoded frame, and its frame sync holds pictures back.
    AVFilterContext *over = vin;
    voin = nullptr;
    if (overlay) {
        // An overlay whose sample aspect numerator is 0 is treated as having square pixels.
        const AVRational overlaySar =
            overlay->sample_aspect_ratio.num ? overlay->sample_aspect_ratio : AVRational{1, 1};
        voin = Add(g, "buffer", "voin",
                   BufferArgs(overlay->width, overlay->height, overlay->format, overlaySar, timeBase), ErrVoinAlloc,
                   ErrVoinInit);
        // The overlay filter has no allocation code of its own: its initialisation code covers both.
        over = Add(g, "overlay", "vover", QStringLiteral("x=0:y=0:eval=init"), ErrVoverInit, ErrVoverInit, 1);
        Link(vin, 0, over, 0, ErrLinkVinVover);
        Link(voin, 0, over, 1, ErrLinkVoinVover);
    }
    vout = Add(g, "buffersink", "vout", QString(), ErrVoutAlloc, ErrVoutInit);
    if (settings.gpu) {
        // The GPU surface takes 8-bit YUV 4:2:0 only; anything else is converted here rather than shown wrong.
        if (codec->pix_fmt != AV_PIX_FMT_YUV420P) {
            AVFilterContext *format =
                Add(g, "format", "vformat", QStringLiteral("pix_fmts=yuv420p"), ErrVformatAlloc, ErrVformatInit);
            Link(over, 0, format, 0, ErrLinkVoverVout);
            Link(format, 0, vout, 0, ErrLinkVoverVout);
        } else {
            Link(over, 0, vout, 0, ErrLinkVoverVout);
        }
    } else {
        // The scaler has no allocation code of its own either.
        AVFilterContext *scale =
            Add(g, "scale", "vscale",
                QStringLiteral("w=%1:h=%2:force_original_aspect_ratio=decrease:flags=%3")
                    .arg(surfaceWidth)
                    .arg(surfaceHeight)
                    .arg(QLatin1String(ScaleAlgorithm(settings.quality))),
                ErrVscaleInit, ErrVscaleInit);
        // Planar pictures leave the graph: they wait in the player's queue at 1.5 bytes a pixel and become RGB
        // as they leave it (PictureConverter). Scaling into RGB in one pass would also be slower: swscale
        // converts in plain C there, but has vector code for the two steps apart.
        AVFilterContext *format =
            Add(g, "format", "vformat", QStringLiteral("pix_fmts=yuv420p"), ErrVformatAlloc, ErrVformatInit);
        scaler = true;
        // force_original_aspect_ratio=decrease fits the picture inside the surface and keeps its
        // shape. Example: a 1920x1080 picture on an 800x800 surface comes out 800x450.
        Link(over, 0, scale, 0, ErrLinkVoverVscale);
        Link(scale, 0, format, 0, ErrLinkVscaleVformat);
        Link(format, 0, vout, 0, ErrLinkVformatVout);
    }
    // Configuration negotiates formats across the links; a failure throws with FFmpeg's code.
    const int r = avfilter_graph_config(g, nullptr);
    if (r < 0)
        throw EX{ErrVideoGraphConfig, r, {}};
}

// Replaces any previous audio graph with ain, atempo, avolume, aformat and aout on one thread.
// tempo and volume are starting values that Command can change later. aformat converts to the
// rate, sample format and channel count that OutputFormat chose.
void FilterGraphs::BuildAudio(const AVCodecContext *codec, AVRational timeBase, const QAudioFormat &output,
                              const QString &sampleFormat, double tempo, double volume)
{
    audio.reset(avfilter_graph_alloc());
    if (!audio)
        throw EX{ErrAudioGraph, 0, {}};
    AVFilterGraph *g = audio.get();
    g->nb_threads = 1;
    // Only a native-order layout carries a bit mask. For any other order, or an empty mask, the
    // default layout for the channel count is used instead.
    uint64_t mask = codec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codec->ch_layout.u.mask : 0;
    if (mask == 0) {
        AVChannelLayout fallback;
        av_channel_layout_default(&fallback, codec->ch_layout.nb_channels);
        mask = fallback.u.mask;
    }
    const char *formatName = av_get_sample_fmt_name(codec->sample_fmt);
    ain = Add(g, "abuffer", "ain",
              QStringLiteral("sample_rate=%1:sample_fmt=%2:channel_layout=0x%3:time_base=%4/%5")
                  .arg(codec->sample_rate)
                  .arg(QLatin1String(formatName ? formatName : "none"))
                  .arg(mask, 0, 16)
                  .arg(timeBase.num)
                  .arg(timeBase.den),
              ErrAinAlloc, ErrAinInit);
    AVFilterContext *atempo =
        Add(g, "atempo", "atempo", QStringLiteral("tempo=%1").arg(Number(tempo)), ErrAtempoAlloc, ErrAtempoInit);
    AVFilterContext *avolume =
        Add(g, "volume", "avolume", QStringLiteral("volume=%1").arg(Number(volume)), ErrAvolumeAlloc, ErrAvolumeInit);
    // "Nc" asks for N channels in their default layout. Example: one output channel gives "1c".
    AVFilterContext *aformat = Add(g, "aformat", "aformat",
                                   QStringLiteral("sample_rates=%1:sample_fmts=%2:channel_layouts=%3c")
                                       .arg(output.sampleRate())
                                       .arg(sampleFormat)
                                       .arg(output.channelCount()),
                                   ErrAformatAlloc, ErrAformatInit);
    aout = Add(g, "abuffersink", "aout", QString(), ErrAoutAlloc, ErrAoutInit);
    Link(ain, 0, atempo, 0, ErrLinkAinAtempo);
    Link(atempo, 0, avolume, 0, ErrLinkAtempoAvolume);
    Link(avolume, 0, aformat, 0, ErrLinkAvolumeAformat);
    Link(aformat, 0, aout, 0, ErrLinkAformatAout);
    const int r = avfilter_graph_config(g, nullptr);
    if (r < 0)
        throw EX{ErrAudioGraphConfig, r, {}};
}

// Sends the command with value to the named filter at once. vscale and vover go to the video graph
// and every other name goes to the audio graph. Without that graph the call does nothing; a failed
// send throws EX with code and FFmpeg's result.
void FilterGraphs::Command(const char *target, const char *command, double value, int code)
{
    AVFilterGraph *g = (qstrcmp(target, "vscale") == 0 || qstrcmp(target, "vover") == 0) ? video.get() : audio.get();
    if (!g)
        return;
    const QByteArray arg = Number(value).toLatin1();
    const int r = avfilter_graph_send_command(g, target, command, arg.constData(), nullptr, 0, 0);
    if (r < 0)
        throw EX{code, r, {}};
}

// Also clears inits, so the next build records only its own filters.
void FilterGraphs::Reset()
{
    vin = voin = vout = ain = aout = nullptr;
    scaler = false;
    video.reset();
    audio.reset();
    inits.clear();
}
