#pragma once
#include "player/av.h"
#include "base/playerror.h"

#include <QString>
#include <atomic>
#include <functional>

class Fetcher;
class MediaFile;

// FFmpeg's view of the playing media file through a custom I/O context: the container only (the header is
// skipped), reading from a file the fetcher may still be appending to. When a read runs ahead of the bytes
// on disk it waits for them; it never lets a C++ exception into FFmpeg: a callback that must end the item
// keeps the triple in Failure() and returns AVERROR_EXIT.
// Every member runs on the decoder thread; stop and seekPending are written by the GUI thread.
class ByteReader {
public:
    static constexpr int kBufferSize = 131072;

    struct Hooks {
        std::function<void()> drainWait;                        // until the player has played what it holds
        std::function<void(double, const QString &)> loading;   // progress of a wait for bytes
        std::function<int()> cacheMiB;                          // the "Buffer" setting
    };

    ByteReader(MediaFile &file, const std::atomic<bool> &stop, const std::atomic<bool> &seekPending);
    ~ByteReader();

    void SetFetcher(Fetcher *source) { fetcher = source; }
    void SetHooks(Hooks value) { hooks = std::move(value); }

    // Starts an item whose header is headerSize bytes and whose container is containerSize bytes.
    void Reset(int headerSize, qint64 containerSize);
    // The I/O context for FFmpeg, or null when it cannot be made. Owned here until Release.
    AVIOContext *Create();
    void Release();
    AVIOContext *Context() const { return io.get(); }

    bool Failed() const { return failed; }
    const EX &Failure() const { return failure; }

    int HeaderSize() const { return headerSize; }
    qint64 ContainerSize() const { return containerSize; }
    qint64 FileSize() const { return headerSize + containerSize; }
    qint64 ReadPos() const { return readPos; }

private:
    static int ReadBytes(void *opaque, uint8_t *buffer, int size);
    static int64_t SeekBytes(void *opaque, int64_t offset, int whence);
    int Read(uint8_t *buffer, int size);
    int64_t Seek(int64_t offset, int whence);
    int End(EX ex);
    int WaitForBytes(qint64 position);

    MediaFile &file;
    Fetcher *fetcher = nullptr;
    const std::atomic<bool> &stop;
    const std::atomic<bool> &seekPending;
    Hooks hooks;

    av::IO io;
    int headerSize = 0;
    qint64 containerSize = 0;
    qint64 readPos = 0;  // container-relative position of the next byte handed to FFmpeg
    bool failed = false;
    EX failure;
};
