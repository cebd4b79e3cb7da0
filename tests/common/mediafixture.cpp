/*
 * Makes test media by running the packer and ffmpeg as child processes and waiting for them. Run
 * is the one place that starts a program; Lecture runs ffmpeg to make an MP4 and then the packer
 * to pack it. WithoutSeekPoints walks the packed file's index and rewrites entry flags in memory.
 */
#include "mediafixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace mediafixture {

QString PackTool() { return QStringLiteral(LUMORA_BINARY_DIR "/lumora-pack"); }

int Run(const QString &program, const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(program, args);
    // 300000 ms is the five-minute limit; on timeout the child is killed and then reaped, so no
    // process outlives the call.
    if (!process.waitForStarted() || !process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    // A crash reports -1 rather than whatever exit code Qt holds for it.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int RunPack(const QStringList &args, QByteArray *out, QByteArray *err) { return Run(PackTool(), args, out, err); }

bool Synth(const QString &path, double seconds, const QString &size, bool audioOnly)
{
    QStringList args{QStringLiteral("synth"), path, QStringLiteral("--seconds"), QString::number(seconds),
                     QStringLiteral("--size"), size};
    if (audioOnly)
        args << QStringLiteral("--audio-only");
    return RunPack(args) == 0;
}

bool Ffmpeg(const QStringList &args)
{
    return Run(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                                     QStringLiteral("-loglevel"), QStringLiteral("error")} + args) == 0;
}

bool Lecture(const QString &packed, int seconds, const QString &size, const QStringList &videoOptions)
{
    const QFileInfo info(packed);
    const QString mp4 = info.dir().filePath(info.completeBaseName() + QStringLiteral(".mp4"));
    const QString duration = QString::number(seconds);
    // Two generated inputs, a test picture and a sine tone, both last the given seconds.
    QStringList args{"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25:duration=" + duration,
                     "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:duration=" + duration,
                     "-c:v", "libx264"};
    args << videoOptions;
    // At 25 frames a second, "-g 25" puts a key frame every second.
    args << QStringList{"-bf", "0", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", mp4};
    if (!Ffmpeg(args))
        return false;
    QByteArray err;
    if (RunPack({QStringLiteral("pack"), mp4, packed}, nullptr, &err) != 0) {
        qWarning("lumora-pack: %s", err.constData());
        return false;
    }
    return true;
}

namespace {

// Reads bytes as a big-endian number: bytes 0x01 0x02 give 258.
quint32 Big(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

}  // namespace

QByteArray WithoutSeekPoints(QByteArray file)
{
    // Skips the 184-byte header and 5 more bytes; the next byte says whether the file has a video
    // track.
    int at = 184 + 4 + 1;
    const bool video = file.at(at++) != 0;
    at += 4;  // duration
    const quint32 na = Big(file, at, 4);
    at += 4 + 2;
    // A 2-byte length gives the size of the configuration that follows it; e.g. length 5 skips 2 +
    // 5 + 4 bytes.
    at += 2 + int(Big(file, at, 2)) + 4;  // configuration, channels, rate
    quint32 nv = 0;
    if (video) {
        nv = Big(file, at, 4);
        at += 4 + 2;
        at += 2 + int(Big(file, at, 2)) + 4;  // configuration, width, height
    }
    for (quint32 k = 0; k < na + nv; ++k) {
        const int code = quint8(file.at(at));
        // The high nibble of each index entry's code gives the width of its value when it is 1 to
        // 3, otherwise 4; e.g. 0x22 has a 2-byte value and the entry takes 3 bytes.
        const int width = (code >> 4) >= 1 && (code >> 4) <= 3 ? code >> 4 : 4;
        // Low bits 2 become 3, so 0x22 is rewritten as 0x23; other entries are left as they are.
        if ((code & 3) == 2)
            file[at] = char(code | 3);
        at += 1 + width;
    }
    return file;
}

}  // namespace mediafixture
