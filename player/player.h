#pragma once
#include "player/audiosink.h"
#include "player/av.h"
#include "player/pictureconverter.h"
#include "player/runfence.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class Decoder;

// The consumer end of playback: one run of its thread per item takes the filtered frames the decoder queued,
// in decoding order, writes audio to the sink and hands video frames to the GUI through Decoder::Paint.
// Audio paces the pictures: a video frame leaves the queue only after the audio decoded before it has gone
// into the device's buffer. Without a usable device (none, refused, or failed during the item) the sound is
// discarded at the pace of the system clock instead, and Decoder::NoSound tells the GUI.
// The queue, running, playing and resync are guarded by `lock`; the sink lives on the player thread only.
class Player : public QThread {
    Q_OBJECT
public:
    static constexpr unsigned kMaxQueued = 31;
    // Makes the sink for a run, on the player thread. The default is the sound device.
    using SinkFactory = std::function<std::unique_ptr<AudioSink>(const QAudioDeviceInfo &, const QAudioFormat &)>;

    explicit Player(Decoder *decoder);
    ~Player() override;

    // The output device named `name`, else the system's default output device.
    static QAudioDeviceInfo ChooseDevice(const QString &name);

    // Before Start; replaces the sound device (measurements).
    void SetSinkFactory(SinkFactory factory) { sinkFactory = std::move(factory); }

    // Decoder thread: waits for the previous run to end, then starts one with this device and format. A pause
    // asked for while the item was loading holds: the run starts paused then.
    void Start(const QAudioDeviceInfo &outputDevice, const QAudioFormat &outputFormat);

    // The frame queue, callable from any thread.
    void Push(av::Frame frame);  // waits while the queue is full; frees the frame when not running
    void Clear();
    unsigned Size();
    void DrainWait();            // until the queue is empty or the run ends (polls every 50 ms)
    void Stop();                 // ends the run: running false, playing true, every waiter woken, queue cleared

    bool Running();
    bool Playing();
    void SetPlaying(bool value);
    bool Resync();
    void SetResync();            // after a seek in a video item: drop audio until a picture has been passed on
    // Decoder thread, before the item's first picture: whether pictures become RGB32 as they leave the queue
    // (the CPU surface's graph hands on planar ones).
    void SetConvertPictures(bool on) { convertPictures = on; }

    // Counters since construction, for tools and measurements.
    std::atomic<qint64> framesPainted{0};
    std::atomic<qint64> bytesWritten{0};   // to the device or, without one, to the clock
    std::atomic<qint64> bytesSilent{0};    // the part of bytesWritten that the clock discarded
    std::atomic<int> silentRuns{0};        // runs that went on without sound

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

    Decoder *decoder;
    SinkFactory sinkFactory;
    QAudioDeviceInfo device;  // set by Start before the run begins
    QAudioFormat format;
    int serial = 0;  // the open number of the item this run plays, for the signals it sends

    // Standard primitives, not Qt's: the race detector sees these (Debian's Qt is not built for it).
    std::mutex lock;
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
