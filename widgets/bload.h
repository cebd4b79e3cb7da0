#pragma once
// A frame that acts as a button and can show a small spinner while the action it started runs.
// GUI thread only.
#include <QFrame>

class QLabel;
class WLoad;

class BLoad : public QFrame {
    Q_OBJECT
public:
    explicit BLoad(const QString &text, QWidget *parent = nullptr);

    // Busy: clicks are ignored and the spinner turns; not busy: the spinner stops and hides.
    void SetBusy(bool busy);
    bool Busy() const { return busy; }
    void SetText(const QString &text);
    QString Text() const;
    WLoad *Spinner() const { return spinner; }

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool busy = false;
    WLoad *spinner;
    QLabel *label;
};
