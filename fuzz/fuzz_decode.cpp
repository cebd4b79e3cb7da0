// The whole decode path of a media file: the container through the byte reader, the H.264 and AAC
// decoders set up as the player sets them up, and both filter graphs fed and drained. A seek in the
// middle sends everything through a flush as well. Work per input is bounded.
#include "fuzz/fuzzsupport.h"
#include "player/decoder.h"
#include "player/filtergraphs.h"
#include "player/playerror.h"

#include <QAudioFormat>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace {
constexpr int kMaxPackets = 400;
constexpr int kSeekAt = 40;
constexpr int kClipSamples = 6 * 44100;

av::Codec OpenDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    av::Codec context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return {};
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    return context;
}

// A transparent overlay, as the player uses when the course has no image.
av::Frame Overlay()
{
    av::Frame frame = av::NewFrame();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = frame->height = 2;
    frame->sample_aspect_ratio = AVRational{1, 1};
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    for (int y = 0; y < 2; ++y)
        memset(frame->data[0] + y * frame->linesize[0], 0, 8);
    return frame;
}

void Drain(AVFilterContext *sink)
{
    av::Frame out = av::NewFrame();
    while (av_buffersink_get_frame(sink, out.get()) >= 0)
        av_frame_unref(out.get());
}

// The settings a user may pick, chosen by the input's last byte.
GraphSettings Settings(uint8_t pick)
{
    static const char *const types[] = {"Auto", "Int16", "Int32", "Float", "UInt8"};
    GraphSettings s;
    s.gpu = pick & 1;
    s.quality = 1 + (pick >> 1) % 3;
    s.mono = pick & 8;
    s.amplify = pick & 16;
    s.sampleRate = (pick & 32) ? 48000 : 0;
    s.sampleType = QString::fromLatin1(types[(pick >> 6) % 5]);
    return s;
}

void Play(AVFormatContext *input, const GraphSettings &settings)
{
    if (avformat_find_stream_info(input, nullptr) < 0)
        return;
    AVStream *audioStream = nullptr, *videoStream = nullptr;
    av::Codec audio, video;
    FilterGraphs graphs;
    av::Frame overlay = Overlay();
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audioStream) {
            audio = OpenDecoder(stream);
            if (!audio)
                return;
            QAudioFormat preferred;
            preferred.setSampleRate(44100);
            preferred.setChannelCount(2);
            preferred.setSampleType(QAudioFormat::SignedInt);
            preferred.setSampleSize(16);
            QString sampleFormat;
            const QAudioFormat format = FilterGraphs::OutputFormat(
                preferred, audio->ch_layout.nb_channels, audio->sample_rate, settings, &sampleFormat);
            graphs.BuildAudio(audio.get(), stream->time_base, format, sampleFormat, 1.5,
                              settings.amplify + 1);
            audioStream = stream;
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !videoStream) {
            video = OpenDecoder(stream);
            if (!video || !overlay)
                return;
            graphs.BuildVideo(video.get(), stream->time_base, overlay.get(), 64, 48, settings);
            videoStream = stream;
        }
    }
    if (graphs.HasAudio())
        graphs.Command("atempo", "tempo", 0.75, 704);
    if (graphs.HasScaler()) {
        graphs.Command("vscale", "w", 40, 702);
        graphs.Command("vscale", "h", 30, 703);
    }
    av::Packet packet = av::NewPacket();
    av::Frame frame = av::NewFrame();
    int64_t lastVideo = INT64_MIN;
    bool sought = false;
    for (int n = 0; n < kMaxPackets; ++n) {
        if (n == kSeekAt && !sought) {
            sought = true;
            AVStream *stream = videoStream ? videoStream : audioStream;
            if (stream) {
                av_seek_frame(input, stream->index, stream->duration > 0 ? stream->duration / 3 : 0,
                              videoStream ? AVSEEK_FLAG_BACKWARD : AVSEEK_FLAG_ANY);
                if (video)
                    avcodec_flush_buffers(video.get());
                if (audio)
                    avcodec_flush_buffers(audio.get());
                avformat_flush(input);
            }
        }
        av_packet_unref(packet.get());
        const int r = av_read_frame(input, packet.get());
        if (r == AVERROR(EAGAIN))
            continue;
        if (r == AVERROR_EOF && !sought) {
            n = kSeekAt - 1;  // a short file still goes through the seek once
            continue;
        }
        if (r < 0)
            break;
        if (audioStream && packet->stream_index == audioStream->index) {
            // A clip reference is answered from the player's own clip, never decoded.
            if (Decoder::ClipOffset(packet.get(), 44100, kClipSamples) != -1)
                continue;
            if (avcodec_send_packet(audio.get(), packet.get()) < 0)
                continue;
            while (avcodec_receive_frame(audio.get(), frame.get()) >= 0) {
                if (av_buffersrc_add_frame_flags(graphs.AudioIn(), frame.get(),
                                                 AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT) >= 0)
                    Drain(graphs.AudioOut());
                av_frame_unref(frame.get());
            }
        } else if (videoStream && packet->stream_index == videoStream->index) {
            if (avcodec_send_packet(video.get(), packet.get()) < 0)
                continue;
            while (avcodec_receive_frame(video.get(), frame.get()) >= 0) {
                // The overlay's frame sync wants rising times, as the player gives it.
                const int64_t pts = std::max(frame->best_effort_timestamp, lastVideo == INT64_MIN ? 0 : lastVideo + 1);
                lastVideo = pts;
                frame->pts = overlay->pts = pts;
                if (av_buffersrc_add_frame_flags(graphs.OverlayIn(), overlay.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
                    av_buffersrc_add_frame_flags(graphs.VideoIn(), frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
                    return;
                Drain(graphs.VideoOut());
                av_frame_unref(frame.get());
            }
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Media media;
    if (!media.Open(data, size) || !media.Input())
        return 0;
    try {
        Play(media.Input(), Settings(data[size - 1]));
    } catch (const EX &) {
        // A graph the input's streams cannot be given ends the item with an error: the expected outcome.
    }
    return 0;
}
