// Playback cost: a 720p lecture through lumora-play, paced by the sound device (CPU seconds per media second,
// peak memory) and unpaced (frames per second), next to FFmpeg's command-line tool doing the same work.
// Usage: bench_playback [--seconds N] [--keep DIR]. The paced run wants a sound server (PULSE_SERVER); without
// one the player paces itself by the clock, which costs less than a device.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Outcome of one child process, filled in by Measure.
struct Run {
    // Stays -1 when pipe, fork or wait fails, and when the child was ended by a signal.
    int exitCode = -1;
    double wall = 0, cpu = 0;  // seconds
    // ru_maxrss of the child, which Linux reports in KiB.
    long peakKiB = 0;
    // Everything the child wrote to standard output; its standard error still goes to the
    // terminal.
    QByteArray out;
};

// Runs a program to its end and measures it with the kernel's figures for that child alone.
Run Measure(const QStringList &command)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    QElapsedTimer clock;
    // The clock starts before fork, so wall time includes exec and the program's own start-up.
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        // The byte arrays live in a vector until execvp, so the char pointers handed to it stay
        // valid.
        std::vector<QByteArray> args;
        for (const QString &a : command)
            args.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // execvp searches PATH, so "ffmpeg" is found without a full path.
        execvp(argv[0], argv.data());
        // Reached only when exec fails; _exit skips the copied parent's exit handlers, and 127
        // makes Check report the failure.
        _exit(127);
    }
    // The parent must drop its write end, or read would never see end of file and the loop below
    // would block for ever.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waiting: a child with more output than the pipe holds would
    // otherwise block and never exit.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.out.append(buffer, int(n));
    close(pipeFds[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this child alone, not of the benchmark or of earlier children.
    // After a failed fork pid is -1 and the figures stay zero.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // CPU is user plus system time; microsecond sums above one million are carried by the
        // division.
        run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.peakKiB = usage.ru_maxrss;
    }
    run.wall = double(clock.nsecsElapsed()) / 1e9;
    return run;
}

// Returns the number after the first line starting with label, for example 748 from "frames
// painted: 748", or -1 when no line has the label.
long long Figure(const QByteArray &out, const char *label)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(label))
            return line.mid(int(qstrlen(label))).trimmed().toLongLong();
    return -1;
}

bool Check(const Run &run, const char *what)
{
    if (run.exitCode == 0)
        return true;
    std::fprintf(stderr, "bench_playback: %s failed (exit %d)\n", what, run.exitCode);
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = args.contains(QStringLiteral("--seconds"))
                            ? args.value(args.indexOf(QStringLiteral("--seconds")) + 1).toInt()
                            : 30;
    // The temporary folder is removed at exit, so --keep names a folder whose fixture files stay.
    QTemporaryDir temp;
    const QString dir = args.contains(QStringLiteral("--keep"))
                            ? args.value(args.indexOf(QStringLiteral("--keep")) + 1)
                            : temp.path();
    const QString bin = QStringLiteral(LUMORA_BINARY_DIR);
    const QString mp4 = dir + QStringLiteral("/bench720.mp4"), nolt = dir + QStringLiteral("/bench720.nolt");
    // The fixture runs two seconds longer than the measured span, for example 32 s for the default
    // 30, so both players can play the full span.
    const QString length = QString::number(seconds + 2);
    const QString size = QStringLiteral("960x540"), flags = QStringLiteral("bicubic");

    std::printf("making a %s s 1280x720 lecture...\n", qPrintable(length));
    std::fflush(stdout);
    // The fixture is a 25 fps test picture with a 440 Hz tone. It is coded without B-frames and
    // with a keyframe every 50 frames, that is every two seconds, and then packed into the
    // player's own format.
    if (!Check(Measure({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc2=size=1280x720:rate=25:duration=") + length, QStringLiteral("-f"),
                        QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + length,
                        QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                        QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-g"), QStringLiteral("50"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                        QStringLiteral("aac"), mp4}),
               "ffmpeg (fixture)") ||
        !Check(Measure({bin + QStringLiteral("/lumora-pack"), QStringLiteral("pack"), mp4, nolt}), "lumora-pack"))
        return 1;

    const QString play = bin + QStringLiteral("/lumora-play");
    const QString n = QString::number(seconds);
    // CPU per media second: 12 CPU s over 30 s prints 0.400. Peak KiB divided by 1024 gives MiB.
    const Run paced = Measure({play, nolt, QStringLiteral("--seconds"), n, QStringLiteral("--surface"), size});
    if (Check(paced, "lumora-play (paced)"))
        std::printf("paced 1.0x, %d s: %.3f CPU s per media s, peak memory %.1f MiB, %lld frames painted, "
                    "%lld dropped\n",
                    seconds, paced.cpu / seconds, paced.peakKiB / 1024.0, Figure(paced.out, "frames painted:"),
                    Figure(paced.out, "frames dropped:"));

    // With --fast the player is not paced by the device, so wall time gives its decoding rate.
    const Run fast = Measure({play, nolt, QStringLiteral("--seconds"), n, QStringLiteral("--surface"), size,
                              QStringLiteral("--fast")});
    // The same work: one decoding thread, a transparent overlay, the scaler with the same flags, rgb32,
    // atempo, volume and aformat to 16-bit stereo.
    const QString graph =
        QStringLiteral("[0:v][1:v]overlay=x=0:y=0:eval=init:shortest=1,"
                       "scale=w=960:h=540:force_original_aspect_ratio=decrease:flags=%1,format=pix_fmts=rgb32[v];"
                       "[0:a]atempo=tempo=1,volume=volume=1,aformat=sample_fmts=s16:channel_layouts=2c[a]")
            .arg(flags);
    // The null muxer discards the output, so only decoding and filtering are timed; -t limits it
    // to the same number of seconds as the player.
    const Run ffmpeg = Measure({QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                QStringLiteral("error"), QStringLiteral("-threads"), QStringLiteral("1"),
                                QStringLiteral("-i"), mp4, QStringLiteral("-f"), QStringLiteral("lavfi"),
                                QStringLiteral("-i"), QStringLiteral("color=c=black@0.0:s=2x2,format=rgba"),
                                QStringLiteral("-filter_complex_threads"), QStringLiteral("4"),
                                QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
                                QStringLiteral("[v]"), QStringLiteral("-map"), QStringLiteral("[a]"),
                                QStringLiteral("-t"), n, QStringLiteral("-f"), QStringLiteral("null"),
                                QStringLiteral("-")});
    if (!Check(fast, "lumora-play (fast)") || !Check(ffmpeg, "ffmpeg (same work)"))
        return 1;
    // Painted plus dropped counts every frame the player handled in the span.
    const long long frames = Figure(fast.out, "frames painted:") + Figure(fast.out, "frames dropped:");
    // ffmpeg prints no count, so its frames are taken as 25 per second, the fixture's rate. For 30
    // s that is 750 frames: 2.5 s gives 300 frames/s, and against 3 s for ffmpeg (250 frames/s)
    // the ratio is 1.20.
    const double ours = frames / fast.wall, theirs = 25.0 * seconds / ffmpeg.wall;
    std::printf("unpaced, %d s of media: lumora-play %.1f frames/s (%lld frames, %.2f s, %.2f CPU s), "
                "ffmpeg %.1f frames/s (%.2f s, %.2f CPU s), ratio %.2f\n",
                seconds, ours, frames, fast.wall, fast.cpu, theirs, ffmpeg.wall, ffmpeg.cpu, ours / theirs);
    return 0;
}
