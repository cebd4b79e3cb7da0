#pragma once
// Captions of one media item: a WebVTT file read through FFmpeg's own demuxer and decoder into cues of
// lines of styled runs. Only bold and italic survive; positions, classes, voices and colours are dropped,
// because every cue is shown bottom-centred. Plain data: made on any thread, read on the GUI thread.
#include <QByteArray>
#include <QString>
#include <QVector>

struct CaptionRun {
    QString text;
    bool bold = false;
    bool italic = false;

    bool operator==(const CaptionRun &o) const { return text == o.text && bold == o.bold && italic == o.italic; }
};

struct CaptionCue {
    qint64 start = 0;  // milliseconds on the media's clock
    qint64 end = 0;    // first millisecond it no longer shows
    QVector<QVector<CaptionRun>> lines;
    bool rightToLeft = false;  // the cue's first strong character reads right to left

    QString PlainText() const;  // lines joined by "\n", without styles
};

class Captions {
public:
    enum Status {
        Ready,       // at least one cue
        Missing,     // no file (not fetched yet, or the fetch failed)
        TooLarge,    // above kMaxBytes
        NotWebVtt,   // the file does not start with the WebVTT signature
        Unreadable,  // FFmpeg could not read a single cue out of it
    };

    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;  // hours of dense dialogue fit in far less
    static constexpr int kMaxCues = 50000;
    static constexpr int kMaxCueChars = 2000;
    static constexpr qint64 kMaxMs = 1000LL * 3600 * 1000;  // a thousand hours

    // Reads the file at path; never throws.
    static Captions Load(const QString &path);
    // Reads WebVTT text held in memory (a file's bytes); never throws.
    static Captions Parse(const QByteArray &data);

    Status State() const { return status; }
    bool IsReady() const { return status == Ready; }
    // Ready, but the file holds more cue times than were read (FFmpeg stops at the first broken one; more
    // than kMaxCues are not read).
    bool IsPartial() const { return partial; }
    // Sorted by start; cues that would never show (end not after start) are left out.
    const QVector<CaptionCue> &Cues() const { return cues; }
    // Indexes of the cues showing at the millisecond, in order of start; with a limit, only the latest
    // starting ones.
    QVector<int> ActiveAt(qint64 ms, int limit = kMaxCues) const;

    // The text of a decoded event ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text") as
    // lines of runs: override blocks give bold and italic, "\N" breaks lines, escapes become their characters.
    static QVector<QVector<CaptionRun>> EventLines(const QString &event);

private:
    Status status = Unreadable;
    bool partial = false;
    QVector<CaptionCue> cues;
    qint64 longest = 0;  // the longest cue, so a lookup knows how far back to look
};
