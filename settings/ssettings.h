#pragma once
// The settings pane of the side bar: a form of five sections and the database reset. Every control
// writes its key to the store the moment the user changes it; there is no apply step. GUI thread only.
#include "store/settings.h"
#include "widgets/wpane.h"

#include <QPair>
#include <QStringList>
#include <functional>

class BButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class WSlider;

class SSettings : public WPane {
    Q_OBJECT
public:
    // schedule is connected to Schedule before the form is built, so it also hears the window that the
    // stored settings give at build time.
    explicit SSettings(QWidget *parent = nullptr, const std::function<void(int, int)> &schedule = {});

    // The audio outputs the device row offers after "Default Output Device": the system's outputs of the
    // realm "default", in the system's order.
    static QStringList OutputDevices();
    // Whether the device row holds the system's outputs yet: they are listed when the pane is first shown.
    bool DevicesListed() const { return devicesListed; }

    // The night download window the stored settings give, the one the pane hands on when it is built:
    // (start hour, end hour), or (-1, 0) when off. Writes nothing.
    static QPair<int, int> StoredWindow();

    int StartHour() const { return startHour; }

    BButton *HelpButton() const { return helpButton; }
    QComboBox *LanguageBox() const { return language; }
    QComboBox *FromBox() const { return from; }
    QComboBox *TillBox() const { return till; }
    QComboBox *DeviceBox() const { return device; }
    QComboBox *SampleTypeBox() const { return sampleType; }
    QComboBox *SampleRateBox() const { return sampleRate; }
    WSlider *BufferSlider() const { return buffer; }
    QLabel *BufferLabel() const { return bufferLabel; }
    QRadioButton *QualityButton(int quality) const { return qualities[qBound(1, quality, 3) - 1]; }
    // The check box that writes key ("pcont", "ppause", "vlow", "vgpu", "amono", "aamp"), or null.
    QCheckBox *CheckBox(const QString &key) const;
    QPushButton *ResetButton() const { return reset; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

signals:
    // The night download window for the downloads pane: (start hour, end hour), or (-1, 0) when off.
    void Schedule(int from, int till);

private:
    void InitGeneral(QFormLayout *form);
    void InitNight(QFormLayout *form);
    void InitNetwork(QFormLayout *form);
    void InitVideo(QFormLayout *form);
    void InitAudio(QFormLayout *form);
    void InitActions(QFormLayout *form);
    void ListDevices();

    void AddSection(QFormLayout *form, const QString &title, bool first = false);
    QCheckBox *AddCheck(QFormLayout *form, const QString &label, const SettingKey<bool> &key);
    QComboBox *AddCombo(QFormLayout *form, const QString &label, const QStringList &items, const QString &current);

    void OnLanguage(const QString &name);
    void OnFrom(const QString &text);
    void OnTill(const QString &text);
    void OnReset();
    void ShowBuffer(int megabytes);

    int startHour = -1;  // -1 while the night download is off
    bool devicesListed = false;

    BButton *helpButton;
    QComboBox *language = nullptr;
    QComboBox *from = nullptr;
    QComboBox *till = nullptr;
    QComboBox *device = nullptr;
    QComboBox *sampleType = nullptr;
    QComboBox *sampleRate = nullptr;
    WSlider *buffer = nullptr;
    QLabel *bufferLabel = nullptr;
    QRadioButton *qualities[3] = {};
    QList<QPair<QString, QCheckBox *>> checks;
    QPushButton *reset = nullptr;
};
