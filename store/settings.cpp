/*
 * Loads the configs rows into the settings object and writes single fields back. Each row's key is
 * matched by name against the key table, then the Load overload for that key's type converts the
 * value into the member the key points at. Save writes a field in the text form that Load reads
 * back.
 */
#include "store/settings.h"

#include "store/configs.h"

#include <algorithm>

Settings *gSettings = nullptr;

namespace {

int ToInt(const QByteArray &value)
{
    return value.trimmed().toInt();  // non-numbers give 0
}

bool Load(Settings *settings, const SettingKey<bool> &key, const QByteArray &value)
{
    // Any nonzero number counts as true, so "2" gives true and "abc" gives false.
    settings->*key.field = ToInt(value) != 0;
    return true;
}

bool Load(Settings *settings, const SettingKey<int> &key, const QByteArray &value)
{
    // Example: a pcache row of "250" becomes 100 and "0" becomes 1. Keys without a range keep the
    // full int range.
    settings->*key.field = std::clamp(ToInt(value), key.least, key.most);
    return true;
}

bool Load(Settings *settings, const SettingKey<QString> &key, const QByteArray &value)
{
    settings->*key.field = QString::fromUtf8(value);
    return true;
}

}  // namespace

Settings::Settings()
{
    QVector<QPair<QString, QByteArray>> rows;
    if (!Store::Configs::All(&rows))
        return;  // the defaults stay
    for (const auto &row : qAsConst(rows))
        Apply(row.first, row.second);
}

// The fold stops at the first key whose name matches, because every Load returns true.
void Settings::Apply(const QString &key, const QByteArray &value)
{
    // Rows of other keys ("ver", "client", ...) are left alone.
    std::apply([&](const auto &...keys) { ((key == QLatin1String(keys.name) && Load(this, keys, value)) || ...); },
               SettingKeys::all);
}

void Settings::Save(const SettingKey<bool> &key)
{
    Store::Configs::Put(QLatin1String(key.name), this->*key.field ? QByteArray("1") : QByteArray("0"));
}

void Settings::Save(const SettingKey<int> &key)
{
    Store::Configs::Put(QLatin1String(key.name), QByteArray::number(this->*key.field));
}

void Settings::Save(const SettingKey<QString> &key)
{
    Store::Configs::Put(QLatin1String(key.name), (this->*key.field).toUtf8());
}
