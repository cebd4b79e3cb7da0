#pragma once
// Pictures and the measuring font that the panes, the rows and the window share. GUI thread only.
#include <QFontMetrics>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>

// Pictures shared by the panes, keyed "vid", "aud", "exm", "txt", "dls", "lock", "uw", "dw", "ub", "db".
extern QMap<QString, QPixmap> iconMap;
// Renders every picture of iconMap from the resources; the window calls it once it is shown.
void BuildIconMap();

// A PNG picture of the resources (":/skin/icon", ":/skin/logo"), read as PNG. The brand pictures' names
// have no suffix, and a picture without one is recognised by asking the MIME database and loading every
// image-format plugin, which the first window would wait for. Null when missing or unreadable.
QPixmap BrandPicture(const QString &path);
// The window icon ":/skin/icon", read once.
QIcon AppIcon();

// Font metrics of qvfont sized so that its average character is about 78 pixels wide; titles are
// shortened against it.
const QFontMetrics &MeasuringFont();
