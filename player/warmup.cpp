#include "player/warmup.h"

#include "player/av.h"
#include "player/player.h"
#include "base/playerror.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace {

av::Codec OpenDecoder(AVCodecID id)
{
    const AVCodec *codec = avcodec_find_decoder(id);
    av::Codec context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context)
        return context;
    context->thread_count = 1;
    if (id == AV_CODEC_ID_AAC) {
        context->sample_rate = 44100;
        av_channel_layout_default(&context->ch_layout, 2);
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        context.reset();
    return context;
}

// Builds both graphs for a small picture and a stereo stream and sends one frame through each, so that
// the scaler's and the converters' tables exist before the first item needs them.
void WarmGraphs(const QAudioFormat &output, const QString &sampleFormat, const GraphSettings &settings)
{
    av::Codec video(avcodec_alloc_context3(nullptr));
    av::Codec audio(avcodec_alloc_context3(nullptr));
    av::Frame picture = av::NewFrame();
    av::Frame sound = av::NewFrame();
    av::Frame out = av::NewFrame();
    if (!video || !audio || !picture || !sound || !out)
        return;
    video->width = 64;
    video->height = 36;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->sample_aspect_ratio = AVRational{1, 1};
    audio->sample_rate = 44100;
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&audio->ch_layout, 2);
    FilterGraphs graphs;
    try {
        graphs.BuildVideo(video.get(), AVRational{1, 1000000}, nullptr, 32, 18, settings);
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        picture->pts = 0;
        if (av_frame_get_buffer(picture.get(), 0) == 0 &&
            av_buffersrc_add_frame_flags(graphs.VideoIn(), picture.get(), 0) == 0)
            av_buffersink_get_frame(graphs.VideoOut(), out.get());
        av_frame_unref(out.get());
        if (output.isValid()) {
            graphs.BuildAudio(audio.get(), AVRational{1, 44100}, output, sampleFormat, 1.0, 1.0);
            sound->format = audio->sample_fmt;
            sound->sample_rate = audio->sample_rate;
            av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
            sound->nb_samples = 1024;
            sound->pts = 0;
            if (av_frame_get_buffer(sound.get(), 0) == 0) {
                av_samples_set_silence(sound->extended_data, 0, 1024, 2, AV_SAMPLE_FMT_FLTP);
                if (av_buffersrc_add_frame_flags(graphs.AudioIn(), sound.get(), 0) == 0)
                    av_buffersink_get_frame(graphs.AudioOut(), out.get());
            }
        }
    } catch (const EX &) {
        // The item's own graphs report what fails.
    }
}

}  // namespace

void WarmPlayback(const QString &device, const GraphSettings &settings)
{
    const QAudioDeviceInfo chosen = Player::ChooseDevice(device);
    QString sampleFormat;
    const QAudioFormat output = FilterGraphs::OutputFormat(chosen.preferredFormat(), 2, 44100, settings,
                                                           &sampleFormat);
    // The first output stream of a process costs far more than later ones: one is opened and closed again
    // without a sample written, so nothing is heard.
    if (!chosen.isNull() && output.isValid()) {
        QAudioOutput probe(chosen, output);
        probe.setBufferSize(output.bytesForDuration(100000));
        probe.start();
        probe.stop();
    }
    OpenDecoder(AV_CODEC_ID_H264);
    OpenDecoder(AV_CODEC_ID_AAC);
    WarmGraphs(output, sampleFormat, settings);
}
