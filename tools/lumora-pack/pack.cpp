// pack: any input FFmpeg opens with AAC sound (and optional H.264 pictures) into a media file. Streams that
// cannot be stored as they are (other codecs, B-frames, Annex B) are encoded again.
#include "commands.h"
#include "encoder.h"
#include "h264.h"

#include <QFileInfo>

namespace {

// The opened input plus the indexes of its chosen audio and video streams, -1 when none.
struct Input {
    av::Input ctx;
    int audio = -1;
    int video = -1;
};

bool OpenInput(const QString &path, Input &in, QString *error)
{
    AVFormatContext *raw = nullptr;
    int r = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr);
    // The context is stored before r is checked, so both failure paths below leave it in in.ctx.
    in.ctx.reset(raw);
    if (r >= 0)
        r = avformat_find_stream_info(in.ctx.get(), nullptr);
    if (r < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, AvError(r));
        return false;
    }
    in.audio = av_find_best_stream(in.ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    in.video = av_find_best_stream(in.ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (in.video >= 0 && (in.ctx->streams[in.video]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        in.video = -1;  // cover art is no video
    // Audio is required; video stays optional.
    if (in.audio < 0) {
        *error = QStringLiteral("%1 has no audio stream").arg(path);
        return false;
    }
    return true;
}

// Pictures whose showing order differs from their decoding order cannot share one timestamp.
bool HasReordering(Input &in)
{
    // A declared video_delay settles the question at once. Otherwise packets are read until a
    // video pts drops below the highest seen so far, so pts 0, 3, 1 stops at 1. The scan consumes
    // the input, which is why Run reopens it.
    if (in.ctx->streams[in.video]->codecpar->video_delay > 0)
        return true;
    av::Packet p = av::NewPacket();
    int64_t highest = AV_NOPTS_VALUE;
    bool reordered = false;
    while (!reordered && av_read_frame(in.ctx.get(), p.get()) >= 0) {
        if (p->stream_index == in.video && p->pts != AV_NOPTS_VALUE) {
            reordered = highest != AV_NOPTS_VALUE && p->pts < highest;
            highest = std::max(highest, p->pts);
        }
        av_packet_unref(p.get());
    }
    return reordered;
}

bool CanCopyAudio(const AVCodecParameters *par)
{
    // Copied AAC must carry its configuration in extradata and fit the u16 rate field. Its frames
    // must be 1024 samples, the count Build's duration assumes; a frame_size of 0 is accepted.
    return par->codec_id == AV_CODEC_ID_AAC && par->extradata_size > 0 && par->sample_rate <= 0xffff &&
           (par->frame_size == 0 || par->frame_size == 1024);
}

bool CanCopyVideo(const AVCodecParameters *par)
{
    // Only avcC extradata qualifies; Annex B H.264 is encoded again.
    return par->codec_id == AV_CODEC_ID_H264 && h264::IsAvcC(QByteArray::fromRawData(
               reinterpret_cast<const char *>(par->extradata), par->extradata_size));
}

// Returns null with error set when no decoder exists or it cannot be set up or opened.
av::Codec OpenDecoder(const AVStream *st, QString *error)
{
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    av::Codec ctx(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *error = QStringLiteral("cannot decode stream %1 (%2)").arg(st->index).arg(avcodec_get_name(st->codecpar->codec_id));
        return nullptr;
    }
    // Tells the decoder the stream time base its packet timestamps use.
    ctx->pkt_timebase = st->time_base;
    return ctx;
}

// For example, 3600 in 1/90000 gives 40000 microseconds.
int64_t Micro(int64_t ts, AVRational tb) { return av_rescale_q(ts, tb, AVRational{1, 1000000}); }

QString LowName(const QString &path)
{
    QString base = path;
    if (base.endsWith(QLatin1String(".nolt")))
        base.chop(5);
    if (!base.endsWith(QLatin1Char('L')))
        base += QLatin1Char('L');
    return base + QStringLiteral(".nolt");
}

// Copies streams packet by packet where allowed, and otherwise decodes them and feeds the
// encoders. After Run succeeds, audio and video hold the finished tracks for Finish.
class Packer {
public:
    Packer(Input &in, bool encode, bool low) : in(in), encode(encode), low(low) {}
    bool Run(QString *error);

    AudioTrack audio;
    VideoTrack video;

private:
    bool SetUp(QString *error);
    bool Feed(AVPacket *p, QString *error);
    bool DecodeVideo(AVPacket *p, QString *error);
    bool DecodeAudio(AVPacket *p, QString *error);

    Input &in;
    bool encode, low;
    bool copyAudio = false, copyVideo = false;
    av::Codec audioIn, videoIn;
    AudioEncoder audioOut;
    VideoEncoder videoOut;
    av::Frame frame = av::NewFrame();
    // The last video pts passed to the encoder, used to keep pts strictly increasing.
    int64_t lastPts = AV_NOPTS_VALUE;
};

bool Packer::SetUp(QString *error)
{
    const AVStream *a = in.ctx->streams[in.audio];
    // Either --encode or --low forces audio through the decoder and encoder.
    copyAudio = !encode && !low && CanCopyAudio(a->codecpar);
    if (copyAudio) {
        audio.config = QByteArray(reinterpret_cast<const char *>(a->codecpar->extradata), a->codecpar->extradata_size);
        audio.sampleFormat = a->codecpar->format;
        audio.channels = a->codecpar->ch_layout.nb_channels;
        audio.sampleRate = a->codecpar->sample_rate;
    } else {
        audioIn = OpenDecoder(a, error);
        // The encoded audio is capped at 48000 Hz and two channels; a rate or channel count of 0
        // fails.
        const int rate = std::min(audioIn ? audioIn->sample_rate : 0, 48000);
        const int channels = std::min(audioIn ? audioIn->ch_layout.nb_channels : 0, 2);
        if (!audioIn || rate <= 0 || channels <= 0 || !audioOut.Open(rate, channels, low, error))
            return false;
    }
    if (in.video < 0)
        return true;
    const AVStream *v = in.ctx->streams[in.video];
    // copyVideo is set in Run before SetUp is called, so this order must hold.
    if (copyVideo) {
        video.config = QByteArray(reinterpret_cast<const char *>(v->codecpar->extradata), v->codecpar->extradata_size);
        video.pixelFormat = v->codecpar->format;
        video.width = v->codecpar->width;
        video.height = v->codecpar->height;
        return true;
    }
    videoIn = OpenDecoder(v, error);
    if (!videoIn)
        return false;
    int w = videoIn->width, h = videoIn->height;
    if (low) {
        // Halves each side but not below 16: 1280x720 becomes 640x360, and 20x20 becomes 16x16.
        w = std::max(16, w / 2);
        h = std::max(16, h / 2);
    }
    AVRational fps = av_guess_frame_rate(in.ctx.get(), const_cast<AVStream *>(v), nullptr);
    // Falls back to 25 fps when no usable rate can be guessed.
    if (fps.num <= 0 || fps.den <= 0)
        fps = AVRational{25, 1};
    return videoOut.Open(w, h, v->time_base, fps, low, error);
}

bool Packer::Run(QString *error)
{
    // Copying needs neither flag, avcC H.264 and no reordering. The reordering scan reads the
    // input to its end, so the file is opened again at its start.
    if (in.video >= 0 && !encode && !low && CanCopyVideo(in.ctx->streams[in.video]->codecpar)) {
        copyVideo = !HasReordering(in);
        QString path = QString::fromUtf8(in.ctx->url);
        if (!OpenInput(path, in, error))  // start over after the scan
            return false;
    }
    if (!SetUp(error))
        return false;
    av::Packet p = av::NewPacket();
    int r;
    while ((r = av_read_frame(in.ctx.get(), p.get())) >= 0) {
        const bool ok = Feed(p.get(), error);
        av_packet_unref(p.get());
        if (!ok)
            return false;
    }
    // Any read error other than end of file fails the whole pack.
    if (r != AVERROR_EOF) {
        *error = QStringLiteral("reading the input failed: %1").arg(AvError(r));
        return false;
    }
    // Null drains the decoder first and the encoder second, so the decoder's last frames reach the
    // encoder before it flushes.
    if (!copyAudio && (!DecodeAudio(nullptr, error) || !audioOut.Encode(nullptr, audio, error)))
        return false;
    if (in.video >= 0 && !copyVideo && (!DecodeVideo(nullptr, error) || !videoOut.Encode(nullptr, video, error)))
        return false;
    return true;
}

bool Packer::Feed(AVPacket *p, QString *error)
{
    const AVStream *st = in.ctx->streams[p->stream_index];
    // pts is preferred and dts is the fallback; with neither, the previous time (or 0) is
    // repeated.
    const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    if (p->stream_index == in.audio) {
        if (!copyAudio)
            return DecodeAudio(p, error);
        audio.packets.emplace_back(reinterpret_cast<const char *>(p->data), p->size);
        audio.times.push_back(ts == AV_NOPTS_VALUE ? (audio.times.empty() ? 0 : audio.times.back()) : Micro(ts, st->time_base));
        return true;
    }
    // Streams other than the chosen two are ignored.
    if (p->stream_index != in.video)
        return true;
    if (!copyVideo)
        return DecodeVideo(p, error);
    video.packets.emplace_back(reinterpret_cast<const char *>(p->data), p->size);
    video.times.push_back(ts == AV_NOPTS_VALUE ? (video.times.empty() ? 0 : video.times.back()) : Micro(ts, st->time_base));
    video.keys.push_back(p->flags & AV_PKT_FLAG_KEY);
    return true;
}

bool Packer::DecodeVideo(AVPacket *p, QString *error)
{
    avcodec_send_packet(videoIn.get(), p);  // a broken packet is skipped, as a player would
    while (avcodec_receive_frame(videoIn.get(), frame.get()) >= 0) {
        // Missing or non-increasing times are replaced: best-effort pts 0, 0, 2 become 0, 1, 2,
        // and a missing first pts becomes 0.
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE || (lastPts != AV_NOPTS_VALUE && pts <= lastPts))
            pts = lastPts == AV_NOPTS_VALUE ? 0 : lastPts + 1;
        lastPts = frame->pts = pts;
        const bool ok = videoOut.Encode(frame.get(), video, error);
        av_frame_unref(frame.get());
        if (!ok)
            return false;
    }
    return true;
}

bool Packer::DecodeAudio(AVPacket *p, QString *error)
{
    // A null p puts the decoder into draining, and the loop then collects its remaining frames.
    avcodec_send_packet(audioIn.get(), p);
    while (avcodec_receive_frame(audioIn.get(), frame.get()) >= 0) {
        const bool ok = audioOut.Encode(frame.get(), audio, error);
        av_frame_unref(frame.get());
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// Arguments without a leading "--" are files, and exactly two are needed. With --low the output
// name goes through LowName. Returns kUsage, kInput or Finish's result.
int Pack(const QStringList &args)
{
    QStringList files;
    for (const QString &a : args)
        if (!a.startsWith(QLatin1String("--")))
            files << a;
    if (files.size() != 2) {
        PrintError(QStringLiteral("pack needs an input and an output file"));
        return kUsage;
    }
    const bool low = args.contains(QStringLiteral("--low"));
    const bool encode = args.contains(QStringLiteral("--encode"));
    QString error;
    Input in;
    // Checked first so a missing path gives a plain message rather than FFmpeg's error text.
    if (!QFileInfo(files[0]).isFile()) {
        PrintError(QStringLiteral("cannot read %1: no such file").arg(files[0]));
        return kInput;
    }
    if (!OpenInput(files[0], in, &error)) {
        PrintError(error);
        return kInput;
    }
    Packer packer(in, encode, low);
    if (!packer.Run(&error)) {
        PrintError(error);
        return kInput;
    }
    return Finish(packer.audio, packer.video, low, low ? LowName(files[1]) : files[1]);
}
