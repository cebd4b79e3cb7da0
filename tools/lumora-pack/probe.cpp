// probe: opens a media file through the player's own byte reader and nolt input format and prints, one JSON
// object per line, the header, the streams, the seek choice and every packet from the reading position on.
#include "commands.h"
#include "encoder.h"
#include "player/bytereader.h"
#include "player/localfetcher.h"
#include "player/mediafile.h"
#include "player/nolt.h"

#include <QJsonDocument>
#include <QFileInfo>
#include <QJsonObject>
#include <cstdio>

namespace {

// Writes one compact JSON object per line on stdout, so each record can be parsed line by line.
void Print(const QJsonObject &o) { std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData()); }

// Reports a failure twice: once as an "error" record on stdout carrying value, and once as text
// through PrintError. Depending on the caller, value is file.Error(), the version byte or an
// FFmpeg result. It always returns kInput.
int Fail(const QString &path, const QString &what, int value = 0)
{
    Print({{"type", "error"}, {"file", path}, {"error", what}, {"value", value}});
    PrintError(QStringLiteral("%1: %2").arg(path, what));
    return kInput;
}

// Gives the common fields of a stream, then adds channel count, rate and sample format for audio.
// Every other codec type gets the picture size and pixel format. par->format holds either format
// as a plain int, depending on the codec type.
QJsonObject Stream(const AVStream *st)
{
    const AVCodecParameters *par = st->codecpar;
    QJsonObject o{{"type", "stream"},
                  {"index", st->index},
                  {"codec", avcodec_get_name(par->codec_id)},
                  {"extradata", par->extradata_size},
                  {"duration", double(st->duration)},
                  {"rate", QStringLiteral("%1/%2").arg(st->avg_frame_rate.num).arg(st->avg_frame_rate.den)}};
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        o.insert("channels", par->ch_layout.nb_channels);
        o.insert("sampleRate", par->sample_rate);
        o.insert("sampleFormat", par->format);
    } else {
        o.insert("width", par->width);
        o.insert("height", par->height);
        o.insert("pixelFormat", par->format);
    }
    return o;
}

}  // namespace

int Probe(const QStringList &args)
{
    // A first argument that starts with "--" is taken as an option, not a file, so the path must
    // come first.
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        PrintError(QStringLiteral("probe needs a media file"));
        return kUsage;
    }
    const QString path = args[0];
    MediaFile file;
    // QFileInfo rejects folders and missing paths before Open is tried; file.Error() goes out as
    // the value.
    if (!QFileInfo(path).isFile() || !file.Open(path))
        return Fail(path, QStringLiteral("cannot open"), file.Error());
    LocalFetcher local(file);
    local.StartFile(path, 0, 0);
    char version = 0;
    if (file.ReadAt(0, &version, 1) != 1)
        return Fail(path, QStringLiteral("empty file"));
    // Version bytes 0 and 2 mean a 186-byte header, and any other byte means 184. For example, a
    // first byte of 1 puts the container at offset 184.
    const int headerSize = version == 0 || version == 2 ? 186 : 184;
    // Versions above 3 are refused. The length check keeps containerSize at zero or more.
    if (quint8(version) > 3 || file.Length() < headerSize)
        return Fail(path, quint8(version) > 3 ? QStringLiteral("format version too new") : QStringLiteral("header too short"),
                    quint8(version));
    Print({{"type", "header"}, {"version", int(quint8(version))}, {"headerSize", headerSize},
           {"containerSize", double(file.Length() - headerSize)}});

    // Both flags are const and stay false: probe never cancels a read or marks a pending seek.
    const std::atomic<bool> stop{false}, seekPending{false};
    ByteReader reader(file, stop, seekPending);
    reader.SetFetcher(&local);
    // The reader covers the range after the header, the same size printed as containerSize.
    reader.Reset(headerSize, file.Length() - headerSize);
    av::Input input(avformat_alloc_context());
    // reader.Create runs only when the format context was allocated; if either is null, io stays
    // null and the failure is reported as out of memory.
    AVIOContext *io = input ? reader.Create() : nullptr;
    if (!io)
        return Fail(path, QStringLiteral("out of memory"));
    input->pb = io;
    // AVFMT_FLAG_CUSTOM_IO tells FFmpeg that pb belongs to the caller, so closing the input leaves
    // it alone.
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    // avformat_open_input frees the context and nulls raw when it fails. Ownership is therefore
    // released for the call and taken back afterwards, and input holds null after a failure.
    AVFormatContext *raw = input.release();
    const int r = avformat_open_input(&raw, nullptr, nolt::Format(), nullptr);
    input.reset(raw);
    if (r < 0)
        return Fail(path, QStringLiteral("the container cannot be opened: %1").arg(AvError(r)), r);
    // The nolt demuxer's state gives the packet counts, the index entries and next, the entry read
    // next.
    nolt::State *st = nolt::StateOf(input.get());
    Print({{"type", "container"}, {"duration", double(input->duration)}, {"audioPackets", double(st->na)},
           {"videoPackets", double(st->nv)}, {"entries", double(st->count)}, {"audioStep", double(st->audioStep)},
           {"margin", double(st->margin)}, {"hasVideo", st->hasVideo != 0}});
    for (unsigned i = 0; i < input->nb_streams; ++i)
        Print(Stream(input->streams[i]));

    bool ok = true;
    const QString from = Option(args, QStringLiteral("--from"));
    // --from moves the read position straight to an index entry, clamped to the entry count. For
    // example, --from 900 with 500 entries sets next to 500, the end of the index.
    if (!from.isEmpty()) {
        const uint32_t n = from.toUInt(&ok);
        if (!ok)
            return Fail(path, QStringLiteral("--from needs a packet number"));
        st->next = std::min(n, st->count);
    }
    const QString seek = Option(args, QStringLiteral("--seek"));
    if (!seek.isEmpty()) {
        // Seconds become microseconds (AV_TIME_BASE, as stream index -1 requires), so 2.5 gives
        // 2500000. Only flags 0, 1 and 16 are accepted.
        const double seconds = seek.toDouble(&ok);
        const int flags = Option(args, QStringLiteral("--flags"), QStringLiteral("0")).toInt();
        if (!ok || (flags != 0 && flags != 1 && flags != 16))
            return Fail(path, QStringLiteral("--seek needs seconds and --flags 0, 1 or 16"));
        const int64_t target = int64_t(seconds * 1000000);
        const int sr = av_seek_frame(input.get(), -1, target, flags);
        // The seek record shows the entry the demuxer chose as next after the seek.
        Print({{"type", "seek"}, {"timestamp", double(target)}, {"flags", flags}, {"result", sr},
               {"next", double(st->next)}});
    }

    av::Packet p = av::NewPacket();
    int read;
    for (;;) {
        // The entry number is taken before av_read_frame, because the read moves st->next; each
        // record pairs the packet with that entry.
        const uint32_t n = st->next;
        read = av_read_frame(input.get(), p.get());
        if (read < 0)
            break;
        const nolt::Entry *e = st->order[n];
        Print({{"type", "packet"}, {"n", double(n)}, {"stream", p->stream_index}, {"class", int(e->cls)},
               {"size", double(e->size)}, {"pos", double(e->pos)}, {"pts", double(p->pts)},
               {"key", (p->flags & AV_PKT_FLAG_KEY) != 0}, {"flags", p->flags}});
        // Unref releases the packet's data so p can be filled again by the next read.
        av_packet_unref(p.get());
    }
    // The loop ends on the first negative result. Only AVERROR_EOF counts as success; any other
    // error is printed as text and gives kInput.
    Print({{"type", "end"}, {"result", read == AVERROR_EOF ? QStringLiteral("eof") : AvError(read)},
           {"next", double(st->next)}});
    return read == AVERROR_EOF ? kOk : kInput;
}
