#pragma once

#include <QByteArray>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>

class QGridLayout;
class QNetworkAccessManager;
class QSizeGrip;
class QSqlError;
class CoursePictures;
class Decoder;
class UploadQueue;
class ViewingRecord;
class WContent;
class WExam;
class WMain;
class WMedia;
class WSide;
class WAddCourse;

// The one top-level window and the hub of navigation: it owns the player page, the side bar, the
// playback engine and the course-service connection. GUI thread only.
class Win : public QFrame {
    Q_OBJECT
public:
    explicit Win(QWidget *parent = nullptr);
    ~Win() override;

    // Course navigation.
    void Course(const QByteArray &lid, const QByteArray &cid, bool flag);
    void FinishOpening(int kind, int value = 0, const QString &text = QString());
    void CloseCourse(int kind, int value = 0, const QString &text = QString());
    void DeletePackage(const QByteArray &lid);

    // Items.
    void OpenItem(WContent *item);
    void CloseMedia(bool keepView, bool final);
    void DeleteItemFiles(WMedia *media);
    // The course menu's "Delete Files": removes the course folder, taking it from the scheduled
    // downloader first when that writes a file of this course.
    void DeleteCourseFiles(const QByteArray &courseLid, const QByteArray &courseCid, const QString &folder);
    void AddDownload(WMedia *media, int variant);

    // Playback controls; mode 1 play, 0 pause, -1 toggle. Returns the new playing state.
    bool SetPlaying(int mode);
    void Rate(int step);

    // Reports to the course service (kind < 0 a new report, else a stored row id).
    void Upload(int kind, const QByteArray &body, bool storeOnly);
    // An exam result from the exam page: queued for the service; a pass also goes into the account record.
    void ExamResult(WExam *exam, const QByteArray &payload);

    bool DbError(const QSqlError &error);

    // Brings the window up; with a course link (a clicked link, a second start) also opens "Add Course"
    // with it filled in.
    void OpenLink(const QString &link);
    void ShowAddCourse(const QString &link = QString());

    WMain *Main() const { return mainArea; }
    WSide *Side() const { return side; }
    Decoder *Engine() const { return decoder; }
    QNetworkAccessManager *Network() const { return network; }
    UploadQueue *Uploads() const { return uploads; }

    // The open course.
    bool CourseOpen() const { return courseOpen; }
    QByteArray Lid() const { return lid; }
    QByteArray Cid() const { return cid; }
    QString CourseName() const { return courseName; }
    // The open course's picture in its data folder, empty when it names none.
    QString CoursePicture() const { return coursePicture; }
    QDir CourseFolder() const { return courseFolder; }
    QDir DataFolder() const { return dataFolder; }
    QJsonObject &Account() { return account; }
    WContent *CurrentItem() const { return currentItem; }
    WMedia *CurrentMedia() const;
    WExam *GateItem() const { return gateItem; }
    bool Playing() const { return playing; }
    bool OnTop() const { return onTop; }
    bool Narrow() const { return narrow != 0; }
    // Recorded viewing stretches of the current media item, in units of 5 seconds.
    const QVector<QPair<quint16, quint16>> &Stretches() const;

    // The decoder's position report (second -1: an item starts, -2: it ended).
    void OnPlaying(int second, bool seeked);

signals:
    // The open item, the playing state or a picture it may show changed; Jumped: playback went on from
    // another second.
    void StateChanged();
    void Jumped(int second);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void OnCourseAnswer(class QNetworkReply *reply, const QByteArray &lid, const QByteArray &cid);
    void Connect();
    void ConnectSide();
    void UpdateLayout();
    void CheckVersion();
    void ToggleOnTop();
    void ToggleSideBar();
    void ToggleFullScreen();
    // Keeps the open media item's position and pending viewing report in the store (crash safety).
    void KeepProgress();
    // Seconds of the open media item: the document's, else the engine's once it knows (0 before).
    int MediaLength() const;
    // Refuses with a clear message when the course has no access segment and the hosts would be needed.
    bool AccessMissing(WMedia *media);
    void UpdateHeadState();
    bool ExamRunning() const;

    bool onTop = false;
    bool dragging = false;
    bool courseOpen = false;
    bool playing = false;
    int narrow = -1;  // unknown until the first layout
    QString courseName;
    QPoint dragOrigin;
    QDir courseFolder;
    QDir dataFolder;
    QNetworkAccessManager *network = nullptr;
    QByteArray lid;
    QByteArray cid;
    QJsonObject account;
    Decoder *decoder = nullptr;
    WContent *currentItem = nullptr;
    QPointer<WMedia> currentMedia;  // item records go with the next course load
    WExam *gateItem = nullptr;
    QSizeGrip *sizeGrip = nullptr;
    QGridLayout *grid = nullptr;
    WMain *mainArea = nullptr;
    WSide *side = nullptr;

    UploadQueue *uploads = nullptr;
    std::unique_ptr<ViewingRecord> viewing;  // of the open media item
    bool ready = false;         // construction finished; events that arrive earlier wait or pass
    bool closePending = false;  // a close that arrived while the window was being built
    QPointer<WAddCourse> addCourse;  // the one "Add Course" dialog while it is shown
    QString coursePicture;
    int coarseTimer = 0;
    QString accessSegment;  // of the open course's delivery paths; empty when the service never sent one
    CoursePictures *pictures = nullptr;
};
