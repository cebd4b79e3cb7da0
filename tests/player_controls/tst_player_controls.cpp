// Player page controls: time label, volume and rate controls, head bar, foot bar and logo page.
#include "player/ltime.h"
#include "player/wfoot.h"
#include "player/wgain.h"
#include "player/whead.h"
#include "player/wlogo.h"
#include "player/wrate.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

// No settings object in this test: the bar takes the left-to-right default.
const QChar lrm(0x200E);
// The right-to-left mark; the right-to-left row of the direction-mark test expects it in front of
// titles instead of lrm.
const QChar rlm(0x200F);

// Reads the volume icon from resources and returns an empty string when it can't be opened, so the
// checks in volumeIconText that it holds both opacity values fail instead of comparing two empty
// texts.
QString VolumeSvg()
{
    QFile file(QStringLiteral(":/img/volume.svg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The opacity values of the icon text, in document order.
QStringList Opacities(const QString &svg)
{
    QStringList values;
    // Captures the text between "opacity: " and the next semicolon for each match in turn; for
    // example "opacity: 0.5;" yields "0.5".
    auto it = QRegularExpression(QStringLiteral("opacity: ([^;]*);")).globalMatch(svg);
    while (it.hasNext())
        values << it.next().captured(1);
    return values;
}

// Delivers a bare event synchronously, so the widget has handled Enter or Leave before the next
// line checks its width, with no real pointer movement.
void Send(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// Chapter starts at 10, 30 and 60 seconds; footChapterLabel relies on these, e.g. 45 lies in
// "Middle" because 30 <= 45 < 60.
QVector<WSlider::Mark> Chapters()
{
    return {{QStringLiteral("Opening"), 10}, {QStringLiteral("Middle"), 30}, {QStringLiteral("Closing"), 60}};
}

// A foot bar on screen, wide enough for a usable slider, playing a 100-second item.
std::unique_ptr<WFoot> ShownFoot()
{
    // Returns nullptr when the window is never exposed, which the caller's QVERIFY(foot) catches;
    // mouse tests need the real on-screen geometry this gives.
    auto foot = std::make_unique<WFoot>();
    foot->resize(800, 125);
    foot->show();
    if (!QTest::qWaitForWindowExposed(foot.get()))
        return nullptr;
    foot->SetMedia(QStringLiteral("Lecture"), 100, Chapters());
    // Marks all 100 seconds as available before the drag test presses into the slider.
    foot->Position()->SetAvailable(100);
    return foot;
}

// The x coordinate is the fraction of the width, truncated; a 600-pixel slider at 0.25 gives x
// 150, at half its height.
QPoint SliderPoint(WSlider *slider, double fraction)
{
    return QPoint(int(slider->width() * fraction), slider->height() / 2);
}

}  // namespace

// Each slot builds its own widgets, so nothing carries over between tests; only englishTexts
// installs translators, and it removes each one right after constructing the widgets.
class TestPlayerControls : public QObject {
    Q_OBJECT
private slots:
    void timeFormats_data();
    void timeFormats();
    void timeClickTogglesRemaining();
    void timePastTheEnd();

    void muteRule();
    void volumeIconText_data();
    void volumeIconText();
    void volumeIconDrawsWaves();
    void hoverWidths_data();
    void hoverWidths();

    void rateText_data();
    void rateText();
    void rateLabelSetByHandler();

    void headWindowState_data();
    void headWindowState();
    void headPin();
    void headSignals_data();
    void headSignals();

    void footSetMedia();
    void footPlayIcon();
    void footDraggingKeepsSlider();
    void footIntentsAndSteps();
    void footChapterLabel_data();
    void footChapterLabel();
    void footTitleElision();
    void footTitlePlainText();
    void footDirectionMark_data();
    void footDirectionMark();

    void logoPage();
    void englishTexts();
};

// The rows fix the format by duration: under 60 s "ss", under 600 "m:ss", under 3600 "mm:ss",
// otherwise "h:mm:ss", with the position padded to the same shape; e.g. 3599 - 600 = 2999 s
// remaining, shown as "-49:59".
void TestPlayerControls::timeFormats_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("remaining");
    QTest::addColumn<QString>("text");
    QTest::newRow("45 s item at 7 s") << 45 << 7 << false << "07/45";
    QTest::newRow("5 min item at 65 s") << 300 << 65 << false << "1:05/5:00";
    QTest::newRow("2 h item at 605 s") << 7200 << 605 << false << "0:10:05/2:00:00";
    QTest::newRow("remaining of 5 min item") << 300 << 65 << true << "-3:55/5:00";
    QTest::newRow("59 s is still ss") << 59 << 5 << false << "05/59";
    QTest::newRow("60 s is m:ss") << 60 << 5 << false << "0:05/1:00";
    QTest::newRow("600 s is mm:ss") << 600 << 5 << false << "00:05/10:00";
    QTest::newRow("3599 s is mm:ss") << 3599 << 600 << true << "-49:59/59:59";
    QTest::newRow("3600 s is h:mm:ss") << 3600 << 5 << false << "0:00:05/1:00:00";
}

void TestPlayerControls::timeFormats()
{
    QFETCH(int, duration);
    QFETCH(int, position);
    QFETCH(bool, remaining);
    QFETCH(QString, text);
    LTime label;
    // Before any duration is set, the label shows the longest shape with zeros.
    QCOMPARE(label.text(), QStringLiteral("00:00:00"));
    label.SetDuration(duration);
    label.SetPosition(position);
    // The mode is set last, so the label has to redraw on the mode change itself and not only on a
    // new position.
    label.SetRemaining(remaining);
    QCOMPARE(label.text(), text);
    QCOMPARE(label.Remaining(), remaining);
}

void TestPlayerControls::timeClickTogglesRemaining()
{
    LTime label;
    label.SetDuration(300);
    label.SetPosition(65);
    // A left click toggles the remaining mode; 300 - 65 = 235 s reads "-3:55".
    QTest::mouseClick(&label, Qt::LeftButton);
    QVERIFY(label.Remaining());
    QCOMPARE(label.text(), QStringLiteral("-3:55/5:00"));
    // The mode stays while playback moves on.
    label.SetPosition(70);
    // 300 - 70 = 230 s, so "-3:50".
    QCOMPARE(label.text(), QStringLiteral("-3:50/5:00"));
    QTest::mouseClick(&label, Qt::LeftButton);
    QVERIFY(!label.Remaining());
    // The second click switches back to the elapsed time, 70 s as "1:10".
    QCOMPARE(label.text(), QStringLiteral("1:10/5:00"));
}

void TestPlayerControls::timePastTheEnd()
{
    LTime label;
    label.SetDuration(45);
    label.SetRemaining(true);
    label.SetPosition(47);  // the last report may overshoot the rounded duration
    // 45 - 47 would be negative; the remaining time stops at zero and reads "-00".
    QCOMPARE(label.text(), QStringLiteral("-00/45"));
}

void TestPlayerControls::muteRule()
{
    WGain gain;
    QSignalSpy changes(gain.Slider(), &QSlider::valueChanged);
    gain.Slider()->setValue(30);
    QTest::mouseClick(gain.Mute(), Qt::LeftButton);
    QCOMPARE(gain.Slider()->value(), 0);
    QTest::mouseClick(gain.Mute(), Qt::LeftButton);
    QCOMPARE(gain.Slider()->value(), 50);  // not back to 30
    QTest::mouseClick(gain.Mute(), Qt::LeftButton);
    QCOMPARE(gain.Slider()->value(), 0);
    // Four changes in all: 30, 0, 50 and 0, each emitted by the slider itself, as a user's move
    // would be.
    QCOMPARE(changes.count(), 4);
    QCOMPARE(gain.Mute()->toolTip(), QStringLiteral("Mute/Unmute"));
}

void TestPlayerControls::volumeIconText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("opacities");
    // The rows follow two ramps: the first wave's opacity rises over values 0 to 50, the second's
    // over 50 to 100, so 25 gives 0.5 and 75 gives 1 and 0.5.
    QTest::newRow("silent") << 0 << QStringList{"0", "0"};
    QTest::newRow("quarter") << 25 << QStringList{"0.5", "0"};
    QTest::newRow("half") << 50 << QStringList{"1", "0"};
    QTest::newRow("three quarters") << 75 << QStringList{"1", "0.5"};
    QTest::newRow("full") << 100 << QStringList{"1", "1"};
}

void TestPlayerControls::volumeIconText()
{
    QFETCH(int, value);
    QFETCH(QStringList, opacities);
    const QString original = VolumeSvg();
    // Both checks show that the resource loaded and holds the two values, so the normalised
    // comparison below can't pass on empty text.
    QVERIFY(original.contains(QStringLiteral("opacity: 1;")));
    QVERIFY(original.contains(QStringLiteral("opacity: 0;")));

    WGain gain;
    const QString svg = gain.IconSvg(value);
    QCOMPARE(Opacities(svg), opacities);
    // Nothing but the two opacities changes.
    QString normalised = svg;
    // With every opacity value replaced by X in both texts, equality proves that the opacities are
    // the only part IconSvg changes.
    normalised.replace(QRegularExpression(QStringLiteral("opacity: [^;]*;")), QStringLiteral("opacity: X;"));
    QString expected = original;
    expected.replace(QRegularExpression(QStringLiteral("opacity: [^;]*;")), QStringLiteral("opacity: X;"));
    QCOMPARE(normalised, expected);
}

void TestPlayerControls::volumeIconDrawsWaves()
{
    // The button's icon follows the slider: sample the middle of each wave's arc at twice the icon size.
    WGain gain;
    const QPoint firstWave(32, 24);
    const QPoint secondWave(40, 24);
    // Sets the slider and then renders the button's current icon, so it relies on the icon being
    // rebuilt as soon as the value changes; alpha below 20 counts as transparent, above 200 as
    // opaque.
    auto alphaAt = [&](int value, QPoint at) {
        gain.Slider()->setValue(value);
        return gain.Mute()->icon().pixmap(QSize(48, 48)).toImage().pixelColor(at).alpha();
    };
    QVERIFY(alphaAt(0, firstWave) < 20);
    QVERIFY(alphaAt(0, secondWave) < 20);
    QVERIFY(alphaAt(50, firstWave) > 200);
    QVERIFY(alphaAt(50, secondWave) < 20);
    QVERIFY(alphaAt(100, firstWave) > 200);
    QVERIFY(alphaAt(100, secondWave) > 200);
    // At 75 the second wave's opacity is 0.5, so an alpha near 128 is expected; the 80 to 180 band
    // leaves room for antialiasing.
    const int half = alphaAt(75, secondWave);
    QVERIFY2(half > 80 && half < 180, qPrintable(QString::number(half)));
}

void TestPlayerControls::hoverWidths_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("rest");
    // Width at rest for each control; both grow to 170 pixels while hovered.
    QTest::newRow("volume") << "gain" << 42;
    QTest::newRow("rate") << "rate" << 36;
}

void TestPlayerControls::hoverWidths()
{
    QFETCH(QString, control);
    QFETCH(int, rest);
    // The unique_ptr owns whichever control the row names; the slider pointer belongs to that
    // control and is valid only as long as it is.
    std::unique_ptr<QWidget> widget;
    QSlider *slider = nullptr;
    if (control == QLatin1String("gain")) {
        auto *gain = new WGain;
        slider = gain->Slider();
        widget.reset(gain);
    } else {
        auto *rate = new WRate;
        slider = rate->Slider();
        widget.reset(rate);
    }
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
    QCOMPARE(widget->width(), rest);
    QVERIFY(!slider->isVisible());

    // Enter widens the control and shows the slider at once, but the slider's own width waits for
    // the layout, hence the QTRY below.
    Send(widget.get(), QEvent::Enter);
    QCOMPARE(widget->width(), 170);
    QVERIFY(slider->isVisible());
    QTRY_VERIFY(slider->width() > 80);  // the slider gets the new room

    // Leave restores the rest width and hides the slider again.
    Send(widget.get(), QEvent::Leave);
    QCOMPARE(widget->width(), rest);
    QVERIFY(!slider->isVisible());
}

void TestPlayerControls::rateText_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("text");
    // The rows fit rate = 0.5 + step / 10 over steps 0 to 35; step 22 must print "2.7x", rounded
    // to one decimal rather than showing floating-point residue.
    QTest::newRow("slowest") << 0 << "0.5x";
    QTest::newRow("normal") << 5 << "1.0x";
    QTest::newRow("one step up") << 6 << "1.1x";
    QTest::newRow("double") << 15 << "2.0x";
    QTest::newRow("2.7 (not 2.6999)") << 22 << "2.7x";
    QTest::newRow("fastest") << 35 << "4.0x";
}

void TestPlayerControls::rateText()
{
    QFETCH(int, step);
    QFETCH(QString, text);
    QCOMPARE(WRate::RateText(step), text);
}

void TestPlayerControls::rateLabelSetByHandler()
{
    WRate rate;
    // Range 0 to 35 with step 5 as the default, the step for 1.0x.
    QCOMPARE(rate.Slider()->minimum(), 0);
    QCOMPARE(rate.Slider()->maximum(), 35);
    QCOMPARE(rate.Slider()->value(), 5);
    QCOMPARE(rate.Label()->text(), QStringLiteral("1.0x"));
    // SetRateText sets the label from a step alone; the slider's value is not checked here.
    rate.SetRateText(35);
    QCOMPARE(rate.Label()->text(), QStringLiteral("4.0x"));
    rate.SetRateText(0);
    QCOMPARE(rate.Label()->text(), QStringLiteral("0.5x"));
}

void TestPlayerControls::headWindowState_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("norm");
    QTest::addColumn<bool>("max");
    QTest::addColumn<bool>("full");
    // The rows amount to: norm shown while maximised or full screen, max shown while not
    // maximised, full shown while not full screen.
    QTest::newRow("normal") << false << false << false << true << true;
    QTest::newRow("maximised") << true << false << true << false << true;
    QTest::newRow("full screen") << false << true << true << true << false;
    QTest::newRow("maximised full screen") << true << true << true << false << false;
}

void TestPlayerControls::headWindowState()
{
    QFETCH(bool, maximised);
    QFETCH(bool, fullScreen);
    QFETCH(bool, norm);
    QFETCH(bool, max);
    QFETCH(bool, full);
    WHead head;
    QCOMPARE(head.objectName(), QStringLiteral("HEAD"));
    QCOMPARE(head.height(), 70);
    // A fresh head is in the normal state, where the normalise button is hidden.
    QVERIFY(head.NormButton()->isHidden());
    // From the opposite state first, so every button has to change where the row says so.
    head.SetWindowState(!maximised, !fullScreen);
    head.SetWindowState(maximised, fullScreen);
    QCOMPARE(!head.NormButton()->isHidden(), norm);
    QCOMPARE(!head.MaxButton()->isHidden(), max);
    QCOMPARE(!head.FullButton()->isHidden(), full);
    // Pin, minimise and close stay visible in every window state.
    QVERIFY(!head.PinButton()->isHidden());
    QVERIFY(!head.MinButton()->isHidden());
    QVERIFY(!head.CloseButton()->isHidden());
}

void TestPlayerControls::headPin()
{
    WHead head;
    // The pin button's icon name follows the pinned state: "pin_on" while pinned, "pin" otherwise.
    QCOMPARE(head.PinButton()->IconName(), QStringLiteral("pin"));
    head.SetPinned(true);
    QCOMPARE(head.PinButton()->IconName(), QStringLiteral("pin_on"));
    QVERIFY(!head.PinButton()->icon().isNull());
    QVERIFY(head.Pinned());
    head.SetPinned(false);
    QCOMPARE(head.PinButton()->IconName(), QStringLiteral("pin"));
}

using HeadButton = QAbstractButton *(*)(WHead &);
using HeadSignal = void (WHead::*)();
// Registering the function-pointer types lets them serve as QTest data columns.
Q_DECLARE_METATYPE(HeadButton)
Q_DECLARE_METATYPE(HeadSignal)

void TestPlayerControls::headSignals_data()
{
    QTest::addColumn<HeadButton>("button");
    QTest::addColumn<HeadSignal>("signal");
    QTest::addColumn<QString>("toolTip");
    // Each row pairs a button getter with the signal its click must emit; the app button has no
    // tooltip, so an empty string skips that check.
    QTest::newRow("app") << HeadButton([](WHead &h) -> QAbstractButton * { return h.AppButton(); })
                         << HeadSignal(&WHead::AppClicked) << QString();
    QTest::newRow("pin") << HeadButton([](WHead &h) -> QAbstractButton * { return h.PinButton(); })
                         << HeadSignal(&WHead::PinClicked) << "Always on Top";
    QTest::newRow("min") << HeadButton([](WHead &h) -> QAbstractButton * { return h.MinButton(); })
                         << HeadSignal(&WHead::MinimizeClicked) << "Minimize";
    QTest::newRow("max") << HeadButton([](WHead &h) -> QAbstractButton * { return h.MaxButton(); })
                         << HeadSignal(&WHead::MaximizeClicked) << "Maximize";
    QTest::newRow("norm") << HeadButton([](WHead &h) -> QAbstractButton * { return h.NormButton(); })
                          << HeadSignal(&WHead::NormalizeClicked) << "Normalize";
    QTest::newRow("full") << HeadButton([](WHead &h) -> QAbstractButton * { return h.FullButton(); })
                          << HeadSignal(&WHead::FullScreenClicked) << "Full Screen";
    QTest::newRow("close") << HeadButton([](WHead &h) -> QAbstractButton * { return h.CloseButton(); })
                           << HeadSignal(&WHead::CloseClicked) << "Exit";
}

void TestPlayerControls::headSignals()
{
    QFETCH(HeadButton, button);
    QFETCH(HeadSignal, signal);
    QFETCH(QString, toolTip);
    WHead head;
    // "norm" is only shown while maximised, "max" only while not.
    head.SetWindowState(signal == HeadSignal(&WHead::NormalizeClicked), false);
    head.show();
    QVERIFY(QTest::qWaitForWindowExposed(&head));
    // All seven signals are spied, so the click is shown to emit its own signal and no other.
    const HeadSignal all[] = {&WHead::AppClicked,      &WHead::PinClicked,        &WHead::MinimizeClicked,
                              &WHead::MaximizeClicked, &WHead::NormalizeClicked,  &WHead::FullScreenClicked,
                              &WHead::CloseClicked};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (HeadSignal s : all)
        spies.push_back(std::make_unique<QSignalSpy>(&head, s));
    QAbstractButton *target = button(head);
    if (!toolTip.isEmpty())
        QCOMPARE(target->toolTip(), toolTip);
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    // Exactly one emission for the row's signal and none for the other six.
    for (size_t i = 0; i < std::size(all); ++i)
        QCOMPARE(spies[i]->count(), all[i] == signal ? 1 : 0);
}

void TestPlayerControls::footSetMedia()
{
    WFoot foot;
    QCOMPARE(foot.height(), 125);
    QCOMPARE(foot.Time()->text(), QStringLiteral("00:00:00"));
    QVERIFY(foot.Chapter()->isHidden());
    QCOMPARE(foot.PlayButton()->toolTip(), QStringLiteral("Play/Pause"));
    QCOMPARE(foot.SideButton()->toolTip(), QStringLiteral("Open Sidebar"));
    // Before any item, the side button already carries "side_on" and the "Open Sidebar" tooltip.
    QCOMPARE(foot.SideButton()->IconName(), QStringLiteral("side_on"));

    foot.SetMedia(QStringLiteral("First"), 100, Chapters());
    foot.SetPosition(70);
    QCOMPARE(foot.Position()->value(), 70);
    // 70 s lies past the "Closing" start at 60, so the chapter label appears.
    QVERIFY(!foot.Chapter()->isHidden());

    // The next item starts from scratch without asking for a seek.
    QSignalSpy seeks(foot.Position(), &QSlider::valueChanged);
    // Going from range 100 at value 70 to range 300 at value 0 must not emit valueChanged, which
    // would read as a seek asked for by the user.
    foot.SetMedia(QStringLiteral("Second"), 300, {});
    QCOMPARE(seeks.count(), 0);
    QCOMPARE(foot.Position()->minimum(), 0);
    QCOMPARE(foot.Position()->maximum(), 300);
    QCOMPARE(foot.Position()->value(), 0);
    // The new item also clears the available fraction and the chapter marks, and hides the chapter
    // label.
    QCOMPARE(foot.Position()->AvailableFraction(), 0.0);
    QVERIFY(foot.Position()->Chapters().isEmpty());
    QVERIFY(foot.Chapter()->isHidden());
    QCOMPARE(foot.Title()->text(), lrm + QStringLiteral("Second"));
    // 300 s is under 600, so the time label uses "m:ss".
    QCOMPARE(foot.Time()->text(), QStringLiteral("0:00/5:00"));
    foot.SetPosition(65);
    QCOMPARE(foot.Time()->text(), QStringLiteral("1:05/5:00"));
    // Position reports made through SetPosition never emit valueChanged.
    QCOMPARE(seeks.count(), 0);
}

void TestPlayerControls::footPlayIcon()
{
    WFoot foot;
    QCOMPARE(foot.PlayButton()->IconName(), QStringLiteral("play"));
    foot.SetPlayIcon(true);
    // The icon name is "pause" while playing and "play" otherwise.
    QCOMPARE(foot.PlayButton()->IconName(), QStringLiteral("pause"));
    QVERIFY(!foot.PlayButton()->icon().isNull());
    foot.SetPlayIcon(false);
    QCOMPARE(foot.PlayButton()->IconName(), QStringLiteral("play"));
}

void TestPlayerControls::footDraggingKeepsSlider()
{
    auto foot = ShownFoot();
    QVERIFY(foot);
    WSlider *slider = foot->Position();
    QVERIFY(slider->width() > 500);
    QSignalSpy seeks(slider, &QSlider::valueChanged);

    // A press at a quarter of a 100-second slider lands near 25; the tolerance of 2 covers pixel
    // rounding at the slider's edges.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, SliderPoint(slider, 0.25));
    QVERIFY(foot->IsDragging());
    QCOMPARE(seeks.count(), 1);  // the press itself asks for a seek
    const int pressed = slider->value();
    QVERIFY2(qAbs(pressed - 25) <= 2, qPrintable(QString::number(pressed)));

    // Reports of the old place must not pull the handle back while the user holds it.
    foot->SetPosition(60);
    // While dragging, an engine report of 60 s leaves the handle where the user holds it.
    QCOMPARE(slider->value(), pressed);
    // The time label still follows the report: 60 of 100 s is "1:00/1:40", since 100 s falls in
    // the "m:ss" range.
    QCOMPARE(foot->Time()->text(), QStringLiteral("1:00/1:40"));

    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, SliderPoint(slider, 0.25));
    QVERIFY(!foot->IsDragging());
    foot->SetPosition(61);
    // After release, reports move the handle again.
    QCOMPARE(slider->value(), 61);
    QCOMPARE(seeks.count(), 1);  // reports never echo back as seeks
}

void TestPlayerControls::footIntentsAndSteps()
{
    WFoot foot;
    // These are the foot bar's own intent signals, apart from the slider's valueChanged spied in
    // other tests.
    QSignalSpy plays(&foot, &WFoot::PlayToggleRequested);
    QSignalSpy seeks(&foot, &WFoot::SeekRequested);
    QSignalSpy gains(&foot, &WFoot::GainChanged);
    QSignalSpy rates(&foot, &WFoot::RateChanged);

    foot.PlayButton()->click();
    QCOMPARE(plays.count(), 1);
    // Reports of the engine never come back as seeks; the user's move does.
    foot.SetMedia(QStringLiteral("Item"), 100, {});
    foot.SetPosition(40);
    QCOMPARE(seeks.count(), 0);
    foot.Position()->setValue(70);
    // Only a direct setValue, as from a user move, turns into SeekRequested, carrying the value
    // 70.
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.last().at(0).toInt(), 70);

    // A value the bar already holds is said by nobody; a new one once; the ends stop the steps.
    foot.SetGain(foot.GainValue());
    QCOMPARE(gains.count(), 0);
    foot.SetGain(250);
    // 250 is clamped to 100, and that single change emits once.
    QCOMPARE(foot.GainValue(), 100);
    QCOMPARE(gains.count(), 1);
    foot.StepGain(1);
    // Stepping up at 100 changes nothing, so nothing is emitted.
    QCOMPARE(gains.count(), 1);
    foot.StepGain(-1);
    // Stepping down emits the new value, which is now below 100.
    QCOMPARE(gains.count(), 2);
    QCOMPARE(gains.last().at(0).toInt(), foot.GainValue());
    QVERIFY(foot.GainValue() < 100);

    // The label follows every rate the bar takes, whoever set it.
    foot.SetRateStep(foot.MaximumRateStep());
    // Jumping to the highest step emits once and the label reads "4.0x".
    QCOMPARE(rates.count(), 1);
    QCOMPARE(foot.Rate()->Label()->text(), QStringLiteral("4.0x"));
    foot.StepRate(1);
    QCOMPARE(rates.count(), 1);
    foot.SetRateStep(foot.MinimumRateStep());
    foot.StepRate(-1);
    // Two, not three: moving to the lowest step emitted, the step below it did not.
    QCOMPARE(rates.count(), 2);
    QCOMPARE(foot.Rate()->Label()->text(), QStringLiteral("0.5x"));
    foot.StepRate(1);
    QCOMPARE(rates.count(), 3);
    // One step up from the lowest emits the third change and shows that step's text.
    QCOMPARE(foot.RateStep(), foot.MinimumRateStep() + 1);
    QCOMPARE(foot.Rate()->Label()->text(), WRate::RateText(foot.RateStep()));
    QCOMPARE(plays.count(), 1);
    // The gain and rate changes left the play and seek counts untouched.
    QCOMPARE(seeks.count(), 1);
}

void TestPlayerControls::footChapterLabel_data()
{
    QTest::addColumn<QList<int>>("seconds");
    QTest::addColumn<QString>("chapter");  // empty: label hidden
    // The label shows the last chapter starting at or before the position; the two-entry rows show
    // that moving back finds the earlier chapter again or hides the label.
    QTest::newRow("before the first") << QList<int>{5} << QString();
    QTest::newRow("at the first start") << QList<int>{10} << "Opening";
    QTest::newRow("inside the second") << QList<int>{45} << "Middle";
    QTest::newRow("at the last start") << QList<int>{60} << "Closing";
    QTest::newRow("after the last") << QList<int>{99} << "Closing";
    QTest::newRow("back from the last") << QList<int>{80, 35} << "Middle";
    QTest::newRow("back before the first") << QList<int>{50, 3} << QString();
}

void TestPlayerControls::footChapterLabel()
{
    QFETCH(QList<int>, seconds);
    QFETCH(QString, chapter);
    WFoot foot;
    foot.SetMedia(QStringLiteral("Lecture"), 100, Chapters());
    QCOMPARE(foot.Position()->Chapters().size(), 3);
    for (int second : seconds)
        foot.SetPosition(second);
    if (chapter.isEmpty()) {
        QVERIFY(foot.Chapter()->isHidden());
        // With no chapter reached, the current index is -1.
        QCOMPARE(foot.CurrentChapter(), -1);
    } else {
        QVERIFY(!foot.Chapter()->isHidden());
        // The left-to-right default puts lrm before the chapter title.
        QCOMPARE(foot.Chapter()->text(), lrm + chapter);
    }
}

void TestPlayerControls::footTitleElision()
{
    WFoot foot;
    const QString name = QStringLiteral("A very long lecture title that goes on and on about the details of "
                                        "every single topic of the whole course, far beyond three hundred pixels");
    foot.SetMedia(name, 100, {});
    const QString shown = foot.Title()->text();
    QVERIFY(shown.startsWith(lrm));
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // The shown text is lrm, then a prefix of the name, then the ellipsis; mid(1, size - 2) strips
    // both ends and must leave a prefix of the full title.
    QVERIFY(name.startsWith(shown.mid(1, shown.size() - 2)));
    // Only an elided title gets the full name as its tooltip; the short one below has none.
    QCOMPARE(foot.Title()->toolTip(), name);

    // Elided against the title's own 17 px bold font, using most of the 300 pixels.
    const QFont font = foot.Title()->font();
    QCOMPARE(font.pixelSize(), 17);
    QVERIFY(font.bold());
    const int width = QFontMetrics(font).horizontalAdvance(shown);
    // The elided title fits in 300 pixels yet uses more than 250 of them.
    QVERIFY2(width <= 300 && width > 250, qPrintable(QString::number(width)));

    foot.SetMedia(QStringLiteral("Short"), 100, {});
    QCOMPARE(foot.Title()->text(), lrm + QStringLiteral("Short"));
    QVERIFY(foot.Title()->toolTip().isEmpty());

    // Chapter titles are shortened the same way, in their 13 px font.
    foot.SetMedia(QStringLiteral("Short"), 100, {{name, 0}});
    // One second is past the chapter's start at 0, so the chapter label shows and is elided like
    // the title.
    foot.SetPosition(1);
    const QString chapter = foot.Chapter()->text();
    QVERIFY(chapter.startsWith(lrm));
    QVERIFY(chapter.endsWith(QChar(0x2026)));
    QCOMPARE(foot.Chapter()->font().pixelSize(), 13);
    QVERIFY(QFontMetrics(foot.Chapter()->font()).horizontalAdvance(chapter) <= 300);
}

void TestPlayerControls::footTitlePlainText()
{
    WFoot foot;
    foot.SetMedia(QStringLiteral("<b>Bold</b> & <img src=x>"), 100, {});
    // Plain text keeps the markup literal, so tags and entities appear as typed and nothing gets
    // rendered.
    QCOMPARE(foot.Title()->textFormat(), Qt::PlainText);
    QCOMPARE(foot.Title()->text(), lrm + QStringLiteral("<b>Bold</b> & <img src=x>"));
}

void TestPlayerControls::footDirectionMark_data()
{
    QTest::addColumn<bool>("ltr");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<Qt::LayoutDirection>("reading");
    QTest::newRow("left-to-right interface") << true << QString(lrm) << Qt::LeftToRight;
    QTest::newRow("right-to-left interface") << false << QString(rlm) << Qt::RightToLeft;
}

void TestPlayerControls::footDirectionMark()
{
    QFETCH(bool, ltr);
    QFETCH(QString, mark);
    QFETCH(Qt::LayoutDirection, reading);
    WFoot foot;
    // The direction is set before the item, so the title and chapter get the matching mark when
    // they are set.
    foot.SetLeftToRight(ltr);
    // A title that begins with a number must keep it on the reading side.
    foot.SetMedia(QStringLiteral("1. Intro"), 100, {{QStringLiteral("2. Setup"), 0}});
    foot.SetPosition(0);
    QCOMPARE(foot.Title()->text(), mark + QStringLiteral("1. Intro"));
    QCOMPARE(foot.Chapter()->text(), mark + QStringLiteral("2. Setup"));
    // QString::isRightToLeft goes by the first strong character, which is the mark itself, so "1.
    // Intro" reads right to left after rlm.
    QCOMPARE(foot.Title()->text().isRightToLeft(), reading == Qt::RightToLeft);
}

void TestPlayerControls::logoPage()
{
    WLogo logo;
    QCOMPARE(logo.Name()->text(), QStringLiteral("Lumora"));
    QCOMPARE(logo.Version()->text(), QStringLiteral("Version 5.3.3.33"));
    const QPixmap picture = logo.Logo()->pixmap(Qt::ReturnByValue);
    QVERIFY(!picture.isNull());
    // Logical size 110 by 110 whatever the device pixel ratio.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(110, 110));
    logo.resize(400, 400);
    QImage image(logo.size(), QImage::Format_ARGB32);
    // The image is filled red first, so a black corner proves the page painted its own background.
    image.fill(Qt::red);
    logo.render(&image);
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));  // its own black background
}

void TestPlayerControls::englishTexts()
{
    // The keys sit in each class's own context, so the English file's wording reaches the user.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/qm/English")));
    // Texts are taken while the widgets are constructed, so removing the translator afterwards
    // leaves them translated.
    QCoreApplication::installTranslator(&english);
    WFoot foot;
    WHead head;
    WLogo logo;
    QCoreApplication::removeTranslator(&english);
    // The English file's wording differs from the source text "Open Sidebar", so this check shows
    // the lookup in each class's context took place.
    QCOMPARE(foot.SideButton()->toolTip(), QStringLiteral("Open Slidebar"));
    QCOMPARE(foot.PlayButton()->toolTip(), QStringLiteral("Play/Pause"));
    QCOMPARE(foot.Gain()->Mute()->toolTip(), QStringLiteral("Mute/Unmute"));
    QCOMPARE(head.PinButton()->toolTip(), QStringLiteral("Always on Top"));
    QCOMPARE(head.NormButton()->toolTip(), QStringLiteral("Normalize"));
    QCOMPARE(head.CloseButton()->toolTip(), QStringLiteral("Exit"));
    QCOMPARE(logo.Version()->text(), QStringLiteral("Version 5.3.3.33"));

    QTranslator farsi;
    QVERIFY(farsi.load(QStringLiteral(":/qm/Farsi")));
    QCoreApplication::installTranslator(&farsi);
    WFoot translated;
    QCoreApplication::removeTranslator(&farsi);
    // Under Farsi the side tooltip must differ from the source text and read right to left.
    QVERIFY(translated.SideButton()->toolTip() != QLatin1String("Open Sidebar"));
    QVERIFY(translated.SideButton()->toolTip().isRightToLeft());
}

// QTEST_MAIN rather than the GUI-less form, because these tests create and show widgets.
QTEST_MAIN(TestPlayerControls)
#include "tst_player_controls.moc"
