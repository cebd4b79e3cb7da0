#pragma once
#include "fetchplay.h"
#include "player/decoder.h"

#include <QObject>
#include <atomic>
#include <QTemporaryDir>

// One file played through the engine without a window: reports each second and the totals at the end.
// Lives on the main thread; the decoder's signals arrive queued.
class PlaySession : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString file;
        double rate = 1.0;
        double gain = 1.0;
        int seek = -1;      // seconds, -1 for none
        int seconds = -1;   // media seconds to play, -1 to the end
        bool fast = false;  // a sink that takes audio at once instead of the sound device
        int width = 0;      // the video area; 0 keeps the pictures' size
        int height = 0;
        fetchplay::Settings fetch;  // the file is completed from delivery hosts
    };

    explicit PlaySession(const Options &options, QObject *parent = nullptr);

    // False with a message when the file cannot be played at all.
    bool Begin(QString *error);
    Decoder &Engine() { return decoder; }

signals:
    void Finished(int exitCode);

private:
    void OnStarted();
    void OnPlaying(int second, bool seeked);
    void OnError(int code, int value, const QString &message);
    void Finish(int exitCode);

    Options options;
    QTemporaryDir folder;  // the course folder the decoder looks in
    Decoder decoder;
    Downloader *fetcher = nullptr;  // owned by the decoder, with --hosts only
    int firstSecond = -1;
    bool done = false;
    // Pictures dropped when the engine reported the end, taken on its thread: the rewind after the end
    // decodes the first pictures again, and drops some while its queue is short, before the report reaches
    // this thread. (Only the rewind's first picture is painted: it waits there, paused.)
    std::atomic<bool> endTaken{false};
    std::atomic<qint64> droppedAtEnd{0};
};
