// The container reader on arbitrary media files: header, index, packets and seeks, through the byte
// reader over the file on disk. Reads are bounded so an input that never ends is still one execution.
#include "fuzz/fuzzsupport.h"
#include "player/nolt.h"

namespace {
constexpr int kMaxReads = 2000;
constexpr int kSeekEvery = 50;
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
    AVFormatContext *input = media.Input();
    const nolt::State *state = nolt::StateOf(input);
    if (!state)
        __builtin_trap();  // opened through the format, so its state must be there
    av::Packet packet = av::NewPacket();
    // The seek plan comes from the file's own bytes, so every input replays the same way.
    const uint8_t *plan = data;
    size_t planLeft = size;
    int again = 0;
    for (int n = 0; n < kMaxReads; ++n) {
        if (n % kSeekEvery == kSeekEvery - 1 && input->nb_streams > 0) {
            const uint32_t pick = Fuzz::Take(plan, planLeft, 4);
            static const int flags[] = {0, AVSEEK_FLAG_BACKWARD, 16, AVSEEK_FLAG_ANY};
            const int64_t target = int64_t(pick >> 2) * 1000 % (input->duration > 0 ? input->duration + 1 : 1);
            av_seek_frame(input, int(pick & 1) % int(input->nb_streams), target, flags[pick & 3]);
            avformat_flush(input);
        }
        const int r = av_read_frame(input, packet.get());
        if (r == AVERROR(EAGAIN) && ++again < 16)
            continue;
        if (r < 0)
            break;
        if (packet->stream_index < 0 || unsigned(packet->stream_index) >= input->nb_streams || packet->size < 0)
            __builtin_trap();  // the reader handed out a packet FFmpeg cannot place
        av_packet_unref(packet.get());
    }
    return 0;
}
