// The nolt input format on hand-made containers: probing, index codes, timestamps, seeking, hostile counts.
#include "noltinput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

void Put(QByteArray &out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// A container written field by field, with a 184-byte header in front.
struct Container {
    QByteArray tag = "mp4s";
    uint32_t seconds = 10;
    uint32_t na = 0, nv = 0;
    bool hasVideo = false;
    int audioConfigLength = -1;  // stated length; -1: the real one
    QByteArray audioConfig = QByteArray::fromHex("1210");
    QByteArray videoConfig = QByteArray::fromHex("0164001fffe1");
    QByteArray index;  // raw entries
    QByteArray data;   // raw packets
    std::vector<uint32_t> positions;  // order position of every entry added with Add

    // An entry with its packet: the prefix byte, then payload bytes that name the entry.
    void Add(int code, uint32_t stored, int width = -1, bool withData = true)
    {
        if (width < 0)
            width = stored <= 0xff ? 1 : stored <= 0xffff ? 2 : stored <= 0xffffff ? 3 : 4;
        index.append(char(code | (width == 4 ? 0x40 : width << 4)));
        Put(index, stored, width);
        positions.push_back(uint32_t(positions.size()));
        if (stored > 0 && withData) {
            data.append(char(0));
            QByteArray payload(int(stored - 1), char(positions.size() & 0xff));
            data.append(payload);
        }
    }
    void Audio(uint32_t stored = 5) { Add(0x00, stored); }
    void Video(int cls, uint32_t stored = 9) { Add(cls, stored); }

    QByteArray Bytes() const
    {
        QByteArray c = tag;
        c.append(char(0));
        c.append(char(hasVideo ? 1 : 0));
        Put(c, seconds, 4);
        Put(c, na, 4);
        Put(c, 8, 2);  // float planar
        Put(c, audioConfigLength < 0 ? audioConfig.size() : audioConfigLength, 2);
        c.append(audioConfig);
        Put(c, 2, 2);
        Put(c, 44100, 2);
        if (hasVideo) {
            Put(c, nv, 4);
            Put(c, 0, 2);
            Put(c, videoConfig.size(), 2);
            c.append(videoConfig);
            Put(c, 64, 2);
            Put(c, 48, 2);
        }
        QByteArray header(184, '\0');
        header[0] = 3;
        return header + c + index + data;
    }
};

}  // namespace

class TestNolt : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int files = 0;

    // Opens the container; the input lives as long as the returned object.
    std::unique_ptr<NoltInput> Open(const Container &c, int *result)
    {
        const QString path = dir.filePath(QStringLiteral("c%1.nolt").arg(++files));
        WriteFile(path, c.Bytes());
        auto in = std::make_unique<NoltInput>();
        *result = in->Open(path);
        return in;
    }

    // Layout for the seek tests: 1000 audio packets over 20 s (step 20000 us, margin 250), a video packet
    // before every fifth audio packet; seek points before audio 0, 200, 400, 600, 900 and 980, a key frame
    // that is no seek point before audio 300.
    static Container SeekLayout()
    {
        Container c;
        c.seconds = 20;
        c.na = 1000;
        c.nv = 200;
        c.hasVideo = true;
        for (int k = 0; k < 1000; ++k) {
            if (k % 5 == 0) {
                const bool point = k == 0 || k == 200 || k == 400 || k == 600 || k == 900 || k == 980;
                c.Video(point ? 2 : k == 300 ? 3 : 1, 3);
            }
            c.Audio(3);
        }
        return c;
    }
    // Order position of the video packet stored before audio packet k (k a multiple of 5), and of audio k.
    static int VideoBefore(int k) { return k + k / 5; }
    static int AudioAt(int k) { return k + k / 5 + 1; }

private slots:
    void probeScore_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("score");
        QTest::newRow("mp4s") << QByteArray("mp4s\0\1", 6) << 100;
        QTest::newRow("other tag") << QByteArray("ftypisom") << 0;
        QTest::newRow("upper case") << QByteArray("MP4S") << 0;
        QTest::newRow("too short") << QByteArray("mp4") << 0;
    }
    void probeScore()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, score);
        QByteArray buffer = start + QByteArray(AVPROBE_PADDING_SIZE, '\0');
        AVProbeData probe{};
        probe.buf = reinterpret_cast<unsigned char *>(buffer.data());
        probe.buf_size = start.size();
        QCOMPARE(nolt::Format()->read_probe(&probe), score);
    }

    void foreignTagIsNotOpened()
    {
        Container c;
        c.tag = "ftyp";
        c.na = 1;
        c.Audio();
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, AVERROR_INVALIDDATA);
    }

    void codeBytes()
    {
        Container c;
        c.hasVideo = true;
        c.na = 1;
        c.nv = 1;
        c.index.append(QByteArray::fromHex("21012c"));  // video, class 1, two-byte size 300
        c.index.append(QByteArray::fromHex("1005"));    // audio, one-byte size 5
        c.data.append(char(0));
        c.data.append(QByteArray(299, 'v'));
        c.data.append(char(0));
        c.data.append(QByteArray("aaaa"));
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(in->State()->count, 2u);
        QCOMPARE(int(in->State()->order[0]->cls), 1);
        QCOMPARE(uint32_t(in->State()->order[0]->size), 300u);
        QCOMPARE(uint32_t(in->State()->order[1]->size), 5u);
        std::vector<NoltInput::Packet> packets;
        QCOMPARE(in->ReadAll(&packets), AVERROR_EOF);
        QCOMPARE(packets.size(), size_t(2));
        QCOMPARE(packets[0].stream, 1);
        QCOMPARE(packets[0].payload, QByteArray(299, 'v'));
        QVERIFY(!(packets[0].flags & AV_PKT_FLAG_KEY));
        QCOMPARE(packets[1].stream, 0);
        QCOMPARE(packets[1].payload, QByteArray("aaaa"));
        QVERIFY(packets[1].flags & AV_PKT_FLAG_KEY);
    }

    void prefixByteJoinsFlags()
    {
        Container c;
        c.na = 1;
        c.index.append(QByteArray::fromHex("1003"));
        c.data.append(QByteArray::fromHex("200305"));  // clip reference bit
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        std::vector<NoltInput::Packet> packets;
        in->ReadAll(&packets);
        QCOMPARE(packets.size(), size_t(1));
        QCOMPARE(packets[0].flags, 0x20 | AV_PKT_FLAG_KEY);
        QCOMPARE(packets[0].payload, QByteArray::fromHex("0305"));
    }

    void stepAndMargin()
    {
        Container c;
        c.na = 430;
        for (int k = 0; k < 430; ++k)
            c.Audio(2);
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(in->State()->audioStep, int64_t(23255));
        QCOMPARE(in->State()->margin, uint64_t(215));
        AVStream *audio = in->input->streams[0];
        QCOMPARE(audio->time_base.den, 1000000);
        QCOMPARE(audio->duration, int64_t(10000000));
        QCOMPARE(av_q2d(audio->avg_frame_rate), 43.0);
        QCOMPARE(in->input->duration, int64_t(10000000));
        QCOMPARE(audio->codecpar->codec_tag, uint32_t(MKTAG('m', 'p', '4', 'a')));
        QCOMPARE(audio->codecpar->extradata_size, 2);
    }

    void videoTakesTheNextAudioTimestamp()
    {
        Container c;
        c.hasVideo = true;
        c.na = 430;
        c.nv = 1;
        for (int k = 0; k < 430; ++k) {
            if (k == 3)
                c.Video(2);
            c.Audio(2);
        }
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        std::vector<NoltInput::Packet> packets;
        in->ReadAll(&packets);
        QCOMPARE(packets.size(), size_t(431));
        QCOMPARE(packets[3].stream, 1);
        QCOMPARE(packets[3].pts, 3 * int64_t(23255));
        QCOMPARE(packets[4].pts, 3 * int64_t(23255));
        QCOMPARE(packets[430].pts, 429 * int64_t(23255));
        QCOMPARE(in->input->streams[1]->codecpar->codec_tag, uint32_t(MKTAG('a', 'v', 'c', '1')));
        QCOMPARE(in->input->streams[1]->codecpar->width, 64);
    }

    void classThreeIsKeyButNoSeekPoint()
    {
        Container c = SeekLayout();
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        std::vector<NoltInput::Packet> packets;
        in->ReadAll(&packets);
        QCOMPARE(packets[VideoBefore(300)].stream, 1);
        QVERIFY(packets[VideoBefore(300)].flags & AV_PKT_FLAG_KEY);
        QVERIFY(!(packets[VideoBefore(295)].flags & AV_PKT_FLAG_KEY));
        // Audio 300 sits right behind the class 3 frame; the seek points around it are 200 and 400.
        in->State()->next = 0;
        QCOMPARE(av_seek_frame(in->input.get(), -1, 300 * 20000, 0), 0);
        QVERIFY(in->State()->next != uint32_t(VideoBefore(300)));
        QCOMPARE(in->State()->next, uint32_t(VideoBefore(400)));
    }

    void audioOnlySeek()
    {
        Container c;
        c.na = 430;
        for (int k = 0; k < 430; ++k)
            c.Audio(2);
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(av_seek_frame(in->input.get(), -1, 2500000, 0), 0);
        QCOMPARE(in->State()->next, 107u);
        std::vector<NoltInput::Packet> packets;
        in->ReadAll(&packets);
        QCOMPARE(packets.size(), size_t(430 - 107));
        QCOMPARE(packets[0].pts, 107 * int64_t(23255));
        // Past the end: the last packet.
        QCOMPARE(av_seek_frame(in->input.get(), -1, 99000000, 16), 0);
        QCOMPARE(in->State()->next, 429u);
    }

    void seekChoice_data()
    {
        QTest::addColumn<int>("next");       // order position before the seek
        QTest::addColumn<int>("target");     // audio packet the seek aims at
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("expected");   // order position chosen
        QTest::newRow("nearest, closer before") << 0 << 290 << 0 << VideoBefore(200);
        QTest::newRow("nearest, closer after") << 0 << 310 << 0 << VideoBefore(400);
        QTest::newRow("nearest on a seek point") << 0 << 600 << 0 << VideoBefore(600);
        QTest::newRow("backward, point after still far behind") << 1100 << 500 << 1 << VideoBefore(600);
        QTest::newRow("backward, point after too close") << AudioAt(800) << 500 << 1 << VideoBefore(400);
        QTest::newRow("backward near the start goes back") << 100 << 50 << 1 << VideoBefore(0);
        QTest::newRow("forward, point before too close") << AudioAt(100) << 350 << 16 << VideoBefore(400);
        QTest::newRow("forward, point before far ahead") << 0 << 500 << 16 << VideoBefore(400);
        QTest::newRow("last 100 entries, nearest after") << 0 << 975 << 0 << VideoBefore(900);
        QTest::newRow("last 100 entries, end of file") << 0 << 995 << 0 << VideoBefore(980);
    }
    void seekChoice()
    {
        QFETCH(int, next);
        QFETCH(int, target);
        QFETCH(int, flags);
        QFETCH(int, expected);
        Container c = SeekLayout();
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(in->State()->margin, uint64_t(250));
        QCOMPARE(in->State()->count, 1200u);
        in->State()->next = uint32_t(next);
        QCOMPARE(av_seek_frame(in->input.get(), -1, int64_t(target) * 20000, flags), 0);
        QCOMPARE(int(in->State()->next), expected);
        // The packet read next is the chosen seek point.
        av::Packet p = av::NewPacket();
        QCOMPARE(av_read_frame(in->input.get(), p.get()), 0);
        QCOMPARE(p->stream_index, 1);
        QVERIFY(p->flags & AV_PKT_FLAG_KEY);
    }

    // A video without any seek point: every seek lands on its first picture, never at the end of the file
    // (which would end the item, and the rewind at its end would land there again).
    void seekWithoutSeekPoints_data()
    {
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("flags");
        QTest::newRow("nearest, middle") << 0 << 250 << 0;
        QTest::newRow("nearest, last packet") << 0 << 499 << 0;
        QTest::newRow("rewind from the end") << 600 << 0 << 0;
        QTest::newRow("backward") << 400 << 200 << 1;
        QTest::newRow("forward") << 100 << 300 << 16;
        QTest::newRow("forward near the end") << 590 << 499 << 16;
    }
    void seekWithoutSeekPoints()
    {
        QFETCH(int, next);
        QFETCH(int, target);
        QFETCH(int, flags);
        // 500 audio packets over 10 s; a picture before every fifth from audio 3 on, the first a key frame
        // that is no seek point, the rest plain pictures.
        Container c;
        c.na = 500;
        c.nv = 100;
        c.hasVideo = true;
        for (int k = 0; k < 500; ++k) {
            if (k % 5 == 3)
                c.Video(k == 3 ? 3 : 1, 3);
            c.Audio(3);
        }
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(in->State()->count, 600u);
        in->State()->next = uint32_t(next);
        QCOMPARE(av_seek_frame(in->input.get(), -1, int64_t(target) * 20000, flags), 0);
        QCOMPARE(int(in->State()->next), 3);  // the first video entry
        av::Packet p = av::NewPacket();
        QCOMPARE(av_read_frame(in->input.get(), p.get()), 0);
        QCOMPARE(p->stream_index, 1);
    }

    void surplusEntriesKeepPositions()
    {
        Container c;
        c.hasVideo = true;
        c.na = 1;
        c.nv = 2;       // one short: the surplus audio entry takes its place in the index
        c.Audio(4);
        c.Audio(6);     // beyond Na: skipped
        c.Video(2, 8);  // still found where its bytes are
        int r = 0;
        auto in = Open(c, &r);
        QCOMPARE(r, 0);
        QCOMPARE(in->State()->count, 2u);
        std::vector<NoltInput::Packet> packets;
        QCOMPARE(in->ReadAll(&packets), AVERROR_EOF);
        QCOMPARE(packets.size(), size_t(2));
        QCOMPARE(packets[1].stream, 1);
        QCOMPARE(packets[1].payload, QByteArray(7, char(3)));
    }

    void hostile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("configuration beyond the file") << 0 << int(AVERROR_EOF);
        QTest::newRow("audio count far beyond the file") << 1 << int(AVERROR_INVALIDDATA);
        QTest::newRow("video count far beyond the file") << 2 << int(AVERROR_INVALIDDATA);
        QTest::newRow("index cut short") << 3 << int(AVERROR_EXIT);
        QTest::newRow("stored size beyond the end") << 4 << int(AVERROR_INVALIDDATA);
        QTest::newRow("no duration") << 5 << int(AVERROR_INVALIDDATA);
        QTest::newRow("no audio packets") << 6 << int(AVERROR_INVALIDDATA);
        QTest::newRow("stored size zero") << 7 << int(AVERROR_INVALIDDATA);
        QTest::newRow("stored size beyond 30 bits") << 8 << int(AVERROR_INVALIDDATA);
        QTest::newRow("header cut in the tag") << 9 << int(AVERROR_EOF);
    }
    void hostile()
    {
        QFETCH(int, kind);
        QFETCH(int, error);
        Container c;
        c.na = 4;
        for (int k = 0; k < 4; ++k)
            c.Audio();
        switch (kind) {
        case 0: c.audioConfigLength = 60000; break;
        case 1: c.na = 0xffffffffu; break;
        case 2: c.hasVideo = true; c.nv = 0xfffffff0u; break;
        case 3: c.na = 40; c.data.clear(); break;
        case 4: c.Add(0x00, 100000); c.na = 5; c.data.chop(99000); break;
        case 5: c.seconds = 0; break;
        case 6: c.na = 0; break;
        case 7: c.na = 5; c.Add(0x00, 0); break;
        case 8: c.na = 5; c.Add(0x00, 1u << 30, 4, false); break;
        case 9: break;
        }
        const QString path = dir.filePath(QStringLiteral("h%1.nolt").arg(kind));
        QByteArray bytes = c.Bytes();
        if (kind == 9)
            bytes.truncate(184 + 2);
        WriteFile(path, bytes);
        NoltInput in;
        // A cut index is only noticed while reading it when the container is announced larger than the file.
        QCOMPARE(in.Open(path, nullptr, kind == 3 ? 100000 : -1), error);
        QVERIFY(!in.input);
    }
};

QTEST_GUILESS_MAIN(TestNolt)
#include "tst_nolt.moc"
