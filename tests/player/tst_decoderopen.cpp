// Opening a media item on the decoder thread: file, header, version, container, codes, remembered position.
#include "growingfetcher.h"
#include "noltinput.h"
#include "tests/common/instantsink.h"
#include "player/decoder.h"
#include "player/player.h"
#include "store/settings.h"
#include "tests/common/mediafixture.h"
#include "tests/common/tempstore.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts the spy's emissions whose first argument equals `first`; for example, Count(playing, -2)
// counts the ends.
int Count(const QSignalSpy &spy, int first)
{
    int n = 0;
    for (const auto &args : spy)
        n += args[0].toInt() == first;
    return n;
}

}  // namespace

class TestDecoderOpen : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString course;
    QByteArray lecture;   // a 10-second video lecture
    QByteArray longTalk;  // a 20-minute audio lecture
    std::unique_ptr<TempStore> store;  // the store and the settings of a first run
    // A counter that gives each Ref a distinct mid, and so a distinct file name.
    int items = 0;

    // The mid is 11 fixed bytes plus the counter byte. For null content no file is written and
    // size[0] becomes -184 unless the caller sets it.
    MediaRef Ref(const QByteArray &content, const QString &suffix = QString())
    {
        MediaRef ref;
        ref.mid = QByteArray(11, '\x5a') + char(++items);
        ref.size[0] = content.size() - 184;
        if (!content.isNull())
            WriteFile(Path(ref, suffix), content);
        return ref;
    }
    QString Path(const MediaRef &ref, const QString &suffix = QString()) const
    {
        // File name: the mid in hex, the optional suffix (such as "L"), then ".nolt".
        return course + QLatin1Char('/') + QString::fromLatin1(ref.mid.toHex()) + suffix + QStringLiteral(".nolt");
    }
    // Opens the item and waits until its streams are set up (it then plays on) or it has ended.
    static void Play(Decoder &decoder, const MediaRef &ref)
    {
        // The sink is installed before Open; the wait ends when the streams are set up or no open
        // is pending any more, so failed opens end it too.
        InstantSink::Install(decoder);
        decoder.Open(ref);
        QTRY_VERIFY_WITH_TIMEOUT(decoder.opened || decoder.pendingOpens == 0, 60000);
    }

private slots:
    void initTestCase()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        course = dir.filePath(QStringLiteral("course"));
        QVERIFY(QDir().mkpath(course));
        const QString a = dir.filePath(QStringLiteral("a.nolt")), b = dir.filePath(QStringLiteral("b.nolt"));
        QVERIFY(mediafixture::Synth(a, 10));
        QVERIFY(mediafixture::Synth(b, 1200, QStringLiteral("160x120"), true));
        lecture = ReadFile(a);
        longTalk = ReadFile(b);
    }
    void init()
    {
        // Reset before every test, because several tests change these settings.
        gSettings->vlow = false;
        gSettings->pcont = true;
    }
    void cleanupTestCase() { store.reset(); }

    void opensALecture()
    {
        Decoder decoder;
        decoder.SetContext(course, QStringLiteral("path/"));
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy playing(&decoder, &Decoder::Playing);
        QSignalSpy loading(&decoder, &Decoder::Loading);
        Play(decoder, Ref(lecture));
        QCOMPARE(errors.count(), 0);
        // The first Playing emission is -1, the loading state.
        QCOMPARE(playing[0][0].toInt(), -1);
        QCOMPARE(loading.count(), 0);  // complete on disk: no progress shown
        QVERIFY(decoder.Input());
        QCOMPARE(decoder.Input()->nb_streams, 2u);
        QCOMPARE(decoder.durationSeconds.load(), 10);
        QCOMPARE(decoder.formatVersion, 3);
        QCOMPARE(decoder.Reader().HeaderSize(), 184);
        QCOMPARE(decoder.Reader().FileSize(), qint64(lecture.size()));
        QCOMPARE(decoder.stop.load(), false);
        QCOMPARE(decoder.AvailableSeconds(), 10);  // streams set up, all on disk
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QByteArray v4 = lecture;
        // The table's rows: a version byte of 4, four container bytes overwritten with "ftyp", a
        // header one byte short, and an index cut after 300 bytes.
        v4[0] = 4;
        QByteArray foreign = lecture;
        foreign.replace(184, 4, "ftyp");
        QTest::newRow("missing file: created empty") << QByteArray() << 12 << 99;
        QTest::newRow("header of 183 bytes") << lecture.left(183) << 12 << 99;
        QTest::newRow("format version 4") << v4 << 581 << 0;
        QTest::newRow("foreign container") << foreign << 602 << int(AVERROR_INVALIDDATA);
        QTest::newRow("index cut short") << lecture.left(184 + 300) << 602 << int(AVERROR_EXIT);
    }
    void failures()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        QFETCH(int, value);
        Decoder decoder;
        decoder.SetContext(course, QString());
        QSignalSpy errors(&decoder, &Decoder::Error);
        MediaRef ref = Ref(content);
        // The announced size is the full lecture's, even for rows whose file is missing or short.
        ref.size[0] = lecture.size() - 184;  // what the course announces
        Play(decoder, ref);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toInt(), code);
        QCOMPARE(errors[0][1].toInt(), value);
        QVERIFY(!decoder.Input());
        // The file exists afterwards in every row; the missing one is created empty.
        QVERIFY(QFile::exists(Path(ref)));
    }

    void fileThatCannotBeOpened()
    {
        const QString notAFolder = dir.filePath(QStringLiteral("plain"));
        WriteFile(notAFolder, "x");
        Decoder decoder;
        // The course "folder" is a plain file, so the media file cannot be opened there; the open
        // reports code 11 with a nonzero value.
        decoder.SetContext(notAFolder, QString());
        QSignalSpy errors(&decoder, &Decoder::Error);
        Play(decoder, Ref(QByteArray()));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toInt(), 11);
        QVERIFY(errors[0][1].toInt() != 0);
    }

    void olderHeaderOf186Bytes()
    {
        // A first byte of 0 and 185 bytes of 7 give a 186-byte header in front of the unchanged
        // container.
        QByteArray v0 = QByteArray(1, '\0') + QByteArray(185, '\7') + lecture.mid(184);
        Decoder decoder;
        decoder.SetContext(course, QString());
        QSignalSpy errors(&decoder, &Decoder::Error);
        Play(decoder, Ref(v0));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(decoder.formatVersion, 0);
        QCOMPARE(decoder.Reader().HeaderSize(), 186);
        QVERIFY(decoder.Input());
    }

    void lowComplexityVariant_data()
    {
        QTest::addColumn<bool>("vlow");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<unsigned>("streams");
        QTest::newRow("setting on, variant listed") << true << true << 1u;
        QTest::newRow("setting on, no variant") << true << false << 2u;
        QTest::newRow("setting off") << false << true << 2u;
    }
    void lowComplexityVariant()
    {
        QFETCH(bool, vlow);
        QFETCH(bool, listed);
        QFETCH(unsigned, streams);
        gSettings->vlow = vlow;
        Decoder decoder;
        decoder.SetContext(course, QString());
        QSignalSpy errors(&decoder, &Decoder::Error);
        MediaRef ref = Ref(lecture);
        WriteFile(Path(ref, QStringLiteral("L")), longTalk);  // the audio lecture stands in for the L file
        // size[1] announces the L variant; 0 means it is not listed. Only with vlow on and the
        // variant listed does the one-stream audio file open.
        ref.size[1] = listed ? longTalk.size() - 184 : 0;
        Play(decoder, ref);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(decoder.Input()->nb_streams, streams);
    }

    void waitsForTheHeader()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // The fetcher writes into the decoder's own file, and its 200 ms delay makes the open wait
        // for the header, first reporting 0.0 with the fetcher's message.
        auto source = std::make_unique<GrowingFetcher>(decoder.File(), lecture, 16384, 5);
        source->startDelayMs = 200;
        decoder.SetFetcher(std::move(source));
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy loading(&decoder, &Decoder::Loading);
        MediaRef ref = Ref(QByteArray());
        ref.size[0] = lecture.size() - 184;
        Play(decoder, ref);
        QCOMPARE(errors.count(), 0);
        QVERIFY(decoder.Input());
        QVERIFY(loading.count() > 0);
        QCOMPARE(loading[0][0].toDouble(), 0.0);
        QCOMPARE(loading[0][1].toString(), QStringLiteral("slow host"));
    }

    void headerStaysShort()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // 100-byte chunks stop at 100 and end, so the header never completes; this gives the same
        // 12/99 as the short-header row.
        auto source = std::make_unique<GrowingFetcher>(decoder.File(), lecture, 100, 5, 100);
        source->startDelayMs = 100;
        source->endAtStall = true;
        decoder.SetFetcher(std::move(source));
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy loading(&decoder, &Decoder::Loading);
        Play(decoder, Ref(QByteArray()));
        QVERIFY(loading.count() > 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toInt(), 12);
        QCOMPARE(errors[0][1].toInt(), 99);
    }

    // On a slow link the first write may hold less than the header; the open waits for the rest.
    void headerArrivesInPieces()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // 100-byte chunks every 150 ms: the 184-byte header needs two writes, about 300 ms apart.
        decoder.SetFetcher(std::make_unique<GrowingFetcher>(decoder.File(), lecture, 100, 150));
        InstantSink::Install(decoder);
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy loading(&decoder, &Decoder::Loading);
        MediaRef ref = Ref(QByteArray());
        ref.size[0] = lecture.size() - 184;
        decoder.Open(ref);
        // Progress above 0 comes only from the wait for the container's bytes, after the header was read.
        auto reading = [&loading] {
            for (const auto &args : loading)
                if (args[0].toDouble() > 0 && args[0].toDouble() < 1)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reading() || !errors.isEmpty(), 10000);
        QCOMPARE(errors.count(), 0);
        // Stopping during the container wait ends the pending open without an error.
        decoder.Stop(false);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // A pause asked for while the item loads holds when it starts: no sound, the first picture only.
    void pauseWhileLoadingHolds()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // The first 1 MiB chunk arrives after 500 ms, so SetPlaying(0) below comes while the item
        // is still loading.
        auto source = std::make_unique<GrowingFetcher>(decoder.File(), lecture, 1 << 20, 5);
        source->startDelayMs = 500;
        decoder.SetFetcher(std::move(source));
        InstantSink::Install(decoder);
        QSignalSpy playing(&decoder, &Decoder::Playing);
        QSignalSpy started(&decoder, &Decoder::Started);
        QSignalSpy errors(&decoder, &Decoder::Error);
        MediaRef ref = Ref(QByteArray());
        ref.size[0] = lecture.size() - 184;
        decoder.Open(ref);
        QTRY_VERIFY(!playing.isEmpty());  // -1: it loads
        QCOMPARE(started.count(), 0);
        // SetPlaying returns false while loading, yet the pause is kept and applied once the item
        // starts.
        QVERIFY(!decoder.SetPlaying(0));
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 20000);
        QTRY_COMPARE(decoder.Output().framesPainted.load(), qint64(1));
        QTest::qWait(500);
        QVERIFY(!decoder.Output().Playing());
        QCOMPARE(decoder.Output().bytesWritten.load(), qint64(0));
        QCOMPARE(decoder.Output().framesPainted.load(), qint64(1));
        QVERIFY(decoder.SetPlaying(1));
        QTRY_VERIFY(decoder.Output().bytesWritten > 0);
        QCOMPARE(errors.count(), 0);
    }

    // A video whose index has no seek point ends once and rewinds to its first picture; it never ends
    // again and again without waiting.
    void endsOnceWithoutSeekPoints()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        InstantSink::Install(decoder);
        QSignalSpy playing(&decoder, &Decoder::Playing);
        QSignalSpy errors(&decoder, &Decoder::Error);
        decoder.Open(Ref(mediafixture::WithoutSeekPoints(lecture)));
        // The end (-2) must come once and stay single for a further second; the emission after it
        // is 0, the rewind.
        QTRY_VERIFY_WITH_TIMEOUT(Count(playing, -2) > 0, 30000);
        QTest::qWait(1000);
        QCOMPARE(Count(playing, -2), 1);
        QVERIFY(!decoder.Output().Playing());
        int end = 0;
        while (playing[end][0].toInt() != -2)
            ++end;
        QVERIFY(playing.size() > end + 1);
        QCOMPARE(playing[end + 1][0].toInt(), 0);  // rewound to the start
        // Played again, it goes through to the end once more.
        QVERIFY(decoder.SetPlaying(1));
        QTRY_VERIFY_WITH_TIMEOUT(Count(playing, -2) == 2, 30000);
        // The second run emits more than ten further Playing values, so it really played through
        // again.
        QVERIFY(playing.size() - end > 10);
        QCOMPARE(errors.count(), 0);
    }

    // What an item is opened with is copied when it is queued: changing the settings or the course while
    // the decoder thread has not yet taken it up does not reach it.
    void openKeepsWhatItWasQueuedWith()
    {
        gSettings->vlow = true;
        Decoder decoder;
        decoder.SetContext(course, QString());
        InstantSink::Install(decoder);
        QSignalSpy errors(&decoder, &Decoder::Error);
        MediaRef ref = Ref(lecture);
        WriteFile(Path(ref, QStringLiteral("L")), longTalk);
        ref.size[1] = longTalk.size() - 184;
        // The queued lambda keeps the decoder's thread busy for 300 ms, so Open is taken up only
        // after the settings and the context were changed below.
        QMetaObject::invokeMethod(&decoder, [] { QThread::msleep(300); }, Qt::QueuedConnection);
        decoder.Open(ref);
        gSettings->vlow = false;
        decoder.SetContext(dir.filePath(QStringLiteral("elsewhere")), QString());
        QTRY_VERIFY_WITH_TIMEOUT(decoder.opened || decoder.pendingOpens == 0, 60000);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(decoder.Input()->nb_streams, 1u);  // the low-complexity file (audio only here)
    }

    void headerWaitEnds_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped: no message") << true;
        QTest::newRow("fetcher error") << false;
    }
    void headerWaitEnds()
    {
        QFETCH(bool, stop);
        Decoder decoder;
        decoder.SetContext(course, QString());
        // stallAt 0: no byte is ever written and the fetcher stays busy, so the header wait
        // repeats its loading reports.
        auto owned = std::make_unique<GrowingFetcher>(decoder.File(), lecture, 100, 5, 0);
        GrowingFetcher *source = owned.get();
        decoder.SetFetcher(std::move(owned));
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy loading(&decoder, &Decoder::Loading);
        decoder.Open(Ref(QByteArray()));
        QTRY_VERIFY(loading.count() > 2);
        if (stop)
            decoder.Stop(false);
        else
            source->error = 580;
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QCOMPARE(errors.count(), stop ? 0 : 1);
        if (!stop)
            QCOMPARE(errors[0][0].toInt(), 580);
        QVERIFY(!decoder.Input());
    }

    // A transfer that fails after part of the header: its own error is reported, not a short header. The
    // real fetcher sets the code and clears busy together, so the wait may first see it no longer busy.
    void headerTransferFailsPartway()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // Writing stops at 100 bytes, and the transfer ends with code 580 set just before busy
        // clears.
        auto owned = std::make_unique<GrowingFetcher>(decoder.File(), lecture, 100, 5, 100);
        owned->endAtStall = true;
        owned->errorAtStall = 580;
        decoder.SetFetcher(std::move(owned));
        QSignalSpy errors(&decoder, &Decoder::Error);
        decoder.Open(Ref(QByteArray()));
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toInt(), 580);
        QVERIFY(!decoder.Input());
    }

    void rememberedPosition_data()
    {
        QTest::addColumn<bool>("pcont");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("resume");
        QTest::newRow("continue on, stored") << true << true << 600;
        QTest::newRow("continue on, nothing stored") << true << false << 0;
        QTest::newRow("continue off") << false << true << 0;
    }
    void rememberedPosition()
    {
        QFETCH(bool, pcont);
        QFETCH(bool, stored);
        QFETCH(int, resume);
        {
            gSettings->pcont = pcont;
            Decoder decoder;
            decoder.SetContext(course, QString());
            MediaRef ref = Ref(lecture);
            if (stored) {
                QSqlQuery q;
                // Key 0 holds the position (600); the key-1 row must not be taken for it.
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO metas (id, key, num) VALUES (?, 0, 600)")));
                q.addBindValue(ref.mid);
                QVERIFY(q.exec());
                QSqlQuery other;  // another kind of the same item is no position
                other.prepare(QStringLiteral("INSERT INTO metas (id, key, num) VALUES (?, 1, 77)"));
                other.addBindValue(ref.mid);
                QVERIFY(other.exec());
            }
            Play(decoder, ref);
            // 600 only with pcont on and a stored position; otherwise 0.
            QCOMPARE(decoder.ResumeSecond(), resume);
        }
    }

    void resumeRule_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<double>("onDisk");  // share of the file on disk
        QTest::addColumn<bool>("seek");
        // The rows show the rule. A quarter of 1200 s is 300 s on disk, short of 600, so no seek;
        // 60% is 720 s, so it seeks. 1180 is 20 s before the end, so no seek; 1169 is 31 s before
        // it, so it seeks.
        QTest::newRow("600 s, all on disk") << 600 << 1.0 << true;
        QTest::newRow("600 s, a quarter on disk") << 600 << 0.25 << false;
        QTest::newRow("600 s, 60% on disk") << 600 << 0.6 << true;
        QTest::newRow("within the last 30 s") << 1180 << 1.0 << false;
        QTest::newRow("31 s before the end") << 1169 << 1.0 << true;
    }
    void resumeRule()
    {
        QFETCH(int, second);
        QFETCH(double, onDisk);
        QFETCH(bool, seek);
        Decoder decoder;
        decoder.SetContext(course, QString());
        QSignalSpy downloading(&decoder, &Decoder::Downloading);
        // The file on disk is cut to the given share, while the full size is announced.
        MediaRef ref = Ref(longTalk.left(int(longTalk.size() * onDisk)));
        ref.size[0] = longTalk.size() - 184;
        Play(decoder, ref);
        QVERIFY(decoder.Input());
        QCOMPARE(decoder.durationSeconds.load(), 1200);
        // Paused, the decoder soon waits on the full queue and leaves a seek request pending.
        decoder.SetPlaying(0);
        QTRY_COMPARE(decoder.Output().Size(), Player::kMaxQueued);
        decoder.Resume(second);
        QCOMPARE(decoder.seekPending.load(), seek);
        QCOMPARE(decoder.seekTarget.load(), seek ? second : 0);
        const int available = decoder.AvailableSeconds();
        if (onDisk == 1.0)
            QCOMPARE(available, 1200);
        else
            QVERIFY(qAbs(available - 1200 * onDisk) < 30);
        // A single Downloading emission carries that value; asking again without growth emits
        // nothing.
        QCOMPARE(downloading.count(), 1);
        QCOMPARE(downloading[0][0].toInt(), available);
        QCOMPARE(decoder.AvailableSeconds(), available);
        QCOMPARE(downloading.count(), 1);  // only growth is reported
    }

    void availableGrowsWithTheFile()
    {
        Decoder decoder;
        decoder.SetContext(course, QString());
        // It stops at a tenth of the file, so about 120 of 1200 seconds are available.
        auto owned = std::make_unique<GrowingFetcher>(decoder.File(), longTalk, 65536, 1, longTalk.size() / 10);
        GrowingFetcher *source = owned.get();
        decoder.SetFetcher(std::move(owned));
        QSignalSpy downloading(&decoder, &Decoder::Downloading);
        MediaRef ref = Ref(QByteArray());
        ref.size[0] = longTalk.size() - 184;
        Play(decoder, ref);
        QVERIFY(decoder.Input());
        const int first = decoder.AvailableSeconds();
        QVERIFY(first >= 100 && first < 140);
        // Half the file gives about 600 s.
        source->stallAt = longTalk.size() / 2;
        QTRY_COMPARE(source->received.load(), qint64(longTalk.size() / 2));
        const int second = decoder.AvailableSeconds();
        QVERIFY(second >= 580 && second <= 620);
        source->stallAt = -1;
        QTRY_VERIFY(!source->busy);
        QCOMPARE(decoder.AvailableSeconds(), 1200);
        // Three growths, three emissions: the tenth, the half and the whole file.
        QCOMPARE(downloading.count(), 3);
    }

    void controlsWithoutAnItem()
    {
        Decoder decoder;
        // With no item, SetPlaying returns false for each value, and Seek leaves nothing pending.
        QVERIFY(!decoder.SetPlaying(0));
        QVERIFY(!decoder.SetPlaying(-1));
        QVERIFY(!decoder.SetPlaying(1));
        decoder.Seek(3, SeekNearest);
        QVERIFY(!decoder.seekPending);
        QCOMPARE(decoder.seekTarget.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDecoderOpen)
#include "tst_decoderopen.moc"
