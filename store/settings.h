#pragma once
#include <QByteArray>
#include <QString>
#include <climits>
#include <tuple>
#include <type_traits>

class Settings;

// One stored setting: its key in "configs", the field that holds it, and for numbers the range a
// loaded value is brought into. The constants in SettingKeys are the one table of keys.
template <typename T>
struct SettingKey {
    const char *name;
    T Settings::*field;
    int least = INT_MIN;
    int most = INT_MAX;
};

// The user's preferences: the in-memory copy of the `configs` table, one field per key.
// Written only on the GUI thread; the playback threads read fields directly (plain values, no lock),
// picking up a change the next time they look.
class Settings {
public:
    Settings();  // defaults, then every known row of "configs"

    // Assigns the field and stores it under its key at once (a failed write keeps the value in memory).
    // The value's type is the key's, so a text never lands in a number.
    template <typename T>
    void Set(const SettingKey<T> &key, const typename std::common_type<T>::type &value)
    {
        this->*key.field = value;
        Save(key);
    }
    // Stores the field's present value (one that changed in memory first, like the rate and the volume).
    void Save(const SettingKey<bool> &key);
    void Save(const SettingKey<int> &key);
    void Save(const SettingKey<QString> &key);

    QString plang;
    bool ppause = false;
    bool pcont = true;
    int prate = 5;
    bool pratea = false;
    int pgain = 50;
    int pcache = 2;
    int dlfrom = -1;
    int dltill = 0;
    bool vlow = false;
    bool vgpu = false;
    int vquality = 1;
    QString adevice = QStringLiteral("Default Output Device");
    int arate = 0;
    QString asample = QStringLiteral("Auto");
    bool amono = false;
    bool aamp = false;
    QString psubs;  // caption language chosen in the player; empty: captions off

    bool ltr = true;  // layout direction of the installed translation; never stored

private:
    void Apply(const QString &key, const QByteArray &value);
};

namespace SettingKeys {

inline constexpr SettingKey<QString> plang{"plang", &Settings::plang};
inline constexpr SettingKey<bool> ppause{"ppause", &Settings::ppause};
inline constexpr SettingKey<bool> pcont{"pcont", &Settings::pcont};
inline constexpr SettingKey<int> prate{"prate", &Settings::prate};
inline constexpr SettingKey<bool> pratea{"pratea", &Settings::pratea};
inline constexpr SettingKey<int> pgain{"pgain", &Settings::pgain};
// Read-ahead ends at 100 MB; anything below 2 means the first step.
inline constexpr SettingKey<int> pcache{"pcache", &Settings::pcache, 1, 100};
inline constexpr SettingKey<int> dlfrom{"dlfrom", &Settings::dlfrom};
inline constexpr SettingKey<int> dltill{"dltill", &Settings::dltill};
inline constexpr SettingKey<bool> vlow{"vlow", &Settings::vlow};
inline constexpr SettingKey<bool> vgpu{"vgpu", &Settings::vgpu};
// Quality levels are 1 to 3.
inline constexpr SettingKey<int> vquality{"vquality", &Settings::vquality, 1, 3};
inline constexpr SettingKey<QString> adevice{"adevice", &Settings::adevice};
inline constexpr SettingKey<int> arate{"arate", &Settings::arate};
inline constexpr SettingKey<QString> asample{"asample", &Settings::asample};
inline constexpr SettingKey<bool> amono{"amono", &Settings::amono};
inline constexpr SettingKey<bool> aamp{"aamp", &Settings::aamp};
inline constexpr SettingKey<QString> psubs{"psubs", &Settings::psubs};

// Every key above: loading knows a row by these.
inline constexpr auto all = std::make_tuple(plang, ppause, pcont, prate, pratea, pgain, pcache, dlfrom, dltill,
                                            vlow, vgpu, vquality, adevice, arate, asample, amono, aamp, psubs);

}  // namespace SettingKeys

// The one process-wide settings object, created at start-up after the store opens.
extern Settings *gSettings;
