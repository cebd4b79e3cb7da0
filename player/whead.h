#pragma once
// Head bar of the player page: the application button and the window buttons. It only reports clicks;
// the main window acts and tells the bar the resulting state. GUI thread only.
#include "widgets/bbutton.h"

#include <QFrame>
#include <QPushButton>

class WHead : public QFrame {
    Q_OBJECT
public:
    explicit WHead(QWidget *parent = nullptr);

    // Pin icon "pin_on" while the window stays on top, "pin" otherwise.
    void SetPinned(bool on);
    bool Pinned() const { return pinned; }
    // "norm" while maximised or full screen, "max" while not maximised, "full" while not full screen.
    void SetWindowState(bool maximised, bool fullScreen);

    QPushButton *AppButton() const { return app; }
    BButton *PinButton() const { return pin; }
    BButton *MinButton() const { return min; }
    BButton *MaxButton() const { return max; }
    BButton *NormButton() const { return norm; }
    BButton *FullButton() const { return full; }
    BButton *CloseButton() const { return close; }

signals:
    void AppClicked();
    void PinClicked();
    void MinimizeClicked();
    void MaximizeClicked();
    void NormalizeClicked();
    void FullScreenClicked();
    void CloseClicked();

private:
    BButton *AddButton(const QString &icon, const QString &toolTip, void (WHead::*clicked)());

    QPushButton *app;
    BButton *pin;
    BButton *min;
    BButton *max;
    BButton *norm;
    BButton *full;
    BButton *close;
    bool pinned = false;
};
