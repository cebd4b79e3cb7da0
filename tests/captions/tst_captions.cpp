// Captions without a display: WebVTT read through FFmpeg (timings, kept and dropped markup, broken files),
// the cues that show at a time, the caption layer's placement, size and text direction, and the player
// page's captions button, its choice kept in the store and a broken or late file.
#include "course/coursedoc.h"
#include "course/wmedia.h"
#include "player/captions.h"
#include "player/mcaptions.h"
#include "player/mvideo.h"
#include "player/wfoot.h"
#include "player/wmain.h"
#include "store/settings.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace {

QByteArray Vtt(const QByteArray &cues)
{
    return "WEBVTT\n\n" + cues;
}

// A frame the page can take; only its time matters to the captions.
AVFrame *TimedFrame(qint64 ms)
{
    // A real 32 x 18 RGB32 buffer comes from av_frame_get_buffer so the page can hold the frame
    // like a decoded picture; its pixels are never filled in here.
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGB32;
    frame->width = 32;
    frame->height = 18;
    av_frame_get_buffer(frame, 0);
    // With a time base of 1/90000 there are 90 ticks per millisecond, so 1500 ms becomes pts
    // 135000, which rescales back to 1500 ms.
    frame->pts = ms * 90;
    frame->time_base = AVRational{1, 90000};
    return frame;
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY returns only from this helper, so a failed open skips the write and marks the test
    // failed while the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Average grey level and the brightest pixel of an area.
void Levels(const QImage &image, const QRect &area, double *mean, int *brightest)
{
    // Both loops use inclusive bounds because QRect::bottom() and right() are the last row and
    // column. An empty area leaves count at 0, and the mean is then 0 rather than a division by
    // zero.
    qint64 sum = 0, count = 0;
    *brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            sum += grey;
            ++count;
            *brightest = std::max(*brightest, grey);
        }
    *mean = count ? double(sum) / count : 0;
}

}  // namespace

// Fixture files are written once into the temporary folder's data/ folder. Each test function gets
// a fresh store from init() and loses it in cleanup().
class TestCaptions : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Recreated for every test function, so store rows such as the psubs key start empty each
    // time. The later tests still set gSettings->psubs themselves before they rely on it.
    std::unique_ptr<TempStore> store;

    std::unique_ptr<WMedia> Media(const QJsonArray &subs, const QString &type = QStringLiteral("vid"))
    {
        // Describes a 60-second item. Only type and subs vary between tests.
        QJsonObject entry{{"_id", "0123456789abcdef01234567"}, {"type", type},
                          {"name", "Lecture"},                 {"stat", 1},
                          {"time", 60000},                     {"size", QJsonArray{1000, 0}}};
        // The subs key is added only for a non-empty list, so Media(QJsonArray()) stands for an
        // item with no subs field at all.
        if (!subs.isEmpty())
            entry.insert("subs", subs);
        return std::make_unique<WMedia>(nullptr, entry, 1, QDir(dir.path()));
    }
    // Maps a caption file name into the temporary data folder; CaptionPath is expected to resolve
    // to the same path.
    QString Data(const QString &name) const { return dir.filePath("data/" + name); }

private slots:
    void initTestCase()
    {
        // The data folder must exist before Write can create files in it.
        QVERIFY(QDir(dir.path()).mkpath("data"));
        // en.vtt holds "First" from 1 to 2 s and "Second" from 2 to 4 s, so the page tests expect
        // "First" at 1500 ms.
        Write(Data("en.vtt"), Vtt("00:00:01.000 --> 00:00:02.000\nFirst\n\n00:00:02.000 --> 00:00:04.000\nSecond\n"));
        // One cue from 1 to 3 s, so it shows at both 1500 and 2500 ms in pageButtonAndKeptChoice.
        Write(Data("fa.vtt"), Vtt("00:00:01.000 --> 00:00:03.000\nسلام دنیا\n"));
        // Comma decimals and no signature; brokenFileNotice expects this file to be reported as
        // broken.
        Write(Data("broken.vtt"), "1\n00:00:01,000 --> 00:00:02,000\nAn SRT file under a .vtt name\n");
    }

    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
    }
    void cleanup() { store.reset(); }

    // Each row gives a file plus the expected starts, ends (in ms) and plain texts, in the order
    // Cues() returns them.
    void timingsAndText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<qint64>>("starts");
        QTest::addColumn<QList<qint64>>("ends");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("two cues") << Vtt("00:00:01.000 --> 00:00:02.500\nHello\n\n00:00:03.000 --> 00:00:04.000\nWorld\n")
                                  << QList<qint64>{1000, 3000} << QList<qint64>{2500, 4000}
                                  << QStringList{"Hello", "World"};
        // The title after the signature and the "intro" identifier line are skipped. 01:00:00.250
        // is 3600000 + 250 = 3600250 ms.
        QTest::newRow("title, identifier, hours")
            << QByteArray("WEBVTT - a title\n\nintro\n01:00:00.250 --> 01:00:01.000\nLate\n")
            << QList<qint64>{3600250} << QList<qint64>{3601000} << QStringList{"Late"};
        // The minutes:seconds form 00:05.000 reads as 5000 ms. The text is not moved by the cue
        // settings.
        QTest::newRow("short times, settings ignored")
            << Vtt("00:05.000 --> 00:06.000 align:start line:0 position:10%\nPlaced elsewhere in the file\n")
            << QList<qint64>{5000} << QList<qint64>{6000} << QStringList{"Placed elsewhere in the file"};
        // The three leading bytes are the UTF-8 byte order mark; CRLF line ends must parse like
        // LF.
        QTest::newRow("byte order mark, CRLF") << QByteArray("\xEF\xBB\xBFWEBVTT\r\n\r\n00:00:00.000 --> 00:00:01.000\r\nOne\r\n")
                                               << QList<qint64>{0} << QList<qint64>{1000} << QStringList{"One"};
        // The NOTE, STYLE and REGION blocks produce no cues, while a cue line that merely begins
        // with STYLE stays text.
        QTest::newRow("notes, styles and regions skipped")
            << Vtt("NOTE a comment\n\nSTYLE\n::cue { color: red }\n\nREGION\r\nid:fred\r\n\r\n"
                   "00:00:02.000 --> 00:00:03.000\nAfter\n\n00:00:04.000 --> 00:00:05.000\nSTYLE in a cue stays\n")
            << QList<qint64>{2000, 4000} << QList<qint64>{3000, 5000} << QStringList{"After", "STYLE in a cue stays"};
        QTest::newRow("two lines") << Vtt("00:00:01.000 --> 00:00:02.000\nLine one\nLine two\n") << QList<qint64>{1000}
                                   << QList<qint64>{2000} << QStringList{"Line one\nLine two"};
        // Only the tags are dropped and their text kept, so the ruby base and its annotation run
        // together as "Xy".
        QTest::newRow("classes, voices, underline, ruby dropped")
            << Vtt("00:00:01.000 --> 00:00:02.000\n<c.yellow>Hi</c> <v Bob>there</v> <u>you</u> <ruby>X<rt>y</rt></ruby>\n")
            << QList<qint64>{1000} << QList<qint64>{2000} << QStringList{"Hi there you Xy"};
        // Entities are decoded, and &nbsp; becomes U+00A0 rather than a plain space.
        QTest::newRow("entities") << Vtt("00:00:01.000 --> 00:00:02.000\na &amp; b &lt;c&gt; d&nbsp;e\n")
                                  << QList<qint64>{1000} << QList<qint64>{2000}
                                  << QStringList{QStringLiteral("a & b <c> d\u00a0e")};
        // Brace override blocks carry no meaning in WebVTT, unlike EventLines below, so they stay
        // literal text.
        QTest::newRow("braces stay text")
            << Vtt("00:00:01.000 --> 00:00:02.000\n{\\i1}not a tag{\\i0}\n") << QList<qint64>{1000}
            << QList<qint64>{2000} << QStringList{"{\\i1}not a tag{\\i0}"};
        // The file lists the later cue first; Cues() is expected in order of start.
        QTest::newRow("sorted by start") << Vtt("00:00:05.000 --> 00:00:06.000\nLater\n\n00:00:01.000 --> 00:00:02.000\nEarlier\n")
                                         << QList<qint64>{1000, 5000} << QList<qint64>{2000, 6000}
                                         << QStringList{"Earlier", "Later"};
        // FFmpeg gives a cue that ends before it starts the time up to the next cue.
        QTest::newRow("cues that never show left out")
            << Vtt("00:00:02.000 --> 00:00:02.000\nZero\n\n00:00:04.000 --> 00:00:03.000\nBackwards\n\n"
                   "00:00:05.000 --> 00:00:06.000\n \n\n00:00:07.000 --> 00:00:08.000\nKept\n")
            << QList<qint64>{4000, 7000} << QList<qint64>{5000, 8000} << QStringList{"Backwards", "Kept"};
    }
    void timingsAndText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<qint64>, starts);
        QFETCH(QList<qint64>, ends);
        QFETCH(QStringList, texts);
        // Parse works on bytes; Load, used later, reads a path.
        const Captions captions = Captions::Parse(file);
        // The state must be Ready before the cue lists mean anything.
        QCOMPARE(captions.State(), Captions::Ready);
        QList<qint64> gotStarts, gotEnds;
        QStringList gotTexts;
        for (const CaptionCue &cue : captions.Cues()) {
            gotStarts << cue.start;
            gotEnds << cue.end;
            gotTexts << cue.PlainText();
        }
        // Texts are compared first, so a cue parsed at the wrong place fails on its text rather
        // than on a bare number.
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotStarts, starts);
        QCOMPARE(gotEnds, ends);
    }

    void boldAndItalicKept()
    {
        const Captions captions =
            Captions::Parse(Vtt("00:00:01.000 --> 00:00:02.000\n<b>bold</b> plain <i>it <b>both</b></i>\n<i>next</i>\n"));
        QCOMPARE(captions.Cues().size(), 1);
        // lines holds one vector of runs per text line of the cue.
        const auto &lines = captions.Cues()[0].lines;
        QCOMPARE(lines.size(), 2);
        // Runs are written as {text, bold, italic}. The nested "both" is bold and italic, and the
        // spaces stay in the plain runs around it.
        const QVector<CaptionRun> first{{"bold", true, false}, {" plain ", false, false}, {"it ", false, true},
                                        {"both", true, true}};
        QCOMPARE(lines[0], first);
        // The second line starts its own italic run, separate from the first line's runs.
        QCOMPARE(lines[1], (QVector<CaptionRun>{{"next", false, true}}));
    }

    // Each event is an ASS event body. Eight comma-separated fields come before the text, so
    // commas inside the text survive.
    void eventOverrides_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("bold");  // of the last run
        // The reset tag ends the bold run, so the last run "b" is not bold.
        QTest::newRow("reset ends bold") << "0,0,Default,,0,0,0,,{\\b1}a{\\r}b" << "ab" << false;
        // A numeric weight after the bold tag also counts as bold.
        QTest::newRow("weight counts as bold") << "0,0,Default,,0,0,0,,{\\b700}a" << "a" << true;
        // The blur tag begins with the same letter as bold but must not be read as bold.
        QTest::newRow("blur is not bold") << "0,0,Default,,0,0,0,,{\\be1}a" << "a" << false;
        QTest::newRow("unclosed brace is text") << "0,0,Default,,0,0,0,,a{b" << "a{b" << false;
        QTest::newRow("commas in the text") << "0,0,Default,Bob,0,0,0,,one, two" << "one, two" << false;
        QTest::newRow("hard space") << "0,0,Default,,0,0,0,,a\\hb" << QStringLiteral("a\u00a0b") << false;
    }
    // Only the bold flag of the last run of the last line is checked.
    void eventOverrides()
    {
        QFETCH(QString, event);
        QFETCH(QString, plain);
        QFETCH(bool, bold);
        CaptionCue cue;
        // The cue is built directly, without times, since only its lines feed PlainText.
        cue.lines = Captions::EventLines(event);
        QCOMPARE(cue.PlainText(), plain);
        QCOMPARE(cue.lines.last().last().bold, bold);
    }

    // NotWebVtt is for a missing signature, or one run on into more letters ("WEBVTTX").
    // Unreadable is for a correct signature followed by content that cannot be read. TooLarge is
    // for size alone.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        QTest::newRow("empty") << QByteArray() << int(Captions::NotWebVtt);
        QTest::newRow("SubRip") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n") << int(Captions::NotWebVtt);
        QTest::newRow("signature run on") << QByteArray("WEBVTTX\n\n00:00:01.000 --> 00:00:02.000\nHi\n")
                                          << int(Captions::NotWebVtt);
        QTest::newRow("header only") << QByteArray("WEBVTT\n") << int(Captions::Unreadable);
        QTest::newRow("bad times") << Vtt("00:00:xx --> 00:00:02.000\nHi\n") << int(Captions::Unreadable);
        QTest::newRow("cut in a time") << Vtt("00:00:01.000 --> 00:00") << int(Captions::Unreadable);
        QTest::newRow("not UTF-8") << Vtt("00:00:01.000 --> 00:00:02.000\n\xff\xfe\xfa\n") << int(Captions::Unreadable);
        QByteArray noise = "WEBVTT\n\n";
        for (int i = 0; i < 5000; ++i)
            noise.append(char((i * 7919 + 13) % 251));  // holds NULs and no cue arrow
        QTest::newRow("binary after the signature") << noise << int(Captions::Unreadable);
        // Fourteen-digit hours times 3600000 ms is more than a signed 64-bit millisecond count can
        // hold.
        QTest::newRow("absurd hours") << Vtt("99999999999999:00:00.000 --> 99999999999999:00:01.000\nHi\n")
                                      << int(Captions::Unreadable);
        // kMaxBytes letters plus the 8-byte header makes the file 8 bytes over the limit.
        QTest::newRow("too large") << Vtt(QByteArray(int(Captions::kMaxBytes), 'a')) << int(Captions::TooLarge);
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        const Captions captions = Captions::Parse(file);
        QCOMPARE(int(captions.State()), status);
        // Failed parses hold no cues and ActiveAt returns nothing, so callers need not check State
        // before asking for cues.
        QVERIFY(captions.Cues().isEmpty());
        QVERIFY(captions.ActiveAt(1500).isEmpty());
    }

    // Each row gives a file, the texts expected to survive, and whether IsPartial should report
    // that reading stopped early.
    void partialFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("partial");
        QTest::newRow("whole") << Vtt("00:00:01.000 --> 00:00:02.000\nA\n\n00:00:03.000 --> 00:00:04.000\nB\n")
                               << QStringList{"A", "B"} << false;
        // Parsing stops at the broken time. "A" is kept, and "C" is lost even though it is well
        // formed.
        QTest::newRow("a broken time in the middle")
            << Vtt("00:00:01.000 --> 00:00:02.000\nA\n\n00:00:0x.000 --> 00:00:04.000\nB\n\n"
                   "00:00:05.000 --> 00:00:06.000\nC\n")
            << QStringList{"A"} << true;
        // A zero-length cue is dropped without marking the file partial.
        QTest::newRow("cues left out are not missing")
            << Vtt("00:00:01.000 --> 00:00:01.000\nZero\n\n00:00:03.000 --> 00:00:04.000\nB\n")
            << QStringList{"B"} << false;
        // Beyond the cue limit the rest of the file is not shown: that is missing captions too.
        QByteArray many;
        QStringList kept;
        // Runs kMaxCues + 1 times, with start times in ms split into minutes, seconds and
        // milliseconds, so i = 61234 gives 00:01:01.234. Every cue ends at one hour, which keeps
        // each one valid, and only the first kMaxCues are expected.
        for (int i = 0; i <= Captions::kMaxCues; ++i) {
            many += "00:" + QByteArray::number(i / 60000).rightJustified(2, '0') + ":"
                    + QByteArray::number(i / 1000 % 60).rightJustified(2, '0') + "."
                    + QByteArray::number(i % 1000).rightJustified(3, '0') + " --> 01:00:00.000\nc\n\n";
            if (i < Captions::kMaxCues)
                kept << "c";
        }
        QTest::newRow("more cues than the limit") << Vtt(many) << kept << true;
    }
    void partialFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        QFETCH(bool, partial);
        const Captions captions = Captions::Parse(file);
        QCOMPARE(captions.State(), Captions::Ready);
        QStringList got;
        for (const CaptionCue &cue : captions.Cues())
            got << cue.PlainText();
        QCOMPARE(got, texts);
        QCOMPARE(captions.IsPartial(), partial);
    }

    void missingFiles()
    {
        // A file that is not there, and a folder in place of a file, both give Missing rather than
        // Unreadable. In lateFileStillShows the page shows no notice in that state.
        QCOMPARE(Captions::Load(dir.filePath("data/none.vtt")).State(), Captions::Missing);
        QCOMPARE(Captions::Load(dir.filePath("data")).State(), Captions::Missing);  // a folder
        QCOMPARE(Captions::Load(Data("en.vtt")).State(), Captions::Ready);
    }

    // With A from 0 to 10 s, B from 2 to 3 s and C from 9 to 12 s, a cue is active when start <=
    // ms < end. At 9500 ms that is A and C, and at 3000 ms only A.
    void activeCues_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("before") << qint64(-1) << QStringList{};
        QTest::newRow("long cue alone") << qint64(1000) << QStringList{"A"};
        QTest::newRow("a short one inside") << qint64(2500) << QStringList{"A", "B"};
        QTest::newRow("end is exclusive") << qint64(3000) << QStringList{"A"};
        QTest::newRow("overlapping the end") << qint64(9500) << QStringList{"A", "C"};
        QTest::newRow("after the long one") << qint64(10000) << QStringList{"C"};
        QTest::newRow("after all") << qint64(12000) << QStringList{};
    }
    void activeCues()
    {
        QFETCH(qint64, ms);
        QFETCH(QStringList, shown);
        const Captions captions = Captions::Parse(Vtt("00:00:00.000 --> 00:00:10.000\nA\n\n"
                                                      "00:00:02.000 --> 00:00:03.000\nB\n\n"
                                                      "00:00:09.000 --> 00:00:12.000\nC\n"));
        QStringList got;
        // ActiveAt returns indices into Cues(), in order of start.
        for (int i : captions.ActiveAt(ms))
            got << captions.Cues()[i].PlainText();
        QCOMPARE(got, shown);
    }

    void textDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        // Each row gives caption text and whether the parser should mark the cue right to left.
        QTest::newRow("Farsi") << QStringLiteral("سلام دنیا") << true;
        QTest::newRow("English") << QStringLiteral("Hello world") << false;
        // The digits carry no direction, so the first strong letter, a Farsi one, decides.
        QTest::newRow("Farsi after a number") << QStringLiteral("12 درس اول") << true;
        QTest::newRow("English, then Farsi") << QStringLiteral("Hello سلام") << false;
        QTest::newRow("Farsi, then English") << QStringLiteral("سلام Hello") << true;
        // The right-to-left mark counts as a strong right-to-left character even though the
        // letters that follow are Latin.
        QTest::newRow("right-to-left mark") << QStringLiteral("\u200fOK 1") << true;
    }
    void textDirection()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        // The text becomes one cue from 1 to 2 s, so the check below looks at a single cue.
        const Captions captions = Captions::Parse(Vtt("00:00:01.000 --> 00:00:02.000\n" + text.toUtf8() + "\n"));
        QCOMPARE(captions.Cues().size(), 1);
        QCOMPARE(captions.Cues()[0].rightToLeft, rightToLeft);

        // Laid out in that direction: the cue's first character stands at the right end of a right-to-left line.
        MCaptions layer;
        layer.resize(640, 360);
        layer.SetCaptions(captions);
        // 1500 ms falls inside that cue, so exactly one line is laid out.
        layer.SetTime(1500);
        QCOMPARE(layer.LineCount(), 1);
        const QTextLayout *line = layer.Line(0);
        QCOMPARE(line->textOption().textDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // cursorToX(0) is the position before the first character. On a right-to-left line that
        // lies to the right of the text's centre, and on a left-to-right line to the left of it.
        const qreal startX = line->lineAt(0).cursorToX(0);
        const QRectF drawn = line->lineAt(0).naturalTextRect();
        QCOMPARE(startX > drawn.center().x(), rightToLeft);
        QVERIFY(std::abs(drawn.center().x() - line->lineAt(0).width() / 2) <= 1);  // centred either way
    }

    // Hostile files that make many lines show at once: the layer lays out what fits, the newest cues first.
    void crowdedCuesStayBounded_data()
    {
        // Each row gives a file and the text expected last in ShownTexts; an empty one means the
        // last cue's own text.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("newest");
        QByteArray overlapping;
        // 3000 cues start one millisecond apart, from 0 to 2.999 s, and all end at 10 h, so every
        // one is active at 5000 ms.
        for (int i = 0; i < 3000; ++i)
            overlapping += "00:00:" + QByteArray::number(i / 1000).rightJustified(2, '0') + "."
                           + QByteArray::number(i % 1000).rightJustified(3, '0') + " --> 10:00:00.000\nCue "
                           + QByteArray::number(i) + "\n\n";
        QTest::newRow("3000 overlapping cues") << Vtt(overlapping) << QStringLiteral("Cue 2999");
        QByteArray lines;
        // 900 lines inside a single cue that lasts from 0 to 10 h.
        for (int i = 0; i < 900; ++i)
            lines += "Line " + QByteArray::number(i) + "\n";
        QTest::newRow("900 lines in one cue") << Vtt("00:00:00.000 --> 10:00:00.000\n" + lines) << QString();
    }
    void crowdedCuesStayBounded()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, newest);
        const Captions captions = Captions::Parse(file);
        QString lastLine;  // of the newest cue
        for (const CaptionRun &run : captions.Cues().last().lines.last())
            lastLine += run.text;
        QCOMPARE(captions.State(), Captions::Ready);
        // With a limit of 3, ActiveAt keeps the three latest-starting active cues, still in
        // ascending order.
        const QVector<int> latest = captions.ActiveAt(5000, 3);
        QCOMPARE(latest.size(), std::min(3, int(captions.Cues().size())));
        QCOMPARE(latest.last(), captions.Cues().size() - 1);  // the newest cues, in order of start

        MCaptions layer;
        layer.resize(640, 360);
        layer.SetCaptions(captions);
        layer.SetTime(5000);
        // However many cues are active, the layer shows at most kMaxShownCues of them.
        QVERIFY(layer.ShownTexts().size() <= MCaptions::kMaxShownCues);
        QCOMPARE(layer.ShownTexts().last(), newest.isEmpty() ? captions.Cues().last().PlainText() : newest);
        // Never more lines than stand above each other in the layer; the bottom one is the last line.
        QVERIFY2(layer.LineCount() <= 360 / MCaptions::TextPixelSize(360) + 1, qPrintable(QString::number(layer.LineCount())));
        // The bottom layout must be the very last line, so lines are dropped from the top when
        // they do not fit.
        const QTextLayout *bottom = layer.Line(layer.LineCount() - 1);
        QCOMPARE(bottom->text(), lastLine);
        // Its position plus its height must stay within the 360-pixel layer.
        QVERIFY(bottom->position().y() + bottom->lineAt(0).height() <= 360);
        QVERIFY(!layer.grab().isNull());
    }

    void layerPlacementAndSize()
    {
        QWidget picture;
        // A white picture means a mean grey below 128 inside the painted area can only come from
        // the caption's shaded box.
        picture.setAutoFillBackground(true);
        QPalette white = picture.palette();
        white.setColor(QPalette::Window, Qt::white);
        picture.setPalette(white);
        auto *layer = new MCaptions(&picture);
        layer->SetCaptions(Captions::Parse(Vtt("00:00:01.000 --> 00:00:02.000\nReadable on a white picture\n")));
        layer->show();

        // Resizes the picture and the layer together, then grabs the picture, which also renders
        // its child layer.
        auto shoot = [&](int w, int h) {
            picture.resize(w, h);
            layer->setGeometry(0, 0, w, h);
            return picture.grab().toImage();
        };
        layer->SetTime(500);
        shoot(640, 360);
        // At 500 ms no cue is active, so the layer paints nothing.
        QVERIFY(layer->PaintedArea().isEmpty());  // nothing before the cue

        layer->SetTime(1500);
        const QImage small = shoot(640, 360);
        const QRect a = layer->PaintedArea();
        QVERIFY(!a.isEmpty());
        // At 640 x 360 the box is centred within 2 pixels and its bottom lies in the lowest 15 %
        // of the height, inside the widget.
        QVERIFY2(std::abs(a.center().x() - 320) <= 2, qPrintable(QString::number(a.center().x())));
        QVERIFY2(a.bottom() > 360 * 0.85 && a.bottom() < 360, qPrintable(QString::number(a.bottom())));
        double mean = 0;
        int brightest = 0;
        Levels(small, a, &mean, &brightest);
        QVERIFY2(mean < 128, qPrintable(QString::number(mean)));  // the shaded box
        QVERIFY(brightest > 230);                                   // white letters on it

        // Twice the rectangle, twice the text.
        shoot(1280, 720);
        const QRect b = layer->PaintedArea();
        // The text size follows the layer height: from 360 to 720 the box height should roughly
        // double.
        const double ratio = double(b.height()) / a.height();
        QVERIFY2(ratio > 1.8 && ratio < 2.2, qPrintable(QString::number(ratio)));
        QVERIFY(std::abs(b.center().x() - 640) <= 2);

        // Kept clear of a bar over the bottom.
        layer->SetBottomReserve(200);
        // With 200 pixels reserved, the box must end at or above row 720 - 200 = 520.
        shoot(1280, 720);
        QVERIFY2(layer->PaintedArea().bottom() <= 720 - 200, qPrintable(QString::number(layer->PaintedArea().bottom())));

        // The cue ends at 2000 ms, and the end is exclusive, so nothing is painted.
        layer->SetTime(2000);
        shoot(1280, 720);
        QVERIFY(layer->PaintedArea().isEmpty());
    }

    void documentNamesCaptionFiles()
    {
        // The second caption entry has an empty file name.
        const QJsonArray list{QJsonObject{{"type", "vid"},
                                          {"img", "p.png"},
                                          {"subs", QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}},
                                                              QJsonObject{{"lang", "Farsi"}, {"file", ""}}}}}};
        // PictureNames adds caption files to the list of files to fetch, and the entry with an
        // empty file name is left out.
        QCOMPARE(CourseDoc::PictureNames(list), (QStringList{"p.png", "en.vtt"}));

        // Of these five entries only two are expected to stay: the first English one, and the
        // nameless one, which takes its file name as its language. The path leaving the data
        // folder, the lower-case repeat of English and the non-object are dropped.
        const auto media = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}},
                                            QJsonObject{{"lang", "Evil"}, {"file", "../x.vtt"}},
                                            QJsonObject{{"lang", "english"}, {"file", "other.vtt"}},
                                            QJsonObject{{"file", "nameless.vtt"}}, QJsonValue("not an object")});
        QCOMPARE(media->captions.size(), 2);
        QCOMPARE(media->captions[0].lang, QStringLiteral("English"));
        QCOMPARE(media->captions[1].lang, QStringLiteral("nameless.vtt"));
        // Caption paths resolve into the course's data folder.
        QCOMPARE(media->CaptionPath(0), Data("en.vtt"));
        QVERIFY(Media(QJsonArray())->captions.isEmpty());
    }

    void pageButtonAndKeptChoice()
    {
        WMain page;
        page.resize(640, 480);
        // Points the page at the temporary data folder, where it looks for the caption files.
        page.SetCourse(dir.filePath("data"), QString());
        const auto both = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}},
                                           QJsonObject{{"lang", "Farsi"}, {"file", "fa.vtt"}}});
        page.OpenMedia(both.get());
        // The item starts with a 320 x 180 picture; the caption button appears only once this call
        // is made.
        page.OnStarted(both.get(), 320, 180);
        WFoot *foot = page.Foot();
        QVERIFY(!foot->CaptionsButton()->isHidden());
        QCOMPARE(foot->CaptionLanguages(), (QStringList{"English", "Farsi"}));
        QVERIFY(!page.CaptionLayer()->HasCues());  // off until chosen

        std::unique_ptr<QMenu> menu(foot->BuildCaptionsMenu());
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text() + (a->isChecked() ? "*" : "");
        // The menu lists Off, then the item's languages in order; the checked entry, marked *, is
        // the current choice.
        QCOMPARE(entries, (QStringList{"Off*", "English", "Farsi"}));
        // Entry 2 is Farsi. Choosing it stores psubs both in gSettings and in the configs table.
        menu->actions()[2]->trigger();
        QCOMPARE(gSettings->psubs, QStringLiteral("Farsi"));
        QCOMPARE(Column("SELECT val FROM configs WHERE key = 'psubs'").toByteArray(), QByteArray("Farsi"));
        QCOMPARE(foot->CaptionsButton()->IconName(), QStringLiteral("cc_on"));
        // 1500 ms is inside fa.vtt's only cue (1 to 3 s).
        page.OnPaint(TimedFrame(1500));
        QCOMPARE(page.CaptionLayer()->ShownTexts(), QStringList{QStringLiteral("سلام دنیا")});

        // The next item takes the choice; an item without that language shows none and keeps it.
        page.CloseOverlays();
        QVERIFY(foot->CaptionsButton()->isHidden());
        // The same item started again picks up the kept choice on its own, and 2500 ms is still
        // inside the Farsi cue.
        page.OnStarted(both.get(), 320, 180);
        page.OnPaint(TimedFrame(2500));
        QCOMPARE(page.CaptionLayer()->ShownTexts(), QStringList{QStringLiteral("سلام دنیا")});
        const auto english = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}}});
        // This item has no Farsi captions, so nothing shows and the icon is plain. The kept choice
        // stays Farsi for later items that have it.
        page.OnStarted(english.get(), 320, 180);
        page.OnPaint(TimedFrame(1500));
        QVERIFY(page.CaptionLayer()->ShownTexts().isEmpty());
        QCOMPARE(foot->CaptionsButton()->IconName(), QStringLiteral("cc"));
        QCOMPARE(gSettings->psubs, QStringLiteral("Farsi"));

        // Off from the menu; items without captions have no button.
        menu.reset(foot->BuildCaptionsMenu());
        // This item's menu is Off, English, so index 1 is English. The layer shows the cue at the
        // last painted time (1500 ms) without a new frame.
        menu->actions()[1]->trigger();  // English
        QCOMPARE(page.CaptionLayer()->ShownTexts(), QStringList{"First"});  // paused picture: shows at once
        menu.reset(foot->BuildCaptionsMenu());
        // Off stores an empty value under psubs; the row stays, unlike in menuOfTheLastItem where
        // no row is ever written.
        menu->actions()[0]->trigger();
        QVERIFY(page.CaptionLayer()->ShownTexts().isEmpty());
        QCOMPARE(Column("SELECT val FROM configs WHERE key = 'psubs'").toByteArray(), QByteArray(""));
        const auto none = Media(QJsonArray());
        page.OnStarted(none.get(), 320, 180);
        QVERIFY(foot->CaptionsButton()->isHidden());

        // An audio item shows its picture; captions stay off there.
        gSettings->psubs = "English";
        const auto audio = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}}}, "aud");
        // Audio starts with a 0 x 0 picture size.
        page.OnStarted(audio.get(), 0, 0);
        QVERIFY(foot->CaptionsButton()->isHidden());
        QVERIFY(!page.CaptionLayer()->HasCues());
    }

    // The menu is open when the item changes (the last one ended and the next one started): it closes, and an
    // entry of a menu built for the last item changes neither the kept choice nor the new item's captions.
    void menuOfTheLastItem()
    {
        // Starts with no kept choice, since the earlier tests leave one in the global settings.
        gSettings->psubs.clear();
        WMain page;
        page.resize(640, 480);
        page.SetCourse(dir.filePath("data"), QString());
        const auto farsi = Media(QJsonArray{QJsonObject{{"lang", "Farsi"}, {"file", "fa.vtt"}}});
        const auto english = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "en.vtt"}}});
        page.show();
        page.OnStarted(farsi.get(), 320, 180);
        WFoot *foot = page.Foot();
        // A menu made for the Farsi item, kept so that its entry can be fired after the item has
        // changed.
        std::unique_ptr<QMenu> built(foot->BuildCaptionsMenu());
        // The click opens a separate menu, a direct child of the foot bar; the loop below finds
        // the visible one that is not the kept menu.
        QTest::mouseClick(foot->CaptionsButton(), Qt::LeftButton);
        QMenu *open = nullptr;
        QTRY_VERIFY(([&] {
            for (QMenu *menu : foot->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
                if (menu != built.get() && menu->isVisible())
                    open = menu;
            return open != nullptr;
        }()));
        // The open menu may be deleted when the item changes; the guarded pointer lets the test
        // fire its entry only if it survived.
        QPointer<QMenu> watched(open);
        // Index 1 is Farsi, after Off.
        QAction *openFarsi = open->actions().value(1);
        QVERIFY(openFarsi);

        page.CloseOverlays();
        page.OnStarted(english.get(), 320, 180);
        // The item change must close the open menu, or delete it.
        QTRY_VERIFY(!watched || !watched->isVisible());
        if (watched)
            openFarsi->trigger();
        built->actions()[1]->trigger();  // Farsi, which this item lacks
        QVERIFY(gSettings->psubs.isEmpty());
        // No psubs row was written at all.
        QCOMPARE(Column("SELECT count(*) FROM configs WHERE key = 'psubs'").toInt(), 0);
        QCOMPARE(foot->CaptionsButton()->IconName(), QStringLiteral("cc"));
        // Asking for a language the current item lacks leaves the kept choice untouched as well.
        page.ChooseCaptions(QStringLiteral("Farsi"));  // asked for directly: the same
        QVERIFY(gSettings->psubs.isEmpty());

        // The new item's own menu still works.
        built.reset(foot->BuildCaptionsMenu());
        // Index 1 of the English item's own menu is English.
        built->actions()[1]->trigger();
        QCOMPARE(gSettings->psubs, QStringLiteral("English"));
        page.OnPaint(TimedFrame(1500));
        QCOMPARE(page.CaptionLayer()->ShownTexts(), QStringList{"First"});
    }

    void brokenFileNotice()
    {
        // A kept choice means the page loads the captions as soon as the item starts, without the
        // menu.
        gSettings->psubs = QStringLiteral("English");
        WMain page;
        page.resize(640, 480);
        page.SetCourse(dir.filePath("data"), QString());
        const auto media = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "broken.vtt"}}});
        page.OpenMedia(media.get());
        page.OnStarted(media.get(), 320, 180);
        QVERIFY(!page.CaptionLayer()->HasCues());
        // The notice names the problem and the language.
        QCOMPARE(page.CaptionLayer()->Notice(), QStringLiteral("Captions Broken English."));
        QCOMPARE(page.CaptionLayer()->LineCount(), 1);  // the notice, one line
        page.OnPaint(TimedFrame(1500));  // pictures go on
        // The broken captions must not stop the surface taking the frame.
        QVERIFY(page.Surface()->Frame());
        QVERIFY(page.CaptionLayer()->ShownTexts().isEmpty());
        // The notice clears after kNoticeMs; the extra 2 s allow for timer delay.
        QTRY_VERIFY_WITH_TIMEOUT(page.CaptionLayer()->Notice().isEmpty(), MCaptions::kNoticeMs + 2000);
    }

    void partialFileNotice()
    {
        gSettings->psubs = QStringLiteral("English");
        // The second cue's time is broken, so only "A" can be read.
        Write(Data("partial.vtt"), Vtt("00:00:01.000 --> 00:00:02.000\nA\n\n00:00:0x.000 --> 00:00:04.000\nB\n"));
        WMain page;
        page.SetCourse(dir.filePath("data"), QString());
        const auto media = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "partial.vtt"}}});
        page.OnStarted(media.get(), 320, 180);
        page.OnPaint(TimedFrame(1500));
        QCOMPARE(page.CaptionLayer()->ShownTexts(), QStringList{"A"});  // what could be read still shows
        QCOMPARE(page.CaptionLayer()->Notice(), QStringLiteral("Captions Partial English."));
    }

    void lateFileStillShows()
    {
        gSettings->psubs = QStringLiteral("English");
        WMain page;
        page.SetCourse(dir.filePath("data"), QString());
        // late.vtt does not exist yet, so loading it gives Missing.
        const auto media = Media(QJsonArray{QJsonObject{{"lang", "English"}, {"file", "late.vtt"}}});
        page.OnStarted(media.get(), 320, 180);
        page.OnPaint(TimedFrame(1500));
        QVERIFY(!page.CaptionLayer()->HasCues());
        QVERIFY(page.CaptionLayer()->Notice().isEmpty());  // still on its way, not broken
        // The file appears only after 1.2 s, so the page must look for it again after start; it
        // then has up to 3 s to show it.
        QTest::qWait(1200);
        QFile::copy(Data("en.vtt"), Data("late.vtt"));
        // The cue shows at the last painted time (1500 ms) with no new OnPaint call.
        QTRY_COMPARE_WITH_TIMEOUT(page.CaptionLayer()->ShownTexts(), QStringList{"First"}, 3000);
    }
};

// QTEST_MAIN creates the application and runs the private slots in order of declaration, with
// init() and cleanup() around each test function.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
