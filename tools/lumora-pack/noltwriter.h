#pragma once
// Writes a media file: a 184-byte header (format version 3) and the container the player's reader reads.
//
// Header layout, big-endian, bytes the player does not interpret except byte 0:
//   0   u8     format version, 3
//   1   4      "LPK1", names this layout
//   5   u8     variant: 0 normal, 1 low-complexity
//   6   u16    0
//   8   u32    container length in bytes (the item's `size` in the course document)
//   12  u32    duration of the media in milliseconds
//   16  u16    width, 0 without video
//   18  u16    height, 0 without video
//   20  u32    audio sample rate
//   24  u8     audio channel count
//   25  3      0
//   28  32     SHA-256 of the container, for authors to check an upload
//   60  u64    time of writing, seconds since 1970
//   68  116    writer text, UTF-8, padded with zero bytes
// = 184 bytes, then the container.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct AudioTrack {
    QByteArray config;   // AudioSpecificConfig
    int sampleFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    std::vector<QByteArray> packets;
    std::vector<int64_t> times;  // microseconds, from the common zero
};

struct VideoTrack {
    QByteArray config;   // avcC
    int pixelFormat = 0;
    int width = 0;
    int height = 0;
    std::vector<QByteArray> packets;  // decoding order, length-prefixed NAL units
    std::vector<int64_t> times;       // microseconds, from the common zero
    std::vector<bool> keys;
};

class NoltWriter {
public:
    static constexpr int kHeaderSize = 184;

    // Header and container in memory; the video track may be empty (audio-only).
    static QByteArray Build(const AudioTrack &audio, const VideoTrack &video, bool low, QString *error);
    // Writes to a temporary name beside path, then renames: never a half file under the final name.
    static bool Save(const QString &path, const QByteArray &bytes, QString *error);

    // The class of a video packet: 2 an IDR picture (starts a closed group), 3 another key frame, 1 the rest.
    static int VideoClass(const QByteArray &packet, bool key, int lengthSize);
};
