#include "player/nolt.h"

#include "player/seekflags.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
}
#include <algorithm>
#include <climits>

namespace nolt {
namespace {

constexpr int64_t kMicro = 1000000;
constexpr int kMinEntryBytes = 2;  // a code byte and a one-byte size

State *Of(AVFormatContext *s) { return static_cast<State *>(s->priv_data); }

void FreeIndex(State *st)
{
    av_freep(&st->order);
    av_freep(&st->audio);
    av_freep(&st->video);
    st->count = st->audioCount = st->videoCount = 0;
}

// Why a read came up short: the byte reader's own error (stop, a file error, a pending seek) or the end.
int ShortRead(AVIOContext *pb) { return pb->error < 0 ? pb->error : AVERROR_EOF; }

int Probe(const AVProbeData *p)
{
    if (p->buf_size < 4)
        return 0;
    return AV_RB32(p->buf) == kTag ? kProbeMax : 0;
}

AVStream *NewStream(AVFormatContext *s, uint32_t packets, uint32_t seconds)
{
    AVStream *st = avformat_new_stream(s, nullptr);
    if (!st)
        return nullptr;
    st->time_base = AVRational{1, int(kMicro)};
    st->pts_wrap_bits = 64;  // microsecond stamps pass 2^33 after 2.4 hours
    st->start_time = 0;
    st->duration = s->duration;
    AVRational rate{0, 1};
    av_reduce(&rate.num, &rate.den, packets, seconds, INT_MAX);
    st->r_frame_rate = st->avg_frame_rate = rate;
    return st;
}

// The decoder configuration: allocated at its stated length (at most 65535), read, checked against the data.
int ReadExtradata(AVIOContext *pb, AVCodecParameters *par)
{
    const int length = avio_rb16(pb);
    if (avio_feof(pb))
        return ShortRead(pb);
    par->extradata = static_cast<uint8_t *>(av_mallocz(length + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return AVERROR(ENOMEM);
    par->extradata_size = length;
    if (length && avio_read(pb, par->extradata, length) != length)
        return ShortRead(pb);
    return 0;
}

int ReadAudio(AVFormatContext *s, State *st, uint32_t seconds)
{
    AVIOContext *pb = s->pb;
    st->na = avio_rb32(pb);
    AVStream *audio = NewStream(s, st->na, seconds);
    if (!audio)
        return AVERROR(ENOMEM);
    AVCodecParameters *par = audio->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->codec_tag = MKTAG('m', 'p', '4', 'a');
    par->format = avio_rb16(pb);
    if (int r = ReadExtradata(pb, par); r < 0)
        return r;
    av_channel_layout_default(&par->ch_layout, avio_rb16(pb));
    par->sample_rate = avio_rb16(pb);
    return avio_feof(pb) ? ShortRead(pb) : 0;
}

int ReadVideo(AVFormatContext *s, State *st, uint32_t seconds)
{
    AVIOContext *pb = s->pb;
    st->nv = avio_rb32(pb);
    AVStream *video = NewStream(s, st->nv, seconds);
    if (!video)
        return AVERROR(ENOMEM);
    AVCodecParameters *par = video->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->codec_tag = MKTAG('a', 'v', 'c', '1');
    par->format = avio_rb16(pb);
    if (int r = ReadExtradata(pb, par); r < 0)
        return r;
    par->width = avio_rb16(pb);
    par->height = avio_rb16(pb);
    return avio_feof(pb) ? ShortRead(pb) : 0;
}

// Slots come from what the rest of the container can hold, not from the counts alone:
// every entry takes at least two bytes of index, so a count beyond that is a lie.
int AllocateIndex(AVIOContext *pb, State *st)
{
    const uint64_t total = uint64_t(st->na) + st->nv;
    const int64_t size = avio_size(pb);
    const int64_t room = size < 0 ? INT_MAX : size - avio_tell(pb);
    if (room < 0 || total * kMinEntryBytes > uint64_t(room) || total > INT_MAX / sizeof(Entry *))
        return AVERROR_INVALIDDATA;
    st->audio = static_cast<Entry *>(av_calloc(std::max<uint32_t>(st->na, 1), sizeof(Entry)));
    st->video = static_cast<Entry *>(av_calloc(std::max<uint32_t>(st->nv, 1), sizeof(Entry)));
    st->order = static_cast<Entry **>(av_calloc(std::max<uint64_t>(total, 1), sizeof(Entry *)));
    return st->audio && st->video && st->order ? 0 : AVERROR(ENOMEM);
}

// Entries beyond a stream's declared count are skipped, but their bytes still take their place in the
// data, so the packets after them stay where the index says they are.
int ReadIndex(AVFormatContext *s, State *st)
{
    AVIOContext *pb = s->pb;
    const uint64_t total = uint64_t(st->na) + st->nv;
    uint64_t offset = 0;  // from the end of the index
    int64_t timestamp = 0;
    for (uint64_t n = 0; n < total; ++n) {
        const int code = avio_r8(pb);
        int width = code >> 4;
        if (width < 1 || width > 3)
            width = 4;
        uint32_t size = 0;
        for (int i = 0; i < width; ++i)
            size = size << 8 | avio_r8(pb);
        if (avio_feof(pb))
            return pb->error < 0 ? pb->error : AVERROR_EXIT;
        if (size == 0 || size >= (1u << 30))  // no room for the prefix byte, or beyond 30 bits
            return AVERROR_INVALIDDATA;
        const bool audio = (code & 0x0f) == 0;
        const uint64_t start = offset;
        offset += size;
        if (audio ? st->audioCount >= st->na : st->videoCount >= st->nv)
            continue;
        Entry *e = audio ? &st->audio[st->audioCount++] : &st->video[st->videoCount++];
        e->pos = uint32_t(start);  // made absolute below
        e->size = size;
        e->cls = code & 3;
        e->timestamp = timestamp;
        if (audio) {
            e->orderPos = st->count;
            timestamp += st->audioStep;
        }
        st->order[st->count++] = e;
    }
    const int64_t first = avio_tell(pb);
    const int64_t size = avio_size(pb);
    if (first + offset > UINT32_MAX || (size >= 0 && first + int64_t(offset) > size))
        return AVERROR_INVALIDDATA;  // stored sizes beyond the end of the container
    for (uint32_t i = 0; i < st->count; ++i)
        st->order[i]->pos += uint32_t(first);
    return 0;
}

int ReadHeaderFields(AVFormatContext *s, State *st)
{
    AVIOContext *pb = s->pb;
    st->next = 0;
    if (int64_t r = avio_seek(pb, 0, SEEK_SET); r < 0)
        return int(r);
    // The format is always named explicitly (FFmpeg 5.1 never probes for it), so the tag is checked here.
    if (avio_rb32(pb) != kTag)
        return avio_feof(pb) ? ShortRead(pb) : AVERROR_INVALIDDATA;
    st->reserved = avio_r8(pb);
    st->hasVideo = avio_r8(pb);
    const uint32_t seconds = avio_rb32(pb);
    if (avio_feof(pb))
        return ShortRead(pb);
    if (seconds == 0)
        return AVERROR_INVALIDDATA;  // no duration to spread the packets over
    s->start_time = 0;
    s->duration = seconds * kMicro;
    if (int r = ReadAudio(s, st, seconds); r < 0)
        return r;
    if (st->hasVideo)
        if (int r = ReadVideo(s, st, seconds); r < 0)
            return r;
    if (st->na == 0)
        return AVERROR_INVALIDDATA;
    st->audioStep = s->duration / st->na;
    st->margin = uint64_t(st->na / seconds) * 5;
    if (st->audioStep <= 0)
        return AVERROR_INVALIDDATA;  // more than a million packets a second
    if (int r = AllocateIndex(pb, st); r < 0)
        return r;
    return ReadIndex(s, st);
}

int ReadHeader(AVFormatContext *s)
{
    State *st = Of(s);
    const int r = ReadHeaderFields(s, st);
    if (r < 0)
        FreeIndex(st);  // read_close is not called when the header fails
    return r;
}

int ReadPacket(AVFormatContext *s, AVPacket *pkt)
{
    State *st = Of(s);
    if (st->next >= st->count)
        return AVERROR_EOF;
    const Entry *e = st->order[st->next];
    AVIOContext *pb = s->pb;
    if (avio_tell(pb) != e->pos) {
        const int64_t r = avio_seek(pb, e->pos, SEEK_SET);
        if (r != e->pos)
            return r < 0 ? int(r) : AVERROR(EAGAIN);
    }
    // A stale error from an interrupted wait must not be taken for this read's outcome.
    pb->error = 0;
    pb->eof_reached = 0;
    const int got = av_get_packet(pb, pkt, e->size);
    if (got < int(e->size)) {
        av_packet_unref(pkt);
        if (got < 0)
            return got;
        // A seek interrupted the wait for bytes: try again. Anything else is data that will never come
        // (a truncated file), which ends the input rather than asking forever.
        return pb->error == AVERROR(EAGAIN) ? AVERROR(EAGAIN) : ShortRead(pb);
    }
    ++st->next;
    pkt->stream_index = e->cls == 0 ? 0 : 1;
    pkt->flags = (e->cls == 1 ? 0 : AV_PKT_FLAG_KEY) | pkt->data[0];
    pkt->pts = pkt->dts = e->timestamp;
    pkt->pos = e->pos;
    ++pkt->data;
    --pkt->size;
    return 0;
}

int ReadClose(AVFormatContext *s)
{
    FreeIndex(Of(s));
    return 0;
}

int ReadSeek(AVFormatContext *s, int /*stream*/, int64_t timestamp, int flags)
{
    State *st = Of(s);
    if (st->count == 0)
        return AVERROR_EOF;
    st->next = SeekChoice(*st, timestamp, flags);
    return 0;
}

AVClass MakeClass()
{
    AVClass c{};
    c.class_name = "nolt";
    c.item_name = av_default_item_name;
    c.version = LIBAVUTIL_VERSION_INT;
    c.category = AV_CLASS_CATEGORY_DEMUXER;
    return c;
}

const AVClass kClass = MakeClass();

AVInputFormat MakeFormat()
{
    AVInputFormat f{};
    f.name = "nolt";
    f.long_name = "NoltPlayer";
    f.extensions = "nolt";
    f.flags = AVFMT_NO_BYTE_SEEK | AVFMT_SEEK_TO_PTS;
    f.priv_class = &kClass;
    f.priv_data_size = sizeof(State);
    f.read_probe = Probe;
    f.read_header = ReadHeader;
    f.read_packet = ReadPacket;
    f.read_close = ReadClose;
    f.read_seek = ReadSeek;
    return f;
}

}  // namespace

const AVInputFormat *Format()
{
    static const AVInputFormat format = MakeFormat();
    return &format;
}

State *StateOf(AVFormatContext *input)
{
    return input && input->iformat == Format() ? Of(input) : nullptr;
}

uint32_t SeekChoice(const State &st, int64_t timestamp, int flags)
{
    if (st.audioCount == 0)
        return st.count;
    const int64_t q = std::min<int64_t>(std::max<int64_t>(timestamp, 0) / st.audioStep, st.audioCount - 1);
    if (!st.hasVideo)
        return uint32_t(q);
    const int64_t count = st.count;
    const int64_t j = st.audio[q].orderPos;
    int64_t b = j;
    while (b >= 0 && st.order[b]->cls != 2)
        --b;
    int64_t i = j;
    while (i < count && st.order[i]->cls != 2)
        ++i;
    // Signed: a jump back within the first five seconds goes to the seek point before, not past it.
    const int64_t next = st.next, margin = int64_t(st.margin);
    int64_t choice;
    if (flags == SeekBackward)
        choice = i < next - margin ? i : b;
    else if (flags == SeekForward)
        choice = b > next + margin ? b : i;
    else
        choice = (i - j) > (j - b) ? b : i;
    if (choice == -1)
        choice = i;
    if (count >= 100 && choice > count - 100 && b != -1)
        choice = b;
    // No seek point at all: the end would make every seek end the item, and the rewind at its end land on
    // the end again. Start from the first picture instead.
    if (choice >= count && b == -1) {
        int64_t first = 0;
        while (first < count && st.order[first]->cls == 0)
            ++first;
        choice = first < count ? first : j;
    }
    return uint32_t(choice);
}

}  // namespace nolt
