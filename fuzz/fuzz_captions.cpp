// Caption files on arbitrary bytes: FFmpeg's WebVTT demuxer and decoder behind our memory input, the event
// text turned into styled lines, the lookup of the cues that show, and the caption layer laying them out.
// The input gets the signature put in front half of the time, so mutations reach the cue parsing too.
#include "fuzz/fuzzsupport.h"
#include "player/captions.h"
#include "player/mcaptions.h"

#include <QApplication>

namespace {
MCaptions *layer = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, true);
    layer = new MCaptions;
    layer->resize(320, 180);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray text(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    if (data[0] & 1)
        text.prepend("WEBVTT\n\n");
    const Captions captions = Captions::Parse(text);
    const QVector<CaptionCue> &cues = captions.Cues();
    if (captions.IsReady() == cues.isEmpty())
        __builtin_trap();  // ready exactly when there is a cue
    qint64 previous = INT64_MIN;
    for (const CaptionCue &cue : cues) {
        if (cue.end <= cue.start || cue.start < previous || cue.lines.isEmpty())
            __builtin_trap();  // sorted, never empty, never shown for no time
        previous = cue.start;
    }
    // Times around every cue edge: whatever shows must be a cue that covers the time.
    for (int i = 0; i < std::min(int(cues.size()), 64); ++i)
        for (qint64 t : {cues[i].start - 1, cues[i].start, cues[i].end - 1, cues[i].end})
            for (int shown : captions.ActiveAt(t))
                if (shown < 0 || shown >= cues.size() || cues[shown].start > t || cues[shown].end <= t)
                    __builtin_trap();
    // The event text alone, as the decoder would hand it over.
    Captions::EventLines(QString::fromUtf8(text.left(4096)));

    layer->SetCaptions(captions);
    if (!cues.isEmpty())
        layer->SetTime(cues.first().start);
    layer->resize(layer->width() == 320 ? 97 : 320, 180);
    layer->grab();
    return 0;
}
