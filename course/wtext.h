#pragma once
// A text or downloadable-file page row and its record: the page with its picture paths pointing into
// the course folder's data folder. GUI thread only.
#include "course/wcontent.h"

#include <QDir>

class WText : public WContent {
    Q_OBJECT
public:
    WText(SCourse *pane, const QJsonObject &entry, int number, const QDir &folder, QWidget *parent = nullptr);

    QString page;  // `text` with "/img" pointing at <course folder>/data
};
