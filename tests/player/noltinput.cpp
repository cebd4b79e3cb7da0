/*
 * Opens a media file's container the way the player does, with the ByteReader as custom I/O and
 * the nolt input format, and reads its packets out for comparison. A caller either gives a fetcher
 * that fills the file, or gets the LocalFetcher, which serves the file as it already lies on disk.
 * Plain whole-file read and write helpers sit beside it.
 */
#include "noltinput.h"

#include <QFile>

int NoltInput::Open(const QString &path, Fetcher *fetcher, qint64 containerSize, int headerSize)
{
    if (!file.IsOpen() && !file.Open(path))
        return AVERROR(ENOENT);
    Fetcher *source = fetcher ? fetcher : &local;
    // The local fetcher is started so the reader treats the file on disk as the source.
    if (!fetcher)
        local.StartFile(path, 0, 0);
    reader.SetFetcher(source);
    // Example: a 2000-byte file with a 184-byte header gives a container of 1816 bytes.
    reader.Reset(headerSize, containerSize < 0 ? file.Length() - headerSize : containerSize);
    input.reset(avformat_alloc_context());
    input->pb = reader.Create();
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    // avformat_open_input frees the context and nulls the pointer on failure, so ownership is
    // released before the call and taken back after it, which avoids a double free.
    AVFormatContext *raw = input.release();
    const int r = avformat_open_input(&raw, nullptr, nolt::Format(), nullptr);
    input.reset(raw);
    return r;
}

int NoltInput::ReadAll(std::vector<Packet> *packets)
{
    av::Packet p = av::NewPacket();
    int r;
    // Any negative result ends the loop and is returned, whether it is AVERROR_EOF or an
    // interruption.
    while ((r = av_read_frame(input.get(), p.get())) >= 0) {
        if (packets)
            packets->push_back({p->stream_index, p->flags, p->pts,
                                QByteArray(reinterpret_cast<const char *>(p->data), p->size)});
        av_packet_unref(p.get());
    }
    return r;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
