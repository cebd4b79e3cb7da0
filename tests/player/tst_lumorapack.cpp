// lumora-pack: packing MP4 and other inputs, the round trip against FFmpeg's MP4 reader, probe and synth output,
// and its failures.
#include "noltinput.h"
#include "tests/common/mediafixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Payloads = std::vector<QByteArray>;

// One entry per delivered packet in read order; payloads and micros are parallel, so index i of
// each describes the same packet, and micros are presentation times in microseconds.
struct Track {
    Payloads payloads;
    std::vector<int64_t> micros;
    QByteArray extradata;
};

// Every packet of the file's first audio and video stream, as FFmpeg's own reader for it delivers them.
bool ReadWithFfmpeg(const QString &path, Track &audio, Track &video, av::Input &keep)
{
    // On failure raw stays unowned and nothing is handed to keep, so the caller sees false and an
    // empty keep.
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return false;
    // keep takes the context so the streams and their codecpar stay usable after return; the tests
    // later decode with mp4->streams[...]->codecpar.
    keep.reset(raw);
    avformat_find_stream_info(raw, nullptr);
    // Either index is negative when the file has no such stream; then no packet matches it and its
    // extradata comes back empty.
    const int a = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const int v = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    av::Packet p = av::NewPacket();
    while (av_read_frame(raw, p.get()) >= 0) {
        // Packets of any other stream, such as a second audio track, are dropped.
        Track *t = p->stream_index == a ? &audio : p->stream_index == v ? &video : nullptr;
        if (t) {
            t->payloads.emplace_back(reinterpret_cast<const char *>(p->data), p->size);
            // Rescales from the stream's own time base to microseconds, e.g. pts 512 in a 1/12800
            // time base gives 40000.
            t->micros.push_back(av_rescale_q(p->pts, raw->streams[p->stream_index]->time_base, AVRational{1, 1000000}));
        }
        // Unreferencing before the next av_read_frame lets the same packet object be refilled
        // without holding the previous buffer.
        av_packet_unref(p.get());
    }
    auto extradata = [raw](int i) {
        return i < 0 ? QByteArray()
                     : QByteArray(reinterpret_cast<const char *>(raw->streams[i]->codecpar->extradata),
                                  raw->streams[i]->codecpar->extradata_size);
    };
    audio.extradata = extradata(a);
    video.extradata = extradata(v);
    return true;
}

// Stream 0 is taken as audio and every other index as video; in is left open so the caller can
// reach in.input's streams and codec parameters.
bool ReadWithNolt(const QString &path, Track &audio, Track &video, NoltInput &in)
{
    if (in.Open(path) < 0)
        return false;
    std::vector<NoltInput::Packet> packets;
    // Only a read that ends in AVERROR_EOF counts; any other result, success included, makes the
    // whole read fail.
    if (in.ReadAll(&packets) != AVERROR_EOF)
        return false;
    for (const auto &p : packets) {
        Track &t = p.stream == 0 ? audio : video;
        t.payloads.push_back(p.payload);
        t.micros.push_back(p.pts);
    }
    // Copies each stream's extradata into the matching Track; with more than two streams the last
    // non-zero one wins for video.
    for (unsigned i = 0; i < in.input->nb_streams; ++i) {
        const AVCodecParameters *par = in.input->streams[i]->codecpar;
        (i == 0 ? audio : video).extradata =
            QByteArray(reinterpret_cast<const char *>(par->extradata), par->extradata_size);
    }
    return true;
}

// Decodes payloads with the stream's parameters; one hash per picture or per block of samples.
// held: how many came out only when the decoder was drained at the end.
std::vector<QByteArray> Decode(const AVCodecParameters *par, const Payloads &payloads, size_t *held = nullptr)
{
    std::vector<QByteArray> out;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    // A decoder of the recorded codec is set up from par, so the same payloads decoded with two
    // parameter sets compare only if both describe them alike.
    av::Codec ctx(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(ctx.get(), par);
    // One thread keeps frame threading from delaying output, which would otherwise count towards
    // held and break the "none held back" checks.
    ctx->thread_count = 1;
    // A decoder that cannot open yields an empty list, which then fails the callers' size checks
    // rather than crashing.
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return out;
    av::Packet p = av::NewPacket();
    av::Frame f = av::NewFrame();
    auto drain = [&] {
        while (avcodec_receive_frame(ctx.get(), f.get()) >= 0) {
            QCryptographicHash h(QCryptographicHash::Sha1);
            // A nonzero width marks a picture; three planes are hashed as 4:2:0, the chroma ones
            // halved and rounded up, e.g. 320x240 gives 160x120 for planes 1 and 2.
            if (f->width) {
                for (int plane = 0; plane < 3; ++plane) {
                    const int rows = plane ? (f->height + 1) / 2 : f->height;
                    const int bytes = plane ? (f->width + 1) / 2 : f->width;
                    // Only width bytes of each row are hashed, not linesize, so row padding that
                    // differs between decoders cannot change the hash.
                    for (int y = 0; y < rows; ++y)
                        h.addData(reinterpret_cast<const char *>(f->data[plane] + y * f->linesize[plane]), bytes);
                }
            } else {
                // Sound is hashed per channel plane at four bytes a sample, assuming a planar
                // 32-bit layout; 1024 samples give 4096 bytes per channel.
                for (int c = 0; c < f->ch_layout.nb_channels; ++c)
                    h.addData(reinterpret_cast<const char *>(f->extended_data[c]), f->nb_samples * 4);
            }
            out.push_back(h.result());
            av_frame_unref(f.get());
        }
    };
    for (const QByteArray &payload : payloads) {
        // Each payload is copied into a freshly allocated packet; send errors are not checked, so
        // a rejected packet only shows as a missing hash.
        av_new_packet(p.get(), payload.size());
        memcpy(p->data, payload.constData(), payload.size());
        avcodec_send_packet(ctx.get(), p.get());
        av_packet_unref(p.get());
        // Draining after every packet collects each frame as soon as the decoder releases it, so
        // later counts reflect only what it still held.
        drain();
    }
    // Hashes produced before the end-of-stream flush; the difference afterwards is what the
    // decoder held back.
    const size_t before = out.size();
    // A null packet starts the flush so any frames kept for reordering are emitted.
    avcodec_send_packet(ctx.get(), nullptr);
    drain();
    if (held)
        *held = out.size() - before;
    return out;
}

// Splits output into lines and parses each as a JSON object, skipping blank lines.
std::vector<QJsonObject> JsonLines(const QByteArray &text)
{
    std::vector<QJsonObject> out;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty()) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            // A line that is not valid JSON becomes {"type":"bad"}, so it keeps its place in the
            // list and callers can reject it by type.
            out.push_back(error.error == QJsonParseError::NoError ? doc.object() : QJsonObject{{"type", "bad"}});
        }
    return out;
}

}  // namespace

// All cases share one temporary folder; initTestCase writes the media the later cases read, so it
// must run first.
class TestLumoraPack : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Path(const QString &name) const { return dir.filePath(name); }

    // Two generated inputs of the given length: 320x240 video at 25 per second and a 440 Hz sine
    // at 44.1 kHz, e.g. 4 s yields 100 pictures.
    static QStringList Sources(double seconds)
    {
        const QString s = QString::number(seconds);
        return {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=" + s,
                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + s};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(mediafixture::PackTool()));
        // plain.mp4 has no B-frames and a keyframe every 25 pictures; bframes.mp4 allows up to 3
        // B-frames so decoding order differs from showing order.
        QVERIFY(mediafixture::Ffmpeg(Sources(4) + QStringList{"-c:v", "libx264", "-bf", "0", "-g", "25", "-pix_fmt",
                                                              "yuv420p", "-c:a", "aac", "-ac", "2", Path("plain.mp4")}));
        QVERIFY(mediafixture::Ffmpeg(Sources(4) + QStringList{"-c:v", "libx264", "-bf", "3", "-pix_fmt", "yuv420p",
                                                              "-c:a", "aac", Path("bframes.mp4")}));
        // Non-MP4 codecs in another container, to exercise inputs that cannot be stored as they
        // are.
        QVERIFY(mediafixture::Ffmpeg(Sources(4) + QStringList{"-c:v", "mpeg4", "-c:a", "mp2", Path("other.mkv")}));
        // Maps only the video input, giving an MP4 with no audio for the failure cases.
        QVERIFY(mediafixture::Ffmpeg(Sources(2) + QStringList{"-map", "0:v", "-c:v", "libx264", Path("silent.mp4")}));
    }

    void roundTripMatchesTheMp4Reader()
    {
        QCOMPARE(mediafixture::RunPack({"pack", Path("plain.mp4"), Path("plain.nolt")}), 0);
        Track mp4Audio, mp4Video, noltAudio, noltVideo;
        av::Input mp4;
        NoltInput nolt;
        QVERIFY(ReadWithFfmpeg(Path("plain.mp4"), mp4Audio, mp4Video, mp4));
        QVERIFY(ReadWithNolt(Path("plain.nolt"), noltAudio, noltVideo, nolt));
        // 4 seconds at 25 pictures a second gives exactly 100.
        QCOMPARE(noltVideo.payloads.size(), size_t(100));
        QVERIFY(noltVideo.payloads == mp4Video.payloads);
        QVERIFY(noltAudio.payloads == mp4Audio.payloads);
        QCOMPARE(noltVideo.extradata, mp4Video.extradata);
        QCOMPARE(noltAudio.extradata, mp4Audio.extradata);
        // Each picture is stored before the sound it goes with: its time stays within a few audio packets.
        const int64_t zero = std::min(mp4Audio.micros.front(), mp4Video.micros.front());
        // Indexing both lists by i is valid because the payload lists were just shown equal in
        // order.
        for (size_t i = 0; i < noltVideo.micros.size(); ++i)
            QVERIFY2(qAbs(noltVideo.micros[i] - (mp4Video.micros[i] - zero)) < 100000, QByteArray::number(int(i)));
        // And decoding gives the same pictures and the same sound.
        const auto mp4Pictures = Decode(mp4->streams[av_find_best_stream(mp4.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)]->codecpar, mp4Video.payloads);
        // In the packed file stream 1 is the picture stream and stream 0 the sound.
        const auto noltPictures = Decode(nolt.input->streams[1]->codecpar, noltVideo.payloads);
        QCOMPARE(noltPictures.size(), size_t(100));
        QVERIFY(noltPictures == mp4Pictures);
        const auto mp4Sound = Decode(mp4->streams[av_find_best_stream(mp4.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0)]->codecpar, mp4Audio.payloads);
        const auto noltSound = Decode(nolt.input->streams[0]->codecpar, noltAudio.payloads);
        // 4 s at 44100 Hz in 1024-sample AAC blocks is about 172 blocks, so at least 170 are
        // expected.
        QVERIFY(noltSound.size() >= 170);
        QVERIFY(noltSound == mp4Sound);
    }

    void headerLayout()
    {
        QCOMPARE(mediafixture::RunPack({"pack", Path("plain.mp4"), Path("header.nolt")}), 0);
        // The file is a 184-byte header followed by the container, which runs to the end.
        const QByteArray file = ReadFile(Path("header.nolt"));
        QCOMPARE(int(file[0]), 3);
        QCOMPARE(file.mid(1, 4), QByteArray("LPK1"));
        QCOMPARE(int(file[5]), 0);
        const QByteArray container = file.mid(184);
        // Header fields are big-endian: offset 8 holds the container length, 12 a value within 100
        // of 4000, 16 and 18 the picture size.
        QCOMPARE(qFromBigEndian<quint32>(file.constData() + 8), quint32(container.size()));
        QVERIFY(qAbs(int(qFromBigEndian<quint32>(file.constData() + 12)) - 4000) < 100);
        QCOMPARE(qFromBigEndian<quint16>(file.constData() + 16), quint16(320));
        QCOMPARE(qFromBigEndian<quint16>(file.constData() + 18), quint16(240));
        // Bytes 28 to 59 must be the SHA-256 of the container bytes.
        QCOMPARE(file.mid(28, 32), QCryptographicHash::hash(container, QCryptographicHash::Sha256));
        QCOMPARE(container.left(4), QByteArray("mp4s"));

        // Every index entry uses the narrowest size field that holds its stored size.
        auto be = [&container](int at, int bytes) {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v = v << 8 | quint8(container[at + i]);
            return v;
        };
        // The audio section carries its extradata length at offset 16, so the video section starts
        // after it, e.g. 5 bytes of extradata put it at 27.
        const int ea = int(be(16, 2));
        const int videoAt = 22 + ea;
        const uint32_t na = be(10, 4), nv = be(videoAt, 4);
        const int ev = int(be(videoAt + 6, 2));
        // The packet index begins right after the video section's fixed 12 bytes and its
        // extradata.
        int at = videoAt + 12 + ev;
        QCOMPARE(int(container[5]), 1);
        QVERIFY(na > 170);
        QCOMPARE(nv, 100u);
        int widths[5] = {};
        uint64_t total = 0;
        for (uint32_t n = 0; n < na + nv; ++n) {
            const int code = quint8(container[at]);
            // The high nibble of each entry's first byte gives 1 to 3 size bytes; any other value
            // means 4.
            const int width = (code >> 4) >= 1 && (code >> 4) <= 3 ? code >> 4 : 4;
            const uint32_t size = be(at + 1, width);
            // E.g. a packet of 300 bytes exceeds 0xff but fits 0xffff, so its entry must use 2
            // size bytes, 3 bytes in all.
            const int narrowest = size <= 0xff ? 1 : size <= 0xffff ? 2 : size <= 0xffffff ? 3 : 4;
            QCOMPARE(width, narrowest);
            ++widths[width];
            total += size;
            at += 1 + width;
        }
        QVERIFY(widths[1] > 0 && widths[2] > 0);  // both kinds occur in this file
        // The index is followed by the packet data with no gaps, so its end plus the summed sizes
        // must reach the container's end exactly.
        QCOMPARE(at + total, uint64_t(container.size()));  // packets back to back up to the end
    }

    void encodedAgain_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("width");
        QTest::newRow("B-frames") << "bframes.mp4" << QStringList() << "b.nolt" << 320;
        QTest::newRow("other codecs") << "other.mkv" << QStringList() << "o.nolt" << 320;
        QTest::newRow("--encode") << "plain.mp4" << QStringList{"--encode"} << "e.nolt" << 320;
        // For this row low.nolt is requested while lowL.nolt is expected as the file actually
        // written; 160 is half the source width.
        QTest::newRow("--low") << "plain.mp4" << QStringList{"--low"} << "lowL.nolt" << 160;
    }
    void encodedAgain()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, options);
        QFETCH(QString, written);
        QFETCH(int, width);
        // Only the --low row asks for a different name than the one the tool is expected to write
        // and print.
        const QString out = written == "lowL.nolt" ? Path("low.nolt") : Path(written);
        QByteArray printed;
        QCOMPARE(mediafixture::RunPack(QStringList{"pack", Path(input), out} + options, &printed), 0);
        QCOMPARE(QString::fromUtf8(printed).trimmed(), Path(written));
        // When the printed path differs, nothing may be left under the requested name.
        if (out != Path(written))
            QVERIFY(!QFile::exists(out));
        Track audio, video;
        NoltInput in;
        QVERIFY(ReadWithNolt(Path(written), audio, video, in));
        const AVCodecParameters *picture = in.input->streams[1]->codecpar;
        QCOMPARE(picture->width, width);
        // Decoding order is showing order: every picture comes out, one per packet, none held back.
        size_t held = 1;
        const auto pictures = Decode(picture, video.payloads, &held);
        QCOMPARE(pictures.size(), size_t(100));
        QCOMPARE(held, size_t(0));
        QCOMPARE(video.payloads.size(), size_t(100));
        // Non-decreasing times in stored order, together with held == 0, show the pictures need no
        // reordering.
        for (size_t i = 1; i < video.micros.size(); ++i)
            QVERIFY(video.micros[i] >= video.micros[i - 1]);
        // Duration is in microseconds and truncates, e.g. 4.02 s still counts as 4.
        const int seconds = int(in.input->duration / 1000000);
        QCOMPARE(seconds, 4);
        QVERIFY(Decode(in.input->streams[0]->codecpar, audio.payloads).size() >= 170);
        // Only the plain B-frame row is compared with its source: the sound must be copied
        // unchanged while the pictures must differ.
        if (options.isEmpty() && input == "bframes.mp4") {
            Track mp4Audio, mp4Video;
            av::Input mp4;
            QVERIFY(ReadWithFfmpeg(Path(input), mp4Audio, mp4Video, mp4));
            QVERIFY(audio.payloads == mp4Audio.payloads);  // the sound needed no new encoding
            QVERIFY(video.payloads != mp4Video.payloads);
            size_t mp4Held = 0;
            Decode(mp4->streams[av_find_best_stream(mp4.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)]->codecpar,
                   mp4Video.payloads, &mp4Held);
            // Confirms the source decoder did hold pictures back, so the packed file's zero is
            // meaningful.
            QVERIFY(mp4Held > 0);  // the input really reorders
        }
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        // Exit codes used here: 1 for bad arguments, 2 for input problems, 3 for unwritable
        // output.
        QTest::addColumn<QString>("output");  // must not exist afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList() << 1 << QString() << "usage";
        QTest::newRow("unknown command") << QStringList{"squash"} << 1 << QString() << "usage";
        QTest::newRow("missing input") << QStringList{"pack", "nowhere.mp4", "x1.nolt"} << 2 << "x1.nolt" << "nowhere.mp4";
        QTest::newRow("unreadable input") << QStringList{"pack", "junk.mp4", "x2.nolt"} << 2 << "x2.nolt" << "junk.mp4";
        QTest::newRow("no audio stream") << QStringList{"pack", "silent.mp4", "x3.nolt"} << 2 << "x3.nolt" << "no audio";
        QTest::newRow("output folder missing") << QStringList{"pack", "plain.mp4", "blocker/x4.nolt"} << 3 << "blocker/x4.nolt" << "cannot write";
        QTest::newRow("output is a folder") << QStringList{"synth", "folder.nolt", "--seconds", "1"} << 3 << QString() << "cannot write";
        QTest::newRow("synth size") << QStringList{"synth", "x5.nolt", "--size", "big"} << 1 << "x5.nolt" << "--size";
        QTest::newRow("probe of nothing") << QStringList{"probe", "nowhere.nolt"} << 2 << QString() << "cannot open";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, output);
        QFETCH(QString, message);
        // Recreated for every row: a 5000-byte file of 'j', a plain file named blocker so
        // blocker/x4.nolt cannot be created, and a folder named folder.nolt.
        WriteFile(Path("junk.mp4"), QByteArray(5000, 'j'));
        WriteFile(Path("blocker"), "a plain file where a folder should be");
        QDir(dir.path()).mkpath("folder.nolt");
        // Any argument containing a dot is taken as a file name and placed in the temporary
        // folder; options and plain words such as "1" or "big" stay as they are.
        for (QString &a : args)
            if (a.contains('.'))
                a = Path(a);
        QByteArray out, err;
        QCOMPARE(mediafixture::RunPack(args, &out, &err), exit);
        // The captured error text is printed when the expected message is absent.
        QVERIFY2(err.contains(message.toUtf8()), err.constData());
        if (!output.isEmpty())
            QVERIFY(!QFile::exists(Path(output)));
        // All outputs are named x*, so any file matching that pattern is a leftover from a failed
        // run.
        QCOMPARE(QDir(dir.path()).entryList({"x*"}, QDir::Files).size(), 0);  // no temporary left behind
        // The folder used as an output path must survive the failed write.
        QVERIFY(QFileInfo(Path("folder.nolt")).isDir());
    }

    void synthAndProbe_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("video lecture") << false;
        QTest::newRow("audio lecture") << true;
    }
    void synthAndProbe()
    {
        QFETCH(bool, audioOnly);
        const QString path = Path(audioOnly ? "s-audio.nolt" : "s-video.nolt");
        // Three seconds of synthetic media at 64x48, with or without pictures.
        QVERIFY(mediafixture::Synth(path, 3, "64x48", audioOnly));
        QByteArray out;
        QCOMPARE(mediafixture::RunPack({"probe", path}, &out), 0);
        const auto lines = JsonLines(out);
        QVERIFY(lines.size() > 10);
        QCOMPARE(lines.front()["type"].toString(), QStringLiteral("header"));
        QCOMPARE(lines.front()["version"].toInt(), 3);
        QJsonObject container;
        int streams = 0, audio = 0, video = 0, points = 0;
        qint64 end = 0, previous = -1;
        for (const auto &o : lines) {
            const QString type = o["type"].toString();
            QVERIFY(type != "bad");
            if (type == "container")
                container = o;
            streams += type == "stream";
            if (type != "packet")
                continue;
            // Packet numbers must run 0, 1, 2, ... without gaps, since previous starts at -1.
            QCOMPARE(qint64(o["n"].toDouble()), previous + 1);
            previous = qint64(o["n"].toDouble());
            (o["stream"].toInt() == 0 ? audio : video)++;
            // Packets of class 2 are counted as seek points.
            points += o["class"].toInt() == 2;
            // Each packet must start at or after the end of the previous one, so stored packets
            // never overlap.
            QVERIFY(qint64(o["pos"].toDouble()) >= end);
            end = qint64(o["pos"].toDouble() + o["size"].toDouble());
        }
        QCOMPARE(streams, audioOnly ? 1 : 2);
        QCOMPARE(audio, container["audioPackets"].toInt());
        // 75 pictures over 3 seconds means 25 per second.
        QCOMPARE(video, audioOnly ? 0 : 75);
        QVERIFY(audioOnly || points >= 2);  // a group every two seconds
        // Positions are relative to the container, so the last packet ends at the file size minus
        // the 184-byte header.
        QCOMPARE(end, qint64(QFileInfo(path).size() - 184));
        QCOMPARE(lines.back()["type"].toString(), QStringLiteral("end"));
        QCOMPARE(lines.back()["result"].toString(), QStringLiteral("eof"));
        QCOMPARE(container["duration"].toDouble(), 3000000.0);

        // A seek lands on a seek point (or, without video, on the audio packet), and probe goes on from there.
        QCOMPARE(mediafixture::RunPack({"probe", path, "--seek", "1.5", "--flags", "0"}, &out), 0);
        const auto after = JsonLines(out);
        auto seek = std::find_if(after.begin(), after.end(), [](const QJsonObject &o) { return o["type"] == "seek"; });
        QVERIFY(seek != after.end());
        const auto first = seek + 1;
        QCOMPARE(first->value("n").toDouble(), seek->value("next").toDouble());
        if (audioOnly)
            QCOMPARE(int(seek->value("next").toDouble()), int(1500000 / container["audioStep"].toDouble()));
        else
            QCOMPARE(first->value("class").toInt(), 2);

        // Starting from packet 10 must print packet 10 first and every packet after it.
        QCOMPARE(mediafixture::RunPack({"probe", path, "--from", "10"}, &out), 0);
        const auto from = JsonLines(out);
        auto packet = std::find_if(from.begin(), from.end(), [](const QJsonObject &o) { return o["type"] == "packet"; });
        QVERIFY(packet != from.end());
        QCOMPARE(packet->value("n").toInt(), 10);
        QCOMPARE(std::count_if(from.begin(), from.end(), [](const QJsonObject &o) { return o["type"] == "packet"; }),
                 long(audio + video - 10));
    }
};

// Runs the cases under a core application with no GUI.
QTEST_GUILESS_MAIN(TestLumoraPack)
#include "tst_lumorapack.moc"
