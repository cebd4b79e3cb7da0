#pragma once
// The clickable head of a segment: its name and an arrow that shows whether it is open. While the
// segment holds the current item the head is dimmed and ignores clicks. GUI thread only.
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class WSegment;

class WSegHead : public QWidget {
    Q_OBJECT
public:
    WSegHead(WSegment *segment, const QString &name);

    void SetClickable(bool clickable);
    bool Clickable() const { return clickable; }
    // "dw" while open, "uw" while closed.
    void SetArrow(bool open);
    QLabel *Arrow() const { return arrow; }
    // "n of m done" beside the arrow; hidden for a segment without rows.
    void SetDone(int done, int listed);
    QLabel *DoneLabel() const { return doneLabel; }
    qreal ArrowOpacity() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool clickable = true;
    QLabel *arrow;
    QLabel *doneLabel;
    WSegment *segment;
    QGraphicsOpacityEffect *opacity;
};
