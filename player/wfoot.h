#pragma once
// Foot bar of the player page: time, title and chapter, position slider, play/pause, volume, rate and
// the sidebar button. The controls only report what the user wants (the intents below); the main window
// connects them to the engine and feeds the bar with Started and Playing reports. Keys, the wheel and
// MPRIS go through the step and set functions, never into the sliders. GUI thread only.
#include "widgets/bbutton.h"
#include "widgets/wslider.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QMenu;

class LTime;
class WGain;
class WRate;

class WFoot : public QFrame {
    Q_OBJECT
public:
    explicit WFoot(QWidget *parent = nullptr);

    BButton *PlayButton() const { return play; }
    WSlider *Position() const { return position; }
    WGain *Gain() const { return gain; }
    WRate *Rate() const { return rate; }
    BButton *SideButton() const { return side; }
    BButton *CaptionsButton() const { return captions; }
    LTime *Time() const { return time; }
    QLabel *Title() const { return title; }
    QLabel *Chapter() const { return chapter; }

    // A new item started: slider 0..duration with nothing available yet, chapters (start second and
    // title each), the item's name as title, the chapter label hidden, the time label's format.
    void SetMedia(const QString &name, int durationSeconds, const QVector<WSlider::Mark> &chapters);
    // A playback report: moves the slider (unless the user drags it), the time and the chapter label.
    void SetPosition(int second);
    void SetPlayIcon(bool playing);
    // The item's caption languages and the one that shows (empty: off); the button shows only when there
    // are languages.
    void SetCaptions(const QStringList &languages, const QString &current);
    QStringList CaptionLanguages() const { return captionLanguages; }
    // What the captions button opens: "Off", then the languages, the current one checked; choosing an entry
    // emits CaptionsChosen. The caller owns the menu.
    QMenu *BuildCaptionsMenu();

    // The bytes of the item on disk reach this second (drawn on the position slider).
    void SetAvailable(int second);

    // Volume 0..100 and the rate index (rate = (index + 5) / 10) as the bar shows them. Setting a value
    // the bar does not hold already, or stepping by one notch (direction > 0 up, else down), emits
    // GainChanged or RateChanged like the user's own move.
    int GainValue() const;
    void SetGain(int value);
    void StepGain(int direction);
    int RateStep() const;
    int MinimumRateStep() const;
    int MaximumRateStep() const;
    void SetRateStep(int step);
    void StepRate(int direction);

    // Titles start with U+200E in a left-to-right interface and U+200F otherwise; taken from the
    // settings at construction.
    void SetLeftToRight(bool ltr) { leftToRight = ltr; }
    bool IsDragging() const { return dragging; }
    int CurrentChapter() const { return currentChapter; }

    static constexpr int titleWidth = 300;  // pixels at which title and chapter are elided

signals:
    void CaptionsChosen(const QString &language);  // empty: off
    void PlayToggleRequested();
    // The user moved the position slider (a new item's set-up and Playing reports do not count).
    void SeekRequested(int second);
    void GainChanged(int value);
    void RateChanged(int step);

private:
    void SetElided(QLabel *label, const QString &text);
    void OpenCaptionsMenu();

    LTime *time;
    QLabel *title;
    QLabel *chapter;
    WSlider *position;
    BButton *play;
    WGain *gain;
    WRate *rate;
    BButton *side;
    BButton *captions;

    bool leftToRight;
    bool dragging = false;
    int currentChapter = -1;  // index into chapters, -1 before the first one
    QVector<WSlider::Mark> chapters;
    QStringList captionLanguages;
    QString captionLanguage;  // the one that shows, empty when off
    QPointer<QMenu> captionsMenu;  // the open captions menu, if any
    int captionsEpoch = 0;         // grows when the languages change; menus built before offer stale ones
};
