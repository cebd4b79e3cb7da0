#pragma once
#include "player/av.h"
#include "player/bytereader.h"
#include "player/filtergraphs.h"
#include "player/mediafile.h"
#include "player/mediaref.h"
#include "player/playerror.h"
#include "player/runfence.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <QThread>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class Fetcher;
class Player;
class WMedia;

// What one item needs from the settings and the course, copied on the GUI thread when it is opened: the
// decoder thread reads only this copy, never the live settings a pane may be assigning meanwhile.
struct ItemSettings {
    GraphSettings graphs;
    QString device = QStringLiteral("Default Output Device");  // adevice
    bool lowVariant = false;                                    // vlow
    int cacheMiB = 2;                                           // pcache
    QString courseFolder;
    QString pathPrefix;        // the course's path on the delivery hosts
    QVector<QImage> overlays;  // composited onto the video; none: a fully transparent image

    static ItemSettings Current();  // GUI thread: from the process settings (defaults without them)
};

// Signal arguments that cross to the GUI thread in queued connections; the item record is only passed on.
Q_DECLARE_OPAQUE_POINTER(WMedia *)
Q_DECLARE_METATYPE(WMedia *)
Q_DECLARE_METATYPE(AVFrame *)

// The playback engine: opens one media item at a time on its own thread (the object is moved to itself,
// so queued calls run there). Control operations are called on the GUI thread and work through the
// plain fields below, each value written before its flag; the decoder thread polls them.
class Decoder : public QThread {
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

    // GUI thread control operations. Seek flags: 0 nearest, 1 backward, 16 forward. A seek beyond the
    // seconds on disk, or while another one is pending, is ignored.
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
    int AvailableSeconds();

    // Decoder thread, once the item's streams are set up: seek to the remembered position when that
    // much is on disk and more than 30 seconds remain.
    void Resume(int second);

    // Decoder thread: opens the file, the container and the streams of one item, plays it until it is
    // stopped or fails (reported through Error unless stopped), and always closes everything again.
    void PlayItem(const MediaRef &media, int resume, int serial, const ItemSettings &settings);

    // GUI thread: whether a signal carrying this open number belongs to the item open now. Signals are
    // queued, so one posted just before a stop arrives after it and must not act on the next item.
    bool IsCurrent(int open) const { return open == openSerial && open > cancelledThrough; }

    // Where a clip reference in an audio packet points: the first sample in the converted clip, -1 when the
    // packet is no reference, -2 when the block lies outside a clip of clipSamples samples.
    static qint64 ClipOffset(const AVPacket *packet, int clipRate, qint64 clipSamples);
    // The clip as converted for the current audio stream (32-bit float mono at clipRate).
    const std::vector<float> &ClipBuffer() const { return clipBuffer; }
    int ClipRate() const { return clipRate; }

    Player &Output() { return *player; }
    // Whether anyone takes Paint's frames (nobody would free them otherwise). Any thread.
    bool PaintConnected() const;

    // Decoder thread (or any thread while no PlayItem runs).
    AVFormatContext *Input() const { return input.get(); }
    const ByteReader &Reader() const { return reader; }
    int ResumeSecond() const { return resumeSecond; }

    // Control fields: written by the GUI thread, polled by the decoder thread.
    std::atomic<bool> stop{true};
    std::atomic<bool> opened{false};
    std::atomic<bool> seekPending{false};
    std::atomic<bool> seeked{false};
    std::atomic<bool> sizePending{false};
    std::atomic<bool> ratePending{false};
    std::atomic<bool> gainPending{false};
    std::atomic<double> rate{1.0};
    std::atomic<double> gain{1.0};
    std::atomic<int> seekTarget{0};
    std::atomic<int> seekFlags{0};
    std::atomic<int> surfaceWidth{0};
    std::atomic<int> surfaceHeight{0};
    std::atomic<int> pendingOpens{0};  // GUI thread increments, decoder thread decrements
    // Opens are numbered; a stop cancels every open queued before it, even one the thread takes up later.
    std::atomic<int> openSerial{0};
    std::atomic<int> cancelledThrough{0};

    // State of the current item: written by the decoder thread; the atomics are read by any thread.
    std::atomic<int> durationSeconds{-1};
    std::atomic<int> available{-1};
    int formatVersion = 0;
    double frameCounter = 0;
    std::atomic<int> lastSecond{-1};  // the GUI thread reads it for the ten-second jumps
    std::atomic<int> itemSerial{0};   // the open number of the item being played; the player thread tags with it
    int lastOverlaySecond = -1;
    std::atomic<qint64> framesDropped{0};  // video frames decimated or dropped for a starved player
    // Off only for measurements with a sink that never waits: its queue is always short, and every picture
    // should still go through the graphs.
    std::atomic<bool> dropStarved{true};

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
    void ResetItem();
    void OpenItem(const MediaRef &media);
    void WaitForHeader();
    void ReadHeader(qint64 containerSize);
    void OpenContainer();
    EX ReaderFailure(int code, int value) const;
    void SetUpStreams();
    void SetUpVideo(AVStream *stream);
    void SetUpAudio(AVStream *stream);
    void ConvertClip(int rate);
    av::Frame OverlayImage() const;
    void Loop();
    void Commands();
    void SeekNow();
    void EndOfItem();
    void AudioPacket();
    AVFrame *ClipFrame(qint64 offset);
    void VideoPacket();
    void Drain(AVFilterContext *sink, bool all);
    void CloseItem();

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
    ItemSettings item;     // decoder thread: the copy the playing item was opened with
    RunFence fence;

    MediaFile file;
    std::unique_ptr<Fetcher> fetcher;
    ByteReader reader;
    av::Input input;       // closed before the reader's I/O context goes
    std::unique_ptr<Player> player;
    int resumeSecond = 0;  // where the opened item is to resume
    std::atomic<uint32_t> searchCache{0};  // AvailableSeconds: audio entry to start from

    // Decoder thread. Reused for every item:
    av::Packet packet;
    av::Frame videoFrame;
    av::Frame audioFrame;
    av::Frame clipFrame;
    QByteArray clipSource;            // 16-bit mono at 8000 Hz
    std::vector<float> clipBuffer;    // six seconds at clipRate
    int clipRate = 0;
    // Per item:
    av::Codec videoCodec;
    av::Codec audioCodec;
    FilterGraphs graphs;
    av::Frame overlayFrame;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    uint32_t audioEntries = 0;
    bool decodedAudio = false;        // a frame came from the audio decoder since the item opened
    qint64 packetsRead = 0;           // since the item opened
    qint64 packetsAtEnd = -1;         // packetsRead when the input last ended, -1 before the first end
    // The overlay's frame sync drops pictures whose time goes back, so after a backward seek the video graph
    // sees times shifted to keep rising; pictures leave it with their own time again.
    int64_t videoShift = 0;
    int64_t lastVideoIn = INT64_MIN;
};
