#pragma once
#include "player/av.h"
#include "player/bytereader.h"
#include "player/filtergraphs.h"
#include "player/itemsettings.h"
#include "base/mediaref.h"
#include "base/playerror.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <vector>

class Fetcher;
class FrameQueue;
class MediaFile;

// What the thread that controls playback and the pipeline that plays share. Requests: the controller writes
// the value, then its flag; the pipeline polls the flag first. State: written by the pipeline, read anywhere.
struct PlayControl {
    std::atomic<bool> stop{true};
    std::atomic<bool> seekPending{false};
    std::atomic<bool> seeked{false};
    std::atomic<bool> sizePending{false};
    std::atomic<bool> ratePending{false};
    std::atomic<bool> gainPending{false};
    std::atomic<double> rate{1.0};
    std::atomic<double> gain{1.0};
    std::atomic<int> seekTarget{0};
    std::atomic<int> seekFlags{0};  // a SeekFlag
    std::atomic<int> surfaceWidth{0};
    std::atomic<int> surfaceHeight{0};
    // Off only for measurements with a sink that never waits: its queue is always short, and every picture
    // should still go through the graphs.
    std::atomic<bool> dropStarved{true};

    std::atomic<bool> opened{false};
    std::atomic<int> durationSeconds{-1};
    std::atomic<int> available{-1};
    std::atomic<int> lastSecond{-1};  // the GUI thread reads it for the ten-second jumps
    std::atomic<qint64> framesDropped{0};  // video frames decimated or dropped for a starved player
    int formatVersion = 0;  // pipeline's thread; others read it only while no item plays
};

// One item from its media file to filtered frames: opens the file (completed by the fetcher) and the
// container, sets up the decoders, the filter graphs and the clip, then reads packets down the audio and
// video paths and pushes every filtered frame into the queue, until the item is stopped or fails. Runs on
// whatever thread calls Play; controlled through the PlayControl it was made with, and reports through the
// events below, which run on that same thread (AvailableSeconds' on the caller's).
class Pipeline {
public:
    struct Events {
        std::function<void(int second, bool seeked)> playing;           // -2: the item ended
        std::function<void(double fraction, const QString &message)> loading;
        std::function<void(int seconds)> downloading;                   // more seconds are on disk
        std::function<void(const AVPacket *packet)> packet;             // each packet read (tools bound work)
    };

    Pipeline(PlayControl &control, MediaFile &file, FrameQueue &queue);
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    // Before Play; the fetcher completes the file and outlives the pipeline's use of it.
    void SetFetcher(Fetcher *source);
    void SetEvents(Events value) { events = std::move(value); }

    // Forgets the previous item's position, counters and sizes (before Play, or instead of it).
    void Reset();
    // Plays the item until the control's stop or a failure; returns what ended it (code 0: stopped).
    // started is told the picture size (0 x 0 without video) once the streams are ready. Leaves everything
    // open for the caller to report first: Close follows every Play.
    EX Play(const MediaRef &media, int resume, const ItemSettings &settings,
            const std::function<void(int width, int height)> &started = {});
    // Stops the queue and the fetcher, closes the file and frees everything of the item.
    void Close();

    // Any thread: seconds of media on disk (reported through downloading when they grow), -1 while no
    // item is opened.
    int AvailableSeconds();
    // Once the streams are set up: seek to the remembered position when that much is on disk and more
    // than 30 seconds remain.
    void Resume(int second);

    // Where a clip reference in an audio packet points: the first sample in the converted clip, -1 when the
    // packet is no reference, -2 when the block lies outside a clip of clipSamples samples.
    static qint64 ClipOffset(const AVPacket *packet, int clipRate, qint64 clipSamples);
    // The clip as converted for the current audio stream (32-bit float mono at ClipRate).
    const std::vector<float> &ClipBuffer() const { return clipBuffer; }
    int ClipRate() const { return clipRate; }

    // The pipeline's thread (or any thread while Play does not run).
    AVFormatContext *Input() const { return input.get(); }
    const ByteReader &Reader() const { return reader; }
    int ResumeSecond() const { return resumeSecond; }

private:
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
    void Loading(double fraction, const QString &message);

    PlayControl &control;
    MediaFile &file;
    FrameQueue &queue;
    Fetcher *fetcher = nullptr;
    Events events;
    ItemSettings item;  // the copy the playing item was opened with
    ByteReader reader;
    av::Input input;    // closed before the reader's I/O context goes
    int resumeSecond = 0;
    std::atomic<uint32_t> searchCache{0};  // AvailableSeconds: audio entry to start from

    // Reused for every item:
    av::Packet packet;
    av::Frame videoFrame;
    av::Frame audioFrame;
    av::Frame clipFrame;
    QByteArray clipSource;          // 16-bit mono at 8000 Hz
    std::vector<float> clipBuffer;  // six seconds at clipRate
    int clipRate = 0;
    // Per item:
    av::Codec videoCodec;
    av::Codec audioCodec;
    FilterGraphs graphs;
    av::Frame overlayFrame;
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    double frameCounter = 0;
    int lastOverlaySecond = -1;
    bool decodedAudio = false;  // a frame came from the audio decoder since the item opened
    qint64 packetsRead = 0;     // since the item opened
    qint64 packetsAtEnd = -1;   // packetsRead when the input last ended, -1 before the first end
    // The overlay's frame sync drops pictures whose time goes back, so after a backward seek the video graph
    // sees times shifted to keep rising; pictures leave it with their own time again.
    int64_t videoShift = 0;
    int64_t lastVideoIn = INT64_MIN;
};
