#include "settings/ssettings.h"

#include "base/brand.h"
#include "base/platform.h"
#include "base/site.h"
#include "store/store.h"
#include "widgets/bbutton.h"
#include "widgets/wdialog.h"
#include "widgets/wslider.h"

#include <QAudioDeviceInfo>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

const QString kDefaultDevice = QStringLiteral("Default Output Device");
const QString kOff = QStringLiteral("Off");

QComboBox *NewCombo(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The side bar is 350 pixels wide and never scrolls sideways: a long device name must not widen the form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(6);
    // Hours, rates and device names read left to right in every interface language.
    box->setLayoutDirection(Qt::LeftToRight);
    return box;
}

// A stored value that names no item leaves the box at its first item.
void SelectText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    if (index >= 0)
        box->setCurrentIndex(index);
}

}  // namespace

SSettings::SSettings(QWidget *parent, const std::function<void(int, int)> &schedule) : WPane(tr("Settings"), parent)
{
    if (schedule)
        connect(this, &SSettings::Schedule, this, schedule);
    helpButton = new BButton(QStringLiteral("help"), tr("Settings Help"), 18, 30);
    AddHeadButton(helpButton);
    connect(helpButton, &QPushButton::clicked, this,
            [] { Platform::OpenUrl(SiteUrl(QStringLiteral("/player/help/setting"))); });

    auto *form = new QFormLayout(Body());
    form->setContentsMargins(15, 15, 15, 15);
    form->setHorizontalSpacing(15);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFormAlignment(Qt::AlignLeft);
    // A row too wide for the 350-pixel side bar (long translations) puts its field under its label
    // instead of being cut off, since the pane never scrolls sideways.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    InitGeneral(form);
    InitNight(form);
    InitNetwork(form);
    InitVideo(form);
    InitAudio(form);
    InitActions(form);
}

bool SSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *box = qobject_cast<QComboBox *>(watched);
        if (box && !box->hasFocus()) {
            QCoreApplication::sendEvent(ScrollArea()->verticalScrollBar(), event);
            return true;
        }
    }
    return WPane::eventFilter(watched, event);
}

void SSettings::showEvent(QShowEvent *event)
{
    ListDevices();  // before the pane's first picture, so the row never changes under the user's eyes
    WPane::showEvent(event);
}

void SSettings::ListDevices()
{
    if (devicesListed)
        return;
    devicesListed = true;
    const QSignalBlocker blocker(device);
    device->clear();
    device->addItems(QStringList{kDefaultDevice} + OutputDevices());
    SelectText(device, gSettings->adevice);
}

QPair<int, int> SSettings::StoredWindow()
{
    // As the form shows it: an hour its list does not hold is off, and the end is the nearest it offers.
    const int hour = gSettings ? gSettings->dlfrom : -1;
    if (hour < 0 || hour > 23)
        return {-1, 0};
    return {hour, qMin(qMax(gSettings->dltill, hour + 1), 24)};
}

QStringList SSettings::OutputDevices()
{
    QStringList names;
    for (const QAudioDeviceInfo &info : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (info.realm() == QLatin1String("default"))
            names << info.deviceName();
    return names;
}

QCheckBox *SSettings::CheckBox(const QString &key) const
{
    for (const auto &check : checks)
        if (check.first == key)
            return check.second;
    return nullptr;
}

void SSettings::AddSection(QFormLayout *form, const QString &title, bool first)
{
    auto *label = new QLabel(title, Body());
    label->setObjectName(QStringLiteral("sect"));
    label->setContentsMargins(0, first ? 0 : 15, 0, 5);
    form->addRow(label);
}

QCheckBox *SSettings::AddCheck(QFormLayout *form, const QString &label, const SettingKey<bool> &key)
{
    auto *box = new QCheckBox(label, Body());
    box->setChecked(gSettings->*key.field);
    connect(box, &QCheckBox::clicked, this, [key](bool on) { gSettings->Set(key, on); });
    form->addRow(box);
    checks.append({QLatin1String(key.name), box});
    return box;
}

QComboBox *SSettings::AddCombo(QFormLayout *form, const QString &label, const QStringList &items,
                               const QString &current)
{
    QComboBox *box = NewCombo(items, Body());
    // A wheel turned to scroll the pane must not pick a new language or hour on the way.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(this);
    SelectText(box, current);
    form->addRow(label, box);
    return box;
}

void SSettings::InitGeneral(QFormLayout *form)
{
    AddSection(form, tr("General Settings"), true);
    language = AddCombo(form, tr("Language"), QString::fromUtf8(Brand::languageList).split(QLatin1Char('&')),
                        gSettings->plang);
    // activated, not currentTextChanged: picking the item already chosen must stay silent, while picking
    // the shown first item over a stored name that is not in the list is a real choice.
    connect(language, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { OnLanguage(language->itemText(index)); });
    AddCheck(form, tr("Continue Playback"), SettingKeys::pcont);
    AddCheck(form, tr("Pause on Focus Lost"), SettingKeys::ppause);
}

void SSettings::InitNight(QFormLayout *form)
{
    AddSection(form, tr("Night Download"));
    QStringList hours{kOff};
    for (int h = 0; h < 24; ++h)
        hours << QString::number(h);
    from = AddCombo(form, tr("From"), hours, kOff);
    till = AddCombo(form, tr("Till"), {kOff}, kOff);
    till->setEnabled(false);
    auto *note = new QLabel(QStringLiteral("<div>") + tr("Dl Warn.") + QStringLiteral("</div>"), Body());
    note->setWordWrap(true);
    form->addRow(note);
    connect(from, &QComboBox::currentTextChanged, this, &SSettings::OnFrom);
    connect(till, &QComboBox::currentTextChanged, this, &SSettings::OnTill);

    // The one control that acts while being built: the stored window is checked and handed on now.
    const int index = gSettings->dlfrom < 0 ? -1 : from->findText(QString::number(gSettings->dlfrom));
    if (index > 0) {
        from->setCurrentIndex(index);
    } else {
        startHour = -1;
        emit Schedule(-1, 0);
    }
}

void SSettings::InitNetwork(QFormLayout *form)
{
    AddSection(form, tr("Network Settings"));
    bufferLabel = new QLabel(Body());
    // Fixed, so the slider does not move while the number changes; wide enough for the longest text.
    bufferLabel->ensurePolished();
    ShowBuffer(99);
    bufferLabel->setFixedWidth(qMax(70, bufferLabel->sizeHint().width()));
    buffer = new WSlider(1, 99, gSettings->pcache, Body());
    ShowBuffer(buffer->value());
    form->addRow(bufferLabel, buffer);
    connect(buffer, &QSlider::valueChanged, this, &SSettings::ShowBuffer);
    // Only a released handle counts: the label follows every step, the store sees the final value once.
    connect(buffer, &QSlider::sliderReleased, this, [this] {
        gSettings->Set(SettingKeys::pcache, buffer->value());
    });
    AddCheck(form, tr("Download Low Complexity File"), SettingKeys::vlow);
}

void SSettings::InitVideo(QFormLayout *form)
{
    AddSection(form, tr("Video Settings"));
    AddCheck(form, tr("Render Video Using GPU"), SettingKeys::vgpu);

    auto *group = new QGroupBox(Body());
    group->setFlat(true);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(25);
    const QString names[3] = {tr("High"), tr("Medium"), tr("Low")};
    for (int quality = 1; quality <= 3; ++quality) {
        auto *button = new QRadioButton(names[quality - 1], group);
        button->setChecked(gSettings->vquality == quality);
        connect(button, &QRadioButton::clicked, this, [quality](bool checked) {
            if (!checked)
                return;
            gSettings->Set(SettingKeys::vquality, quality);
        });
        row->addWidget(button);
        qualities[quality - 1] = button;
    }
    row->addStretch();
    // The form moves a field under its label when the two do not fit side by side, but it leaves the
    // spacing between them out of that sum; counting it here keeps the buttons from being cut off in
    // the 350-pixel side bar.
    group->ensurePolished();
    group->setMinimumWidth(group->minimumSizeHint().width() + form->horizontalSpacing());
    form->addRow(tr("Quality"), group);
}

void SSettings::InitAudio(QFormLayout *form)
{
    AddSection(form, tr("Audio Settings"));

    // Listing the system's outputs loads the sound back end and asks the sound server (tens of ms, more under
    // load), which the window's first picture must not wait for: until the pane is first shown the row holds
    // the stored choice only.
    QStringList stored{kDefaultDevice};
    if (!gSettings->adevice.isEmpty() && gSettings->adevice != kDefaultDevice)
        stored << gSettings->adevice;
    device = AddCombo(form, tr("Device"), stored, gSettings->adevice);
    connect(device, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QString name = device->itemText(index);
        if (name == gSettings->adevice)
            return;
        gSettings->Set(SettingKeys::adevice, name);
    });

    sampleType = AddCombo(form, tr("Sample Type"),
                          {QStringLiteral("Auto"), QStringLiteral("Float"), QStringLiteral("Int16"),
                           QStringLiteral("Int32"), QStringLiteral("UInt8")},
                          gSettings->asample);
    connect(sampleType, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QString type = sampleType->itemText(index);
        if (type == gSettings->asample)
            return;
        gSettings->Set(SettingKeys::asample, type);
    });

    QStringList rates{QStringLiteral("Auto")};
    for (int rate : {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
        rates << QString::number(rate);
    sampleRate = AddCombo(form, tr("Sample Rate"), rates,
                          gSettings->arate == 0 ? QStringLiteral("Auto") : QString::number(gSettings->arate));
    connect(sampleRate, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const int rate = index == 0 ? 0 : sampleRate->itemText(index).toInt();
        if (rate == gSettings->arate)
            return;
        gSettings->Set(SettingKeys::arate, rate);
    });

    AddCheck(form, tr("Mono Audio"), SettingKeys::amono);
    AddCheck(form, tr("Amplify Audio"), SettingKeys::aamp);
}

void SSettings::InitActions(QFormLayout *form)
{
    reset = new QPushButton(tr("Reset Database"), Body());
    reset->setObjectName(QStringLiteral("reset"));
    reset->setFlat(true);
    reset->setCursor(Qt::PointingHandCursor);
    form->addRow(reset);
    connect(reset, &QPushButton::clicked, this, &SSettings::OnReset);
}

void SSettings::OnLanguage(const QString &name)
{
    if (name == gSettings->plang)
        return;
    gSettings->Set(SettingKeys::plang, name);
    auto *dialog = new WDialog(this);
    dialog->AddButton(tr("Later"));
    dialog->AddButton(tr("Restart"), [] {
        // Without a new instance quitting would just close the program; it stays open instead.
        if (Platform::StartDetached())
            QCoreApplication::quit();
    });
    dialog->ShowMessage(tr("Language Change Restart."), true);
}

void SSettings::OnFrom(const QString &text)
{
    if (text == kOff) {
        gSettings->Set(SettingKeys::dlfrom, -1);
        till->setEnabled(false);  // keeps its hours and selection for when the window comes back
        startHour = -1;
        emit Schedule(-1, 0);
        return;
    }
    const int hour = text.toInt();
    gSettings->Set(SettingKeys::dlfrom, hour);
    till->setEnabled(true);
    const QSignalBlocker blocker(till);
    till->clear();
    for (int h = hour + 1; h <= 24; ++h)
        till->addItem(QString::number(h));
    // A stored end that the list cannot show (below the start, or past midnight) becomes the nearest it can.
    const int end = qMin(qMax(gSettings->dltill, hour + 1), 24);
    gSettings->Set(SettingKeys::dltill, end);
    SelectText(till, QString::number(end));
    startHour = hour;
    emit Schedule(hour, end);
}

void SSettings::OnTill(const QString &text)
{
    bool ok = false;
    const int hour = text.toInt(&ok);
    if (!ok)
        return;
    gSettings->Set(SettingKeys::dltill, hour);
    emit Schedule(startHour, hour);
}

void SSettings::OnReset()
{
    auto *dialog = new WDialog(this);
    dialog->AddButton(tr("Cancel"));
    dialog->AddButton(QStringLiteral("Reset DB"), [] {
        ResetStore();
        Platform::StartDetached();
        QCoreApplication::quit();
    });
    dialog->ShowMessage(tr("Reset Database?"), true);
}

void SSettings::ShowBuffer(int megabytes)
{
    bufferLabel->setText(tr("Buffer") + QLatin1Char(' ') + QString::number(megabytes) + QStringLiteral("MB"));
}
