#pragma once
// The course content pane: the open course's segments and item rows, built from the course document.
// Rows ask the pane, the pane asks the main window (when there is one) and says so by its signals.
// GUI thread only; the rows live until the next Load.
#include "course/wspane.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class Win;
class WContent;
class WMedia;
class WSegment;

class SCourse : public WSPane {
    Q_OBJECT
public:
    explicit SCourse(Win *win, QWidget *parent = nullptr);

    // Replaces the rows by those of the document: listing, numbering, segments and gates; then shows
    // the pane. account is the package's account record (`confs`, `exams`).
    void Load(const QDir &folder, const QJsonObject &info, const QJsonArray &data, const QJsonObject &account);

    QDir Folder() const { return folder; }
    // Every item row built by the last Load, in document order, and every segment.
    const QList<WContent *> &Items() const { return items; }
    const QList<WSegment *> &Segments() const { return segments; }

    // Called by the rows.
    void RequestOpen(WContent *item);
    void RequestDownload(WMedia *media, int variant);
    void RequestDelete(WMedia *media);

signals:
    void OpenRequested(WContent *item);
    void DownloadRequested(WMedia *media, int variant);
    void DeleteRequested(WMedia *media);
    void CloseRequested();

private:
    Win *win;
    QDir folder;
    QList<WContent *> items;
    QList<WSegment *> segments;
};
