#pragma once
// The `nolt` input format: FFmpeg's view of the container that follows a media file's header.
// All of it runs on the thread that drives the format context (the decoder thread in the player).
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace nolt {

// One packet of the index, in the order the packets are stored.
struct Entry {
    uint32_t pos = 0;        // offset of the stored packet in the container
    uint32_t size : 30;      // stored size: the prefix byte and the payload
    uint32_t cls : 2;        // 0 audio, 1 video, 2 video seek point, 3 video key frame that is no seek point
    uint32_t orderPos = 0;   // audio entries: their place in `order`
    int64_t timestamp = 0;   // microseconds
    Entry() : size(0), cls(0) {}
};

// The format's private data. FFmpeg wants the class pointer first because the format has a private class.
struct State {
    const AVClass *avClass;
    Entry *audio;            // `Na` slots, the first audioCount recorded
    Entry *video;            // `Nv` slots, the first videoCount recorded
    Entry **order;           // `Na` + `Nv` slots, the first `count` recorded
    uint32_t na, nv;         // counts the file declares
    uint32_t audioCount, videoCount;
    uint8_t reserved, hasVideo;
    uint32_t count;          // entries recorded
    uint32_t next;           // place in `order` of the next packet to return
    int64_t audioStep;       // microseconds per audio packet
    uint64_t margin;         // audio packets in five seconds
};

constexpr uint32_t kTag = 0x6d703473;  // "mp4s"
constexpr int kProbeMax = 100;          // AVPROBE_SCORE_MAX

// The format to hand to avformat_open_input. FFmpeg 5.1 cannot take an own demuxer into its list,
// so probing would never find it: every caller names it explicitly and read_header checks the tag itself.
const AVInputFormat *Format();

// The reader's state of an input opened with Format(), or null for any other input.
State *StateOf(AVFormatContext *input);

// read_seek's choice of the next packet for `timestamp` (microseconds) with the given flags, without moving.
uint32_t SeekChoice(const State &state, int64_t timestamp, int flags);

}  // namespace nolt
