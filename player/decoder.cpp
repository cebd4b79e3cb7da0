#include "player/decoder.h"

#include "player/localfetcher.h"
#include "player/warmup.h"
#include "store/metas.h"

#include <QMetaMethod>
#include <QVariant>

Decoder::Decoder(QObject *parent)
    : QThread(parent), fetcher(std::make_unique<LocalFetcher>(file)), player(std::make_unique<Player>()),
      pipeline(*this, file, *player)
{
    qRegisterMetaType<AVFrame *>("AVFrame*");
    qRegisterMetaType<WMedia *>("WMedia*");
    av_log_set_level(AV_LOG_QUIET);
    pipeline.SetFetcher(fetcher.get());
    Pipeline::Events events;
    events.playing = [this](int second, bool jumped) { emit Playing(second, jumped, itemSerial); };
    events.loading = [this](double fraction, const QString &message) { emit Loading(fraction, message, itemSerial); };
    events.downloading = [this](int seconds) { emit Downloading(seconds); };
    pipeline.SetEvents(std::move(events));
    // The player reports from its own thread; these pass its reports on at once, as this object's.
    player->SetStopCallback([this] { stop = true; });
    connect(player.get(), &Player::Error, this, &Decoder::Error, Qt::DirectConnection);
    connect(player.get(), &Player::NoSound, this, &Decoder::NoSound, Qt::DirectConnection);
    // Painted frames come through a box under the player's lock, passed on from the GUI thread; a frame nobody
    // takes is freed with its box entry.
    player->BoxPaintedFrames();
    connect(
        player.get(), &Player::PaintReady, &paintRelay,
        [this] {
            for (auto &painted : player->TakePainted())
                if (PaintConnected())
                    emit Paint(painted.first.release(), painted.second);
        },
        Qt::QueuedConnection);
    connect(this, &Decoder::JobQueued, this, &Decoder::TakeJob, Qt::QueuedConnection);
    moveToThread(this);
    start(QThread::TimeCriticalPriority);
}

Decoder::~Decoder()
{
    Stop(true);
    pipeline.Close();
}

void Decoder::SetContext(const QString &folder, const QString &pathPrefix, const QVector<QImage> &overlayImages)
{
    context.courseFolder = folder;
    context.pathPrefix = pathPrefix;
    context.overlays = overlayImages;
}

bool Decoder::PaintConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&Decoder::Paint));
}

void Decoder::SetFetcher(std::unique_ptr<Fetcher> source)
{
    fetcher = std::move(source);
    pipeline.SetFetcher(fetcher.get());
}

void Decoder::Stop(bool join)
{
    cancelledThrough = openSerial.load();  // before stop: PlayItem reads them in the other order
    stop = true;
    player->Stop();
    if (join) {
        quit();
        wait();
        fence.Joined();
    }
}

void Decoder::run()
{
    const auto held = fence.Hold();
    QThread::run();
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
    player->Clear();
}

bool Decoder::SetPlaying(int mode)
{
    if (stop)  // no item; a pause while one loads is kept for its start
        return false;
    if (mode < 0)
        mode = player->Playing() ? 0 : 1;
    player->SetPlaying(mode != 0);
    return mode != 0;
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
    return Store::Metas::Position(mid);
}

int Decoder::Open(const MediaRef &media)
{
    ++pendingOpens;
    const int serial = ++openSerial;
    ItemSettings settings = ItemSettings::Current();
    const int resume = settings.continuePlayback ? RememberedSecond(media.mid) : 0;
    settings.courseFolder = context.courseFolder;
    settings.pathPrefix = context.pathPrefix;
    settings.overlays = context.overlays;
    {
        // Handed over under a lock of ours, not in the queued call: the race detector cannot see Qt's.
        std::lock_guard<std::mutex> locked(jobsLock);
        jobs.push_back({media, resume, serial, std::move(settings)});
    }
    emit JobQueued();
    return serial;
}

void Decoder::WarmUp()
{
    auto settings = std::make_unique<ItemSettings>(ItemSettings::Current());
    {
        std::lock_guard<std::mutex> locked(jobsLock);
        warmJob = std::move(settings);
    }
    emit JobQueued();
}

void Decoder::TakeJob()
{
    OpenJob job;
    std::unique_ptr<ItemSettings> warm;
    {
        std::lock_guard<std::mutex> locked(jobsLock);
        warm = std::move(warmJob);
        if (!jobs.empty()) {
            warm.reset();  // the open warms up by itself
            job = std::move(jobs.front());
            jobs.pop_front();
        } else if (!warm) {
            return;
        }
    }
    if (warm) {
        WarmPlayback(warm->device, warm->graphs);
        return;
    }
    PlayItem(job.media, job.resume, job.serial, job.settings);
    --pendingOpens;
}

void Decoder::PlayItem(const MediaRef &media, int resume, int serial, const ItemSettings &settings)
{
    pipeline.Close();  // what the previous item left open
    seekPending = false;
    stop = false;
    pipeline.Reset();
    itemSerial = serial;
    player->SetOpen(serial);
    if (serial <= cancelledThrough)
        stop = true;  // closed (or the engine ended) before this open came up
    if (stop)
        return;
    emit Playing(-1, false, serial);
    const EX ended = pipeline.Play(media, resume, settings, [&](int width, int height) {
        emit Started(media.media, width, height, serial);
    });
    if (ended.code != ErrStopped && !stop)
        emit Error(ended.code, ended.value, ended.message, serial);
    pipeline.Close();
}
