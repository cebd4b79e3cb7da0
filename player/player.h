#pragma once
#include "player/audiosink.h"
#include "player/av.h"
#include "player/framequeue.h"
#include "player/pictureconverter.h"
#include "player/runfence.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <utility>
#include <vector>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_METATYPE(AVFrame *)

// The consumer end of playback: one run of its thread per item takes the filtered frames the pipeline queued,
// in decoding order, writes audio to the sink and hands video frames to the GUI through Paint.
// Audio paces the pictures: a video frame leaves the queue only after the audio decoded before it has gone
// into the device's buffer. Without a usable device (none, refused, or failed during the item) the sound is
// discarded at the pace of the system clock instead, and NoSound tells the GUI.
// The queue, running, playing and resync are guarded by `lock`; the sink lives on the player thread only.
class Player : public QThread, public FrameQueue {
    Q_OBJECT
public:
    static constexpr unsigned kMaxQueued = 31;
    // Makes the sink for a run, on the player thread. The default is the sound device.
    using SinkFactory = std::function<std::unique_ptr<AudioSink>(const QAudioDeviceInfo &, const QAudioFormat &)>;

    explicit Player(QObject *parent = nullptr);
    ~Player() override;

    // The output device named `name`, else the system's default output device.
    static QAudioDeviceInfo ChooseDevice(const QString &name);
    QAudioDeviceInfo Device(const QString &name) override { return ChooseDevice(name); }

    // Before Start; replaces the sound device (measurements).
    void SetSinkFactory(SinkFactory factory) { sinkFactory = std::move(factory); }
    // Before Start: called on the player thread when the output fails for good, before the run stops, so
    // that whoever feeds the queue stops too.
    void SetStopCallback(std::function<void()> callback) { onStop = std::move(callback); }
    // The thread that calls Start, before it: the open number the next run's signals carry.
    void SetOpen(int open) { nextOpen = open; }

    // The feeding thread: waits for the previous run to end, then starts one with this device and format. A
    // pause asked for while the item was loading holds: the run starts paused then.
    void Start(const QAudioDeviceInfo &outputDevice, const QAudioFormat &outputFormat) override;

    // The frame queue, callable from any thread.
    void Push(av::Frame frame) override;  // waits while the queue is full; frees the frame when not running
    void Clear() override;
    unsigned Size() override;
    void DrainWait() override;  // until the queue is empty or the run ends (polls every 50 ms)
    void Stop() override;       // ends the run: running false, playing true, every waiter woken, queue cleared

    bool Running() override;
    bool Playing() override;
    void SetPlaying(bool value) override;
    bool Resync() override;
    void SetResync() override;  // after a seek in a video item: drop audio until a picture has been passed on
    // Feeding thread, before the item's first picture: whether pictures become RGB32 as they leave the queue
    // (the CPU surface's graph hands on planar ones).
    void SetConvertPictures(bool on) override { convertPictures = on; }
    // Before Start: painted frames wait in a box under the lock and PaintReady announces them, instead of
    // travelling in Paint's arguments, whose way through Qt's event queue the race detector cannot follow.
    void BoxPaintedFrames() { boxPainted = true; }
    // Any thread: the frames PaintReady announced, oldest first, each with its open number.
    std::vector<std::pair<av::Frame, int>> TakePainted();

    // Counters since construction, for tools and measurements.
    std::atomic<qint64> framesPainted{0};
    std::atomic<qint64> bytesWritten{0};   // to the device or, without one, to the clock
    std::atomic<qint64> bytesSilent{0};    // the part of bytesWritten that the clock discarded
    std::atomic<int> silentRuns{0};        // runs that went on without sound

signals:
    // From the player thread; the last argument is the open number given by SetOpen.
    void Paint(AVFrame *frame, int open);  // the receiver owns the frame; freed here when nobody is connected
    void PaintReady();                     // instead of Paint once BoxPaintedFrames was called
    void Error(int code, int value, const QString &message, int open);
    // The run goes on without sound: no output could be opened, or it failed.
    void NoSound(int open);

protected:
    void run() override;

private:
    std::unique_ptr<AudioSink> MakeSink();
    bool NextFrame(av::Frame &frame);
    void PassVideo(av::Frame frame);
    bool WriteAudio(av::Frame frame);
    bool WritePeriods();
    bool WaitForRoom();
    int BufferBytes() const;
    void UseClock();
    void Fail(int code);

    SinkFactory sinkFactory;
    std::function<void()> onStop;
    QAudioDeviceInfo device;  // set by Start before the run begins
    QAudioFormat format;
    int nextOpen = 0;  // the feeding thread's, for the next Start
    int serial = 0;    // the open number of the item this run plays, for the signals it sends

    // Standard primitives, not Qt's: the race detector sees these (Debian's Qt is not built for it).
    std::mutex lock;
    bool boxPainted = false;                            // set before the thread starts
    std::vector<std::pair<av::Frame, int>> paintBox;  // under lock
    std::condition_variable notEmpty;
    std::condition_variable notFull;
    std::condition_variable resume;
    std::deque<av::Frame> queue;
    std::atomic<bool> running{false};
    std::atomic<bool> playing{true};
    std::atomic<bool> resync{false};
    std::atomic<bool> convertPictures{false};

    RunFence fence;

    // Player thread only.
    PictureConverter converter;
    std::unique_ptr<AudioSink> sink;
    bool silent = false;  // this run's sink is the clock
    std::vector<char> fifo;
    size_t fifoFill = 0;
    int period = 0;
    int bytesPerFrame = 0;
};
