#pragma once
// Volume control of the foot bar: a mute button that widens into a slider while hovered. The button's
// icon shows one or two sound waves after the volume. GUI thread only.
#include "widgets/bbutton.h"
#include "widgets/wslider.h"

#include <QByteArray>
#include <QWidget>

class WGain : public QWidget {
    Q_OBJECT
public:
    explicit WGain(QWidget *parent = nullptr);

    WSlider *Slider() const { return slider; }
    BButton *Mute() const { return mute; }

    // ":/img/volume.svg" with the opacity of the first wave at value / 50 and of the second at
    // (value - 50) / 50, both kept within 0..1.
    QString IconSvg(int value) const;

    static constexpr int restWidth = 42;
    static constexpr int hoverWidth = 170;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void ToggleMute();
    void RedrawIcon(int value);

    BButton *mute;
    WSlider *slider;
    QString svg;  // the volume icon's text, edited per value
};
