#pragma once
#include "noltwriter.h"

#include <QStringList>

// Exit codes of the tool.
enum Exit { kOk = 0, kUsage = 1, kInput = 2, kOutput = 3 };

int Pack(const QStringList &args);
int Synth(const QStringList &args);
int Probe(const QStringList &args);

// Puts both tracks on one time zero, builds the media file and writes it under path. Shared by pack and synth.
int Finish(AudioTrack &audio, VideoTrack &video, bool low, const QString &path);

// The value after an option, or fallback.
QString Option(const QStringList &args, const QString &name, const QString &fallback = QString());
void PrintError(const QString &text);
