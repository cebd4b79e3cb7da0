#pragma once
// Playback-rate control of the foot bar: a label that widens into a slider while hovered.
// Slider index i means the rate (i + 5) / 10, 0.5x to 4.0x. GUI thread only.
#include "widgets/wslider.h"

#include <QLabel>
#include <QWidget>

class WRate : public QWidget {
    Q_OBJECT
public:
    explicit WRate(QWidget *parent = nullptr);

    WSlider *Slider() const { return slider; }
    QLabel *Label() const { return label; }

    // The label for slider index step, e.g. 0 -> "0.5x", 5 -> "1.0x".
    void SetRateText(int step);
    static QString RateText(int step);
    static double RateOf(int step) { return (step + 5) / 10.0; }

    static constexpr int restWidth = 36;
    static constexpr int hoverWidth = 170;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    WSlider *slider;
    QLabel *label;
};
