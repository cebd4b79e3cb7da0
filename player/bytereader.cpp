#include "player/bytereader.h"

#include "player/fetcher.h"
#include "player/mediafile.h"

#include <QThread>
#include <algorithm>
#include <climits>

namespace {
constexpr int kPollMs = 50;
constexpr qint64 kMiB = 1048576;
}  // namespace

ByteReader::ByteReader(MediaFile &file, const std::atomic<bool> &stop, const std::atomic<bool> &seekPending)
    : file(file), stop(stop), seekPending(seekPending)
{
}

ByteReader::~ByteReader() = default;

void ByteReader::Reset(int header, qint64 container)
{
    Release();
    headerSize = header;
    containerSize = container;
    readPos = 0;
    failed = false;
    failure = EX{};
}

AVIOContext *ByteReader::Create()
{
    Release();
    av::Buffer buffer(static_cast<uint8_t *>(av_malloc(kBufferSize)));
    if (!buffer)
        return nullptr;
    AVIOContext *context = avio_alloc_context(buffer.get(), kBufferSize, 0, this, ReadBytes, nullptr, SeekBytes);
    if (!context)
        return nullptr;
    buffer.release();  // the context owns it now
    io.reset(context);
    return context;
}

void ByteReader::Release() { io.reset(); }

int ByteReader::ReadBytes(void *opaque, uint8_t *buffer, int size)
{
    return static_cast<ByteReader *>(opaque)->Read(buffer, size);
}

int64_t ByteReader::SeekBytes(void *opaque, int64_t offset, int whence)
{
    return static_cast<ByteReader *>(opaque)->Seek(offset, whence);
}

int ByteReader::End(EX ex)
{
    if (!failed) {  // the first reason is the one the user sees
        failed = true;
        failure = std::move(ex);
    }
    return AVERROR_EXIT;
}

int ByteReader::Read(uint8_t *buffer, int size)
{
    if (stop)
        return End({ErrStopped, 0, {}});
    const qint64 position = headerSize + readPos;
    const qint64 fileSize = FileSize();
    const qint64 received = fetcher ? fetcher->Received() : 0;
    // A file complete on disk never waits; a growing one refills only with a whole buffer ahead.
    if (fetcher && received < fileSize && received - position < kBufferSize)
        if (int r = WaitForBytes(position); r != 0)
            return r;
    // Only bytes the fetcher has written, and never past the container the header announced.
    const qint64 limit = std::min(fetcher ? fetcher->Received() : 0, fileSize);
    const qint64 wanted = std::min<qint64>(size, std::max<qint64>(limit - position, 0));
    if (wanted == 0)
        return AVERROR_EOF;
    const qint64 got = file.ReadAt(position, reinterpret_cast<char *>(buffer), wanted);
    if (got < 0)
        return End({ErrFileRead, file.Error(), {}});
    if (got == 0)
        return AVERROR_EOF;
    readPos += got;
    return int(got);
}

// 0 when the read can go on; otherwise what Read returns.
int ByteReader::WaitForBytes(qint64 position)
{
    if (hooks.drainWait)
        hooks.drainWait();
    const qint64 r0 = fetcher->Received();
    const qint64 cache = hooks.cacheMiB ? hooks.cacheMiB() : 2;
    const qint64 target = cache * kMiB + std::max<qint64>(position - r0, 0);
    const qint64 f = std::min(FileSize() - r0, target);
    const auto report = [this](double fraction, const QString &text) {
        if (hooks.loading)
            hooks.loading(fraction, text);
    };
    for (;;) {
        if (stop)
            return End({ErrStopped, 0, {}});
        if (seekPending)
            break;
        const qint64 got = fetcher->Received() - r0;
        if (got >= f)
            break;
        if (int code = fetcher->Error())
            return End({code, file.Error(), {}});
        // Nothing more will come (the transfer ended short): read what is there and let it end.
        if (!fetcher->Busy())
            break;
        report(double(got) / double(f), fetcher->Message());
        QThread::msleep(kPollMs);
    }
    report(1.0, QString());
    return seekPending ? AVERROR(EAGAIN) : 0;
}

int64_t ByteReader::Seek(int64_t offset, int whence)
{
    if (stop)
        return End({ErrStopped, 0, {}});
    if (whence & AVSEEK_SIZE)
        return containerSize;
    if ((whence & ~AVSEEK_FORCE) != SEEK_SET || offset < 0 || offset > INT_MAX)
        return AVERROR(EINVAL);  // FFmpeg only asks for absolute positions inside 2^31
    readPos = offset;
    return offset;
}
