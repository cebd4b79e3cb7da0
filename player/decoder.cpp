#include "player/decoder.h"

#include "player/localfetcher.h"
#include "player/nolt.h"
#include "store/settings.h"

#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace {
constexpr int kPollMs = 50;
constexpr int kHeaderRead = 186;
constexpr int kHeaderMin = 184;
constexpr int kNewestVersion = 3;
}  // namespace

Decoder::Decoder(QObject *parent)
    : QThread(parent), fetcher(std::make_unique<LocalFetcher>(file)), reader(file, stop, seekPending)
{
    av_log_set_level(AV_LOG_QUIET);
    reader.SetFetcher(fetcher.get());
    ByteReader::Hooks hooks;
    hooks.loading = [this](double fraction, const QString &message) { emit Loading(fraction, message); };
    hooks.cacheMiB = [] { return gSettings ? gSettings->pcache : 2; };
    reader.SetHooks(std::move(hooks));
    moveToThread(this);
    start(QThread::TimeCriticalPriority);
}

Decoder::~Decoder()
{
    Stop(true);
    CloseItem();
}

void Decoder::SetContext(const QString &folder, const QString &pathPrefix, const QVector<QImage> &overlayImages)
{
    courseFolder = folder;
    overlays = overlayImages;
    fetcher->SetPathPrefix(pathPrefix);
}

void Decoder::SetFetcher(std::unique_ptr<Fetcher> source)
{
    fetcher = std::move(source);
    reader.SetFetcher(fetcher.get());
}

void Decoder::Stop(bool join)
{
    stop = true;
    if (join) {
        quit();
        wait();
    }
}

void Decoder::Seek(int seconds, int flags)
{
    if (seekPending || !opened)
        return;
    seekTarget = seconds;
    if (seconds > available)
        return;
    seekFlags = flags;
    seekPending = true;
}

bool Decoder::SetPlaying(int mode)
{
    if (stop || (!opened && mode == 0))
        return false;
    if (mode < 0)
        mode = playing ? 0 : 1;
    playing = mode != 0;
    return playing;
}

void Decoder::SetRate(double value)
{
    rate = value;
    ratePending = true;
}

void Decoder::SetGain(double value)
{
    gain = value;
    gainPending = true;
}

void Decoder::SetSize(int width, int height)
{
    surfaceWidth = width;
    surfaceHeight = height;
    sizePending = true;
}

int Decoder::RememberedSecond(const QByteArray &mid)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=0"));
    query.addBindValue(mid);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

void Decoder::Open(const MediaRef &media)
{
    ++pendingOpens;
    const int resume = gSettings && gSettings->pcont ? RememberedSecond(media.mid) : 0;
    const QString folder = courseFolder;
    QMetaObject::invokeMethod(
        this,
        [this, media, resume, folder] {
            itemFolder = folder;
            PlayItem(media, resume);
            --pendingOpens;
        },
        Qt::QueuedConnection);
}

void Decoder::PlayItem(const MediaRef &media, int resume)
{
    CloseItem();  // what the previous item left open
    ResetItem();
    emit Playing(-1);
    try {
        OpenItem(media);
        resumeSecond = resume;
    } catch (const EX &ex) {
        if (ex.code != 0 && !stop)
            emit Error(ex.code, ex.value, ex.message);
        CloseItem();
    }
}

void Decoder::ResetItem()
{
    seekPending = false;
    stop = false;
    reader.Reset(0, 0);
    searchCache = 0;
    frameCounter = 0;
    lastOverlaySecond = -1;
    available = -1;
    lastSecond = -1;
    durationSeconds = -1;
    resumeSecond = 0;
}

void Decoder::OpenItem(const MediaRef &media)
{
    const bool low = gSettings && gSettings->vlow && media.size[1] != 0;
    const int variant = low ? 1 : 0;
    const QString name = QString::fromLatin1(media.mid.toHex()) + (low ? QStringLiteral("L") : QString());
    if (!file.Open(QDir(itemFolder).filePath(name + QStringLiteral(".nolt"))))
        throw EX{11, file.Error(), {}};
    if (!fetcher->StartFile(name, media.size[variant], media.cdn[variant]))
        WaitForHeader();
    ReadHeader(media.size[variant]);
    if (stop)
        throw EX{};
    OpenContainer();
}

void Decoder::WaitForHeader()
{
    while (!fetcher->HeaderReady()) {
        if (stop)
            throw EX{};
        if (int code = fetcher->Error())
            throw EX{code, file.Error(), {}};
        emit Loading(0, fetcher->Message());
        QThread::msleep(kPollMs);
    }
}

void Decoder::ReadHeader(qint64 containerSize)
{
    char header[kHeaderRead];
    const qint64 got = file.ReadAt(0, header, kHeaderRead);
    if (got < 0)
        throw EX{12, file.Error(), {}};
    if (got < kHeaderMin)
        throw EX{12, 99, {}};
    formatVersion = quint8(header[0]);
    if (formatVersion > kNewestVersion)
        throw EX{581, 0, {}};
    const int headerSize = formatVersion == 0 || formatVersion == 2 ? 186 : 184;
    reader.Reset(headerSize, containerSize);
}

EX Decoder::ReaderFailure(int code, int value) const
{
    return reader.Failed() ? reader.Failure() : EX{code, value, {}};
}

void Decoder::OpenContainer()
{
    av::Input context(avformat_alloc_context());
    if (!context)
        throw EX{600, 0, {}};
    AVIOContext *io = reader.Create();
    if (!io)
        throw EX{601, 0, {}};
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The format is named here: FFmpeg 5.1 has no way to put an own demuxer where probing finds it.
    AVFormatContext *raw = context.release();
    int r = avformat_open_input(&raw, nullptr, nolt::Format(), nullptr);
    context.reset(raw);  // null after a failure: FFmpeg has freed it
    if (r < 0)
        throw ReaderFailure(602, r);
    r = avformat_find_stream_info(context.get(), nullptr);
    // The analysis stops quietly when a read ends the item (a stop, a fetcher error).
    if (r < 0 || reader.Failed())
        throw ReaderFailure(603, r);
    if (stop)
        throw EX{};
    durationSeconds = int(context->duration / AV_TIME_BASE);
    input = std::move(context);
}

void Decoder::CloseItem()
{
    opened = false;
    fetcher->StopFile();
    file.Close();
    input.reset();
    reader.Release();
}

int Decoder::AvailableSeconds()
{
    int candidate = -1;
    if (opened) {
        const nolt::State *st = nolt::StateOf(input.get());
        const qint64 received = fetcher->Received();
        candidate = durationSeconds;
        if (st && received < reader.FileSize()) {
            const qint64 headerSize = reader.HeaderSize();
            for (uint32_t i = searchCache; i < st->audioCount; ++i)
                if (st->audio[i].pos + headerSize >= received) {
                    if (i > 0)
                        searchCache = i - 1;
                    candidate = i > 0 ? int(st->audio[i - 1].timestamp / AV_TIME_BASE) : 0;
                    break;
                }
        }
    }
    int known = available;
    while (candidate > known)
        if (available.compare_exchange_weak(known, candidate)) {
            emit Downloading(candidate);
            break;
        }
    return available;
}

void Decoder::Resume(int second)
{
    if (second < AvailableSeconds() && durationSeconds - second > 30) {
        seekTarget = second;
        if (second != 0)
            seekPending = true;
    }
}
