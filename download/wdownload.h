#pragma once
#include <QByteArray>
#include <QString>
#include <QWidget>

class BButton;
class QLabel;
class SDownloads;
class WLoad;

// One entry of the download list: delete button, name, percentage, and (made on first need) a spinner
// and an error icon. The row's place in the pane's list is its place in the queue. GUI thread only.
class WDownload : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 200;

    WDownload(SDownloads *owner, qint64 id, const QByteArray &lid, const QByteArray &cid, const QByteArray &mid,
              int low, qint64 size, const QString &name, QWidget *parent);

    // The transfer of this row started.
    void ShowBusy();
    // The transfer ended (code -1 unfinished, > 0 an error) or reported progress (code 0).
    void ShowState(int code, int detail);
    void SetPercent(int percent);
    // Clears the error and hides its icon, leaving spinner and percentage as they are.
    void ResetError();
    // The entry's course is gone and the entry with it: the row says so until the user dismisses it.
    void ShowCourseGone();

    // The media file's name in its course folder.
    QString FileName() const;

    const qint64 id;
    const QByteArray lid;
    const QByteArray cid;
    const QByteArray mid;
    const int low;
    const qint64 size;
    const QString name;
    int Error() const { return error; }

    BButton *DeleteButton() const { return deleteButton; }
    QLabel *NameLabel() const { return nameLabel; }
    QLabel *PercentLabel() const { return percentLabel; }
    WLoad *Spinner() const { return spinner; }
    QLabel *ErrorIcon() const { return errorIcon; }
    QLabel *Notice() const { return notice; }

private:
    SDownloads *owner;
    int error = 0;
    BButton *deleteButton;
    QLabel *nameLabel;
    QLabel *percentLabel;
    WLoad *spinner = nullptr;
    QLabel *errorIcon = nullptr;
    QLabel *notice = nullptr;
};
