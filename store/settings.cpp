#include "store/settings.h"

#include <QVariant>
#include <algorithm>

Settings *gSettings = nullptr;

namespace {

int ToInt(const QByteArray &value)
{
    return value.trimmed().toInt();  // non-numbers give 0
}

}  // namespace

Settings::Settings()
{
    if (!query.exec(QStringLiteral("SELECT * FROM configs")))
        return;
    while (query.next())
        Apply(query.value(0).toString(), query.value(1).toByteArray());
    query.finish();
}

void Settings::Apply(const QString &key, const QByteArray &value)
{
    struct BoolKey { const char *key; bool Settings::*field; };
    struct IntKey { const char *key; int Settings::*field; };
    struct TextKey { const char *key; QString Settings::*field; };
    static const BoolKey bools[] = {
        {"ppause", &Settings::ppause}, {"pcont", &Settings::pcont}, {"pratea", &Settings::pratea},
        {"vlow", &Settings::vlow}, {"vgpu", &Settings::vgpu}, {"amono", &Settings::amono}, {"aamp", &Settings::aamp}};
    static const IntKey ints[] = {
        {"prate", &Settings::prate}, {"pgain", &Settings::pgain}, {"pcache", &Settings::pcache},
        {"dlfrom", &Settings::dlfrom}, {"dltill", &Settings::dltill}, {"vquality", &Settings::vquality},
        {"arate", &Settings::arate}};
    static const TextKey texts[] = {
        {"plang", &Settings::plang}, {"adevice", &Settings::adevice}, {"asample", &Settings::asample},
        {"psubs", &Settings::psubs}};

    for (const auto &b : bools)
        if (key == QLatin1String(b.key)) {
            this->*b.field = ToInt(value) != 0;
            return;
        }
    for (const auto &i : ints)
        if (key == QLatin1String(i.key)) {
            this->*i.field = ToInt(value);
            if (i.field == &Settings::vquality || i.field == &Settings::pcache) {
                // Quality levels end at 3 and the buffer at 100 MB; anything below 2 means the first step.
                int &v = this->*i.field;
                v = std::min(v, i.field == &Settings::vquality ? 3 : 100);
                if (v < 2)
                    v = 1;
            }
            return;
        }
    for (const auto &t : texts)
        if (key == QLatin1String(t.key)) {
            this->*t.field = QString::fromUtf8(value);
            return;
        }
}

void Settings::SaveInt(const QString &key, qint64 value)
{
    SaveText(key, QByteArray::number(value));
}

void Settings::SaveText(const QString &key, const QByteArray &value)
{
    query.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    query.addBindValue(key);
    query.addBindValue(value);
    query.exec();  // a failed write keeps the in-memory value and the old row
    query.finish();
}

void Settings::SetLanguage(const QString &name)
{
    plang = name;
    SaveText(QStringLiteral("plang"), name.toUtf8());
}
