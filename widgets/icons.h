#pragma once
// Pictures and the measuring font that the panes, the rows and the window share. GUI thread only.
#include <QFontMetrics>
#include <QMap>
#include <QPixmap>
#include <QString>

// Pictures shared by the panes, keyed "vid", "aud", "exm", "txt", "dls", "lock", "uw", "dw", "ub", "db".
extern QMap<QString, QPixmap> iconMap;
// Renders every picture of iconMap from the resources; the window calls it once it is shown.
void BuildIconMap();

// Font metrics of qvfont sized so that its average character is about 78 pixels wide; titles are
// shortened against it.
const QFontMetrics &MeasuringFont();
