/*
 * Encodes pictures to H.264 through libx264 and sound to AAC through FFmpeg, appending each
 * packet, its time in microseconds and, for video, its key flag to a VideoTrack or AudioTrack.
 * Each encoder is opened once, then Encode runs once per decoded frame, and a last Encode with a
 * null frame flushes everything that is still held. The first Encode call copies the codec header
 * from extradata into the track's config, which is why Open asks for a global header. Video frames
 * are scaled to the encoder's even size and pixel format. Sound is converted into a FIFO and cut
 * into encoder-sized blocks, and the running sample count serves as their timestamp.
 */
#include "encoder.h"

#include "h264.h"

extern "C" {
#include <libavutil/opt.h>
}

// The buffer starts zeroed, so the text is terminated even if av_strerror writes nothing into it.
QString AvError(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

namespace {

// Converts a timestamp to microseconds. For example, pts 3 in time base 1/30 gives 100000.
int64_t Micro(int64_t pts, AVRational timeBase) { return av_rescale_q(pts, timeBase, AVRational{1, 1000000}); }

// A zero code gives the bare message, and any other code adds FFmpeg's text for it. It always
// returns false, so callers can return it directly.
bool Fail(QString *error, const QString &what, int code)
{
    *error = code ? QStringLiteral("%1: %2").arg(what, AvError(code)) : what;
    return false;
}

}  // namespace

bool VideoEncoder::Open(int width, int height, AVRational timeBase, AVRational fps, bool low, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return Fail(error, QStringLiteral("FFmpeg has no libx264 encoder"), 0);
    ctx.reset(avcodec_alloc_context3(codec));
    scaled = av::NewFrame();
    packet = av::NewPacket();
    if (!ctx || !scaled || !packet)
        return Fail(error, QStringLiteral("out of memory"), 0);
    // Clearing the low bit makes both sides even, as 4:2:0 chroma needs; 641x361 becomes 640x360.
    ctx->width = width & ~1;
    ctx->height = height & ~1;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = timeBase;
    ctx->framerate = fps;
    ctx->max_b_frames = 0;  // the container gives every packet one timestamp for decoding and showing
    // Key frames come about every two seconds. 30/1 fps gives 60, and 29.97 gives int(60.44) = 60.
    // The max keeps very low rates at 1 or more.
    ctx->gop_size = std::max(1, int(2 * av_q2d(fps) + 0.5));
    // With a global header the parameter sets go into extradata, which Encode turns into the
    // track's avcC config on its first call.
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ctx->thread_count = 2;
    av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
    av_opt_set(ctx->priv_data, "crf", low ? "30" : "23", 0);
    // Closed GOPs, so every key frame decodes without the pictures before it.
    av_opt_set(ctx->priv_data, "x264-params", "open-gop=0", 0);
    if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0)
        return Fail(error, QStringLiteral("cannot open libx264"), r);
    // The scaled frame is allocated once, at the encoder's size and format, and reused for every
    // picture.
    scaled->format = ctx->pix_fmt;
    scaled->width = ctx->width;
    scaled->height = ctx->height;
    if (int r = av_frame_get_buffer(scaled.get(), 0); r < 0)
        return Fail(error, QStringLiteral("out of memory"), r);
    return true;
}

bool VideoEncoder::Encode(const AVFrame *frame, VideoTrack &out, QString *error)
{
    // Config is empty only on the first call. Extradata already exists at that point because
    // avcodec_open2 filled it.
    if (out.config.isEmpty()) {
        out.config = h264::MakeAvcC(ctx->extradata, ctx->extradata_size);
        out.pixelFormat = ctx->pix_fmt;
        out.width = ctx->width;
        out.height = ctx->height;
    }
    int r;
    if (frame) {
        // FFmpeg frees the old context whenever it hands back another one (or none).
        sws.reset(sws_getCachedContext(sws.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                       ctx->width, ctx->height, ctx->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!sws)
            return Fail(error, QStringLiteral("cannot scale the pictures"), 0);
        // The encoder may still hold the previous buffer, so writing into it directly could change
        // a picture that has not been encoded yet.
        if ((r = av_frame_make_writable(scaled.get())) < 0)
            return Fail(error, QStringLiteral("out of memory"), r);
        sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, scaled->data, scaled->linesize);
        // The frame's pts is taken as it is, in the time base given to Open.
        scaled->pts = frame->pts;
        r = avcodec_send_frame(ctx.get(), scaled.get());
    } else {
        // A null frame starts the flush, and Drain then collects every packet that remains.
        r = avcodec_send_frame(ctx.get(), nullptr);
    }
    if (r < 0)
        return Fail(error, QStringLiteral("video encoding failed"), r);
    return Drain(out, error);
}

bool VideoEncoder::Drain(VideoTrack &out, QString *error)
{
    for (;;) {
        // EAGAIN means the encoder needs more input and EOF means the flush is complete. Both are
        // normal ends of the loop.
        const int r = avcodec_receive_packet(ctx.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return Fail(error, QStringLiteral("video encoding failed"), r);
        // Packets are rewritten as length-prefixed NAL units to match the avcC config.
        out.packets.push_back(h264::ToLengthPrefixed(packet->data, packet->size));
        out.times.push_back(Micro(packet->pts, ctx->time_base));
        out.keys.push_back(packet->flags & AV_PKT_FLAG_KEY);
        av_packet_unref(packet.get());
    }
}

bool AudioEncoder::Open(int sampleRate, int channels, bool low, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return Fail(error, QStringLiteral("FFmpeg has no AAC encoder"), 0);
    ctx.reset(avcodec_alloc_context3(codec));
    block = av::NewFrame();
    packet = av::NewPacket();
    if (!ctx || !block || !packet)
        return Fail(error, QStringLiteral("out of memory"), 0);
    // Planar float samples. The FIFO, the conversion target and every block sent to the encoder
    // all use this format.
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->sample_rate = sampleRate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    // The rate is per channel: low quality with 2 channels gives 96000.
    ctx->bit_rate = (low ? 48000 : 96000) * channels;
    // With this time base a pts is a count of samples, which is what Push stamps.
    ctx->time_base = AVRational{1, sampleRate};
    ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0)
        return Fail(error, QStringLiteral("cannot open the AAC encoder"), r);
    fifo.reset(av_audio_fifo_alloc(ctx->sample_fmt, channels, ctx->frame_size * 4));
    if (!fifo)
        return Fail(error, QStringLiteral("out of memory"), 0);
    return true;
}

bool AudioEncoder::Encode(const AVFrame *frame, AudioTrack &out, QString *error)
{
    if (out.config.isEmpty()) {
        out.config = QByteArray(reinterpret_cast<const char *>(ctx->extradata), ctx->extradata_size);
        out.sampleFormat = ctx->sample_fmt;
        out.channels = ctx->ch_layout.nb_channels;
        out.sampleRate = ctx->sample_rate;
    }
    // The converter is built from the first frame's layout, format and rate and is never rebuilt.
    // Later frames are converted with those settings.
    if (frame && !swr) {
        SwrContext *made = nullptr;
        const int r = swr_alloc_set_opts2(&made, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate,
                                          const_cast<AVChannelLayout *>(&frame->ch_layout),
                                          AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        swr.reset(made);
        if (r < 0 || swr_init(swr.get()) < 0) {
            swr.reset();  // the next frame tries again rather than converting through a half-made context
            return Fail(error, QStringLiteral("cannot convert the sound"), r);
        }
    }
    if (swr) {
        // Room covers this input plus whatever the converter still holds. With a null frame, the
        // input is zero samples and the call asks only for what is left.
        const int room = int(swr_get_out_samples(swr.get(), frame ? frame->nb_samples : 0));
        if (room > 0) {
            uint8_t **planes = nullptr;
            if (av_samples_alloc_array_and_samples(&planes, nullptr, ctx->ch_layout.nb_channels, room,
                                                   ctx->sample_fmt, 0) < 0)
                return Fail(error, QStringLiteral("out of memory"), 0);
            // A null input makes swr_convert hand out its buffered samples.
            const int got = swr_convert(swr.get(), planes, room, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                        frame ? frame->nb_samples : 0);
            if (got > 0)
                av_audio_fifo_write(fifo.get(), reinterpret_cast<void **>(planes), got);
            // Frees the sample buffer first and then the array of plane pointers.
            av_freep(&planes[0]);
            av_freep(&planes);
            if (got < 0)
                return Fail(error, QStringLiteral("cannot convert the sound"), got);
        }
    }
    // The final flag is set only when flushing, so the last short block is encoded only then.
    if (!Push(error, out, frame == nullptr))
        return false;
    if (!frame) {
        if (int r = avcodec_send_frame(ctx.get(), nullptr); r < 0)
            return Fail(error, QStringLiteral("audio encoding failed"), r);
        return Drain(out, error);
    }
    return true;
}

// Whole encoder frames out of the FIFO; at the end also the last, shorter one.
bool AudioEncoder::Push(QString *error, AudioTrack &out, bool final)
{
    // Samples per encoder frame. Full blocks of this size are cut from the FIFO.
    const int size = ctx->frame_size;
    // With frame size 1024 and 2500 samples waiting, two blocks of 1024 go out. The other 452 wait
    // for more input, or go out as one short block when final is set.
    while (av_audio_fifo_size(fifo.get()) >= size || (final && av_audio_fifo_size(fifo.get()) > 0)) {
        const int n = std::min(size, av_audio_fifo_size(fifo.get()));
        // Unref drops the previous buffer, which the encoder may still reference, so get_buffer
        // allocates a fresh one.
        av_frame_unref(block.get());
        block->nb_samples = n;
        block->format = ctx->sample_fmt;
        block->sample_rate = ctx->sample_rate;
        av_channel_layout_copy(&block->ch_layout, &ctx->ch_layout);
        if (int r = av_frame_get_buffer(block.get(), 0); r < 0)
            return Fail(error, QStringLiteral("out of memory"), r);
        av_audio_fifo_read(fifo.get(), reinterpret_cast<void **>(block->data), n);
        // The pts is the running sample count, so there are no gaps between blocks.
        block->pts = samples;
        samples += n;
        if (int r = avcodec_send_frame(ctx.get(), block.get()); r < 0)
            return Fail(error, QStringLiteral("audio encoding failed"), r);
        if (!Drain(out, error))
            return false;
    }
    return true;
}

bool AudioEncoder::Drain(AudioTrack &out, QString *error)
{
    for (;;) {
        const int r = avcodec_receive_packet(ctx.get(), packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return Fail(error, QStringLiteral("audio encoding failed"), r);
        // AAC packets are copied as they come, without rewriting.
        out.packets.emplace_back(reinterpret_cast<const char *>(packet->data), packet->size);
        out.times.push_back(Micro(packet->pts, ctx->time_base));
        av_packet_unref(packet.get());
    }
}
