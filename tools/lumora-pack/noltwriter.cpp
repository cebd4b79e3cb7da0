/*
 * Serializes an audio track and an optional video track into a fixed-size header followed by a
 * container. The container holds stream descriptions, then one size-and-class entry per packet in
 * stored order, then the payloads, each behind one prefix byte. Placement decides where video
 * packets sit among audio packets. Build uses that one order for both the entry table and the
 * payloads, so the two line up. The header carries the container's length and SHA-256, so it is
 * assembled last.
 */
#include "noltwriter.h"

#include "h264.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

// Stored sizes include the prefix byte and must not exceed this.
constexpr uint32_t kMaxStored = (1u << 30) - 1;

// Appends the low `bytes` bytes of value, big-endian; for example, Put(out, 0x1234, 3) appends 00
// 12 34.
void Put(QByteArray &out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Fewest bytes that hold size: 200 takes 1, 300 takes 2 and 70000 takes 3.
int Width(uint32_t size) { return size <= 0xff ? 1 : size <= 0xffff ? 2 : size <= 0xffffff ? 3 : 4; }

// Each video packet goes before the first audio packet that is not earlier than it, never before one
// that an earlier video packet already followed (decoding order stays intact).
std::vector<size_t> Placement(const AudioTrack &audio, const VideoTrack &video)
{
    std::vector<size_t> before(video.packets.size());
    size_t last = 0;
    for (size_t v = 0; v < video.packets.size(); ++v) {
        // lower_bound needs audio.times in ascending order. For audio 0, 23219, 46439 and video 0,
        // 50000, 30000 the result is 0, 3, 3. The third packet would land at 2, but max keeps it
        // after the second, and 3 means after all audio.
        const auto it = std::lower_bound(audio.times.begin(), audio.times.end(), video.times[v]);
        last = std::max(last, size_t(it - audio.times.begin()));
        before[v] = last;
    }
    return before;
}

}  // namespace

// The IDR check comes first, so the key flag only matters for packets without an IDR slice.
int NoltWriter::VideoClass(const QByteArray &packet, bool key, int lengthSize)
{
    if (h264::HasIdr(packet, lengthSize))
        return 2;
    return key ? 3 : 1;
}

QByteArray NoltWriter::Build(const AudioTrack &audio, const VideoTrack &video, bool low, QString *error)
{
    const bool hasVideo = !video.packets.empty();
    if (audio.packets.empty()) {
        *error = QStringLiteral("no audio packets");
        return {};
    }
    if (audio.config.size() > 0xffff || video.config.size() > 0xffff || audio.sampleRate > 0xffff ||
        audio.channels > 0xffff || video.width > 0xffff || video.height > 0xffff) {
        *error = QStringLiteral("stream parameters do not fit the container");
        return {};
    }
    // Assumes 1024 samples per AAC packet: 430 packets at 44100 Hz are 9.98 s, stored as 10 whole
    // seconds and never less than 1.
    const double seconds = double(audio.packets.size()) * 1024.0 / audio.sampleRate;
    const uint32_t duration = std::max<uint32_t>(1, uint32_t(std::lround(seconds)));
    const int lengthSize = hasVideo ? h264::LengthSize(video.config) : 4;

    QByteArray c;
    // Container header: the tag, a zero byte, the video flag, duration, audio count and
    // parameters, then video count and parameters when present.
    c.append("mp4s", 4);
    c.append(char(0));
    c.append(char(hasVideo ? 1 : 0));
    Put(c, duration, 4);
    Put(c, audio.packets.size(), 4);
    Put(c, audio.sampleFormat, 2);
    Put(c, audio.config.size(), 2);
    c.append(audio.config);
    Put(c, audio.channels, 2);
    Put(c, audio.sampleRate, 2);
    if (hasVideo) {
        Put(c, video.packets.size(), 4);
        Put(c, video.pixelFormat, 2);
        Put(c, video.config.size(), 2);
        c.append(video.config);
        Put(c, video.width, 2);
        Put(c, video.height, 2);
    }

    // Stored order: each audio packet preceded by the video packets shown with it.
    struct Stored { const QByteArray *payload; int cls; };
    std::vector<Stored> stored;
    stored.reserve(audio.packets.size() + video.packets.size());
    const std::vector<size_t> before = hasVideo ? Placement(audio, video) : std::vector<size_t>{};
    size_t v = 0;
    // Runs one step past the last audio packet, so video packets placed at audio.packets.size()
    // are stored after all audio.
    for (size_t a = 0; a <= audio.packets.size(); ++a) {
        for (; v < before.size() && before[v] == a; ++v)
            stored.push_back({&video.packets[v], VideoClass(video.packets[v], video.keys[v], lengthSize)});
        if (a < audio.packets.size())
            stored.push_back({&audio.packets[a], 0});
    }
    for (const Stored &s : stored) {
        // The +1 counts the prefix byte written before each payload in the next loop.
        const uint32_t size = uint32_t(s.payload->size()) + 1;
        if (size > kMaxStored) {
            *error = QStringLiteral("a packet is larger than the container allows");
            return {};
        }
        const int width = Width(size);
        // The high nibble is the size field width (1 to 4); the low nibble is the class: 0 for
        // audio, 1 to 3 for video.
        c.append(char(width << 4 | s.cls));
        Put(c, size, width);
    }
    for (const Stored &s : stored) {
        c.append(char(0));  // prefix byte: no extra packet flags
        c.append(*s.payload);
    }
    // The header is counted too, since the file is header plus container.
    if (uint64_t(c.size()) + kHeaderSize > 0x7fffffff) {
        *error = QStringLiteral("the media file would exceed 2 GiB");
        return {};
    }

    QByteArray h;
    h.append(char(3));
    h.append("LPK1", 4);
    h.append(char(low ? 1 : 0));
    Put(h, 0, 2);
    Put(h, c.size(), 4);
    // Milliseconds from the same packet-count estimate, whereas the container keeps whole seconds.
    Put(h, uint32_t(std::lround(seconds * 1000)), 4);
    Put(h, hasVideo ? video.width : 0, 2);
    Put(h, hasVideo ? video.height : 0, 2);
    Put(h, audio.sampleRate, 4);
    h.append(char(audio.channels));
    Put(h, 0, 3);
    h.append(QCryptographicHash::hash(c, QCryptographicHash::Sha256));
    Put(h, QDateTime::currentSecsSinceEpoch(), 8);
    QByteArray text = QByteArrayLiteral("lumora-pack");
    // Pads to exactly kHeaderSize: h holds 68 bytes here and the text 11, so 105 zero bytes
    // follow.
    text.append(QByteArray(kHeaderSize - h.size() - text.size(), '\0'));
    h.append(text);
    return h + c;
}

bool NoltWriter::Save(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile out(path);
    // A short write fails just like a failed open or commit.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}
