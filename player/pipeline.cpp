#include "player/pipeline.h"

#include "player/fetcher.h"
#include "player/framequeue.h"
#include "player/mediafile.h"
#include "player/nolt.h"
#include "player/seekflags.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace {
constexpr int kPollMs = 50;
constexpr int kHeaderRead = 186;
constexpr int kHeaderMin = 184;
constexpr int kClipSourceRate = 8000;
constexpr int kClipSeconds = 6;
constexpr int kClipBlock = 1024;
constexpr int kClipFlag = 0x20;
constexpr unsigned kStarved = 3;  // queued frames at or below which video is dropped
constexpr int64_t kProbeBytes = 32;  // FFmpeg's smallest analysis size
}  // namespace

Pipeline::Pipeline(PlayControl &control, MediaFile &file, FrameQueue &queue)
    : control(control), file(file), queue(queue), reader(file, control.stop, control.seekPending),
      packet(av::NewPacket()), videoFrame(av::NewFrame()), audioFrame(av::NewFrame()), clipFrame(av::NewFrame())
{
    QFile clip(QStringLiteral(":/file/aud.pcm"));
    if (clip.open(QIODevice::ReadOnly))
        clipSource = clip.readAll();
    ByteReader::Hooks hooks;
    hooks.drainWait = [this] { this->queue.DrainWait(); };
    hooks.loading = [this](double fraction, const QString &message) { Loading(fraction, message); };
    hooks.cacheMiB = [this] { return item.cacheMiB; };
    reader.SetHooks(std::move(hooks));
}

// The caller closes the item first (Close stops the queue, which may be gone by now).
Pipeline::~Pipeline() = default;

void Pipeline::SetFetcher(Fetcher *source)
{
    fetcher = source;
    reader.SetFetcher(source);
}

void Pipeline::Loading(double fraction, const QString &message)
{
    if (events.loading)
        events.loading(fraction, message);
}

void Pipeline::Reset()
{
    reader.Reset(0, 0);
    searchCache = 0;
    frameCounter = 0;
    lastOverlaySecond = -1;
    control.available = -1;
    control.lastSecond = -1;
    control.durationSeconds = -1;
    control.seeked = false;  // a jump of the previous item that was never reported
    resumeSecond = 0;
}

EX Pipeline::Play(const MediaRef &media, int resume, const ItemSettings &settings,
                  const std::function<void(int, int)> &started)
{
    item = settings;
    try {
        OpenItem(media);
        resumeSecond = resume;
        SetUpStreams();
        if (control.stop)
            throw EX{};
        control.opened = true;
        AvailableSeconds();  // a seek asked for on Started must find the seconds on disk known
        if (videoStream && !queue.Playing())
            queue.SetResync();  // paused while it loaded: the first picture still shows
        if (started)
            started(videoCodec ? videoCodec->width : 0, videoCodec ? videoCodec->height : 0);
        Resume(resumeSecond);
        Loop();
    } catch (const EX &ex) {
        return ex;
    }
    return EX{};
}

void Pipeline::OpenItem(const MediaRef &media)
{
    const bool low = item.lowVariant && media.size[1] != 0;
    const int variant = low ? 1 : 0;
    const QString name = QString::fromLatin1(media.mid.toHex()) + (low ? QStringLiteral("L") : QString());
    if (!file.Open(QDir(item.courseFolder).filePath(name + QStringLiteral(".nolt"))))
        throw EX{ErrFileOpen, file.Error(), {}};
    fetcher->SetPathPrefix(item.pathPrefix);
    if (!fetcher->StartFile(name, media.size[variant], media.cdn[variant]))
        WaitForHeader();
    ReadHeader(media.size[variant]);
    if (control.stop)
        throw EX{};
    OpenContainer();
}

// A first write on a slow link may hold only part of the header: wait for all of it, unless no more will come.
void Pipeline::WaitForHeader()
{
    while (!fetcher->HeaderReady() || (fetcher->Received() < kHeaderRead && fetcher->Busy())) {
        if (control.stop)
            throw EX{};
        if (int code = fetcher->Error())
            throw EX{code, file.Error(), {}};
        Loading(0, fetcher->Message());
        QThread::msleep(kPollMs);
    }
    // A transfer that failed ends its wait by no longer being busy: its code, not a short header, is the cause.
    if (int code = fetcher->Error())
        throw EX{code, file.Error(), {}};
}

void Pipeline::ReadHeader(qint64 containerSize)
{
    char header[kHeaderRead];
    const qint64 got = file.ReadAt(0, header, kHeaderRead);
    if (got < 0)
        throw EX{ErrFileRead, file.Error(), {}};
    if (got < kHeaderMin)
        throw EX{ErrFileRead, ShortHeaderValue, {}};
    control.formatVersion = quint8(header[0]);
    if (control.formatVersion > kNewestMediaVersion)
        throw EX{ErrNewerFile, 0, {}};
    const int headerSize = control.formatVersion == 0 || control.formatVersion == 2 ? 186 : 184;
    reader.Reset(headerSize, containerSize);
}

EX Pipeline::ReaderFailure(int code, int value) const
{
    return reader.Failed() ? reader.Failure() : EX{code, value, {}};
}

void Pipeline::OpenContainer()
{
    av::Input context(avformat_alloc_context());
    if (!context)
        throw EX{ErrNoFormatContext, 0, {}};
    AVIOContext *io = reader.Create();
    if (!io)
        throw EX{ErrNoByteReader, 0, {}};
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The format is named here: FFmpeg 5.1 has no way to put an own demuxer where probing finds it.
    AVFormatContext *raw = context.release();
    int r = avformat_open_input(&raw, nullptr, nolt::Format(), nullptr);
    context.reset(raw);  // null after a failure: FFmpeg has freed it
    if (r < 0)
        throw ReaderFailure(ErrOpenInput, r);
    // The header declares every stream parameter the engine uses, so the analysis may stop at the first packet.
    // Unbounded, it decodes the first seven pictures (to guess H.264's reorder delay) only to throw them away.
    context->probesize = kProbeBytes;
    r = avformat_find_stream_info(context.get(), nullptr);
    // The analysis stops quietly when a read ends the item (a stop, a fetcher error).
    if (r < 0 || reader.Failed())
        throw ReaderFailure(ErrStreamInfo, r);
    if (control.stop)
        throw EX{};
    control.durationSeconds = int(context->duration / AV_TIME_BASE);
    input = std::move(context);
}

void Pipeline::Close()
{
    queue.Stop();
    control.opened = false;
    if (fetcher)
        fetcher->StopFile();
    file.Close();
    videoStream = audioStream = nullptr;
    graphs.Reset();
    videoCodec.reset();
    audioCodec.reset();
    overlayFrame.reset();
    input.reset();
    reader.Release();
}

int Pipeline::AvailableSeconds()
{
    int candidate = -1;
    if (control.opened) {
        const nolt::State *st = nolt::StateOf(input.get());
        const qint64 received = fetcher->Received();
        candidate = control.durationSeconds;
        if (st && received < reader.FileSize()) {
            const qint64 headerSize = reader.HeaderSize();
            for (uint32_t i = searchCache; i < st->audioCount; ++i)
                if (st->audio[i].pos + headerSize >= received) {
                    if (i > 0)
                        searchCache = i - 1;
                    candidate = i > 0 ? int(st->audio[i - 1].timestamp / AV_TIME_BASE) : 0;
                    break;
                }
        }
    }
    int known = control.available;
    while (candidate > known)
        if (control.available.compare_exchange_weak(known, candidate)) {
            if (events.downloading)
                events.downloading(candidate);
            break;
        }
    return control.available;
}

void Pipeline::Resume(int second)
{
    // A seek asked for on Started is the newer wish: the remembered position must not overwrite its target.
    if (control.seekPending)
        return;
    if (second < AvailableSeconds() && control.durationSeconds - second > 30) {
        control.seekTarget = second;
        if (second != 0) {
            control.seekFlags = SeekNearest;  // not the direction of the previous item's last jump
            control.seekPending = true;
        }
    }
}

void Pipeline::SetUpStreams()
{
    decodedAudio = false;
    packetsRead = 0;
    packetsAtEnd = -1;
    videoShift = 0;
    lastVideoIn = INT64_MIN;
    // The audio stream comes first, so the player runs before the video is set up.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (control.stop)
            throw EX{};
        AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audioStream)
            SetUpAudio(stream);
        else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !videoStream)
            SetUpVideo(stream);
    }
}

void Pipeline::SetUpVideo(AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw EX{ErrVideoNoDecoder, 0, {}};
    videoCodec.reset(avcodec_alloc_context3(codec));
    if (!videoCodec)
        throw EX{ErrVideoNoContext, 0, {}};
    int r = avcodec_parameters_to_context(videoCodec.get(), stream->codecpar);
    if (r < 0)
        throw EX{ErrVideoParameters, r, {}};
    videoCodec->thread_count = 1;
    videoCodec->thread_type = FF_THREAD_FRAME;
    r = avcodec_open2(videoCodec.get(), codec, nullptr);
    if (r < 0)
        throw EX{ErrVideoOpen, r, {}};
    videoStream = stream;
    overlayFrame = OverlayImage();
    // The scaler is built at the surface's size as it is now, so a resize asked for before needs no command
    // (each one rebuilds the scaler). The flag goes first: a resize from now on still gets its commands.
    control.sizePending = false;
    graphs.BuildVideo(videoCodec.get(), stream->time_base, overlayFrame.get(), control.surfaceWidth,
                      control.surfaceHeight, item.graphs);
    queue.SetConvertPictures(graphs.HasScaler());
}

void Pipeline::SetUpAudio(AVStream *stream)
{
    audioStream = stream;
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw EX{ErrAudioNoDecoder, 0, {}};
    audioCodec.reset(avcodec_alloc_context3(codec));
    if (!audioCodec)
        throw EX{ErrAudioNoContext, 0, {}};
    audioCodec->thread_count = 1;
    int r = avcodec_parameters_to_context(audioCodec.get(), stream->codecpar);
    if (r < 0)
        throw EX{ErrAudioParameters, r, {}};
    r = avcodec_open2(audioCodec.get(), codec, nullptr);
    if (r < 0)
        throw EX{ErrAudioOpen, r, {}};
    if (audioCodec->sample_rate != clipRate)
        ConvertClip(audioCodec->sample_rate);

    const GraphSettings &settings = item.graphs;
    const QAudioDeviceInfo device = queue.Device(item.device);
    QString sampleFormat;
    const QAudioFormat format =
        FilterGraphs::OutputFormat(queue.Preferred(device), audioCodec->ch_layout.nb_channels,
                                   audioCodec->sample_rate, settings, &sampleFormat);
    graphs.BuildAudio(audioCodec.get(), stream->time_base, format, sampleFormat, control.rate,
                      (settings.amplify + 1) * control.gain);
    queue.Start(device, format);
}

void Pipeline::ConvertClip(int rate)
{
    clipBuffer.assign(size_t(kClipSeconds) * size_t(rate), 0.0f);
    clipRate = rate;
    SwrContext *raw = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    const int made = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, rate, &mono, AV_SAMPLE_FMT_S16,
                                         kClipSourceRate, 0, nullptr);
    av::Resampler swr(raw);
    if (made < 0)
        return;  // the clip stays silent
    if (swr_init(swr.get()) < 0)
        return;
    const int inSamples = clipSource.size() / 2;
    const uint8_t *in = reinterpret_cast<const uint8_t *>(clipSource.constData());
    auto *out = reinterpret_cast<uint8_t *>(clipBuffer.data());
    const int room = int(clipBuffer.size());
    const int got = swr_convert(swr.get(), &out, room, &in, inSamples);
    if (got > 0 && got < room) {
        out += size_t(got) * sizeof(float);
        swr_convert(swr.get(), &out, room - got, nullptr, 0);
    }
}

// The course's first overlay image as an RGBA frame; none when there is no image or nothing of it shows.
av::Frame Pipeline::OverlayImage() const
{
    const QVector<QImage> &overlays = item.overlays;
    if (overlays.isEmpty() || overlays.first().isNull())
        return nullptr;
    const QImage image = overlays.first().convertToFormat(QImage::Format_RGBA8888);
    if (FilterGraphs::Invisible(image))
        return nullptr;
    av::Frame frame = av::NewFrame();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = image.width();
    frame->height = image.height();
    frame->sample_aspect_ratio = AVRational{1, 1};
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw EX{ErrOverlayFrame, AVERROR(ENOMEM), {}};
    for (int y = 0; y < image.height(); ++y)
        memcpy(frame->data[0] + y * frame->linesize[0], image.constScanLine(y), size_t(image.width()) * 4);
    return frame;
}

void Pipeline::Loop()
{
    while (!control.stop) {
        if (control.seekPending)
            SeekNow();
        Commands();
        av_packet_unref(packet.get());
        const int r = av_read_frame(input.get(), packet.get());
        if (r < 0) {
            if (control.stop)
                break;
            if (r == AVERROR(EAGAIN))
                continue;
            if (r != AVERROR_EOF)
                throw reader.Failed() ? reader.Failure() : EX{ErrReadPacket, r, {}};
            EndOfItem();
            continue;
        }
        ++packetsRead;
        if (events.packet)
            events.packet(packet.get());
        if (audioStream && packet->stream_index == audioStream->index)
            AudioPacket();
        else if (videoStream && packet->stream_index == videoStream->index)
            VideoPacket();
    }
}

void Pipeline::Commands()
{
    // The graph decides, not the setting: a change of vgpu applies from the next item. Each flag is claimed
    // before its value is read, so a change that lands meanwhile raises it again and is sent next time.
    if (graphs.HasScaler() && control.sizePending.exchange(false)) {
        graphs.Command("vscale", "w", control.surfaceWidth, ErrScaleWidth);
        graphs.Command("vscale", "h", control.surfaceHeight, ErrScaleHeight);
    }
    if (control.ratePending.exchange(false))
        graphs.Command("atempo", "tempo", control.rate, ErrTempo);
    if (control.gainPending.exchange(false))
        graphs.Command("avolume", "volume", (item.graphs.amplify + 1) * control.gain, ErrVolume);
}

void Pipeline::SeekNow()
{
    AVStream *stream = videoStream ? videoStream : audioStream;
    int64_t target = av_rescale_q(int64_t(control.seekTarget) * AV_TIME_BASE, AV_TIME_BASE_Q, stream->time_base);
    target = qBound<int64_t>(0, target, stream->duration > 0 ? stream->duration : target);
    if (videoStream) {
        av_seek_frame(input.get(), stream->index, target, control.seekFlags);
        avcodec_flush_buffers(videoCodec.get());
        queue.Clear();
        queue.SetResync();
    } else {
        av_seek_frame(input.get(), stream->index, target, AVSEEK_FLAG_ANY);
    }
    avcodec_flush_buffers(audioCodec.get());
    avformat_flush(input.get());
    avio_flush(input->pb);
    frameCounter = 0;
    control.seekPending = false;
    control.seeked = true;
}

void Pipeline::EndOfItem()
{
    // The rewind found nothing to play (the input ends where it lands): wait for the user instead of ending
    // the item again at once, which would spin a core and flood the GUI.
    const bool nothingSinceEnd = packetsAtEnd == packetsRead;
    packetsAtEnd = packetsRead;
    if (nothingSinceEnd) {
        QThread::msleep(kPollMs);
        return;
    }
    queue.DrainWait();
    if (events.playing)
        events.playing(-2, false);
    if (!control.stop && queue.Running())
        queue.SetPlaying(false);
    if (!control.seekPending && control.opened) {
        control.seekTarget = 0;
        if (control.available >= 0) {
            control.seekFlags = SeekNearest;
            control.seekPending = true;
            queue.Clear();
            return;
        }
    }
    if (!control.seekPending)
        QThread::msleep(kPollMs);  // nothing to rewind to yet: do not spin on the end
}

qint64 Pipeline::ClipOffset(const AVPacket *packet, int clipRate, qint64 clipSamples)
{
    const uint8_t *d = packet->data;
    int slot, block;
    if (packet->size >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0) {
        slot = d[4];
        block = d[5];
    } else if (packet->size >= 2 && (packet->flags & kClipFlag)) {
        slot = d[0];
        block = d[1];
    } else {
        return -1;
    }
    const qint64 offset = qint64(slot) * (clipRate / 2) + qint64(block) * kClipBlock;
    return offset + kClipBlock <= clipSamples ? offset : -2;
}

// A frame of the clip in the decoder's own layout, every channel the same; silence outside the clip.
AVFrame *Pipeline::ClipFrame(qint64 offset)
{
    AVFrame *model = decodedAudio ? audioFrame.get() : nullptr;
    av_frame_unref(clipFrame.get());
    clipFrame->format = model ? model->format : audioCodec->sample_fmt;
    clipFrame->sample_rate = model ? model->sample_rate : audioCodec->sample_rate;
    if (av_channel_layout_copy(&clipFrame->ch_layout, model ? &model->ch_layout : &audioCodec->ch_layout) < 0)
        return nullptr;
    clipFrame->nb_samples = kClipBlock;
    if (av_frame_get_buffer(clipFrame.get(), 0) < 0)
        return nullptr;
    const int channels = clipFrame->ch_layout.nb_channels;
    av_samples_set_silence(clipFrame->extended_data, 0, kClipBlock, channels, AVSampleFormat(clipFrame->format));
    const float *samples = offset >= 0 ? clipBuffer.data() + offset : nullptr;
    if (samples && clipFrame->format == AV_SAMPLE_FMT_FLTP) {
        for (int c = 0; c < channels; ++c)
            memcpy(clipFrame->extended_data[c], samples, kClipBlock * sizeof(float));
    } else if (samples && clipFrame->format == AV_SAMPLE_FMT_FLT) {
        auto *out = reinterpret_cast<float *>(clipFrame->data[0]);
        for (int i = 0; i < kClipBlock; ++i)
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = samples[i];
    }
    clipFrame->pts = packet->pts;
    return clipFrame.get();
}

void Pipeline::AudioPacket()
{
    AVFrame *frame = nullptr;
    const qint64 offset = ClipOffset(packet.get(), clipRate, qint64(clipBuffer.size()));
    if (offset != -1) {
        frame = ClipFrame(offset);
    } else if (avcodec_send_packet(audioCodec.get(), packet.get()) >= 0 &&
               avcodec_receive_frame(audioCodec.get(), audioFrame.get()) >= 0) {
        frame = audioFrame.get();
        decodedAudio = true;
    }
    if (!frame)
        return;
    const AVRational base = audioStream->time_base;
    const int second = int(packet->pts * base.num / base.den);
    if (second != control.lastSecond) {
        control.lastSecond = second;
        if (events.playing)
            events.playing(second, control.seeked.exchange(false));
    }
    if (av_buffersrc_add_frame_flags(graphs.AudioIn(), frame,
                                     AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT) < 0)
        return;
    Drain(graphs.AudioOut(), true);
}

void Pipeline::VideoPacket()
{
    if (avcodec_send_packet(videoCodec.get(), packet.get()) < 0 ||
        avcodec_receive_frame(videoCodec.get(), videoFrame.get()) < 0)
        return;
    const bool first = frameCounter == 0;
    const double n = frameCounter + 1;
    frameCounter = n;
    if (!first && !queue.Resync() &&
        (std::fmod(n, control.rate) >= 1 || (control.dropStarved && queue.Size() <= kStarved))) {
        ++control.framesDropped;
        return;
    }
    const int64_t pts = videoFrame->best_effort_timestamp;
    const AVRational base = videoStream->time_base;
    const int second = int(pts * base.num / base.den);
    if (second != lastOverlaySecond)
        lastOverlaySecond = second;  // the image stays where it is: nothing to move
    int64_t in = pts + videoShift;
    if (in <= lastVideoIn) {
        videoShift += lastVideoIn + 1 - in;
        in = lastVideoIn + 1;
    }
    lastVideoIn = in;
    videoFrame->pts = in;
    int r = 0;
    if (overlayFrame) {
        overlayFrame->pts = in;
        r = av_buffersrc_add_frame_flags(graphs.OverlayIn(), overlayFrame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
        if (r < 0)
            throw EX{ErrOverlayFrame, r, {}};
    }
    r = av_buffersrc_add_frame_flags(graphs.VideoIn(), videoFrame.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
    if (r < 0)
        throw EX{ErrVideoFrame, r, {}};
    Drain(graphs.VideoOut(), false);
}

// Hands filtered frames to the player: every waiting one, or at most one.
void Pipeline::Drain(AVFilterContext *sink, bool all)
{
    do {
        av::Frame out = av::NewFrame();
        if (!out || av_buffersink_get_frame(sink, out.get()) < 0)
            return;
        if (!all)
            out->pts -= videoShift;
        out->time_base = av_buffersink_get_time_base(sink);  // the surface's receivers time captions by it
        if (queue.Running())
            queue.Push(std::move(out));
    } while (all);
}
