// Damaged media files through the decoder's opening: cut at every KiB, bytes flipped in the container's
// header and index, odd version bytes. Never a crash, always the right code or a clean end.
#include "noltinput.h"
#include "player/decoder.h"
#include "tests/common/instantsink.h"
#include "tests/common/mediafixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestNoltMalformed : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray lecture;
    uint32_t dataStart = 0;                           // container offset of the first packet
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // position and stored size, in file order
    int items = 0;

    struct Outcome {
        int code = -1;  // -1: opened
        int value = 0;
        int read = 0;   // packets read after opening
        int end = 0;    // how reading ended
    };

    // Opens the damaged file through the engine: either it fails with a code, or its streams start
    // (the item is then stopped) and the reader reads the container to its end on its own.
    Outcome Play(Decoder &decoder, const QByteArray &content)
    {
        MediaRef ref;
        ref.mid = QByteArray(11, '\x33') + char(++items % 200);
        ref.size[0] = lecture.size() - 184;
        const QString path = dir.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"));
        WriteFile(path, content);
        QSignalSpy errors(&decoder, &Decoder::Error);
        QSignalSpy started(&decoder, &Decoder::Started);
        decoder.Open(ref);
        Outcome out;
        if (!QTest::qWaitFor([&] { return !errors.isEmpty() || !started.isEmpty() || decoder.pendingOpens == 0; },
                             30000)) {
            out.code = -2;
            return out;
        }
        if (started.isEmpty() && errors.isEmpty())
            QTest::qWait(50);  // the error signal is queued behind the end of the open
        decoder.Stop(false);
        if (!QTest::qWaitFor([&] { return decoder.pendingOpens == 0 && !decoder.opened; }, 30000)) {
            out.code = -2;  // the stop did not end the item: a hang as much as an open that never ends
            return out;
        }
        if (started.isEmpty() && !errors.isEmpty()) {
            out.code = errors[0][0].toInt();
            out.value = errors[0][1].toInt();
            return out;
        }
        NoltInput in;
        const int headerSize = quint8(content.at(0)) == 1 || quint8(content.at(0)) == 3 ? 184 : 186;
        if (in.Open(path, nullptr, ref.size[0], headerSize) != 0)
            return out;
        std::vector<NoltInput::Packet> packets;
        out.end = in.ReadAll(&packets);
        out.read = int(packets.size());
        return out;
    }

    // Codes of damaged content: the container (602, 603) or the set-up of decoders and filter graphs that
    // its stream descriptions feed (600 and above, reported as playback errors).
    static bool ContentCode(int code)
    {
        return code >= 600 && code < 800;
    }

private slots:
    void initTestCase()
    {
        const QString path = dir.filePath(QStringLiteral("source.nolt"));
        QVERIFY(mediafixture::Synth(path, 4, QStringLiteral("96x64")));
        lecture = ReadFile(path);
        NoltInput in;
        QCOMPARE(in.Open(path), 0);
        const nolt::State *st = in.State();
        for (uint32_t i = 0; i < st->count; ++i)
            entries.emplace_back(st->order[i]->pos, uint32_t(st->order[i]->size));
        dataStart = entries.front().first;
        QVERIFY(lecture.size() > 20 * 1024);
    }

    void cutAtEveryKiB()
    {
        Decoder decoder;
        InstantSink::Install(decoder);
        decoder.SetContext(dir.path(), QString());
        int opened = 0;
        for (int cut = 0; cut < lecture.size(); cut += 1024) {
            const Outcome out = Play(decoder, lecture.left(cut));
            const QByteArray where = "cut at " + QByteArray::number(cut);
            QVERIFY2(out.code != -2, where);
            if (cut < 184) {
                QVERIFY2(out.code == 12 && out.value == 99, where);
            } else if (uint32_t(cut - 184) < dataStart) {
                QVERIFY2(out.code == 602 && out.value == AVERROR_EXIT, where);
            } else {
                // Every packet wholly on disk comes out, then the input ends.
                int whole = 0;
                for (const auto &e : entries)
                    whole += e.first + e.second <= uint32_t(cut - 184);
                QVERIFY2(out.code == -1, where + " code " + QByteArray::number(out.code));
                QVERIFY2(out.end == AVERROR_EOF, where);
                QVERIFY2(out.read == whole, where + ": read " + QByteArray::number(out.read) + " of " + QByteArray::number(whole));
                ++opened;
            }
        }
        qInfo("cut files: %d opened and read to their end", opened);
        QVERIFY(opened > 10);
    }

    void flippedHeaderAndIndexBytes()
    {
        Decoder decoder;
        InstantSink::Install(decoder);
        decoder.SetContext(dir.path(), QString());
        QRandomGenerator random(20261215);
        int failed = 0, played = 0;
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = lecture;
            const int flips = 1 + random.bounded(3);
            for (int f = 0; f < flips; ++f) {
                // Mostly in the stream descriptions, which are short, otherwise anywhere in the index.
                const uint32_t span = random.bounded(2) ? std::min<uint32_t>(dataStart, 64) : dataStart;
                const int at = 184 + int(random.bounded(span));
                damaged[at] = char(damaged[at] ^ (1 + random.bounded(255)));
            }
            const Outcome out = Play(decoder, damaged);
            const QByteArray where = "round " + QByteArray::number(round);
            QVERIFY2(out.code != -2, where);
            if (out.code == -1) {
                ++played;
                QVERIFY2(out.end < 0, where);
                QVERIFY2(out.read <= lecture.size(), where);  // every packet takes a byte at least
            } else {
                ++failed;
                QVERIFY2(ContentCode(out.code), where + " code " + QByteArray::number(out.code));
            }
        }
        qInfo("flipped files: %d refused, %d opened and read to their end", failed, played);
        QVERIFY(failed > 0);
        QVERIFY(played > 0);
    }

    void versionByte_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("code");  // -1: opens
        QTest::newRow("1: 184 bytes") << 1 << -1;
        QTest::newRow("3: 184 bytes") << 3 << -1;
        QTest::newRow("0: 186 bytes, container misread") << 0 << 602;
        QTest::newRow("2: 186 bytes, container misread") << 2 << 602;
        QTest::newRow("4") << 4 << 581;
        QTest::newRow("255") << 255 << 581;
    }
    void versionByte()
    {
        QFETCH(int, version);
        QFETCH(int, code);
        Decoder decoder;
        InstantSink::Install(decoder);
        decoder.SetContext(dir.path(), QString());
        QByteArray damaged = lecture;
        damaged[0] = char(version);
        const Outcome out = Play(decoder, damaged);
        QCOMPARE(out.code, code);
        if (code == -1)
            QCOMPARE(out.read, int(entries.size()));
    }
};

QTEST_GUILESS_MAIN(TestNoltMalformed)
#include "tst_noltmalformed.moc"
