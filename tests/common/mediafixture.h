#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Media files for tests, made at test time with the packer (lumora-pack) and Debian's ffmpeg.
namespace mediafixture {

QString PackTool();  // the lumora-pack built beside the library

// Runs a program and waits for it (at most five minutes); -1 when it does not start or does not end.
int Run(const QString &program, const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr);
int RunPack(const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr);

// A generated lecture at path (pictures and a 440 Hz tone); false when the packer fails.
bool Synth(const QString &path, double seconds, const QString &size = QStringLiteral("160x120"),
           bool audioOnly = false);

// A lecture encoded by Debian's ffmpeg (a moving test picture of the given size and a 330 Hz tone, H.264
// without B-frames, a key frame every second, AAC) and packed by lumora-pack into packed; the MP4 stays
// beside it. videoOptions go after the video codec (a bit rate, say).
bool Lecture(const QString &packed, int seconds, const QString &size, const QStringList &videoOptions = {});

// Runs ffmpeg quietly with the given arguments (overwrite on); true on exit code 0.
bool Ffmpeg(const QStringList &args);

// The same media file (184-byte header) with every seek point of its index turned into a key frame that
// is no seek point, as some writers leave them.
QByteArray WithoutSeekPoints(QByteArray file);

}  // namespace mediafixture
