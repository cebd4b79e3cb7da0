#pragma once
// Time label of the foot bar: "position/duration", or "-remaining/duration" after a click. GUI thread only.
#include <QLabel>

class LTime : public QLabel {
    Q_OBJECT
public:
    explicit LTime(QWidget *parent = nullptr);

    // Picks the format from the duration: "ss", "m:ss", "mm:ss" or "h:mm:ss".
    void SetDuration(int seconds);
    void SetPosition(int seconds);
    void SetRemaining(bool on);

    int Duration() const { return duration; }
    int Position() const { return position; }
    bool Remaining() const { return remaining; }
    QString Format() const { return format; }

    static QString FormatFor(int durationSeconds);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString TimeText(int seconds) const;
    void Rewrite();

    int duration = 0;
    int position = 0;
    bool remaining = false;
    QString format;
};
