#pragma once
#include "player/itemsettings.h"
#include "player/mediafile.h"
#include "base/mediaref.h"
#include "player/pipeline.h"
#include "player/player.h"
#include "base/playerror.h"
#include "player/runfence.h"
#include "player/seekflags.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class Fetcher;
class WMedia;

// Signal arguments that cross to the GUI thread in queued connections; the item record is only passed on.
Q_DECLARE_OPAQUE_POINTER(WMedia *)
Q_DECLARE_METATYPE(WMedia *)

// The playback engine's thread shell: takes the opens the GUI thread queues, one at a time, and plays each
// through the Pipeline on its own thread (the object is moved to itself, so queued calls run there); numbers
// the opens and turns what the pipeline and the player report into signals. Control operations are called
// on the GUI thread and work through the PlayControl fields, each value written before its flag.
class Decoder : public QThread, public PlayControl {
    Q_OBJECT
public:
    explicit Decoder(QObject *parent = nullptr);
    ~Decoder() override;

    // GUI thread. Goes with every later Open; an item already playing keeps what it was opened with.
    void SetContext(const QString &courseFolder, const QString &pathPrefix,
                    const QVector<QImage> &overlayImages = {});
    // Replaces the source that completes media files (the delivery fetcher). GUI thread, before the first
    // Open; made with File().
    void SetFetcher(std::unique_ptr<Fetcher> source);
    MediaFile &File() { return file; }

    // GUI thread: queues the item with its remembered position (when "Continue Playback" is on) and a copy
    // of the settings and the course context. Returns the open's number, which its signals carry.
    int Open(const MediaRef &media);
    // GUI thread, once the window shows: readies the sound back end and the decoders on the decoder thread, so
    // the first opening does not wait for them. An open queued before it runs makes it unneeded.
    void WarmUp();
    // GUI thread: ends the current item; with join also the decoder thread (program exit).
    void Stop(bool join);

    // GUI thread control operations. flags: a SeekFlag. A seek beyond the seconds on disk, or while another
    // one is pending, is ignored.
    void Seek(int seconds, int flags);
    // 1 play, 0 pause, -1 toggle; returns whether playback now runs.
    bool SetPlaying(int mode);
    void SetRate(double value);
    void SetGain(double value);
    // The video area in device pixels.
    void SetSize(int width, int height);
    // GUI thread: the position stored for the item when it was last closed, 0 without one.
    static int RememberedSecond(const QByteArray &mid);

    // Any thread (the fetcher calls it after every write): seconds of media on disk; emits Downloading
    // when that grows. -1 while no item is opened.
    int AvailableSeconds() { return pipeline.AvailableSeconds(); }

    // Decoder thread, once the item's streams are set up: seek to the remembered position when that
    // much is on disk and more than 30 seconds remain.
    void Resume(int second) { pipeline.Resume(second); }

    // Decoder thread: plays one item through the pipeline until it is stopped or fails (reported through
    // Error unless stopped), and always closes everything again.
    void PlayItem(const MediaRef &media, int resume, int serial, const ItemSettings &settings);

    // GUI thread: whether a signal carrying this open number belongs to the item open now. Signals are
    // queued, so one posted just before a stop arrives after it and must not act on the next item.
    bool IsCurrent(int open) const { return open == openSerial && open > cancelledThrough; }

    // The clip as converted for the current audio stream (32-bit float mono at ClipRate).
    const std::vector<float> &ClipBuffer() const { return pipeline.ClipBuffer(); }
    int ClipRate() const { return pipeline.ClipRate(); }

    Player &Output() { return *player; }
    // Whether anyone takes Paint's frames (nobody would free them otherwise). Any thread.
    bool PaintConnected() const;

    // Decoder thread (or any thread while no PlayItem runs).
    AVFormatContext *Input() const { return pipeline.Input(); }
    const ByteReader &Reader() const { return pipeline.Reader(); }
    int ResumeSecond() const { return pipeline.ResumeSecond(); }

    std::atomic<int> pendingOpens{0};  // GUI thread increments, decoder thread decrements
    // Opens are numbered; a stop cancels every open queued before it, even one the thread takes up later.
    std::atomic<int> openSerial{0};
    std::atomic<int> cancelledThrough{0};

    std::atomic<int> itemSerial{0};  // the open number of the item being played

protected:
    void run() override;

signals:
    // The last argument of each is the open number of the item that sent it (see IsCurrent).
    void Started(WMedia *media, int width, int height, int open);
    void Downloading(int seconds);
    void Loading(double fraction, const QString &message, int open);
    void Playing(int second, bool seeked, int open);
    void Paint(AVFrame *frame, int open);  // the receiver owns the frame
    void Error(int code, int value, const QString &message, int open);
    // The item goes on without sound: no output could be opened, or it failed (emitted by the player thread).
    void NoSound(int open);
    // Internal: queued to this object's own thread. A queued call without arguments, connected before the
    // thread started, hands nothing over through Qt's lock, which the race detector cannot see.
    void JobQueued();

private:
    // An open on its way to the decoder thread.
    struct OpenJob {
        MediaRef media;
        int resume = 0;
        int serial = 0;
        ItemSettings settings;
    };
    void TakeJob();

    std::mutex jobsLock;
    std::deque<OpenJob> jobs;  // GUI thread puts, decoder thread takes, under jobsLock
    std::unique_ptr<ItemSettings> warmJob;  // the same, for WarmUp
    ItemSettings context;  // GUI thread: the course context SetContext gave
    RunFence fence;

    MediaFile file;
    std::unique_ptr<Fetcher> fetcher;
    std::unique_ptr<Player> player;
    QObject paintRelay;  // stays on the GUI thread: the painted frames reach their receivers from there
    Pipeline pipeline;  // after what it uses
};
