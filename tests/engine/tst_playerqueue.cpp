// The player's bounded queue, its pause and its audio writes, with a sink the test controls.
#include "enginewatch.h"
#include "player/player.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Takes bytes at once and remembers what it was asked; can be told to fail.
struct ProbeSink : AudioSink {
    struct Shared {
        std::atomic<int> requested{0};
        std::atomic<qint64> written{0};
        std::atomic<int> error{0};
        std::atomic<int> space{-1};  // what BytesFree says; -1: the whole buffer
    };
    explicit ProbeSink(Shared &shared) : shared(shared) {}
    void Start(int bufferBytes) override { shared.requested = bufferBytes; }
    int Error() const override { return shared.error; }
    int BufferSize() const override { return shared.requested; }
    int PeriodSize() const override { return 4096; }
    int BytesFree() const override { return shared.space >= 0 ? shared.space.load() : shared.requested.load(); }
    qint64 Write(const char *, qint64 size) override
    {
        shared.written += size;
        return size;
    }
    Shared &shared;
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

    void StartPaused(Decoder &decoder)
    {
        shared.requested = 0;
        shared.written = 0;
        shared.error = 0;
        shared.space = -1;
        decoder.Output().SetSinkFactory([this](const QAudioDeviceInfo &, const QAudioFormat &) {
            return std::unique_ptr<AudioSink>(new ProbeSink(shared));
        });
        decoder.Output().Start(QAudioDeviceInfo(), Format48k());
        decoder.Output().SetPlaying(false);
    }

private slots:
    void queueHoldsAtMost31Frames()
    {
        Decoder decoder;
        StartPaused(decoder);
        Player &player = decoder.Output();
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
        Decoder decoder;
        StartPaused(decoder);
        Player &player = decoder.Output();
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
        Decoder decoder;
        std::atomic<int> painted{0};
        connect(&decoder, &Decoder::Paint, this, [&](AVFrame *frame) {
            av_frame_free(&frame);
            ++painted;
        });
        StartPaused(decoder);
        Player &player = decoder.Output();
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

    void sinkFailureIsAudioError()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        StartPaused(decoder);
        decoder.stop = false;
        shared.error = 2;  // an I/O error of the device
        decoder.Output().Push(AudioFrame());
        decoder.Output().SetPlaying(true);
        QTRY_COMPARE(watch.errors.size(), 1);
        QCOMPARE(watch.errors[0].code, 4);
        QCOMPARE(watch.errors[0].value, 2);
        QVERIFY(decoder.stop);
        QVERIFY(!decoder.Output().Running());
        QVERIFY(decoder.Output().Playing());  // a stopped player never blocks a waiter
    }

    void controlsWithoutAnItem()
    {
        Decoder decoder;
        QVERIFY(!decoder.SetPlaying(0));
        QVERIFY(!decoder.SetPlaying(-1));
        QVERIFY(!decoder.SetPlaying(1));
        decoder.Seek(3, 0);
        QVERIFY(!decoder.seekPending);
        QCOMPARE(decoder.seekTarget.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlayerQueue)
#include "tst_playerqueue.moc"
