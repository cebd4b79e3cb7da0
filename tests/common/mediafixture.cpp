#include "mediafixture.h"

#include <QProcess>

namespace mediafixture {

QString PackTool() { return QStringLiteral(LUMORA_BINARY_DIR "/lumora-pack"); }

int Run(const QString &program, const QStringList &args, QByteArray *out, QByteArray *err)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted() || !process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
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

}  // namespace mediafixture
