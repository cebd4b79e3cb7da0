/*
 * Builds the player's foot bar and turns its controls into intent signals, while the main window
 * moves it through SetMedia, SetPosition, SetCaptions and the gain and rate setters. Changes made
 * by the program go through QSignalBlocker, so SeekRequested comes only from the user's own slider
 * moves. The captions menu is built fresh on each click and checked against an epoch counter, so
 * entries from an earlier item's language list emit nothing. Titles and chapter names get a
 * direction mark and are elided to titleWidth, with a tooltip only when text was cut.
 */
#include "player/wfoot.h"

#include "player/ltime.h"
#include "player/wgain.h"
#include "player/wrate.h"
#include "store/settings.h"

#include <QActionGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The mark sets the paragraph direction, so titles line up and order their leading digits and
// punctuation the way the interface reads.
const QChar leftToRightMark(0x200E);
const QChar rightToLeftMark(0x200F);

QLabel *MakeTextLabel(const QString &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // names come from course documents and are never markup
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// leftToRight is true when there are no global settings yet.
WFoot::WFoot(QWidget *parent)
    : QFrame(parent),
      time(new LTime(this)),
      title(MakeTextLabel(QStringLiteral("font-size: 17px; font-weight: bold"), this)),
      chapter(MakeTextLabel(QStringLiteral("font-size: 13px; font-weight: bold"), this)),
      position(new WSlider(0, 0, 0, this)),
      play(new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 42, 14, this)),
      gain(new WGain(this)),
      rate(new WRate(this)),
      side(new BButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 42, 14, this)),
      captions(new BButton(QStringLiteral("cc"), tr("Captions"), 24, 42, 42, 14, this)),
      leftToRight(!gSettings || gSettings->ltr)
{
    setFixedHeight(125);
    setStyleSheet(QStringLiteral("WFoot {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                                 "stop: 0 rgba(0, 0, 0, 0), stop: 1 rgba(0, 0, 0, 0.8));}"));
    // The chapter label stays hidden until SetPosition reaches a chapter mark, and the captions
    // button until SetCaptions brings languages.
    chapter->hide();
    captions->hide();

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    texts->addWidget(title);
    texts->addWidget(chapter);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(10, 0, 10, 5);
    top->setSpacing(0);
    top->addWidget(time, 0, Qt::AlignBottom);
    top->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(play);
    buttons->addWidget(gain);
    buttons->addStretch();
    buttons->addWidget(captions);
    buttons->addSpacing(5);
    buttons->addWidget(rate);
    buttons->addSpacing(5);
    buttons->addWidget(side);

    // The free height goes above the texts, so they sit right over the slider in the dark part.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addLayout(top);
    column->addWidget(position);
    column->addLayout(buttons);

    // While the user holds the slider, SetPosition leaves its value alone so a playback report
    // cannot pull the handle from under the pointer.
    connect(position, &QSlider::sliderPressed, this, [this] { dragging = true; });
    connect(position, &QSlider::sliderReleased, this, [this] { dragging = false; });
    connect(captions, &QPushButton::clicked, this, &WFoot::OpenCaptionsMenu);
    connect(play, &QPushButton::clicked, this, &WFoot::PlayToggleRequested);
    // Both SetMedia and SetPosition block this signal while they set the value, so only user moves
    // become seek requests.
    connect(position, &QSlider::valueChanged, this, &WFoot::SeekRequested);
    connect(gain->Slider(), &QSlider::valueChanged, this, &WFoot::GainChanged);
    // The label follows first, so whoever hears RateChanged sees the bar already showing the rate.
    connect(rate->Slider(), &QSlider::valueChanged, rate, &WRate::SetRateText);
    connect(rate->Slider(), &QSlider::valueChanged, this, &WFoot::RateChanged);
}

void WFoot::SetAvailable(int second)
{
    position->SetAvailable(second);
}

int WFoot::GainValue() const
{
    return gain->Slider()->value();
}

void WFoot::SetGain(int value)
{
    gain->Slider()->setValue(value);
}

void WFoot::StepGain(int direction)
{
    // triggerAction moves by the slider's single step, clamped to its range, and emits
    // valueChanged as a user move would.
    gain->Slider()->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                : QAbstractSlider::SliderSingleStepSub);
}

int WFoot::RateStep() const
{
    return rate->Slider()->value();
}

int WFoot::MinimumRateStep() const
{
    return rate->Slider()->minimum();
}

int WFoot::MaximumRateStep() const
{
    return rate->Slider()->maximum();
}

void WFoot::SetRateStep(int step)
{
    rate->Slider()->setValue(step);
}

void WFoot::StepRate(int direction)
{
    rate->Slider()->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                : QAbstractSlider::SliderSingleStepSub);
}

void WFoot::SetCaptions(const QStringList &languages, const QString &current)
{
    // The same list keeps an open menu valid; only the checked entry and the icon follow the new
    // current language.
    if (languages != captionLanguages) {
        // Another item: a menu still open offers the last item's languages, so it goes and its entries do nothing.
        ++captionsEpoch;
        if (captionsMenu)
            captionsMenu->close();
    }
    captionLanguages = languages;
    captionLanguage = current;
    captions->setVisible(!languages.isEmpty());
    captions->SetIconName(current.isEmpty() ? QStringLiteral("cc") : QStringLiteral("cc_on"));
}

QMenu *WFoot::BuildCaptionsMenu()
{
    auto *menu = new QMenu(this);
    auto *group = new QActionGroup(menu);
    // Captured now: once SetCaptions brings a different list, captionsEpoch has grown and this
    // menu's entries stay silent.
    const int epoch = captionsEpoch;
    auto add = [this, menu, group, epoch](const QString &text, const QString &language) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        // The "Off" entry is checked when captionLanguage is empty.
        action->setChecked(language == captionLanguage);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, language, epoch] {
            if (epoch == captionsEpoch)
                emit CaptionsChosen(language);
        });
    };
    add(tr("Off"), QString());
    for (const QString &language : captionLanguages)
        add(QString(language).replace(QLatin1Char('&'), QLatin1String("&&")), language);  // no mnemonics from documents
    return menu;
}

void WFoot::OpenCaptionsMenu()
{
    QMenu *menu = BuildCaptionsMenu();
    // The menu deletes itself once closed, and the QPointer then becomes null, so SetCaptions
    // never closes a deleted menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    captionsMenu = menu;
    // Above the button: the bar sits at the bottom of the window.
    const QSize size = menu->sizeHint();
    const QPoint corner = captions->mapToGlobal(QPoint(0, 0));
    // Right edges line up and the menu's bottom meets the button's top: with the button at (800,
    // 900), 42 wide, and a 120 by 60 menu, it pops up at (722, 840).
    menu->popup(QPoint(corner.x() + captions->width() - size.width(), corner.y() - size.height()));
}

void WFoot::SetMedia(const QString &name, int durationSeconds, const QVector<WSlider::Mark> &marks)
{
    // A negative duration becomes an empty range 0..0.
    const int duration = qMax(0, durationSeconds);
    {
        // Setting up a new item is not a seek request.
        const QSignalBlocker blocker(position);
        position->setRange(0, duration);
        position->setValue(0);
    }
    position->SetAvailable(0);
    chapters = marks;
    position->SetChapters(marks);
    // Resetting to -1 makes the next SetPosition pick the chapter label afresh instead of keeping
    // the last item's.
    currentChapter = -1;
    SetElided(title, name);
    chapter->hide();
    time->SetDuration(duration);
    time->SetPosition(0);
}

void WFoot::SetPosition(int second)
{
    if (second < 0)
        return;  // start and end reports carry no position
    if (!dragging) {
        const QSignalBlocker blocker(position);
        position->setValue(second);
    }
    time->SetPosition(second);

    // Keeps the highest index whose start is at or before second: marks at 0, 60 and 120 with
    // second 90 give 1.
    int found = -1;
    for (int i = 0; i < chapters.size(); ++i)
        if (chapters[i].position <= second)
            found = i;
    // Unchanged chapter: the label is not elided again on every report.
    if (found == currentChapter)
        return;
    currentChapter = found;
    if (found < 0) {
        chapter->hide();
        return;
    }
    SetElided(chapter, chapters[found].title);
    chapter->show();
}

void WFoot::SetPlayIcon(bool playing)
{
    play->SetIconName(playing ? QStringLiteral("pause") : QStringLiteral("play"));
}

void WFoot::SetElided(QLabel *label, const QString &text)
{
    // Measure with the label's own style-sheet font (17 or 13 px bold), not the default one.
    label->ensurePolished();
    // The prepended mark fixes the paragraph direction whatever the text's first characters are.
    const QString full = (leftToRight ? leftToRightMark : rightToLeftMark) + text;
    const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, titleWidth);
    label->setText(shown);
    // A tooltip appears only when eliding cut the text, and it shows the name without the
    // direction mark.
    label->setToolTip(shown == full ? QString() : text);
}
