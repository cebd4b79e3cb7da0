#pragma once
// Busy spinner: a turning arc that grows and shrinks, with an optional percentage in its centre.
// GUI thread only.
#include <QColor>
#include <QRect>
#include <QWidget>

class QVariantAnimation;

class WLoad : public QWidget {
    Q_OBJECT
public:
    // diameter D, line width L and text size T in pixels; an invalid background colour means none.
    WLoad(QWidget *parent, int diameter, int lineWidth, int textSize, const QColor &arcColor,
          const QColor &backgroundColor = QColor());

    // p >= 1 stops and hides; anything below runs the animation and shows the spinner.
    void SetProgress(double p);
    void Stop();

    double Progress() const { return progress; }
    bool Running() const;
    // The percentage drawn in the centre, empty while no progress is known.
    QString Text() const;
    QVariantAnimation *Animation() const { return animation; }

    // Arc of animation value v at total elapsed time t (ms), in sixteenths of a degree as drawArc takes them.
    static int ArcStart(double v, int t);
    static int ArcSpan(double v);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect ArcRect() const;

    int diameter;
    int lineWidth;
    int textSize;
    QColor arcColor;
    QColor backgroundColor;
    double progress = 0;
    double value = 0;  // animation value V, 0 to 2
    QRect square;      // drawing square, centred in the widget
    QVariantAnimation *animation;
};
