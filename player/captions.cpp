#include "player/captions.h"

#include "player/av.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

constexpr int kIOBufferSize = 16 * 1024;
const AVRational kMilliseconds{1, 1000};

// The bytes FFmpeg reads, in place of a file: the path never reaches FFmpeg's protocol layer.
struct Memory {
    const QByteArray &data;
    qint64 position = 0;
};

int ReadMemory(void *opaque, uint8_t *buffer, int size)
{
    auto *memory = static_cast<Memory *>(opaque);
    const qint64 left = memory->data.size() - memory->position;
    if (left <= 0 || size <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(left, size));
    std::memcpy(buffer, memory->data.constData() + memory->position, size_t(n));
    memory->position += n;
    return n;
}

int64_t SeekMemory(void *opaque, int64_t offset, int whence)
{
    auto *memory = static_cast<Memory *>(opaque);
    const int64_t size = memory->data.size();
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return size;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? memory->position : whence == SEEK_END ? size : -1;
    // Offsets are checked against the size before adding, so a hostile offset cannot overflow.
    if (base < 0 || offset > size || offset < -size)
        return AVERROR(EINVAL);
    const int64_t target = base + offset;
    if (target < 0 || target > size)
        return AVERROR(EINVAL);
    memory->position = target;
    return target;
}

// A decoded subtitle owns its rectangles until avsubtitle_free.
struct Subtitle {
    AVSubtitle value{};
    ~Subtitle() { avsubtitle_free(&value); }
};

// "WEBVTT" (after an optional byte order mark) followed by a blank, a line end or nothing.
bool HasSignature(const QByteArray &data)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    const int at = data.startsWith(bom) ? bom.size() : 0;
    if (data.mid(at, 6) != "WEBVTT")
        return false;
    if (data.size() == at + 6)
        return true;
    const char next = data.at(at + 6);
    return next == ' ' || next == '\t' || next == '\n' || next == '\r';
}

bool BlockHead(const QByteArray &line, const char *word)
{
    const int n = int(std::strlen(word));
    return line.startsWith(word) && (line.size() == n || line.at(n) == ' ' || line.at(n) == '\t' || line.at(n) == '\r');
}

// FFmpeg 5.1's demuxer takes a STYLE or REGION block for a cue with a broken time and stops reading there,
// so those blocks are taken out first (styles and regions are not used anyway). Everything else stays as is.
QByteArray WithoutStyleBlocks(const QByteArray &data)
{
    if (!data.contains("STYLE") && !data.contains("REGION"))
        return data;
    QByteArray out;
    out.reserve(data.size());
    bool blockStart = false;  // the header block comes first and is never dropped
    bool dropping = false;
    for (const QByteArray &line : data.split('\n')) {
        const bool blank = line.isEmpty() || line == "\r";
        if (blank) {
            dropping = false;
            blockStart = true;
        } else if (blockStart) {
            dropping = BlockHead(line, "STYLE") || BlockHead(line, "REGION");
            blockStart = false;
        }
        if (!dropping)
            out += line + '\n';
    }
    out.chop(1);  // split added one line end too many
    return out;
}

void Append(QVector<CaptionRun> &line, const QString &text, bool bold, bool italic)
{
    if (text.isEmpty())
        return;
    if (!line.isEmpty() && line.last().bold == bold && line.last().italic == italic)
        line.last().text += text;
    else
        line.append({text, bold, italic});
}

// A "\b1" or "\i0" tag: the letter followed by digits only ("\be1" is another tag).
bool StyleTag(const QString &tag, QChar letter, bool *on)
{
    if (tag.size() < 2 || tag.at(0) != letter)
        return false;
    bool number = false;
    const int value = tag.mid(1).toInt(&number);
    if (!number)
        return false;
    *on = value != 0;
    return true;
}

void ApplyOverrides(const QString &block, bool &bold, bool &italic)
{
    const QStringList tags = block.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &raw : tags) {
        const QString tag = raw.trimmed();
        if (tag == QLatin1String("r")) {
            bold = italic = false;
            continue;
        }
        bool on = false;
        if (StyleTag(tag, QLatin1Char('b'), &on))
            bold = on;
        else if (StyleTag(tag, QLatin1Char('i'), &on))
            italic = on;
    }
}

bool Blank(const QVector<CaptionRun> &line)
{
    for (const CaptionRun &run : line)
        if (!run.text.trimmed().isEmpty())
            return false;
    return true;
}

// Keeps at most `room` characters of the lines; returns how many were kept.
int Limit(QVector<QVector<CaptionRun>> &lines, int room)
{
    int used = 0;
    for (int l = 0; l < lines.size(); ++l) {
        for (int r = 0; r < lines[l].size(); ++r) {
            CaptionRun &run = lines[l][r];
            if (used + run.text.size() > room) {
                run.text.truncate(room - used);
                lines[l].resize(run.text.isEmpty() ? r : r + 1);
                lines.resize(lines[l].isEmpty() ? l : l + 1);
                return room;
            }
            used += run.text.size();
        }
    }
    return used;
}

}  // namespace

QString CaptionCue::PlainText() const
{
    QStringList texts;
    for (const QVector<CaptionRun> &line : lines) {
        QString text;
        for (const CaptionRun &run : line)
            text += run.text;
        texts.append(text);
    }
    return texts.join(QLatin1Char('\n'));
}

QVector<QVector<CaptionRun>> Captions::EventLines(const QString &event)
{
    // The text is the ninth field; the eight before it never hold a comma.
    int start = 0;
    for (int field = 0; field < 8 && start >= 0; ++field) {
        start = event.indexOf(QLatin1Char(','), start);
        if (start >= 0)
            ++start;
    }
    const QString text = start < 0 ? event : event.mid(start);

    QVector<QVector<CaptionRun>> lines(1);
    QString pending;
    bool bold = false, italic = false;
    auto flush = [&] {
        Append(lines.last(), pending, bold, italic);
        pending.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{')) {
            const int close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close >= 0) {
                flush();
                ApplyOverrides(text.mid(i + 1, close - i - 1), bold, italic);
                i = close;
                continue;
            }
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('N') || next == QLatin1Char('n')) {
                flush();
                lines.append(QVector<CaptionRun>());
                ++i;
                continue;
            }
            if (next == QLatin1Char('h')) {
                pending += QChar(0x00A0);
                ++i;
                continue;
            }
            if (next == QLatin1Char('{') || next == QLatin1Char('}')) {
                pending += next;
                ++i;
                continue;
            }
            if (next == QChar(0x2060)) {  // the decoder's escape for a backslash of the cue text
                pending += c;
                ++i;
                continue;
            }
        }
        pending += c;
    }
    flush();
    lines.erase(std::remove_if(lines.begin(), lines.end(), Blank), lines.end());
    return lines;
}

Captions Captions::Load(const QString &path)
{
    Captions captions;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        captions.status = Missing;
        return captions;
    }
    if (info.size() > kMaxBytes) {
        captions.status = TooLarge;
        return captions;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return captions;  // Unreadable
    return Parse(file.read(kMaxBytes + 1));
}

Captions Captions::Parse(const QByteArray &data)
{
    Captions captions;
    if (data.size() > kMaxBytes) {
        captions.status = TooLarge;
        return captions;
    }
    if (!HasSignature(data)) {
        captions.status = NotWebVtt;
        return captions;
    }

    const AVInputFormat *format = av_find_input_format("webvtt");
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_WEBVTT);
    if (!format || !codec)
        return captions;

    // Declared in this order so the input closes before its I/O context goes, and both before the bytes.
    const QByteArray text = WithoutStyleBlocks(data);
    Memory memory{text};
    av::Buffer buffer(static_cast<uint8_t *>(av_malloc(kIOBufferSize)));
    if (!buffer)
        return captions;
    av::IO io(avio_alloc_context(buffer.get(), kIOBufferSize, 0, &memory, ReadMemory, nullptr, SeekMemory));
    if (!io)
        return captions;
    buffer.release();  // the context owns it now
    av::Input input(avformat_alloc_context());
    if (!input)
        return captions;
    input->pb = io.get();
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVFormatContext *raw = input.release();
    if (avformat_open_input(&raw, nullptr, format, nullptr) < 0)
        return captions;  // FFmpeg has freed the context
    input.reset(raw);
    if (input->nb_streams < 1)
        return captions;
    const AVStream *stream = input->streams[0];

    av::Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return captions;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return captions;

    av::Packet packet = av::NewPacket();
    if (!packet)
        return captions;
    int packets = 0;
    while (captions.cues.size() < kMaxCues && av_read_frame(input.get(), packet.get()) >= 0) {
        ++packets;
        CaptionCue cue;
        bool timed = packet->pts != AV_NOPTS_VALUE && packet->duration > 0;
        if (timed) {
            // Times a lecture can have only: absurd hour counts in a file must not overflow the sum below.
            const qint64 start = av_rescale_q(packet->pts, stream->time_base, kMilliseconds);
            const qint64 length = av_rescale_q(packet->duration, stream->time_base, kMilliseconds);
            timed = start >= 0 && start <= kMaxMs && length > 0 && length <= kMaxMs;
            cue.start = start;
            cue.end = timed ? start + length : start;
        }
        Subtitle subtitle;
        int got = 0;
        // A cue the decoder refuses (text that is not UTF-8, for one) is left out; the others stay.
        const int r = avcodec_decode_subtitle2(decoder.get(), &subtitle.value, &got, packet.get());
        av_packet_unref(packet.get());
        if (!timed || r < 0 || !got || cue.end <= cue.start)
            continue;
        for (unsigned i = 0; i < subtitle.value.num_rects; ++i) {
            const AVSubtitleRect *rect = subtitle.value.rects[i];
            if (rect && rect->type == SUBTITLE_ASS && rect->ass)
                cue.lines += EventLines(QString::fromUtf8(rect->ass));
        }
        Limit(cue.lines, kMaxCueChars);
        if (cue.lines.isEmpty())
            continue;
        cue.rightToLeft = cue.PlainText().isRightToLeft();
        captions.longest = std::max(captions.longest, cue.end - cue.start);
        captions.cues.append(cue);
    }
    std::stable_sort(captions.cues.begin(), captions.cues.end(),
                     [](const CaptionCue &a, const CaptionCue &b) { return a.start < b.start; });
    captions.status = captions.cues.isEmpty() ? Unreadable : Ready;
    // Every cue has one "-->" (the format allows it nowhere else); fewer packets mean the reading stopped early,
    // at a broken cue or at the cue limit: either way the learner does not see all of the file.
    captions.partial = captions.status == Ready && packets < text.count("-->");
    return captions;
}

QVector<int> Captions::ActiveAt(qint64 ms, int limit) const
{
    QVector<int> active;
    if (ms < 0 || cues.isEmpty() || limit <= 0)
        return active;  // no cue starts before the media does
    // Every cue starting after ms is out; of the rest only those within the longest cue's length can still show.
    // Walking back from the latest start finds the newest cues first, so a limit keeps those.
    const auto after = std::upper_bound(cues.begin(), cues.end(), ms,
                                        [](qint64 t, const CaptionCue &cue) { return t < cue.start; });
    for (auto it = after; it != cues.begin() && active.size() < limit;) {
        --it;
        if (it->start < ms - longest)
            break;
        if (it->end > ms)
            active.append(int(it - cues.begin()));
    }
    std::reverse(active.begin(), active.end());  // appended, not prepended: a file of overlapping cues stays linear
    return active;
}
