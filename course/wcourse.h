#pragma once
#include "store/progress.h"
#include "widgets/wsearch.h"

#include <QByteArray>
#include <QJsonObject>

class QLabel;
class WProgress;

// One course tile of the course list: name and description; a left click asks to open the course, a
// right click or a tap-and-hold opens its menu. The tile keeps what it shows and builds its labels when
// the list first brings it near the view (Build), or when one of them is asked for. GUI thread only.
class WCourse : public WSearch {
    Q_OBJECT
public:
    WCourse(const QByteArray &lid, const QByteArray &cid, const QString &path, const QJsonObject &info,
            QWidget *parent = nullptr);

    void Menu(const QPoint &globalPos);

    // Shows how far the learner is: a bar of the items done, "n of m done" and the item they stopped
    // at. A course that lists nothing yet (never opened) shows none of it.
    void SetProgress(const Progress::Course &progress);
    WProgress *ProgressBar();
    QLabel *DoneLabel();
    QLabel *StoppedLabel();

    // Makes the name and description labels and the progress line, unless they are there already.
    void Build();
    bool Built() const { return name != nullptr; }

    QByteArray Lid() const { return lid; }
    QByteArray Cid() const { return cid; }
    QString Path() const { return path; }
    QLabel *NameLabel();
    QLabel *DescLabel();

    // Menu actions, also reachable for tests.
    void OpenSupportPage();
    void OpenDownloadPage();
    void ShowStorageLocation();
    void ChangeStorageLocation(const QString &folder);
    void AskDeleteFiles();
    void AskDeleteCourse();

    // The page addresses of the menu; the download page's is empty while no access segment is known.
    QString SupportPageUrl() const;
    QString DownloadPageUrl() const;

signals:
    void OpenRequested(const QByteArray &lid, const QByteArray &cid);
    // "Delete Files" confirmed: the receiver removes folder (the path when it was asked).
    void DeleteFilesRequested(const QByteArray &lid, const QByteArray &cid, const QString &folder);
    // The course row is gone from the store; sent from the event loop, after the dialog has closed.
    void Deleted(const QByteArray &lid, const QByteArray &cid);

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ShowProgress();

    QLabel *name = nullptr;  // null until Build
    QLabel *desc = nullptr;
    QString title;
    QString description;
    Progress::Course progress;  // as last set; shown once the tile is built
    WProgress *bar = nullptr;  // made by the first SetProgress that has something to show
    QLabel *doneLabel = nullptr;
    QLabel *stoppedLabel = nullptr;
    QString path;
    QByteArray lid;
    QByteArray cid;
};
