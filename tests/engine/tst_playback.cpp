// The engine playing real media through the test sound server: end of item, rate, seeks, pause, failures,
// and the audio clip.
#include "enginewatch.h"
#include "player/player.h"
#include "tests/common/mediafixture.h"
#include "tests/common/queuedspy.h"
#include "tests/player/growingfetcher.h"
#include "tests/player/noltinput.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <QSemaphore>
#include <algorithm>
#include <cmath>
#include <thread>

class TestPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString course;
    QByteArray lecture;            // 10 seconds, 25 pictures a second, a 440 Hz tone
    QVector<int64_t> videoTimes;   // the lecture's picture timestamps in file order
    QVector<qint64> audioPayloads; // file offsets of the audio payloads
    int64_t audioStep = 0;
    int items = 0;

    MediaRef Ref(const QByteArray &content, qint64 announced = -1)
    {
        MediaRef ref;
        ref.mid = QByteArray(11, '\x6e') + char(++items);
        ref.size[0] = (announced < 0 ? content.size() : announced) - 184;
        if (!content.isEmpty())
            WriteFile(course + QLatin1Char('/') + QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"),
                      content);
        return ref;
    }
    int FrameIndex(int64_t pts) const { return videoTimes.indexOf(pts); }
    static QByteArray Text(const QVector<int> &seconds)
    {
        QByteArray out;
        for (int s : seconds)
            out += QByteArray::number(s) + ' ';
        return out;
    }

    // Records what the test sink plays, as 16-bit stereo at 44100 Hz.
    static bool StartRecording(QProcess &rec)
    {
        rec.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("test.monitor"),
                                             QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                             QStringLiteral("--channels=2")});
        return rec.waitForStarted();
    }
    // The dominant frequency of the loud part of a recording, by zero crossings of the left channel.
    // Zero-crossing frequency and peak of the left channel from `from` for `length` frames.
    static double ToneAt(const QByteArray &pcm, int from, int length, double *peak)
    {
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        int crossings = 0;
        *peak = 0;
        for (int i = from + 1; i < from + length && i < pcm.size() / 4; ++i) {
            *peak = std::max(*peak, std::abs(s[2 * i] / 32768.0));
            if ((s[2 * i - 2] < 0) != (s[2 * i] < 0))
                ++crossings;
        }
        return crossings / 2.0 / (length / 44100.0);
    }
    // The median tone of quarter-second windows between two frames: one dropout of the sound server
    // under load does not decide it.
    static double MedianTone(const QByteArray &pcm, int from, int to, double *peak)
    {
        std::vector<double> tones;
        *peak = 0;
        for (int at = from; at + 11025 <= to; at += 11025) {
            double p = 0;
            tones.push_back(ToneAt(pcm, at, 11025, &p));
            *peak = std::max(*peak, p);
        }
        if (tones.empty())
            return 0;
        std::sort(tones.begin(), tones.end());
        return tones[tones.size() / 2];
    }
    static int Onset(const QByteArray &pcm)
    {
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        for (int i = 0; i < pcm.size() / 4; ++i)
            if (std::abs(s[2 * i]) > 0.05 * 32768)
                return i;
        return -1;
    }
    // The tone's frequency from zero crossings, counted over the 10 ms blocks that carry sound, so gaps that
    // a busy machine leaves in the recording do not lower it.
    static double ToneOf(const QByteArray &pcm, double *peak)
    {
        constexpr int kBlock = 441;
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        const int frames = pcm.size() / 4;
        int counted = 0, crossings = 0;
        *peak = 0;
        for (int start = 0; start + kBlock <= frames; start += kBlock) {
            double loudest = 0;
            int blockCrossings = 0;
            for (int i = start; i < start + kBlock; ++i) {
                loudest = std::max(loudest, std::abs(s[2 * i] / 32768.0));
                if (i > start && (s[2 * i - 2] < 0) != (s[2 * i] < 0))
                    ++blockCrossings;
            }
            *peak = std::max(*peak, loudest);
            if (loudest > 0.05) {
                counted += kBlock - 1;
                crossings += blockCrossings;
            }
        }
        if (counted < 44100)
            return 0;
        return crossings / 2.0 / (counted / 44100.0);
    }

private slots:
    void initTestCase()
    {
        course = dir.filePath(QStringLiteral("course"));
        QVERIFY(QDir().mkpath(course));
        const QString path = dir.filePath(QStringLiteral("lecture.nolt"));
        QVERIFY(mediafixture::Synth(path, 10));
        lecture = ReadFile(path);
        NoltInput input;
        QCOMPARE(input.Open(path), 0);
        std::vector<NoltInput::Packet> packets;
        QCOMPARE(input.ReadAll(&packets), int(AVERROR_EOF));
        for (const auto &p : packets)
            if (p.stream == 1)
                videoTimes.append(p.pts);
        const nolt::State *state = input.State();
        for (uint32_t i = 0; i < state->audioCount; ++i)
            audioPayloads.append(184 + qint64(state->audio[i].pos) + 1);  // after the prefix byte
        audioStep = state->audioStep;
        QCOMPARE(videoTimes.size(), 250);
    }

    void playsToTheEndAndRewinds()
    {
        QProcess rec;
        QVERIFY(StartRecording(rec));
        Decoder decoder;
        EngineWatch watch(decoder);
        QVERIFY(!decoder.SetPlaying(0));  // nothing plays yet
        QVERIFY(!decoder.SetPlaying(1));
        decoder.SetContext(course, QString());
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(-2), 30000);
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(watch.started.size(), 1);
        QCOMPARE(watch.started[0].first, 160);
        QCOMPARE(watch.started[0].second, 120);
        QCOMPARE(Text(watch.Seconds().mid(0, 12)), Text({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2}));
        QVERIFY(watch.painted.contains(videoTimes.last()));
        QVERIFY(watch.painted.size() > 200);  // a few may go while the player starts up

        // Back at the start, paused, with the first picture shown (it may come in with the end report).
        QTRY_COMPARE(watch.painted.last(), videoTimes.first());
        QVERIFY(!decoder.Output().Playing());
        QTRY_VERIFY(watch.playing.last().second == 0 && watch.playing.last().seeked);
        const int painted = watch.painted.size();
        const qint64 bytes = decoder.Output().bytesWritten;
        QTest::qWait(400);
        QCOMPARE(decoder.Output().bytesWritten.load(), bytes);
        QCOMPARE(watch.painted.size(), painted);
        QCOMPARE(watch.painted.count(videoTimes.first()), 2);  // at the start and after the rewind

        // What came out of the device is the lecture's tone.
        rec.terminate();
        QVERIFY(rec.waitForFinished());
        double peak = 0;
        const double tone = ToneOf(rec.readAllStandardOutput(), &peak);
        QVERIFY2(std::abs(tone - 440) < 10, qPrintable(QString::number(tone)));
        QVERIFY(peak > 0.2 && peak < 0.4);  // the fixture's amplitude 0.3 at full gain
        QCOMPARE(decoder.ClipRate(), 44100);
    }

    // An open still queued when the item is closed must not start afterwards; with the engine's end
    // it must not keep the thread waiting for a file that never comes.
    void stopCancelsAnOpenQueuedBeforeIt()
    {
        // Made before the decoder thread starts and reached without a capture (see below).
        static QSemaphore gate;
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        QMetaObject::invokeMethod(&decoder, [] { gate.acquire(); }, Qt::QueuedConnection);
        decoder.Open(Ref(lecture));  // queued behind the blocked call
        decoder.Stop(false);
        gate.release();
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QTest::qWait(500);
        QCOMPARE(watch.started.size(), 0);
        QVERIFY(!decoder.SetPlaying(1));

        decoder.Open(Ref(lecture));  // a later open plays as usual
        QTRY_COMPARE_WITH_TIMEOUT(watch.started.size(), 1, 15000);
        decoder.Stop(false);
    }

    void finalStopEndsAQueuedOpenOfAStalledFile()
    {
        // Made before the decoder thread starts and reached without a capture: a queued call's captures
        // cross threads under Qt's lock, which the race detector cannot see.
        static QSemaphore gate;
        Decoder decoder;
        decoder.SetContext(course, QString());
        // A host that never sends a byte: an item that started would wait for its header for ever.
        decoder.SetFetcher(std::make_unique<GrowingFetcher>(decoder.File(), lecture, 65536, 1, 0));
        QMetaObject::invokeMethod(&decoder, [] { gate.acquire(); }, Qt::QueuedConnection);
        decoder.Open(Ref(QByteArray(), lecture.size()));
        std::thread opener([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate.release();  // lets the queued open run while Stop already waits for the thread
        });
        decoder.Stop(true);  // returns only if the open gives up
        opener.join();
        QVERIFY(decoder.isFinished());
    }

    void playingResumesAfterTheEnd()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.SetRate(4.0);
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(-2), 30000);
        QTRY_VERIFY(!decoder.Output().Playing());
        const int reports = watch.playing.size();
        QVERIFY(decoder.SetPlaying(-1));  // toggles back to playing
        QTRY_VERIFY2_WITH_TIMEOUT(watch.Seconds().mid(reports).contains(-2), Text(watch.Seconds()).constData(),
                                  30000);
        QVERIFY(watch.Seconds().mid(reports).contains(9));
    }

    void doubleRateShowsEveryOtherFrame()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.SetRate(2.0);
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(-2), 30000);
        QVector<int64_t> shown = watch.painted;
        while (shown.size() > 1 && FrameIndex(shown.last()) == 0)
            shown.removeLast();  // the rewind after the end
        QCOMPARE(FrameIndex(shown.first()), 0);  // frame 1 always
        for (int i = 1; i < shown.size(); ++i) {
            const int n = FrameIndex(shown[i]) + 1;
            QVERIFY2(n % 2 == 0, qPrintable(QStringLiteral("frame %1 shown").arg(n)));
        }
        QVERIFY(shown.size() >= 110);  // of 125: only the start-up may lose some
        QCOMPARE(Text(watch.Seconds().mid(0, 12)), Text({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2}));
    }

    void seekBeyondTheDataIsIgnored()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        // The first write reaches the stall point: an open that caught the file at an earlier write would wait
        // there for the rest, before anything plays.
        const qint64 stall = lecture.size() * 6 / 10;
        auto owned = std::make_unique<GrowingFetcher>(decoder.File(), lecture, int(stall), 1, stall);
        decoder.SetFetcher(std::move(owned));
        decoder.Open(Ref(QByteArray(), lecture.size()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(1), 20000);
        const int available = decoder.available;
        QVERIFY(available >= 3 && available <= 7);
        decoder.Seek(available + 2, 0);
        QVERIFY(!decoder.seekPending);
        QCOMPARE(decoder.seekTarget.load(), available + 2);
        decoder.Seek(1, 0);  // the reader waits for bytes further on: the seek ends that wait
        QTRY_VERIFY(std::any_of(watch.playing.begin(), watch.playing.end(), [](auto r) { return r.seeked; }));
        for (const auto &r : watch.playing)
            QVERIFY(r.second <= available || r.second < 0);
    }

    void twoSeeksKeepTheFirst()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(1), 20000);
        decoder.Seek(7, 0);
        decoder.Seek(2, 0);  // still pending: ignored
        QCOMPARE(decoder.seekTarget.load(), 7);
        QTRY_VERIFY(std::any_of(watch.playing.begin(), watch.playing.end(), [](auto r) { return r.seeked; }));
        int seeks = 0;
        for (const auto &r : watch.playing)
            if (r.seeked) {
                ++seeks;
                QVERIFY2(r.second >= 5 && r.second <= 7, qPrintable(QString::number(r.second)));
            }
        QCOMPARE(seeks, 1);
    }

    void seekWhilePausedPaintsOnePicture()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(2), 20000);
        QVERIFY(!decoder.SetPlaying(0));
        QTRY_COMPARE(decoder.Output().Size(), Player::kMaxQueued);  // the decoder waits on the full queue
        QTest::qWait(300);  // the write under way ends
        const int painted = watch.painted.size();
        const qint64 bytes = decoder.Output().bytesWritten;
        decoder.Seek(7, 0);
        QTRY_COMPARE(watch.painted.size(), painted + 1);
        QTest::qWait(500);
        QCOMPARE(watch.painted.size(), painted + 1);
        QCOMPARE(decoder.Output().bytesWritten.load(), bytes);
        QVERIFY(!decoder.Output().Playing());
        QVERIFY(FrameIndex(watch.painted.last()) >= 5 * 25);  // a picture from the new place

        // Play again: sound and pictures go on from there.
        QVERIFY(decoder.SetPlaying(1));
        QTRY_VERIFY(decoder.Output().bytesWritten > bytes && watch.painted.size() > painted + 5);
    }

    void failureMidStreamThenNextItem()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        const qint64 stall = lecture.size() * 6 / 10;  // reached by the first write, as in the test above
        auto owned = std::make_unique<GrowingFetcher>(decoder.File(), lecture, int(stall), 1, stall);
        GrowingFetcher *source = owned.get();
        decoder.SetFetcher(std::move(owned));
        // Connected before the open: the decoder thread calls the spy's counter as soon as it loads.
        QueuedSpy loading(&decoder, &Decoder::Loading);
        decoder.Open(Ref(QByteArray(), lecture.size()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(0) && loading.count() > 0, 20000);
        source->error = 580;  // the transfer breaks while the reader waits for the rest
        QTRY_COMPARE_WITH_TIMEOUT(watch.errors.size(), 1, 20000);
        QCOMPARE(watch.errors[0].code, 580);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QVERIFY(!decoder.File().IsOpen());
        QVERIFY(!decoder.opened);
        QVERIFY(!decoder.Output().Running());

        source->error = 0;
        source->stallAt = -1;
        const int reports = watch.playing.size();
        decoder.Open(Ref(QByteArray(), lecture.size()));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(3) && watch.playing.size() > reports + 4, 20000);
        QCOMPARE(watch.playing[reports].second, -1);
        QCOMPARE(watch.playing[reports + 1].second, 0);
        QCOMPARE(watch.errors.size(), 1);
        QVERIFY(decoder.Output().bytesWritten > 0);
    }

    // The course's overlay image lies on every picture; without one the picture shows as it is.
    void overlayImage_data()
    {
        QTest::addColumn<bool>("supplied");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("course image") << true << false;
        QTest::newRow("none") << false << false;
        QTest::newRow("transparent image") << false << true;
    }
    void overlayImage()
    {
        QFETCH(bool, supplied);
        QFETCH(bool, transparent);
        QImage red(8, 8, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        QImage clear(8, 8, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString(),
                           supplied ? QVector<QImage>{red} : transparent ? QVector<QImage>{clear} : QVector<QImage>{});
        decoder.SetSize(320, 240);
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.painted.size() >= 3, 20000);
        decoder.Stop(false);
        QCOMPARE(watch.width, 320);  // scaled to the surface
        const int r = (watch.corner >> 16) & 0xff, g = (watch.corner >> 8) & 0xff, b = watch.corner & 0xff;
        if (supplied)
            QVERIFY2(r > 240 && g < 16 && b < 16, qPrintable(QString::number(watch.corner, 16)));
        else
            QVERIFY2(!(r > 200 && g < 50 && b < 50), qPrintable(QString::number(watch.corner, 16)));
    }

    // The warm-up runs on the engine's thread: an open right behind it, or one after it, plays as usual.
    void warmUpBeforeOpen_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::newRow("open at once") << 0;
        QTest::newRow("open after the warm-up") << 1500;
    }
    void warmUpBeforeOpen()
    {
        QFETCH(int, waitMs);
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.WarmUp();
        QTest::qWait(waitMs);
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.painted.size() >= 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(watch.Seconds().contains(1), 20000);
        decoder.Stop(false);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QVERIFY(watch.errors.isEmpty());
        QCOMPARE(watch.started.size(), 1);
    }

    // A warm-up asked for while an item plays (a start link opened one before the window's first paint) waits
    // behind it: the next item the user opens goes first and plays as usual, and the engine ends cleanly.
    void warmUpBehindAnOpen()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.painted.size() >= 3, 20000);
        decoder.WarmUp();
        decoder.Stop(false);
        const int second = decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.started.size() == 2, 20000);
        const int painted = watch.painted.size();
        QTRY_VERIFY_WITH_TIMEOUT(watch.painted.size() >= painted + 3, 20000);
        QVERIFY(decoder.IsCurrent(second));
        decoder.Stop(false);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QVERIFY(watch.errors.isEmpty());
    }

    // The surface's size when the item opens is in the first picture; a resize while it plays reaches the
    // pictures that follow.
    void resizeBeforeAndWhilePlaying()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        const QVector<int> &widths = watch.widths;
        decoder.SetContext(course, QString());
        decoder.SetSize(320, 240);
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(widths.size() >= 3, 20000);
        QCOMPARE(widths.first(), 320);
        decoder.SetSize(160, 120);
        QTRY_COMPARE_WITH_TIMEOUT(widths.last(), 160, 20000);
        const int resizedAt = widths.size();
        decoder.SetSize(200, 150);
        QTRY_VERIFY_WITH_TIMEOUT(widths.size() > resizedAt && widths.last() == 200, 20000);
        decoder.Stop(false);
        QVERIFY(watch.errors.isEmpty());
    }

    // The setting names a device of the sound server, or the system's default; a name no device has any more
    // plays through the default too.
    void chooseDevice_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("system default") << QStringLiteral("Default Output Device");
        QTest::newRow("the server's sink") << QStringLiteral("test");
        QTest::newRow("gone device") << QStringLiteral("Gone Device");
    }
    void chooseDevice()
    {
        QFETCH(QString, setting);
        const QAudioDeviceInfo fallback = QAudioDeviceInfo::defaultOutputDevice();
        QCOMPARE(fallback.deviceName(), QStringLiteral("test"));  // the test server's only sink
        const QAudioDeviceInfo chosen = Player::ChooseDevice(setting);
        QCOMPARE(chosen.realm(), QStringLiteral("default"));
        QCOMPARE(chosen.deviceName(), QStringLiteral("test"));
        QVERIFY(chosen.isFormatSupported(chosen.preferredFormat()));
    }
    // A sink that is not the server's default is found by its name.
    void chooseDeviceOtherThanTheDefault()
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                              QStringLiteral("sink_name=second")});
        QVERIFY(pactl.waitForFinished() && pactl.exitCode() == 0);
        const QByteArray module = pactl.readAllStandardOutput().trimmed();
        const auto unload = qScopeGuard([&module] {
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(module)});
        });
        QTRY_COMPARE(Player::ChooseDevice(QStringLiteral("second")).deviceName(), QStringLiteral("second"));
        QCOMPARE(Player::ChooseDevice(QStringLiteral("second")).realm(), QStringLiteral("default"));
        QCOMPARE(QAudioDeviceInfo::defaultOutputDevice().deviceName(), QStringLiteral("test"));
    }

    void clipReference_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("flags");
        QTest::addColumn<qint64>("offset");
        const qint64 half = 44100 / 2;
        QTest::newRow("four zero bytes, slot 3, block 2")
            << QByteArray::fromHex("000000000302ff") << 1 << 3 * half + 2048;
        QTest::newRow("flag 0x20, slot 1, block 0") << QByteArray::fromHex("0100aa") << 0x21 << half;
        QTest::newRow("plain audio") << QByteArray::fromHex("21100480") << 1 << qint64(-1);
        QTest::newRow("zeros but too short") << QByteArray::fromHex("00000000") << 1 << qint64(-1);
        QTest::newRow("last block that fits") << QByteArray::fromHex("01eb") << 0x20 << half + 235 * 1024;
        QTest::newRow("one block further") << QByteArray::fromHex("01ec") << 0x20 << qint64(-2);
        QTest::newRow("block beyond the clip") << QByteArray::fromHex("00000000ffff") << 1 << qint64(-2);
        QTest::newRow("slot beyond the clip") << QByteArray::fromHex("0c00") << 0x20 << qint64(-2);
    }
    void clipReference()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, flags);
        QFETCH(qint64, offset);
        av::Packet packet = av::NewPacket();
        QCOMPARE(av_new_packet(packet.get(), payload.size()), 0);
        memcpy(packet->data, payload.constData(), size_t(payload.size()));
        packet->flags = flags;
        QCOMPARE(Pipeline::ClipOffset(packet.get(), 44100, 6 * 44100), offset);
    }

    // Packets that refer to the clip play the clip: seconds 3 to 6 of the lecture are made references.
    void clipReferencesPlayTheClip()
    {
        QByteArray edited = lecture;
        int references = 0;
        for (int k = 0; k < audioPayloads.size(); ++k) {
            const int64_t t = k * audioStep;
            if (t < 3000000 || t >= 6000000)
                continue;
            const int block = references % 20, slot = references / 20 % 10;
            edited.replace(int(audioPayloads[k]), 6, QByteArray("\0\0\0\0", 4) + char(slot) + char(block));
            ++references;
        }
        QVERIFY(references > 120);
        QProcess rec;
        QVERIFY(StartRecording(rec));
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.Open(Ref(edited));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(-2), 30000);
        rec.terminate();
        QVERIFY(rec.waitForFinished());
        QCOMPARE(watch.errors.size(), 0);
        QCOMPARE(Text(watch.Seconds().mid(0, 12)), Text({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -2}));
        const QByteArray pcm = rec.readAllStandardOutput();
        const int start = Onset(pcm);
        QVERIFY(start >= 0);
        double peak = 0;
        const double before = MedianTone(pcm, start + 44100, start + 110250, &peak);
        QVERIFY2(std::abs(before - 440) < 10, qPrintable(QString::number(before)));
        QVERIFY(peak > 0.2);
        const double during = MedianTone(pcm, start + 3 * 44100 + 22050, start + 5 * 44100 + 22050, &peak);
        QVERIFY2(std::abs(during - 528) < 20, qPrintable(QString::number(during)));  // the clip's own tone
        QVERIFY2(peak < 0.1, qPrintable(QString::number(peak)));                      // and its level
        const double after = MedianTone(pcm, start + 7 * 44100, start + 8 * 44100 + 22050, &peak);
        QVERIFY2(std::abs(after - 440) < 10, qPrintable(QString::number(after)));
    }

    void clipIsConvertedForTheStream()
    {
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(course, QString());
        decoder.Open(Ref(lecture));
        QTRY_VERIFY_WITH_TIMEOUT(watch.Reported(0), 20000);
        decoder.Stop(false);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        const std::vector<float> &clip = decoder.ClipBuffer();
        QCOMPARE(clip.size(), size_t(6 * 44100));

        // sox converts the same five seconds independently; the two must carry the same signal.
        QFile source(QStringLiteral(":/file/aud.pcm"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(source.size(), 80000);
        const QString in = dir.filePath(QStringLiteral("clip.raw")), out = dir.filePath(QStringLiteral("clip.f32"));
        QVERIFY(WriteFile(in, source.readAll()));
        QCOMPARE(mediafixture::Run(QStringLiteral("sox"),
                                   {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                                    QStringLiteral("8000"), QStringLiteral("-e"), QStringLiteral("signed"),
                                    QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-c"),
                                    QStringLiteral("1"), in, QStringLiteral("-t"), QStringLiteral("raw"),
                                    QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"),
                                    QStringLiteral("32"), out, QStringLiteral("rate"), QStringLiteral("44100")}),
                 0);
        const QByteArray ref = ReadFile(out);
        const auto *expected = reinterpret_cast<const float *>(ref.constData());
        const int n = std::min<int>(ref.size() / 4, 5 * 44100);
        QVERIFY(n > 5 * 44100 - 100);
        double energyOurs = 0, energyRef = 0, cross = 0;
        for (int i = 0; i < n; ++i) {
            energyOurs += double(clip[size_t(i)]) * clip[size_t(i)];
            energyRef += double(expected[i]) * expected[i];
        }
        // Resamplers differ by a few samples of delay: take the best alignment.
        double best = 0;
        for (int lag = -16; lag <= 16; ++lag) {
            cross = 0;
            for (int i = 16; i < n - 16; ++i)
                cross += double(clip[size_t(i)]) * expected[i + lag];
            best = std::max(best, cross / std::sqrt(energyOurs * energyRef));
        }
        QVERIFY(energyRef > 0);
        QVERIFY2(best > 0.98, qPrintable(QString::number(best)));
        float tail = 0;
        for (size_t i = 5 * 44100 + 200; i < clip.size(); ++i)
            tail = std::max(tail, std::abs(clip[i]));
        QVERIFY(tail < 1e-3f);  // the sixth second is silence
    }
};

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
