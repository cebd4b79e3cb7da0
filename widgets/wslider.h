#pragma once
// Horizontal slider drawn as a thin bar: played part, available part (what is already fetched) and the
// rest, optionally cut by 2-pixel gaps at chapter marks. Clicks jump straight to the clicked place but
// never into the part that is not yet available. GUI thread only.
#include <QColor>
#include <QSlider>
#include <QVector>

class WSlider : public QSlider {
    Q_OBJECT
public:
    struct Mark {
        QString title;
        int position = 0;  // slider units
    };

    WSlider(int minimum, int maximum, int value, QWidget *parent = nullptr);

    // n in slider units; the available fraction becomes n / maximum.
    void SetAvailable(double n);
    double AvailableFraction() const { return available; }
    void SetChapters(const QVector<Mark> &marks);
    const QVector<Mark> &Chapters() const { return chapters; }

    // The tool tip for pointer column x: title of the last mark not right of x, " " before the first.
    QString ChapterTitleAt(int x) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void PaintSegment(QPainter &painter, int from, int count, int availableEnd, int playedEnd) const;

    QColor trackColor;
    QColor availableColor;
    QColor playedColor;
    double available = 1.0;  // F
    QVector<Mark> chapters;
};
