#pragma once
#include <QByteArray>
#include <QSqlQuery>
#include <QString>

// The user's preferences: the in-memory copy of the `configs` table, one field per key.
// Written only on the GUI thread; the playback threads read fields directly (plain values, no lock),
// picking up a change the next time they look.
class Settings {
public:
    Settings();  // defaults, then every known row of "configs"

    void SaveInt(const QString &key, qint64 value);
    void SaveText(const QString &key, const QByteArray &value);
    void SetLanguage(const QString &name);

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

    QSqlQuery query;
};

// The one process-wide settings object, created at start-up after the store opens.
extern Settings *gSettings;
