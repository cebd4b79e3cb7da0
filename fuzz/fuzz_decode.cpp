// The whole decode path of a media file, through the player's own pipeline: the file and its header, the
// container through the byte reader, the decoders, the clip, both filter graphs, commands and a seek, with
// the filtered frames taken by a queue that frees them at once. Work per input is bounded.
#include "fuzz/fuzzsupport.h"
#include "player/framequeue.h"
#include "player/localfetcher.h"
#include "player/mediafile.h"
#include "player/nolt.h"
#include "player/pipeline.h"
#include "player/seekflags.h"
#include "tests/common/openqueue.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {
constexpr int kMaxPackets = 400;
constexpr int kSeekAt = 40;
constexpr int kCommandsAt = 10;

// Takes every frame at once and frees it (av::Frame owns it); never pauses.
struct TakeAll : OpenQueue {
    TakeAll() : OpenQueue(44100) {}
};

// The settings a user may pick, chosen by the input's last byte.
GraphSettings Settings(uint8_t pick)
{
    static const char *const types[] = {"Auto", "Int16", "Int32", "Float", "UInt8"};
    GraphSettings s;
    s.gpu = pick & 1;
    s.quality = 1 + (pick >> 1) % 3;
    s.mono = pick & 8;
    s.amplify = pick & 16;
    s.sampleRate = (pick & 32) ? 48000 : 0;
    s.sampleType = QString::fromLatin1(types[(pick >> 6) % 5]);
    return s;
}

// One engine for the whole run, as the player keeps one for all its items.
struct Engine {
    PlayControl control;
    MediaFile file;
    LocalFetcher fetcher{file};
    TakeAll queue;
    Pipeline pipeline{control, file, queue};
    Engine() { pipeline.SetFetcher(&fetcher); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static Engine *engine = new Engine;
    MediaRef media;
    media.mid = QByteArray(12, '\x5a');
    const QString path = QDir(Fuzz::Scratch()).filePath(QString::fromLatin1(media.mid.toHex()) + ".nolt");
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return 0;
    }
    // The container length the course document would give: the file less its header.
    const int headerSize = data[0] == 0 || data[0] == 2 ? 186 : 184;
    media.size[0] = std::max<qint64>(qint64(size) - headerSize, 0);

    ItemSettings settings;
    settings.graphs = Settings(data[size - 1]);
    settings.courseFolder = Fuzz::Scratch();

    PlayControl &control = engine->control;
    Pipeline &pipeline = engine->pipeline;
    control.stop = false;
    control.seekPending = false;
    control.dropStarved = false;
    control.rate = 1.5;
    control.surfaceWidth = 64;
    control.surfaceHeight = 48;
    pipeline.Reset();

    // Commands after a few packets, a seek in the middle (earlier in a short file), the end after the seek
    // or at the packet limit.
    int packets = 0;
    int seekAt = kSeekAt;
    Pipeline::Events events;
    events.packet = [&](const AVPacket *) {
        ++packets;
        if (packets == 1)
            if (const nolt::State *state = nolt::StateOf(pipeline.Input()))
                seekAt = std::min<int>(kSeekAt, int(state->count / 2) + 1);
        if (packets == kCommandsAt) {
            control.rate = 0.75;
            control.ratePending = true;
            control.surfaceWidth = 40;
            control.surfaceHeight = 30;
            control.sizePending = true;
        }
        if (packets == seekAt) {
            const int duration = control.durationSeconds;
            control.seekTarget = duration > 0 ? duration / 3 : 0;
            control.seekFlags = SeekBackward;
            control.seekPending = true;
        }
        if (packets >= kMaxPackets)
            control.stop = true;
    };
    events.playing = [&](int second, bool) {
        if (second == -2)
            control.stop = true;  // the pipeline would wait at the start for the user
    };
    pipeline.SetEvents(std::move(events));
    pipeline.Play(media, 0, settings);
    pipeline.Close();
    pipeline.SetEvents({});
    return 0;
}
