#pragma once
#include <QString>
#include <QTemporaryDir>

// A private data folder for one test: points XDG_DATA_HOME at a fresh temporary folder, so the store
// lives in <temp>/Lumora/qv5.db, and closes the default connection again when it goes.
class TempStore {
public:
    TempStore();
    ~TempStore();

    QString dataHome() const { return dir.path(); }
    QString storeFolder() const;  // <temp>/Lumora
    QString storeFile() const;    // <temp>/Lumora/qv5.db

    // Opens the store and loads the global settings object.
    bool Open();

private:
    QTemporaryDir dir;
    QByteArray oldDataHome;
};

// Closes and forgets the default connection, and the settings object loaded from it.
void CloseDefaultStore();
