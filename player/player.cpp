#include "player/player.h"

#include "player/clocksink.h"
#include "base/playerror.h"
#include "player/qtaudiosink.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <cstring>

namespace {
constexpr int kDrainPollMs = 50;
constexpr int kSpacePollMs = 3;
// A device that takes nothing for this long while sound is due has stopped playing (Qt's PulseAudio output
// reports no error when its server goes away): the picture must not freeze behind it.
constexpr int kStallMs = 2000;
// The setting's value for the system's default output; Qt's Windows plugin lists that device by this name.
constexpr char kDefaultDevice[] = "Default Output Device";
}  // namespace

Player::Player(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<AVFrame *>("AVFrame*");
}

Player::~Player()
{
    Stop();
    wait();
    fence.Joined();
}

QAudioDeviceInfo Player::ChooseDevice(const QString &name)
{
    // Listing the devices asks every audio backend (ALSA's list alone takes 30 ms and more, on each open):
    // the usual choices, the system's default and the device that is the default, do without it.
    const QAudioDeviceInfo fallback = QAudioDeviceInfo::defaultOutputDevice();
    if (name == QLatin1String(kDefaultDevice) ||
        (fallback.realm() == QLatin1String("default") && fallback.deviceName() == name))
        return fallback;
    const auto devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
    for (const QAudioDeviceInfo &d : devices)
        if (d.realm() == QLatin1String("default") && d.deviceName() == name)
            return d;
    for (const QAudioDeviceInfo &d : devices)
        if (d.deviceName() == name)
            return d;
    return QAudioDeviceInfo::defaultOutputDevice();
}

void Player::Start(const QAudioDeviceInfo &outputDevice, const QAudioFormat &outputFormat)
{
    wait();
    fence.Joined();
    device = outputDevice;
    format = outputFormat;
    std::unique_lock<std::mutex> locker(lock);
    running = true;  // playing keeps what Stop or a pause during the loading left
    resync = false;
    serial = nextOpen;
    locker.unlock();
    start(QThread::TimeCriticalPriority);
}

void Player::Push(av::Frame frame)
{
    std::unique_lock<std::mutex> locker(lock);
    while (queue.size() >= kMaxQueued && running)
        notFull.wait(locker);
    if (running)
        queue.push_back(std::move(frame));
    notEmpty.notify_all();
}

void Player::Clear()
{
    std::unique_lock<std::mutex> locker(lock);
    queue.clear();
    notFull.notify_all();
}

unsigned Player::Size()
{
    std::unique_lock<std::mutex> locker(lock);
    return unsigned(queue.size());
}

void Player::DrainWait()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> locker(lock);
            if (queue.empty() || !running)
                return;
        }
        QThread::msleep(kDrainPollMs);
    }
}

void Player::Stop()
{
    std::unique_lock<std::mutex> locker(lock);
    running = false;
    playing = true;
    notFull.notify_all();
    resume.notify_all();
    notEmpty.notify_all();
    queue.clear();
}

bool Player::Running()
{
    return running;
}

bool Player::Playing()
{
    return playing;
}

void Player::SetPlaying(bool value)
{
    std::unique_lock<std::mutex> locker(lock);
    playing = value;
    if (value)
        resume.notify_all();
}

bool Player::Resync()
{
    return resync;
}

void Player::SetResync()
{
    std::unique_lock<std::mutex> locker(lock);
    resync = true;
    resume.notify_all();
}

std::unique_ptr<AudioSink> Player::MakeSink()
{
    if (sinkFactory)
        return sinkFactory(device, format);
    return std::make_unique<QtAudioSink>(device, format);
}

void Player::run()
{
    const auto held = fence.Hold();
    bytesPerFrame = format.bytesPerFrame();
    if (bytesPerFrame <= 0) {
        Fail(1);
        return;
    }
    // Every item tries the device again, so sound comes back once one appears.
    silent = false;
    sink = MakeSink();
    sink->Start(BufferBytes());
    if (sink->Error() != 0)
        UseClock();
    period = qMax(sink->PeriodSize(), bytesPerFrame);
    fifo.assign(size_t(qMax(2 * sink->BufferSize(), 2 * period)), 0);
    fifoFill = 0;
    av::Frame frame;
    while (running) {
        if (!NextFrame(frame))
            continue;
        if (frame->width != 0)
            PassVideo(std::move(frame));
        else if (resync)
            frame.reset();
        else if (!WriteAudio(std::move(frame)))
            break;
    }
    fifo = {};
    sink.reset();
}

int Player::BufferBytes() const
{
    return bytesPerFrame * format.sampleRate() / 10;  // 100 ms
}

// No sound output could be opened, or the one in use failed: the run goes on without sound, paced by the
// clock, and the user is told once.
void Player::UseClock()
{
    sink = std::make_unique<ClockSink>(qint64(bytesPerFrame) * format.sampleRate(), bytesPerFrame);
    sink->Start(BufferBytes());
    // The FIFO keeps what the failed device had not taken yet: the item goes on from there.
    period = qMax(sink->PeriodSize(), bytesPerFrame);
    if (fifo.size() < size_t(2 * period))
        fifo.resize(size_t(2 * period));
    if (!silent) {
        silent = true;
        ++silentRuns;
        // A run being stopped (the user left the item while its output opened) has nobody to tell.
        if (running)
            emit NoSound(serial);
    }
}

// Takes the next frame when playing (or passing the picture after a seek); false when there is none yet.
bool Player::NextFrame(av::Frame &frame)
{
    std::unique_lock<std::mutex> locker(lock);
    while (!playing && !resync && running)
        resume.wait(locker);
    if (queue.empty() && running)
        notEmpty.wait(locker);
    if (queue.empty() || !running || (!playing && !resync))
        return false;
    frame = std::move(queue.front());
    queue.pop_front();
    notFull.notify_all();
    return true;
}

void Player::PassVideo(av::Frame frame)
{
    if (convertPictures)
        frame = converter.Convert(std::move(frame));
    if (!frame)
        return;  // no memory for the picture: the next one may fit
    ++framesPainted;
    std::unique_lock<std::mutex> locker(lock);
    resync = false;
    if (boxPainted) {
        paintBox.emplace_back(std::move(frame), serial);
        locker.unlock();
        emit PaintReady();
        return;
    }
    locker.unlock();
    // Without a receiver nobody would free the frame.
    if (isSignalConnected(QMetaMethod::fromSignal(&Player::Paint)))
        emit Paint(frame.release(), serial);
}

std::vector<std::pair<av::Frame, int>> Player::TakePainted()
{
    std::lock_guard<std::mutex> locked(lock);
    return std::exchange(paintBox, {});
}

bool Player::WriteAudio(av::Frame frame)
{
    if (sink->Error() != 0)
        UseClock();
    const char *data = reinterpret_cast<const char *>(frame->data[0]);
    size_t left = size_t(bytesPerFrame) * size_t(frame->nb_samples);
    // A frame larger than the FIFO goes in by pieces, a period written out between them.
    while (left > 0) {
        const size_t part = std::min(left, fifo.size() - fifoFill);
        std::memcpy(fifo.data() + fifoFill, data, part);
        fifoFill += part;
        data += part;
        left -= part;
        if (!WritePeriods())
            return false;
        if (resync) {
            fifoFill = 0;  // a seek made the rest of this audio stale
            break;
        }
    }
    return true;
}

bool Player::WritePeriods()
{
    while (fifoFill >= size_t(period)) {
        if (!WaitForRoom())
            return running;  // a seek made the waiting audio stale, or the run ends
        // The clock took over with periods larger than the device's: what waits may be less than one now.
        if (fifoFill < size_t(period))
            break;
        const qint64 written = sink->Write(fifo.data(), period);
        if (written < 0) {
            UseClock();  // the period is still in the FIFO and goes to the clock
            continue;
        }
        bytesWritten += written;
        if (silent)
            bytesSilent += written;
        fifoFill -= size_t(period);
        std::memmove(fifo.data(), fifo.data() + period, fifoFill);
    }
    return true;
}

// Until the sink has room for a period; false when the run ends or a seek made the waiting audio stale.
bool Player::WaitForRoom()
{
    QElapsedTimer stalled;
    stalled.start();
    for (;;) {
        if (!running)
            return false;  // first: a run being stopped must not report a lost device
        if (sink->Error() != 0)
            UseClock();
        if (sink->BytesFree() >= period)
            return true;
        // After a seek the waiting audio is stale: a device slow to take it must not hold the new picture.
        if (resync)
            return false;
        // Asked after the room: a thread held up past the limit (stopped, starved) finds a working device
        // with room again instead of giving up its sound.
        if (stalled.elapsed() >= kStallMs) {
            UseClock();
            continue;
        }
        QThread::msleep(kSpacePollMs);
    }
}

void Player::Fail(int code)
{
    if (onStop)
        onStop();
    Stop();
    emit Error(ErrAudio, code, QString(), serial);
}
