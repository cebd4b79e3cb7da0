#pragma once
// How far an item or a course has come, drawn small: a row mark shows nothing while untouched, a thin
// bar of the share watched, and a check mark once done; a course bar is always a bar. The share fills
// from the reading side (right in a right-to-left interface). GUI thread only.
#include <QWidget>

class WProgress : public QWidget {
    Q_OBJECT
public:
    enum Style { RowMark, CourseBar };

    explicit WProgress(Style style, QWidget *parent = nullptr);

    // permille: 0 to 1000; done draws a row mark as a check.
    void SetShare(int permille, bool done);
    int Share() const { return share; }
    bool Done() const { return done; }
    // What the mark shows: "untouched", "bar" or "check" (for tests and the accessibility tree).
    QString State() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style style;
    int share = 0;
    bool done = false;
};
