// A sound server that goes away in the middle of an item: the item plays on to its end without sound, from
// where it was, and the GUI is told. The test runs a private PulseAudio of its own, since it stops it.
#include "enginewatch.h"
#include "player/player.h"
#include "tests/common/mediafixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kSeconds = 8;
constexpr qint64 kBytesPerSecond = 44100 * 4;  // the synthesised tone: 44100 Hz, stereo, 16 bits
const QString kScript = QStringLiteral(LUMORA_SOURCE_DIR "/tests/fixtures/pulse.sh");
}  // namespace

class TestSoundLost : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pulseDir;
    MediaRef ref;

    bool WaitFor(const EngineWatch &watch, int second, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!watch.Reported(second) && watch.errors.isEmpty() && clock.elapsed() < ms)
            QTest::qWait(10);
        return watch.Reported(second);
    }

private slots:
    void initTestCase()
    {
        pulseDir = dir.filePath(QStringLiteral("pulse"));
        QByteArray out;
        QVERIFY2(mediafixture::Run(kScript, {QStringLiteral("start"), pulseDir}, &out) == 0, out.constData());
        // Before anything asks Qt for audio: its PulseAudio client connects once, on first use.
        qputenv("PULSE_SERVER", ("unix:" + pulseDir + "/pulse/native").toUtf8());
        ref.mid = QByteArray(12, '\x5e');
        const QString lecture = dir.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"));
        QVERIFY(mediafixture::Synth(lecture, kSeconds));
        ref.size[0] = QFileInfo(lecture).size() - 184;
    }
    void cleanupTestCase() { mediafixture::Run(kScript, {QStringLiteral("stop"), pulseDir}); }

    void serverGoesAwayMidItem()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        QSignalSpy noSound(&decoder, &Decoder::NoSound);
        decoder.SetContext(dir.path(), QString());
        decoder.Open(ref);
        QVERIFY(WaitFor(watch, 2, 20000));
        Player &player = decoder.Output();
        QCOMPARE(noSound.size(), 0);
        QVERIFY(player.bytesWritten > 0);  // the server took sound
        QCOMPARE(player.bytesSilent.load(), 0);

        QCOMPARE(mediafixture::Run(kScript, {QStringLiteral("stop"), pulseDir}), 0);
        QVERIFY(WaitFor(watch, -2, 30000));
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(noSound.size(), 1);
        QVector<int> seconds = watch.Seconds();
        seconds.resize(seconds.indexOf(-2) + 1);
        QCOMPARE(seconds, (QVector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, -2}));
        // From where it was: the whole lecture's sound went out once, to the server and then to the clock.
        QVERIFY(player.bytesSilent > 0 && player.bytesSilent < player.bytesWritten);
        QVERIFY2(std::abs(player.bytesWritten - kSeconds * kBytesPerSecond) <= kSeconds * kBytesPerSecond / 20,
                 qPrintable(QString::number(player.bytesWritten)));
        QVERIFY(watch.painted.size() >= kSeconds * 25 / 2);
    }
};

QTEST_GUILESS_MAIN(TestSoundLost)
#include "tst_soundlost.moc"
