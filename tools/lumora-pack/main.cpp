// lumora-pack: makes media files for courses and shows what the player's reader sees in them.
#include "commands.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Printed to stderr when no command or an unknown one is given; main then returns kUsage.
const char kUsageText[] =
    "usage:\n"
    "  lumora-pack pack IN OUT.nolt [--encode] [--low]\n"
    "  lumora-pack probe FILE.nolt [--seek SECONDS --flags 0|1|16] [--from N]\n"
    "  lumora-pack synth OUT.nolt [--seconds S] [--size WxH] [--audio-only]\n";

}  // namespace

// Returns the argument after the first occurrence of name, or fallback when name is absent or
// last. For example, with "--seek 5", Option(args, "--seek", "0") gives "5".
QString Option(const QStringList &args, const QString &name, const QString &fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

void PrintError(const QString &text) { std::fprintf(stderr, "lumora-pack: %s\n", qUtf8Printable(text)); }

// Shifts all times so the earlier of the first audio time and the smallest video time becomes 0.
// For example, audio from 40000 and video from 33000 become 7000 and 0. Missing audio or a failed
// build returns kInput, and a failed save returns kOutput.
int Finish(AudioTrack &audio, VideoTrack &video, bool low, const QString &path)
{
    if (audio.packets.empty()) {
        PrintError(QStringLiteral("no audio to write"));
        return kInput;
    }
    int64_t zero = audio.times.front();
    if (!video.times.empty())
        zero = std::min(zero, *std::min_element(video.times.begin(), video.times.end()));
    for (auto &t : audio.times)
        t -= zero;
    for (auto &t : video.times)
        t -= zero;
    QString error;
    const QByteArray bytes = NoltWriter::Build(audio, video, low, &error);
    if (bytes.isEmpty()) {
        PrintError(error);
        return kInput;
    }
    if (!NoltWriter::Save(path, bytes, &error)) {
        PrintError(error);
        return kOutput;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return kOk;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Silences FFmpeg's own logging, so only lumora-pack's messages reach stderr.
    av_log_set_level(AV_LOG_QUIET);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    // The first argument picks the command, and the remaining ones go to its handler.
    const QString command = args.takeFirst();
    if (command == QLatin1String("pack"))
        return Pack(args);
    if (command == QLatin1String("probe"))
        return Probe(args);
    if (command == QLatin1String("synth"))
        return Synth(args);
    std::fputs(kUsageText, stderr);
    return kUsage;
}
