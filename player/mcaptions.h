#pragma once
#include "player/captions.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QTextLayout;

// The caption layer: lies exactly over the video rectangle, above either surface, and paints the cues that
// show at the picture's time bottom-centred on shaded boxes, each in its own text direction, in a size that
// follows the rectangle. It also carries a one-line notice when a caption file cannot be read.
// Takes no mouse input. GUI thread only.
class MCaptions : public QWidget {
    Q_OBJECT
public:
    explicit MCaptions(QWidget *parent = nullptr);
    ~MCaptions() override;

    // New cues (or none); the time starts before the first cue.
    void SetCaptions(const Captions &captions);
    void Clear();
    bool HasCues() const { return !captions.Cues().isEmpty(); }

    // The picture on the surface belongs to this millisecond of the media.
    void SetTime(qint64 ms);
    qint64 Time() const { return time; }

    // Keeps the lowest `pixels` of the layer free (the foot bar covers them while it shows).
    void SetBottomReserve(int pixels);

    // Shown for a few seconds over where the cues go.
    void ShowNotice(const QString &text);
    QString Notice() const { return notice; }

    // What shows now: the active cues' texts (lines joined by "\n"), in order of start, at most kMaxShownCues
    // of the latest starting ones.
    QStringList ShownTexts() const;
    // The laid-out lines of what shows (the notice last), for checks of direction and placement.
    int LineCount() const { return int(layouts.size()); }
    const QTextLayout *Line(int i) const { return layouts.at(size_t(i)).get(); }
    // The cues' area of the last paint, in the layer's coordinates (empty when nothing showed).
    QRect PaintedArea() const { return paintedArea; }

    // Pixel size of cue text for a video rectangle of the given height.
    static int TextPixelSize(int rectHeight);

    static constexpr int kNoticeMs = 6000;
    // Cues that overlap beyond this (a hostile file can make thousands show at once) leave the oldest out.
    static constexpr int kMaxShownCues = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Relayout();
    std::unique_ptr<QTextLayout> MakeLayout(const QVector<CaptionRun> &line, bool rightToLeft, qreal width) const;

    Captions captions;
    QVector<int> active;  // indexes of the cues that show
    qint64 time = -1;
    int bottomReserve = 0;
    QString notice;
    QTimer noticeTimer;
    std::vector<std::unique_ptr<QTextLayout>> layouts;  // of the active cues' lines, then the notice
    QRect paintedArea;
};
