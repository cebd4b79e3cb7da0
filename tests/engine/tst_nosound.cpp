// Without any sound output (no sound server, no ALSA device) an item plays on without sound, paced by the
// system clock: its pictures, position reports, seeks, rates and end as with sound, and NoSound tells the GUI.
// A device that fails during an item hands over to the clock from where it was.
#include "enginewatch.h"
#include "player/player.h"
#include "player/qtaudiosink.h"
#include "tests/common/mediafixture.h"

#include <QAudioDeviceInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

namespace {

constexpr int kSeconds = 4;
constexpr qint64 kBytesPerSecond = 44100 * 4;  // the synthesised tone: 44100 Hz, stereo, 16 bits

// Takes bytes at once; after failAfter bytes it reports an I/O error, as a device that went away does.
struct FailingSink : AudioSink {
    explicit FailingSink(qint64 failAfter, std::atomic<qint64> &written) : failAfter(failAfter), written(written) {}
    void Start(int bytes) override { buffer = bytes; }
    int Error() const override { return written >= failAfter ? 2 : 0; }
    int BufferSize() const override { return buffer; }
    int PeriodSize() const override { return 4096; }
    int BytesFree() const override { return buffer; }
    qint64 Write(const char *, qint64 size) override
    {
        written += size;
        return size;
    }
    qint64 failAfter;
    std::atomic<qint64> &written;
    int buffer = 0;
};

qint64 Figure(const QByteArray &out, const char *label)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(label))
            return line.mid(int(qstrlen(label))).trimmed().toLongLong();
    return -1;
}

bool Near(qint64 value, qint64 expected) { return std::abs(value - expected) <= expected / 20; }

}  // namespace

class TestNoSound : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString lecture;
    MediaRef ref;

    // Plays the lecture to its end (Playing -2); the watch sees what the engine reported.
    bool PlayToEnd(Decoder &decoder, EngineWatch &watch, int seconds = 30)
    {
        decoder.SetContext(dir.path(), QString());
        decoder.Open(ref);
        QElapsedTimer clock;
        clock.start();
        while (!watch.Reported(-2) && watch.errors.isEmpty() && clock.elapsed() < seconds * 1000)
            QTest::qWait(20);
        return watch.Reported(-2);
    }

private slots:
    void initTestCase()
    {
        ref.mid = QByteArray(12, '\x33');
        lecture = dir.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"));
        QVERIFY(mediafixture::Synth(lecture, kSeconds));
        ref.size[0] = QFileInfo(lecture).size() - 184;
    }

    // The environment really offers no output, so the cases below play where users have none.
    void noOutputDeviceIsOffered()
    {
        QVERIFY(QAudioDeviceInfo::defaultOutputDevice().isNull());
        for (const QAudioDeviceInfo &device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
            QVERIFY2(device.isNull(), qPrintable(device.realm() + ' ' + device.deviceName()));
    }

    void playsAtThePaceOfTheClock_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("seek");  // -1: none
        QTest::addColumn<QVector<int>>("reports");  // the last Playing reports, in order
        QTest::newRow("normal rate") << 1.0 << -1 << QVector<int>{-1, 0, 1, 2, 3, -2};
        QTest::newRow("double rate") << 2.0 << -1 << QVector<int>{-1, 0, 1, 2, 3, -2};
        QTest::newRow("half rate") << 0.5 << 2 << QVector<int>{2, 3, -2};
        QTest::newRow("seek to 2") << 1.0 << 2 << QVector<int>{2, 3, -2};
    }
    void playsAtThePaceOfTheClock()
    {
        QFETCH(double, rate);
        QFETCH(int, seek);
        QFETCH(QVector<int>, reports);
        Decoder decoder;
        EngineWatch watch(decoder);
        QSignalSpy noSound(&decoder, &Decoder::NoSound);
        decoder.SetRate(rate);
        if (seek >= 0)
            connect(&decoder, &Decoder::Started, &decoder, [&decoder, seek] { decoder.Seek(seek, 0); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(PlayToEnd(decoder, watch), qPrintable(QStringLiteral("errors: %1").arg(watch.errors.size())));
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(noSound.size(), 1);
        QVector<int> seconds = watch.Seconds();
        seconds.resize(seconds.indexOf(-2) + 1);  // then the item rewinds to its start
        QStringList said;
        for (int s : seconds)
            said << QString::number(s);
        QVERIFY2(seconds.size() >= reports.size() && seconds.mid(seconds.size() - reports.size()) == reports,
                 qPrintable(said.join(' ')));
        if (seek >= 0) {
            const int landed = seconds.indexOf(seek);
            QVERIFY(landed > 0 && watch.playing[landed].seeked);
        }
        // Pictures went to the GUI as with sound.
        QCOMPARE(watch.started.size(), 1);
        QVERIFY2(watch.painted.size() >= 10, qPrintable(QString::number(watch.painted.size())));
        // Every byte of sound went to the clock, as much as the device would have played.
        Player &player = decoder.Output();
        QVERIFY(player.bytesSilent > 0);
        QCOMPARE(player.bytesSilent.load(), player.bytesWritten.load());
        const int from = seek >= 0 ? seek : 0;
        if (seek < 0)
            QVERIFY2(Near(player.bytesSilent, qint64((kSeconds - from) * kBytesPerSecond / rate)),
                     qPrintable(QString::number(player.bytesSilent)));
        // Paced by the clock: about the media's length at this rate (a sink that is not paced takes a tenth).
        const qint64 playingMs = qint64((kSeconds - from) * 1000 / rate);
        QVERIFY2(elapsed >= playingMs / 2, qPrintable(QStringLiteral("%1 ms for %2 ms").arg(elapsed).arg(playingMs)));
        // At the end the item waits at its start, paused, as with sound.
        QVERIFY(player.Running());
        QTRY_VERIFY(!player.Playing());
        QTRY_COMPARE(decoder.lastSecond.load(), 0);
    }

    // A device that fails during the item: the item goes on from where it was, every second reported once.
    void deviceFailingMidItemHandsOverToTheClock()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        QSignalSpy noSound(&decoder, &Decoder::NoSound);
        std::atomic<qint64> taken{0};
        const qint64 failAfter = kBytesPerSecond + kBytesPerSecond / 2;
        decoder.Output().SetSinkFactory([&taken, failAfter](const QAudioDeviceInfo &, const QAudioFormat &) {
            return std::unique_ptr<AudioSink>(new FailingSink(failAfter, taken));
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(PlayToEnd(decoder, watch));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(noSound.size(), 1);
        QCOMPARE(watch.Seconds().mid(0, 6), (QVector<int>{-1, 0, 1, 2, 3, -2}));
        Player &player = decoder.Output();
        // The device took its part up to the failure, the clock the rest: nothing skipped, nothing twice.
        QVERIFY(taken >= failAfter && taken < failAfter + 4096);
        QCOMPARE(player.bytesWritten.load(), taken + player.bytesSilent);
        QVERIFY2(Near(player.bytesWritten, kSeconds * kBytesPerSecond), qPrintable(QString::number(player.bytesWritten)));
        const qint64 silentMs = player.bytesSilent * 1000 / kBytesPerSecond;
        QVERIFY2(elapsed >= silentMs / 2, qPrintable(QStringLiteral("%1 ms for %2 ms").arg(elapsed).arg(silentMs)));
    }

    // Each item tries the device again: sound comes back for the next item once a device is there.
    void nextItemTriesTheDeviceAgain()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        QSignalSpy noSound(&decoder, &Decoder::NoSound);
        std::atomic<int> opens{0};
        std::atomic<qint64> taken{0};
        decoder.Output().SetSinkFactory([&](const QAudioDeviceInfo &device, const QAudioFormat &format) {
            if (++opens == 1)
                return std::unique_ptr<AudioSink>(new QtAudioSink(device, format));  // none here
            return std::unique_ptr<AudioSink>(new FailingSink(INT64_MAX, taken));  // a device appeared
        });
        QVERIFY(PlayToEnd(decoder, watch));
        QCOMPARE(noSound.size(), 1);
        const qint64 silent = decoder.Output().bytesSilent;
        QVERIFY(silent > 0);
        QCOMPARE(taken.load(), 0);

        decoder.Stop(false);  // the item is closed, as the window does before it opens the next one
        watch.playing.clear();
        QVERIFY(PlayToEnd(decoder, watch));
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(opens.load(), 2);
        QCOMPARE(noSound.size(), 1);  // the second item had sound
        QCOMPARE(decoder.Output().silentRuns.load(), 1);
        QCOMPARE(decoder.Output().bytesSilent.load(), silent);
        QVERIFY2(Near(taken, kSeconds * kBytesPerSecond), qPrintable(QString::number(taken)));
    }

    // The warm-up after the window's first paint finds no output either: it tells nothing (no notice, no
    // error, no report), and the item opened behind it plays on the clock and tells NoSound once.
    void warmUpWithoutSoundTellsNothing()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        QSignalSpy noSound(&decoder, &Decoder::NoSound);
        decoder.WarmUp();
        QTest::qWait(500);
        QCOMPARE(noSound.size(), 0);
        QVERIFY(watch.errors.isEmpty());
        QVERIFY(watch.playing.isEmpty());
        QVERIFY(PlayToEnd(decoder, watch));
        QCOMPARE(noSound.size(), 1);
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(decoder.Output().silentRuns.load(), 1);
    }

    // The headless player without --fast plays the lecture to its end in about its own length.
    void lumoraPlayPlaysInItsOwnLength()
    {
        QByteArray out, err;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(mediafixture::Run(QStringLiteral(LUMORA_BINARY_DIR "/lumora-play"), {lecture}, &out, &err), 0);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(out.contains("Playing 3\nPlaying -2\n"), out.constData());
        QVERIFY2(err.contains("no sound output"), err.constData());
        QVERIFY2(Near(Figure(out, "audio bytes without sound:"), kSeconds * kBytesPerSecond), out.constData());
        QVERIFY(Figure(out, "frames painted:") >= 10);
        QVERIFY2(elapsed >= kSeconds * 1000 / 2, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestNoSound)
#include "tst_nosound.moc"
