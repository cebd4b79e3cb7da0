#pragma once
#include "player/av.h"

#include <QAudioFormat>
#include <QMap>
#include <QString>

class QImage;

// What shapes the graphs: the settings' values, copied when the item was opened (ItemSettings).
struct GraphSettings {
    bool gpu = false;      // the GPU surface scales and converts
    int quality = 1;       // scaler: 1 bicubic, 2 bilinear, 3 neighbor
    bool amplify = false;  // volume = (amplify + 1) x gain
    bool mono = false;
    int sampleRate = 0;    // 0: the device's preferred rate
    QString sampleType = QStringLiteral("Auto");
};

// The video and audio filter graphs of one item. Built, fed, drained and commanded on the decoder thread only;
// every failure throws EX with its code. Frames pulled from the sinks belong to the caller.
class FilterGraphs {
public:
    // The output format for the device from its preferred format and the settings; sampleFormat receives
    // FFmpeg's name for it ("s16", "s32", "u8", "flt").
    static QAudioFormat OutputFormat(const QAudioFormat &preferred, int decoderChannels, int decoderRate,
                                     const GraphSettings &settings, QString *sampleFormat);
    static const char *ScaleAlgorithm(int quality);
    static QString Number(double value);  // up to six significant digits
    // Whether nothing of an overlay image would show: no pixels, or every pixel fully transparent.
    static bool Invisible(const QImage &image);

    // overlay: the image composited onto every picture; null for none (no overlay input then, OverlayIn is
    // null).
    void BuildVideo(const AVCodecContext *codec, AVRational timeBase, const AVFrame *overlay, int surfaceWidth,
                    int surfaceHeight, const GraphSettings &settings);
    void BuildAudio(const AVCodecContext *codec, AVRational timeBase, const QAudioFormat &output,
                    const QString &sampleFormat, double tempo, double volume);
    void Reset();

    // Run-time commands; failures throw EX with the given code.
    void Command(const char *target, const char *command, double value, int code);

    bool HasVideo() const { return bool(video); }
    // False when the GPU surface scales. With the scaler, pictures leave the graph at the surface's size in
    // planar YUV 4:2:0 and PictureConverter makes them RGB32 for the CPU surface.
    bool HasScaler() const { return scaler; }
    bool HasAudio() const { return bool(audio); }
    AVFilterContext *VideoIn() const { return vin; }
    AVFilterContext *OverlayIn() const { return voin; }
    AVFilterContext *VideoOut() const { return vout; }
    AVFilterContext *AudioIn() const { return ain; }
    AVFilterContext *AudioOut() const { return aout; }
    // The initialisation text each named filter got, for diagnostics.
    const QMap<QString, QString> &Inits() const { return inits; }

private:
    AVFilterContext *Add(AVFilterGraph *graph, const char *filter, const char *name, const QString &args,
                         int allocCode, int initCode, int threads = 0);
    static void Link(AVFilterContext *from, int pad, AVFilterContext *to, int toPad, int code);
    static QString BufferArgs(int width, int height, int format, AVRational sar, AVRational timeBase);

    av::Graph video;
    av::Graph audio;
    AVFilterContext *vin = nullptr, *voin = nullptr, *vout = nullptr, *ain = nullptr, *aout = nullptr;
    QMap<QString, QString> inits;
    bool scaler = false;
};
