// The player's bounded queue, its pause and its audio writes, with a sink the test controls.
#include "player/clocksink.h"
#include "player/player.h"
#include "base/playerror.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Takes bytes at once and remembers what it was asked; can be told to fail, at once or after some bytes.
struct ProbeSink : AudioSink {
    enum Fault { None, ErrorState, WriteFails, Stalls };
    struct Shared {
        std::atomic<int> requested{0};
        std::atomic<qint64> written{0};
        std::atomic<int> error{0};
        std::atomic<int> space{-1};  // what BytesFree says; -1: the whole buffer
        std::atomic<int> fault{None};
        std::atomic<qint64> failAfter{-1};  // bytes written before the fault shows
        std::atomic<int> period{4096};
        std::atomic<bool> holdOpen{false};  // Start waits while set, as an output slow to connect does
        // Once: the player's thread is held up (stopped, starved) for this long between two looks for room,
        // while the device plays what it holds and has room again afterwards.
        std::atomic<int> holdUpMs{0};
        std::atomic<bool> holdUpNext{false};
    };
    explicit ProbeSink(Shared &shared) : shared(shared) {}
    void Start(int bufferBytes) override
    {
        while (shared.holdOpen)
            QThread::msleep(1);
        shared.requested = bufferBytes;
    }
    int Error() const override
    {
        // The first call after a look that found no room: the thread was away in between.
        if (shared.holdUpNext.exchange(false)) {
            QThread::msleep(unsigned(shared.holdUpMs.exchange(0)));
            shared.space = -1;
        }
        return shared.error;
    }
    int BufferSize() const override { return shared.requested; }
    int PeriodSize() const override { return shared.period; }
    int BytesFree() const override
    {
        if (shared.space == 0 && shared.holdUpMs > 0)
            shared.holdUpNext = true;
        return shared.space >= 0 ? shared.space.load() : shared.requested.load();
    }
    qint64 Write(const char *, qint64 size) override
    {
        if (shared.fault == WriteFails && shared.failAfter >= 0 && shared.written >= shared.failAfter)
            return -1;
        const qint64 before = shared.written.fetch_add(size);
        if (shared.failAfter >= 0 && before < shared.failAfter && before + size >= shared.failAfter) {
            if (shared.fault == ErrorState)
                shared.error = 2;  // an I/O error, as a device that went away gives
            else if (shared.fault == Stalls)
                shared.space = 0;
        }
        return size;
    }
    Shared &shared;
};

// The clock sink with a clock the test moves by hand.
struct ManualClock {
    qint64 ns = 5'000'000'000;
    ClockSink::Clock Get() { return [this] { return ns; }; }
    void AdvanceMs(int ms) { ns += qint64(ms) * 1'000'000; }
};

av::Frame AudioFrame()
{
    av::Frame f = av::NewFrame();
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = 48000;
    av_channel_layout_default(&f->ch_layout, 2);
    f->nb_samples = 1024;
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    return f;
}

QAudioFormat Format48k()
{
    QAudioFormat f;
    f.setSampleRate(48000);
    f.setChannelCount(2);
    f.setSampleSize(16);
    f.setSampleType(QAudioFormat::SignedInt);
    f.setCodec(QStringLiteral("audio/pcm"));
    return f;
}

}  // namespace

class TestPlayerQueue : public QObject {
    Q_OBJECT

    ProbeSink::Shared shared;

    void StartPaused(Player &player, int openError = 0, int period = 4096)
    {
        shared.period = period;
        shared.requested = 0;
        shared.written = 0;
        shared.error = openError;
        shared.space = -1;
        shared.fault = ProbeSink::None;
        shared.failAfter = -1;
        shared.holdUpMs = 0;
        shared.holdUpNext = false;
        player.SetSinkFactory([this](const QAudioDeviceInfo &, const QAudioFormat &) {
            return std::unique_ptr<AudioSink>(new ProbeSink(shared));
        });
        player.Start(QAudioDeviceInfo(), Format48k());
        player.SetPlaying(false);
    }

private slots:
    void queueHoldsAtMost31Frames()
    {
        Player player;
        StartPaused(player);
        std::atomic<int> pushed{0};
        std::thread producer([&] {
            for (int i = 0; i < 64; ++i) {
                player.Push(AudioFrame());
                ++pushed;
            }
        });
        QTRY_COMPARE(pushed.load(), 31);
        QTest::qWait(200);
        QCOMPARE(pushed.load(), 31);  // the 32nd waits for room
        QCOMPARE(player.Size(), 31u);
        player.Clear();  // room for 31 more
        QTRY_COMPARE(pushed.load(), 62);
        QTest::qWait(200);
        QCOMPARE(pushed.load(), 62);
        QCOMPARE(player.Size(), 31u);
        QCOMPARE(shared.written.load(), 0);  // paused: nothing written
        player.Stop();  // wakes the waiting producer; what it pushes now is freed
        producer.join();
        QCOMPARE(pushed.load(), 64);
        QCOMPARE(player.Size(), 0u);
    }

    void playWritesWholePeriodsOfTheRightSize()
    {
        Player player;
        StartPaused(player);
        QTRY_COMPARE(shared.requested.load(), 19200);  // 4 bytes a frame x 48000 / 10
        for (int i = 0; i < 8; ++i)
            player.Push(AudioFrame());
        player.SetPlaying(true);
        QTRY_COMPARE(player.Size(), 0u);
        // 8 x 4096 bytes went in; whole periods of 4096 bytes come out.
        QTRY_COMPARE(shared.written.load(), 8 * 4096);
        QCOMPARE(player.bytesWritten.load(), 8 * 4096);
    }

    // A device that stops taking sound (as one starting up can for a second) must not hold the first
    // picture after a seek behind audio from before it.
    void seekPictureDoesNotWaitForStaleAudio()
    {
        Player player;
        std::atomic<int> painted{0};
        connect(&player, &Player::Paint, this, [&](AVFrame *frame) {
            av_frame_free(&frame);
            ++painted;
        });
        StartPaused(player);
        QTRY_COMPARE(shared.requested.load(), 19200);
        shared.space = 0;  // the device is full and stays so
        player.Push(AudioFrame());
        player.SetPlaying(true);
        QTRY_COMPARE(player.Size(), 0u);  // the player holds audio it cannot write
        QTest::qWait(100);
        QCOMPARE(shared.written.load(), 0);

        player.Clear();
        player.SetResync();
        av::Frame picture = av::NewFrame();
        picture->width = 16;
        picture->height = 16;
        player.Push(std::move(picture));
        QTRY_COMPARE(painted.load(), 1);
        QVERIFY(!player.Resync());
        QCOMPARE(shared.written.load(), 0);  // the stale audio never went out
        player.Stop();
    }

    // A device that cannot be opened, or fails during the item, leaves the item playing from where it was:
    // the rest of the sound goes to the clock, nothing skipped and nothing twice, at the pace of playing.
    void sinkFailureGoesOnWithTheClock_data()
    {
        QTest::addColumn<int>("openError");
        QTest::addColumn<int>("fault");
        QTest::addColumn<qint64>("failAfter");
        QTest::addColumn<int>("period");  // the device's
        QTest::newRow("refused at open") << 1 << int(ProbeSink::None) << qint64(-1) << 4096;
        QTest::newRow("error state during the item") << 0 << int(ProbeSink::ErrorState) << qint64(10 * 4096) << 4096;
        QTest::newRow("write fails during the item") << 0 << int(ProbeSink::WriteFails) << qint64(10 * 4096) << 4096;
        QTest::newRow("device stops taking sound") << 0 << int(ProbeSink::Stalls) << qint64(10 * 4096) << 4096;
        // The clock's period (3840 bytes) is larger than the device's: the hand-over comes with less than one
        // clock period waiting in the FIFO.
        QTest::newRow("small periods, error state") << 0 << int(ProbeSink::ErrorState) << qint64(41 * 1024) << 1024;
        QTest::newRow("small periods, device stops") << 0 << int(ProbeSink::Stalls) << qint64(41 * 1024) << 1024;
        QTest::newRow("small periods, write fails") << 0 << int(ProbeSink::WriteFails) << qint64(41 * 1024) << 1024;
    }
    void sinkFailureGoesOnWithTheClock()
    {
        QFETCH(int, openError);
        QFETCH(int, fault);
        QFETCH(qint64, failAfter);
        QFETCH(int, period);
        Player player;
        QSignalSpy errors(&player, &Player::Error);
        QSignalSpy noSound(&player, &Player::NoSound);
        std::atomic<bool> stopAsked{false};
        player.SetStopCallback([&stopAsked] { stopAsked = true; });
        StartPaused(player, openError, period);
        shared.fault = fault;
        shared.failAfter = failAfter;
        constexpr int kFrames = 48;  // 48 x 1024 samples at 48000 Hz: about a second
        constexpr qint64 kBytes = kFrames * 4096;
        std::thread producer([&player] {
            for (int i = 0; i < kFrames; ++i)
                player.Push(AudioFrame());
        });
        auto join = qScopeGuard([&] {
            player.Stop();
            producer.join();
        });
        QElapsedTimer clock;
        clock.start();
        player.SetPlaying(true);
        const qint64 clockPeriod = 19200 / 5;
        QTRY_VERIFY_WITH_TIMEOUT(player.bytesWritten >= kBytes - clockPeriod, 15000);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(errors.size(), 0);
        QCOMPARE(noSound.size(), 1);
        QCOMPARE(player.silentRuns.load(), 1);
        QVERIFY(player.Running());
        QVERIFY(!stopAsked);
        // What the device took before it failed, then the clock from the next byte on.
        QCOMPARE(shared.written.load(), openError ? 0 : failAfter);
        QCOMPARE(player.bytesWritten.load(), shared.written + player.bytesSilent);
        QVERIFY2(player.bytesWritten <= kBytes, qPrintable(QString::number(player.bytesWritten)));
        // Paced: the silent part takes about its playing time (192000 bytes a second), less the buffer.
        const qint64 silentMs = player.bytesSilent * 1000 / 192000;
        QVERIFY2(elapsed >= silentMs / 2, qPrintable(QStringLiteral("%1 ms for %2 ms").arg(elapsed).arg(silentMs)));
    }

    // The clock sink holds what a device would hold and lets it out at the playing pace; while nothing is
    // written it runs dry without saving up room, so playing after a pause is not a burst.
    void clockSinkTakesBytesAtThePlayingPace()
    {
        ManualClock clock;
        ClockSink sink(192000, 4, clock.Get());  // 48000 Hz, stereo, 16 bits
        sink.Start(19200);
        QCOMPARE(sink.Error(), 0);
        QCOMPARE(sink.BufferSize(), 19200);
        QCOMPARE(sink.PeriodSize(), 3840);
        QCOMPARE(sink.BytesFree(), 19200);
        QCOMPARE(sink.Write(nullptr, 19200), qint64(19200));
        QCOMPARE(sink.BytesFree(), 0);
        clock.AdvanceMs(50);
        QCOMPARE(sink.BytesFree(), 9600);
        clock.AdvanceMs(25);
        QCOMPARE(sink.Write(nullptr, 3840), qint64(3840));
        QCOMPARE(sink.BytesFree(), 19200 - 4800 - 3840);
        clock.AdvanceMs(2000);  // a pause: the buffer ran dry long ago
        QCOMPARE(sink.BytesFree(), 19200);
        QCOMPARE(sink.Write(nullptr, 19200), qint64(19200));
        QCOMPARE(sink.BytesFree(), 0);
        clock.AdvanceMs(20);
        QCOMPARE(sink.BytesFree(), 3840);
    }

    void clockSinkPeriodsHoldWholeSampleFrames_data()
    {
        QTest::addColumn<int>("bytesPerFrame");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("period");
        QTest::newRow("44100 Hz stereo 16 bits") << 4 << 44100 << 3528;
        QTest::newRow("48000 Hz mono 8 bits") << 1 << 48000 << 960;
        QTest::newRow("44100 Hz 3 channels 16 bits") << 6 << 44100 << 5292;
        QTest::newRow("22050 Hz 6 channels 32 bits") << 24 << 22050 << 10584;
    }
    void clockSinkPeriodsHoldWholeSampleFrames()
    {
        QFETCH(int, bytesPerFrame);
        QFETCH(int, rate);
        QFETCH(int, period);
        ManualClock clock;
        ClockSink sink(qint64(bytesPerFrame) * rate, bytesPerFrame, clock.Get());
        sink.Start(bytesPerFrame * rate / 10);  // as the player asks: 100 ms
        QCOMPARE(sink.PeriodSize(), period);
        QCOMPARE(sink.PeriodSize() % bytesPerFrame, 0);
        QCOMPARE(sink.BufferSize() % bytesPerFrame, 0);
        QVERIFY(sink.BufferSize() >= 2 * sink.PeriodSize());
    }

    // A player held up for longer than the stall limit (the process stopped and continued, a starved
    // machine) finds the device with room again: the device took everything, and sound stays on.
    void heldUpPlayerKeepsAWorkingDevice()
    {
        Player player;
        QSignalSpy noSound(&player, &Player::NoSound);
        StartPaused(player);
        shared.fault = ProbeSink::Stalls;
        shared.failAfter = 4 * 4096;
        shared.holdUpMs = 2300;
        constexpr int kFrames = 12;
        std::thread producer([&player] {
            for (int i = 0; i < kFrames; ++i)
                player.Push(AudioFrame());
        });
        auto join = qScopeGuard([&] {
            player.Stop();
            producer.join();
        });
        player.SetPlaying(true);
        QTRY_COMPARE_WITH_TIMEOUT(player.bytesWritten.load(), qint64(kFrames * 4096), 15000);
        QCOMPARE(noSound.size(), 0);
        QCOMPARE(player.bytesSilent.load(), 0);
        QCOMPARE(shared.written.load(), qint64(kFrames * 4096));
    }

    // The user leaves the item while its output is still being opened, and the output then fails: the run
    // was stopped, so nobody is told about sound the next page does not play.
    void stoppedRunReportsNoLostDevice()
    {
        Player player;
        QSignalSpy errors(&player, &Player::Error);
        QSignalSpy noSound(&player, &Player::NoSound);
        shared.holdOpen = true;
        StartPaused(player, 1);
        player.Stop();
        shared.holdOpen = false;
        QVERIFY(player.wait(5000));
        QCOMPARE(noSound.size(), 0);
        QCOMPARE(errors.size(), 0);
    }

    // A format the output cannot be fed in ends the run: whoever feeds the queue is told to stop first, then
    // the audio error goes out with the run's open number, and a producer waiting for room is let go.
    void unusableFormatStopsTheFeederAndReports()
    {
        Player player;
        // Kept under a lock of ours, not a signal spy: the run reports on its own thread, and the join that
        // orders it before the checks happens in Qt, which the race detector cannot see.
        std::mutex errorsLock;
        QVector<QVector<int>> errors;  // code, value, open
        connect(
            &player, &Player::Error, this,
            [&](int code, int value, const QString &, int open) {
                std::lock_guard<std::mutex> locked(errorsLock);
                errors.append({code, value, open});
            },
            Qt::DirectConnection);
        const auto errorsNow = [&] {
            std::lock_guard<std::mutex> locked(errorsLock);
            return errors;
        };
        std::atomic<int> stopAsked{0};
        std::atomic<int> errorsAtStop{-1};
        player.SetStopCallback([&] {
            errorsAtStop = errorsNow().size();
            ++stopAsked;
        });
        player.SetSinkFactory([this](const QAudioDeviceInfo &, const QAudioFormat &) {
            return std::unique_ptr<AudioSink>(new ProbeSink(shared));
        });
        player.SetOpen(7);
        player.Start(QAudioDeviceInfo(), QAudioFormat());  // no sample size, no channels
        QVERIFY(player.wait(5000));
        QCOMPARE(stopAsked.load(), 1);
        QCOMPARE(errorsAtStop.load(), 0);
        QCOMPARE(errorsNow(), (QVector<QVector<int>>{{int(ErrAudio), 1, 7}}));
        QVERIFY(!player.Running());
        player.Push(AudioFrame());  // a stopped run takes nothing and never waits
        QCOMPARE(player.Size(), 0u);
    }
};

QTEST_GUILESS_MAIN(TestPlayerQueue)
#include "tst_playerqueue.moc"
