// The pipeline on the test's own thread: one item from its file to filtered frames in a queue the test
// holds, with no decoder thread and no sound device; what ends the item comes back to the caller.
#include "player/framequeue.h"
#include "player/localfetcher.h"
#include "player/mediafile.h"
#include "player/pipeline.h"
#include "player/seekflags.h"
#include "tests/common/mediafixture.h"
#include "tests/common/openqueue.h"
#include "tests/player/noltinput.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Keeps what the pipeline pushes and never pauses.
struct Collect : OpenQueue {
    struct Picture {
        int width, height, format;
        int64_t pts;
    };
    Collect() : OpenQueue(48000) {}
    void Start(const QAudioDeviceInfo &, const QAudioFormat &format) override
    {
        ++starts;
        output = format;
        running = true;
    }
    void Push(av::Frame frame) override
    {
        pushThreads.insert(QThread::currentThread());
        if (frame->width != 0)
            pictures.append({frame->width, frame->height, frame->format, frame->pts});
        else
            audioSamples += frame->nb_samples;
    }
    void Clear() override { ++clears; }
    unsigned Size() override { return 31; }
    void SetConvertPictures(bool on) override { convert.append(on); }

    int starts = 0;
    int clears = 0;
    QAudioFormat output;
    QVector<Picture> pictures;
    qint64 audioSamples = 0;
    QSet<QThread *> pushThreads;
    QVector<bool> convert;  // what each item told the queue about its pictures
};

// One engine as the decoder thread holds it, driven from the test's thread.
struct Engine {
    PlayControl control;
    MediaFile file;
    LocalFetcher fetcher{file};
    Collect queue;
    Pipeline pipeline{control, file, queue};
    QVector<QPair<int, bool>> reports;  // Playing (second, seeked)
    int packets = 0;

    Engine()
    {
        pipeline.SetFetcher(&fetcher);
        control.stop = false;
        control.surfaceWidth = 80;
        control.surfaceHeight = 60;
        Pipeline::Events events;
        events.playing = [this](int second, bool seeked) {
            reports.append({second, seeked});
            if (second == -2)
                control.stop = true;  // the item would wait at its start for the user
        };
        events.packet = [this](const AVPacket *) { ++packets; };
        pipeline.SetEvents(std::move(events));
        pipeline.Reset();
    }
};

}  // namespace

class TestPipeline : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray lecture;  // 4 seconds of 160x120 video with sound
    QByteArray longLecture;  // 37 seconds, made by the first test that needs it

    MediaRef Item(const QByteArray &content)
    {
        MediaRef ref;
        ref.mid = QByteArray(12, '\x3c');
        ref.size[0] = qMax(content.size() - 184, 0);
        const QString path = dir.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"));
        QFile::remove(path);
        if (!WriteFile(path, content))
            qFatal("cannot write %s", qPrintable(path));
        return ref;
    }
    ItemSettings Settings() const
    {
        ItemSettings s;
        s.courseFolder = dir.path();
        return s;
    }

private slots:
    void initTestCase()
    {
        const QString path = dir.filePath(QStringLiteral("lecture.nolt"));
        QVERIFY(mediafixture::Synth(path, 4));
        lecture = ReadFile(path);
        QVERIFY(lecture.size() > 184);
    }

    void playsAnItemOnTheCallingThread()
    {
        Engine e;
        QSize started;
        const EX ended = e.pipeline.Play(Item(lecture), 0, Settings(), [&](int w, int h) { started = QSize(w, h); });
        QCOMPARE(ended.code, int(ErrStopped));
        QCOMPARE(started, QSize(160, 120));
        QCOMPARE(e.queue.starts, 1);
        QCOMPARE(e.queue.output.sampleRate(), 48000);
        QCOMPARE(e.queue.pushThreads, QSet<QThread *>{QThread::currentThread()});
        // Every picture scaled into the 80 x 60 surface, planar: the queue makes them RGB for the CPU surface.
        QVERIFY(e.queue.pictures.size() >= 4 * 20);
        for (const Collect::Picture &p : e.queue.pictures) {
            QCOMPARE(QSize(p.width, p.height), QSize(80, 60));
            QCOMPARE(p.format, int(AV_PIX_FMT_YUV420P));
        }
        QCOMPARE(e.queue.convert, QVector<bool>{true});
        // All the sound, converted to the output's rate (atempo and the encoder's padding leave a little out).
        QVERIFY2(qAbs(e.queue.audioSamples - 4 * 48000) < 48000 / 5, qPrintable(QString::number(e.queue.audioSamples)));
        QVector<int> seconds;
        for (const auto &r : e.reports)
            seconds.append(r.first);
        QCOMPARE(seconds, (QVector<int>{0, 1, 2, 3, -2}));
        QVERIFY(e.control.opened);
        QCOMPARE(e.control.durationSeconds.load(), 4);
        QCOMPARE(e.control.available.load(), 4);
        e.pipeline.Close();
        QVERIFY(!e.control.opened);
        QVERIFY(!e.file.IsOpen());
        QVERIFY(!e.pipeline.Input());
    }

    // A seek asked for while the item plays is carried out by the pipeline's own loop, on its thread.
    void seeksOnTheCallingThread()
    {
        Engine e;
        bool asked = false;
        Pipeline::Events events;
        events.playing = [&](int second, bool seeked) {
            e.reports.append({second, seeked});
            if (second == 1 && !asked) {
                asked = true;
                e.control.seekTarget = 3;
                e.control.seekFlags = SeekNearest;
                e.control.seekPending = true;
            }
            if (second == -2)
                e.control.stop = true;
        };
        e.pipeline.SetEvents(std::move(events));
        const EX ended = e.pipeline.Play(Item(lecture), 0, Settings());
        e.pipeline.Close();
        QCOMPARE(ended.code, int(ErrStopped));
        QVERIFY(asked);
        QVERIFY(e.queue.clears >= 1);  // the queue forgets what was decoded before the seek
        int jumpedTo = -1;
        for (const auto &r : e.reports)
            if (r.second)
                jumpedTo = r.first;
        QVERIFY2(jumpedTo >= 2 && jumpedTo <= 3, qPrintable(QString::number(jumpedTo)));
        QCOMPARE(e.reports.last().first, -2);
    }

    // Each item tells the queue afresh whether its pictures become RGB on the way out: a CPU-surface item must
    // not leave it on for a GPU-surface one after it (the GPU surface takes the planar pictures), nor off the
    // other way round.
    void eachItemSetsThePictureConversion()
    {
        Engine e;
        for (bool gpu : {false, true, false}) {
            e.pipeline.Close();
            e.pipeline.Reset();
            e.control.stop = false;
            e.queue.pictures.clear();
            ItemSettings s = Settings();
            s.graphs.gpu = gpu;
            QCOMPARE(e.pipeline.Play(Item(lecture), 0, s).code, int(ErrStopped));
            QVERIFY(!e.queue.pictures.isEmpty());
            const Collect::Picture &p = e.queue.pictures.first();
            QCOMPARE(p.format, int(AV_PIX_FMT_YUV420P));
            QCOMPARE(QSize(p.width, p.height), gpu ? QSize(160, 120) : QSize(80, 60));
        }
        e.pipeline.Close();
        QCOMPARE(e.queue.convert, (QVector<bool>{true, false, true}));
    }

    // The control's stop ends the item at the next packet, and a stop is no failure.
    void stopsWhenTheControlSays()
    {
        Engine e;
        Pipeline::Events events;
        events.packet = [&](const AVPacket *) {
            if (++e.packets == 20)
                e.control.stop = true;
        };
        e.pipeline.SetEvents(std::move(events));
        const EX ended = e.pipeline.Play(Item(lecture), 0, Settings());
        e.pipeline.Close();
        QCOMPARE(ended.code, int(ErrStopped));
        QCOMPARE(e.packets, 20);
    }

    // What the previous item's seeks left in the control must not steer the next item: its resume seek picks
    // the nearest seek point as on a fresh engine, and its first report is no jump.
    void nextItemForgetsThePreviousSeek_data()
    {
        QTest::addColumn<int>("leftFlags");
        QTest::addColumn<int>("resume");
        for (int resume : {1, 3})
            for (int flags : {int(SeekBackward), int(SeekForward)})
                QTest::addRow("%s, resume %d", flags == SeekBackward ? "jump back" : "jump forward", resume)
                    << flags << resume;
    }
    void nextItemForgetsThePreviousSeek()
    {
        QFETCH(int, leftFlags);
        QFETCH(int, resume);
        if (longLecture.isEmpty()) {
            // More than 30 seconds must remain after the remembered position for the item to resume there.
            const QString path = dir.filePath(QStringLiteral("long.nolt"));
            QVERIFY(mediafixture::Synth(path, 37));
            longLecture = ReadFile(path);
        }
        // The first report of an item and whether it came as a jump.
        const auto firstReport = [&](Engine &e, int from) {
            QPair<int, bool> first{-1, false};
            Pipeline::Events events;
            events.playing = [&](int second, bool seeked) {
                if (first.first == -1)
                    first = {second, seeked};
                e.control.stop = true;
            };
            e.pipeline.SetEvents(std::move(events));
            const EX ended = e.pipeline.Play(Item(longLecture), from, Settings());
            e.pipeline.Close();
            if (ended.code != ErrStopped)
                qWarning("ended with %d", ended.code);
            return first;
        };
        Engine fresh;
        const QPair<int, bool> expected = firstReport(fresh, resume);
        QVERIFY(expected.second);  // the resume is a seek

        Engine used;
        QVERIFY(firstReport(used, 0).first == 0);
        // The previous item ended just after a ten-second jump that was carried out but not yet reported.
        used.control.seekFlags = leftFlags;
        used.control.seeked = true;
        used.control.stop = false;
        used.pipeline.Reset();
        QCOMPARE(firstReport(used, 0), qMakePair(0, false));
        used.control.seekFlags = leftFlags;
        used.control.stop = false;
        used.pipeline.Reset();
        QCOMPARE(firstReport(used, resume), expected);
    }

    // A seek asked for as soon as the item started (lumora-play's --seek, a quick drag of the slider) is kept:
    // the remembered position, or none, does not overwrite it.
    void seekAskedOnStartIsKept_data()
    {
        QTest::addColumn<int>("resume");
        QTest::newRow("nothing remembered") << 0;
        QTest::newRow("remembered second 3") << 3;
    }
    void seekAskedOnStartIsKept()
    {
        QFETCH(int, resume);
        if (longLecture.isEmpty()) {
            const QString path = dir.filePath(QStringLiteral("long.nolt"));
            QVERIFY(mediafixture::Synth(path, 37));
            longLecture = ReadFile(path);
        }
        Engine e;
        QPair<int, bool> first{-1, false};
        Pipeline::Events events;
        events.playing = [&](int second, bool seeked) {
            if (first.first == -1)
                first = {second, seeked};
            e.control.stop = true;
        };
        e.pipeline.SetEvents(std::move(events));
        // As Decoder::Seek writes it: the value, then the flag.
        const auto seekOnStart = [&](int, int) {
            e.control.seekTarget = 20;
            e.control.seekFlags = SeekNearest;
            e.control.seekPending = true;
        };
        const EX ended = e.pipeline.Play(Item(longLecture), resume, Settings(), seekOnStart);
        e.pipeline.Close();
        QCOMPARE(ended.code, int(ErrStopped));
        QCOMPARE(first, qMakePair(20, true));  // 20 s is a seek point (one every two seconds)
    }

    void failuresComeBackToTheCaller_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QByteArray newer = lecture;
        newer[0] = 4;
        QTest::newRow("format version 4") << newer << int(ErrNewerFile) << 0;
        QTest::newRow("short header") << lecture.left(100) << int(ErrFileRead) << ShortHeaderValue;
        // The tag is checked by the container's header reader: a file without it does not open.
        QByteArray untagged = lecture;
        untagged[184] = 'X';
        QTest::newRow("no container tag") << untagged << int(ErrOpenInput) << int(AVERROR_INVALIDDATA);
    }
    void failuresComeBackToTheCaller()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(int, value);
        Engine e;
        bool started = false;
        const EX ended = e.pipeline.Play(Item(content), 0, Settings(), [&](int, int) { started = true; });
        QCOMPARE(ended.code, code);
        QCOMPARE(ended.value, value);
        QVERIFY(!started);
        QVERIFY(!e.control.opened);
        QCOMPARE(e.queue.starts, 0);
        QVERIFY(e.queue.pictures.isEmpty());
        QVERIFY(e.reports.isEmpty());
        e.pipeline.Close();
        QVERIFY(!e.file.IsOpen());
    }
};

QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
