#pragma once
// A word-wrapped rich-text label that remembers its height for the last few widths. QLabel lays its
// whole document out again on every heightForWidth call, and a list of such labels is asked on every
// show, hide and layout pass of the list. GUI thread only.
#include <QLabel>
#include <QMargins>

class LDesc : public QLabel {
    Q_OBJECT
public:
    explicit LDesc(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    struct Height {
        int width = -1;
        int height = 0;
    };
    static constexpr int kWidths = 8;

    // The text and margins the heights were measured with; a change of either measures again.
    mutable QString measuredText;
    mutable QMargins measuredMargins;
    mutable Height heights[kWidths];
    mutable int next = 0;
};
