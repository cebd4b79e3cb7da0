#pragma once
// The page shown while nothing is open: brand logo, application name and version. GUI thread only.
#include <QLabel>
#include <QWidget>

class WLogo : public QWidget {
    Q_OBJECT
public:
    explicit WLogo(QWidget *parent = nullptr);

    QLabel *Logo() const { return logo; }
    QLabel *Name() const { return name; }
    QLabel *Version() const { return version; }

private:
    QLabel *logo;
    QLabel *name;
    QLabel *version;
};
