// The byte reader over a file complete on disk and over one that grows while it is read.
#include "growingfetcher.h"
#include "tests/common/mediafixture.h"
#include "noltinput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records every call of the reader's hooks so that tests can check waits and progress afterwards.
struct Progress {
    std::vector<double> fractions;
    std::vector<QString> messages;
    std::vector<qint64> receivedAtEnd;  // the fetcher's count when a wait ended
    int drains = 0;
};

// Installs hooks on the reader. A loading fraction of exactly 1.0 marks the end of a wait and
// records the source's byte count at that moment; cacheMiB reports the given buffer setting.
void Watch(NoltInput &in, Progress &p, Fetcher &source, int cacheMiB)
{
    ByteReader::Hooks hooks;
    hooks.loading = [&p, &source](double fraction, const QString &message) {
        p.fractions.push_back(fraction);
        p.messages.push_back(message);
        if (fraction == 1.0)
            p.receivedAtEnd.push_back(source.Received());
    };
    hooks.drainWait = [&p] { ++p.drains; };
    hooks.cacheMiB = [cacheMiB] { return cacheMiB; };
    in.reader.SetHooks(hooks);
}

// Sets a flag after a delay, from another thread (as the GUI thread would).
std::thread Later(std::atomic<bool> &flag, int ms)
{
    // The flag is captured by reference, so the caller must join the thread before the flag goes
    // out of scope.
    return std::thread([&flag, ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        flag = true;
    });
}

// An audio-only media file of `count` packets of `stored` bytes each, every payload filled with one letter.
QByteArray BigAudioFile(int count, int stored)
{
    // Appends value big-endian in the given number of bytes; for example, put(c, 1, 4) appends 00
    // 00 00 01.
    auto put = [](QByteArray &out, uint32_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    QByteArray c("mp4s\0\0", 6);
    put(c, 1, 4);           // one second
    put(c, count, 4);
    put(c, 8, 2);
    put(c, 2, 2);
    c.append("\x12\x10", 2);
    put(c, 2, 2);
    put(c, 44100, 2);
    // One table entry per packet, then the payloads: payload i is a zero byte followed by stored -
    // 1 copies of the letter 'A' + i.
    for (int i = 0; i < count; ++i) {
        c.append(char(0x30));
        put(c, stored, 3);
    }
    for (int i = 0; i < count; ++i) {
        c.append(char(0));
        c.append(QByteArray(stored - 1, char('A' + i)));
    }
    // A 184-byte header whose first byte is 3 is placed in front of the container, matching
    // NoltInput's default header size.
    QByteArray header(184, '\0');
    header[0] = 3;
    return header + c;
}

}  // namespace

class TestByteReader : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString lecture;
    QByteArray bytes;
    std::vector<NoltInput::Packet> reference;

    // A reader over a fresh file that `source` fills; the raw I/O context, without the container format.
    AVIOContext *RawReader(NoltInput &in, const QString &name, qint64 containerSize)
    {
        // No fetcher is set here; callers call SetFetcher before the first read. Reset(184, ...)
        // starts reading behind the header.
        in.file.Open(dir.filePath(name));
        in.reader.Reset(184, containerSize);
        return in.reader.Create();
    }

private slots:
    void initTestCase()
    {
        lecture = dir.filePath(QStringLiteral("lecture.nolt"));
        QVERIFY(mediafixture::Synth(lecture, 10, QStringLiteral("320x240")));
        bytes = ReadFile(lecture);
        NoltInput in;
        QCOMPARE(in.Open(lecture), 0);
        QCOMPARE(in.ReadAll(&reference), AVERROR_EOF);
        // More than 600 packets gives the growing-file reads enough to cross many buffer refills.
        QVERIFY(reference.size() > 600);
    }

    void completeFileNeverWaits()
    {
        NoltInput in;
        Progress p;
        // With the whole file on disk, no wait happens, so neither a loading report nor a drain
        // wait may appear.
        Watch(in, p, in.local, 2);
        QCOMPARE(in.Open(lecture), 0);
        std::vector<NoltInput::Packet> packets;
        QCOMPARE(in.ReadAll(&packets), AVERROR_EOF);
        QCOMPARE(packets.size(), reference.size());
        QVERIFY(p.fractions.empty());
        QCOMPARE(p.drains, 0);
    }

    void growingFileReadsTheSame()
    {
        const QString path = dir.filePath(QStringLiteral("growing.nolt"));
        NoltInput in;
        QVERIFY(in.file.Open(path));
        // 8192-byte chunks every 2 ms. StartFile truncates the file that was opened above and
        // writes it again from its start.
        GrowingFetcher source(in.file, bytes, 8192, 2);
        Progress p;
        Watch(in, p, source, 1);
        source.StartFile(path, 0, 0);
        // The container size is passed explicitly because the file's length keeps growing during
        // the open.
        QCOMPARE(in.Open(path, &source, bytes.size() - 184), 0);
        std::vector<NoltInput::Packet> packets;
        QCOMPARE(in.ReadAll(&packets), AVERROR_EOF);
        QCOMPARE(packets.size(), reference.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            QCOMPARE(packets[i].payload, reference[i].payload);
            QCOMPARE(packets[i].pts, reference[i].pts);
        }
        QVERIFY(!p.fractions.empty());
        QVERIFY(p.drains > 0);
        for (double f : p.fractions)
            QVERIFY(f >= 0 && f <= 1);
        // Each wait ends with a report of 1.0; the message comes from the fetcher's Message().
        QCOMPARE(p.fractions.back(), 1.0);
        QVERIFY(p.messages.front() == QLatin1String("slow host"));
    }

    void waitsForTheBufferSetting_data()
    {
        QTest::addColumn<int>("cacheMiB");
        QTest::newRow("1 MiB") << 1;
        QTest::newRow("3 MiB") << 3;
    }
    void waitsForTheBufferSetting()
    {
        QFETCH(int, cacheMiB);
        // For 1 MiB: 1048576 + 184 = 1048760 bytes must be on disk before the first read returns.
        const qint64 target = qint64(cacheMiB) * 1048576 + 184;  // reading starts behind the header
        QByteArray content(8 * 1048576, 'x');
        // Each 4096-byte block starts with its own block number, wrapping in a char, so a read
        // from the wrong offset fails the comparison.
        for (int i = 0; i < content.size(); i += 4096)
            content[i] = char(i / 4096);
        NoltInput in;
        // The source holds still just past the target: a wait for more than the setting never ends.
        GrowingFetcher source(in.file, content, 65536, 1, target + 65536);
        Progress p;
        Watch(in, p, source, cacheMiB);
        AVIOContext *io = RawReader(in, QStringLiteral("big%1.nolt").arg(cacheMiB), content.size() - 184);
        in.reader.SetFetcher(&source);
        source.StartFile({}, 0, 0);
        uint8_t first[4096];
        QCOMPARE(avio_read(io, first, sizeof first), int(sizeof first));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(first), 4096), content.mid(184, 4096));
        // Exactly one wait ended, and it ended only once the target had arrived; a fraction below
        // 1 was reported before the final 1.0.
        QCOMPARE(p.receivedAtEnd.size(), size_t(1));
        QVERIFY(p.receivedAtEnd[0] >= target);
        QVERIFY(p.fractions.size() >= 2);
        QVERIFY(p.fractions[p.fractions.size() - 2] < 1.0);
    }

    void interruptions_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("code");  // -1: no failure kept
        // "what" picks the flag raised after 150 ms: 0 seekPending, 1 stop, 2 a fetcher error, 3
        // the transfer ends.
        QTest::newRow("seek pending") << 0 << int(AVERROR(EAGAIN)) << -1;
        QTest::newRow("stop") << 1 << int(AVERROR_EXIT) << 0;
        QTest::newRow("fetcher error") << 2 << int(AVERROR_EXIT) << 13;
        QTest::newRow("transfer ends short") << 3 << int(AVERROR_EOF) << -1;
    }
    void interruptions()
    {
        QFETCH(int, what);
        QFETCH(int, result);
        QFETCH(int, code);
        NoltInput in;
        // The source stops at 4096 bytes, leaving 4096 - 184 = 3912 container bytes, which is less
        // than one buffer.
        GrowingFetcher source(in.file, bytes, 4096, 1, 4096);
        Progress p;
        Watch(in, p, source, 1);
        AVIOContext *io = RawReader(in, QStringLiteral("stalled%1.nolt").arg(what), bytes.size() - 184);
        in.reader.SetFetcher(&source);
        source.StartFile({}, 0, 0);
        QTRY_COMPARE(source.received.load(), qint64(4096));
        std::atomic<bool> fetcherFails{false}, transferEnds{false};
        std::thread later = what == 0   ? Later(in.seekPending, 150)
                            : what == 1 ? Later(in.stop, 150)
                            : what == 2 ? Later(fetcherFails, 150)
                                        : Later(transferEnds, 150);
        // Turns the test flags into fetcher actions: error code 13, or StopFile, which clears
        // busy. It also watches stop and seekPending so that it exits in those cases.
        std::thread relay([&] {
            while (!fetcherFails && !transferEnds && !in.stop && !in.seekPending)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (fetcherFails)
                source.error = 13;
            if (transferEnds)
                source.StopFile();
        });
        std::vector<uint8_t> buffer(ByteReader::kBufferSize);
        // The first refill finds fewer than a buffer's worth ahead and waits.
        const int got = avio_read(io, buffer.data(), int(buffer.size()));
        later.join();
        relay.join();
        if (what == 3) {
            QCOMPARE(got, 4096 - 184);  // what is there, then the end
            QCOMPARE(avio_read(io, buffer.data(), 1), int(AVERROR_EOF));
        } else {
            QCOMPARE(got, result);
        }
        // Only a stop or a fetcher error leaves a failure behind; a stop keeps code 0 and the
        // error keeps its 13.
        QCOMPARE(in.reader.Failed(), code >= 0);
        if (code >= 0)
            QCOMPARE(in.reader.Failure().code, code);
        // A stop or a fetcher error may end the wait without a final 1.0 report, so only the other
        // cases check it.
        if (what != 1 && what != 2)
            QCOMPARE(p.fractions.back(), 1.0);
    }

    // A seek request ends a wait inside a packet; reading again from there loses and repeats nothing.
    // The file is larger than the buffer setting, so the reader waits for only part of it at a time.
    void interruptedPacketIsReadAgain()
    {
        // 40 packets of 100000 bytes: about 4 MB, several times the 1 MiB setting.
        QByteArray content = BigAudioFile(40, 100000);
        const QString path = dir.filePath(QStringLiteral("interrupted.nolt"));
        NoltInput in;
        QVERIFY(in.file.Open(path));
        // The source stops at 2,500,000 bytes, part way into the packets.
        GrowingFetcher source(in.file, content, 65536, 1, 2500000);
        Progress p;
        Watch(in, p, source, 1);
        source.StartFile(path, 0, 0);
        QCOMPARE(in.Open(path, &source, content.size() - 184), 0);
        // The seek request comes 150 ms after the stall, while the reader is waiting inside a
        // packet.
        std::thread request([&] {
            while (source.received < source.stallAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            in.seekPending = true;
        });
        std::vector<NoltInput::Packet> packets;
        const int interrupted = in.ReadAll(&packets);
        request.join();
        QCOMPARE(interrupted, int(AVERROR(EAGAIN)));
        // Some packets, but not all 40, were read before the interruption.
        QVERIFY(packets.size() > 10 && packets.size() < 40);
        // The transfer then ends 50000 bytes short: the last packet is cut, which ends the input cleanly
        // (the interruption before must not be taken for the reason this time).
        in.seekPending = false;
        source.endAtStall = true;
        source.stallAt = content.size() - 50000;
        QCOMPARE(in.ReadAll(&packets), AVERROR_EOF);
        // The 40th packet lacks its last 50000 bytes, so 39 are complete.
        QCOMPARE(packets.size(), size_t(39));
        for (int i = 0; i < 39; ++i)
            QVERIFY2(packets[i].payload == QByteArray(99999, char('A' + i)), QByteArray::number(i));
    }

    void neverReadsPastTheContainer()
    {
        const QString path = dir.filePath(QStringLiteral("longer.nolt"));
        // A 184-byte header, a 1000-byte container of 'c', then 500 bytes of 'g' that lie outside
        // the container.
        WriteFile(path, QByteArray(184, '\3') + QByteArray(1000, 'c') + QByteArray(500, 'g'));
        NoltInput in;
        QVERIFY(in.file.Open(path));
        in.local.StartFile(path, 0, 0);
        in.reader.SetFetcher(&in.local);
        in.reader.Reset(184, 1000);
        AVIOContext *io = in.reader.Create();
        QCOMPARE(avio_size(io), int64_t(1000));
        QByteArray buffer(4000, '\0');
        // Asking for 4000 bytes yields only the 1000 container bytes.
        QCOMPARE(avio_read(io, reinterpret_cast<uint8_t *>(buffer.data()), 4000), 1000);
        QCOMPARE(buffer.left(1000), QByteArray(1000, 'c'));
        QCOMPARE(avio_seek(io, 10, SEEK_SET), int64_t(10));
        // A seek back into the data already buffered needs no new read, so the read position stays
        // at the end.
        QCOMPARE(in.reader.ReadPos(), qint64(1000));  // still buffered
    }

    void readFailureEndsWithCode12()
    {
        NoltInput in;
        QVERIFY(in.file.Open(lecture));
        in.local.StartFile(lecture, 0, 0);
        in.reader.SetFetcher(&in.local);
        in.reader.Reset(184, bytes.size() - 184);
        AVIOContext *io = in.reader.Create();
        // Closing the file after Create makes the first refill fail; the reader returns
        // AVERROR_EXIT and keeps code 12.
        in.file.Close();
        uint8_t buffer[16];
        QCOMPARE(avio_read(io, buffer, sizeof buffer), int(AVERROR_EXIT));
        QVERIFY(in.reader.Failed());
        QCOMPARE(in.reader.Failure().code, 12);
    }
};

QTEST_GUILESS_MAIN(TestByteReader)
#include "tst_bytereader.moc"
