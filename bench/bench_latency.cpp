// Open-to-first-frame and seek-to-first-frame latency of a media file complete on disk, through the
// playback engine as the player uses it (a fresh engine per opening, sound through the default device).
// Prints the median and the worst of N runs, the first opening in the process, and one "RESULT name value" line
// per figure for bench/run. The first engine is warmed up as the program's window does once it is painted, and
// opens a second later, as a user's first click comes; --cold leaves the warm-up out.
//   bench_latency FILE.nolt [--runs N] [--surface WxH] [--cold]
#include "base/mediaref.h"
#include "player/decoder.h"
#include "player/player.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the event loop until done() holds or the time is up; false on time-out. It sleeps between events as
// the program's own GUI thread does: polling would take one of the cores the engine's threads need.
template <typename F>
bool WaitFor(F done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;  // wakes the loop to look at the time
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_latency FILE.nolt [--runs N] [--surface WxH] [--cold]\n");
        return 2;
    }
    const QString path = args[1];
    const bool cold = args.contains(QStringLiteral("--cold"));
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = qMax(1, runsAt > 0 ? args.value(runsAt + 1).toInt() : 20);
    const int surfaceAt = args.indexOf(QStringLiteral("--surface"));
    const QStringList size =
        (surfaceAt > 0 ? args.value(surfaceAt + 1) : QStringLiteral("960x540")).split(QLatin1Char('x'));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 186) {
        std::fprintf(stderr, "bench_latency: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const int version = quint8(file.read(1)[0]);
    MediaRef ref;
    ref.mid = QByteArray(12, '\x4c');
    ref.size[0] = file.size() - (version == 0 || version == 2 ? 186 : 184);
    QTemporaryDir folder;
    if (!folder.isValid() ||
        !QFile::link(QFileInfo(path).absoluteFilePath(),
                     folder.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt")))) {
        std::fprintf(stderr, "bench_latency: no folder for the item\n");
        return 1;
    }

    std::vector<double> opens, seeks;
    for (int run = 0; run < runs; ++run) {
        auto decoder = std::make_unique<Decoder>();
        int duration = -1;
        bool failed = false, painted = false, seekAsked = false, paintedAfterSeek = false;
        // Pictures in flight when the seek is asked still arrive: the first new one is the first whose
        // time jumps away from the last old one by far more than a frame.
        int64_t lastPts = AV_NOPTS_VALUE, step = 0;
        int pictures = 0;
        // Receives on this thread; going before the flags above, it takes the run's late signals with it.
        QObject guard;
        QObject::connect(decoder.get(), &Decoder::Started, &guard, [&] { duration = decoder->durationSeconds; });
        QObject::connect(decoder.get(), &Decoder::Error, &guard, [&](int code, int value, const QString &message) {
            std::fprintf(stderr, "bench_latency: error %d (%d) %s\n", code, value, qPrintable(message));
            failed = true;
        });
        QObject::connect(decoder.get(), &Decoder::Paint, &guard, [&](AVFrame *frame) {
            const int64_t pts = frame->pts;
            av_frame_free(&frame);
            painted = true;
            ++pictures;
            if (pts == AV_NOPTS_VALUE)
                return;
            if (seekAsked) {
                if (lastPts != AV_NOPTS_VALUE && step > 0 && std::llabs(pts - lastPts) > 20 * step)
                    paintedAfterSeek = true;
                return;
            }
            if (lastPts != AV_NOPTS_VALUE && pts > lastPts && (step == 0 || pts - lastPts < step))
                step = pts - lastPts;
            lastPts = pts;
        });
        decoder->SetContext(folder.path(), QString());
        decoder->SetSize(size.value(0).toInt(), size.value(1).toInt());
        if (run == 0 && !cold) {
            decoder->WarmUp();
            WaitFor([] { return false; }, 1000);
        }

        QElapsedTimer clock;
        clock.start();
        decoder->Open(ref);
        if (!WaitFor([&] { return painted || failed; }, 10000) || failed) {
            std::fprintf(stderr, "bench_latency: no first frame\n");
            return 1;
        }
        opens.push_back(double(clock.nsecsElapsed()) / 1e6);

        // Play a little (a few pictures tell the length of a frame), then jump well away from what is buffered.
        WaitFor([] { return false; }, 300);
        if (!WaitFor([&] { return (pictures >= 4 && step > 0) || failed; }, 10000) || failed) {
            std::fprintf(stderr, "bench_latency: playback does not go on after the first frame\n");
            return 1;
        }
        if (duration < 12) {
            std::fprintf(stderr, "bench_latency: the item must last at least 12 s\n");
            return 1;
        }
        const int target = 6 + (run * 7) % (duration - 10);
        seekAsked = true;
        clock.restart();
        decoder->Seek(target, SeekNearest);
        if (!WaitFor([&] { return paintedAfterSeek || failed; }, 10000) || failed) {
            std::fprintf(stderr, "bench_latency: no frame after the seek to %d s\n", target);
            return 1;
        }
        seeks.push_back(double(clock.nsecsElapsed()) / 1e6);
        decoder->Stop(true);
    }
    std::printf("open to first frame: median %.1f ms, worst %.1f ms (%d runs)\n", Median(opens),
                *std::max_element(opens.begin(), opens.end()), runs);
    std::printf("seek to first frame: median %.1f ms, worst %.1f ms\n", Median(seeks),
                *std::max_element(seeks.begin(), seeks.end()));
    // The first opening in the process is the one a user has right after starting the program: codecs, scaler
    // and sound backend are used for the first time. The median is the opening of every later item.
    std::printf("first open in the process%s: %.1f ms\n", cold ? " (no warm-up)" : "", opens.front());
    std::printf("RESULT open_ms %.1f\nRESULT seek_ms %.1f\nRESULT open_first_ms %.1f\n", Median(opens), Median(seeks),
                opens.front());
    return 0;
}
