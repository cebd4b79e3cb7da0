#pragma once
#include "player/av.h"

#include "course/wmedia.h"

#include <QIcon>
#include <QTimer>
#include <QWidget>

class QLabel;
class QTimer;

class MError;
class MExam;
class MLoad;
class MText;
class BButton;
class MCaptions;
class MImage;
class MVideo;
class WMedia;
class WFoot;
class WHead;
class WExam;
class WLogo;
class WText;

// The player page: the video surface or the still picture with the loading and error overlays, the head and foot bars floating
// over it, and the logo page when nothing is open. GUI thread only.
class WMain : public QWidget {
    Q_OBJECT
public:
    explicit WMain(QWidget *parent = nullptr);

    MError *Error() const { return error; }
    MLoad *Loading() const { return loading; }
    WFoot *Foot() const { return foot; }
    WHead *Head() const { return head; }
    BButton *SideButton() const { return sideButton; }
    WLogo *Logo() const { return logo; }
    MImage *Image() const { return image; }
    // Null until the first media item opens.
    MVideo *Surface() const { return surface; }
    // Lies over the video rectangle while a video item with captions plays.
    MCaptions *CaptionLayer() const { return captionLayer; }
    // The caption language chosen in the foot bar's menu (empty: off): stored for the next items and
    // applied to the playing one at once.
    void ChooseCaptions(const QString &language);

    // The open course: where its pictures are and which one stands for it.
    void SetCourse(const QString &pictureFolder, const QString &defaultPicture);
    // An item is about to be handed to the engine: makes or keeps the surface.
    void OpenMedia(WMedia *media);
    // Makes the surface when there is none or when the GPU or quality setting changed since it was made.
    void PrepareSurface();
    void OnStarted(WMedia *media, int width, int height);
    // Takes the frame; once the page is closed (no item started) it is freed.
    void OnPaint(AVFrame *frame);
    MText *Text() const { return text; }
    MExam *Exam() const { return exam; }

    void ShowLoading(double fraction, const QString &message = QString());
    void ShowError(int kind, int value = 0, const QString &text = QString());
    // A one-line notice over the picture that hides by itself after a few seconds.
    void ShowNotice(const QString &text);
    QLabel *Notice() const { return notice; }
    // The engine plays the item without sound.
    void OnNoSound();

    // activity: the user moved, typed or toggled playback; otherwise a one-second tick while playing.
    void ShowControls(bool activity);
    bool ItemStarted() const { return itemStarted; }

    // Hides every overlay, the foot bar and the side bar button.
    void CloseOverlays();
    // Nothing is open: the logo page.
    void ShowLogo();
    // A course is open but no item plays.
    void ShowCoursePicture();
    // The text viewer or the exam page fills the area.
    void ShowText(WText *item);
    void ShowExam(WExam *item);

    void SetSidebarIcon(bool shown);
    void SetSidebarVertical(bool vertical);

    // Places the surface for a video of vw x vh in an area of w x h: full height or full width, centred.
    static QRect VideoRect(int w, int h, int vw, int vh);

signals:
    void SideBarToggled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Relayout();
    void StartCaptions(WMedia *media);
    void LoadCaptions(const QString &language);
    void WaitForCaptions();
    void UpdateCaptionReserve();
    void UpdateSidebarIcons();
    void ApplyControls(bool shown);
    void ShowPicture(const QString &name);
    void PlaceNotice();

    MLoad *loading;
    MError *error;
    WLogo *logo;
    MText *text;
    MExam *exam;
    WHead *head;
    WFoot *foot;
    BButton *sideButton;
    QLabel *notice;
    QString noticeText;  // in full; the label may show it shortened
    QTimer *noticeTimer;
    bool mediaOpen = false;  // from OpenMedia until the page shows something else
    MImage *image;
    MVideo *surface = nullptr;
    bool surfaceGpu = false;  // the settings the surface was made with
    int surfaceQuality = 0;
    QString coursePicture;
    QIcon sideIcon;
    QIcon sideOnIcon;
    QIcon sideOnVerticalIcon;

    QSize videoSize{1280, 720};
    bool itemStarted = false;
    bool videoStarted = false;  // the started item has pictures
    bool sidebarShown = true;
    bool sidebarVertical = false;
    int idleTicks = 0;

    MCaptions *captionLayer;
    QVector<WMedia::CaptionFile> captionFiles;  // of the started item
    QString captionFolder;                      // where they are: the item's data folder
    QString captionLanguage;                    // the one loaded, empty when off
    qint64 pictureMs = -1;                      // media time of the picture on the surface
    QTimer captionWait;                         // polls for a caption file the course opening still fetches
    int captionWaitTicks = 0;
};
