/*
 * Prepares one process for fuzz runs and turns fuzz input into a media file opened the way the
 * player opens one. Start must run first, because Scratch dereferences the folder it makes, and
 * both OpenStore and Media::Open write into that folder. Media::Open writes the input to disk,
 * gives the bytes after the header to the byte reader, and opens the container through the nolt
 * format.
 */
#include "fuzz/fuzzsupport.h"

#include "base/mediaref.h"
#include "player/nolt.h"
#include "store/settings.h"
#include "store/store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Fuzz {

namespace {
constexpr int kHeaderMin = 184;

QTemporaryDir *scratch = nullptr;

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
}  // namespace

void Start(int *argc, char ***argv, bool widgets)
{
    // Set before the application object exists, because Qt chooses its platform plugin when that
    // object is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    av_log_set_level(AV_LOG_QUIET);
    qInstallMessageHandler(Quiet);
    if (widgets)
        new QApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    scratch = new QTemporaryDir(base + QStringLiteral("/lumora-fuzz-XXXXXX"));
}

QString Scratch() { return scratch->path(); }

bool OpenStore()
{
    qputenv("XDG_DATA_HOME", Scratch().toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
    if (!::OpenStore())
        return false;
    gSettings = new Settings;
    return true;
}

uint32_t Take(const uint8_t *&data, size_t &size, int bytes)
{
    uint32_t value = 0;
    // Little-endian, and it tolerates a short input: bytes 0x34 0x12 with bytes = 2 give 0x1234,
    // and with one byte left only that byte is read and size ends at 0.
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size)
        value |= uint32_t(*data) << (8 * i);
    return value;
}

bool Media::Open(const uint8_t *data, size_t size)
{
    // Same header rule as the decoder: versions 0 and 2 have 186 header bytes, 1 and 3 have 184.
    if (size < size_t(kHeaderMin) || data[0] > kNewestMediaVersion)
        return false;
    const int headerSize = data[0] == 0 || data[0] == 2 ? 186 : 184;
    if (size < size_t(headerSize))
        return false;
    const QString path = QDir(Scratch()).filePath(QStringLiteral("item.nolt"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            return false;
    }
    if (!file.Open(path))
        return false;
    reader.SetFetcher(&fetcher);
    fetcher.StartFile(QString(), qint64(size) - headerSize, 0);
    // The reader starts after the header, so FFmpeg sees the 816 bytes that follow the 184-byte
    // header of a 1000-byte version 1 input.
    reader.Reset(headerSize, qint64(size) - headerSize);
    av::Input context(avformat_alloc_context());
    AVIOContext *io = reader.Create();
    if (!context || !io)
        return false;
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVFormatContext *raw = context.release();
    if (avformat_open_input(&raw, nullptr, nolt::Format(), nullptr) < 0)
        return true;  // FFmpeg freed the context; a refused container is a fine outcome
    input.reset(raw);
    return true;
}

Media::~Media()
{
    // The format context reads through the reader's I/O context, so it must close before Release
    // frees that context.
    input.reset();
    reader.Release();
    file.Close();
}

}  // namespace Fuzz
