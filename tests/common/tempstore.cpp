/*
 * Gives each test a throwaway data home: the constructor closes any open default store and points
 * XDG_DATA_HOME at the temporary folder, Open opens the store there and replaces the global
 * settings, and the destructor closes everything and restores the old variable.
 */
#include "tests/common/tempstore.h"

#include "store/settings.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>

TempStore::TempStore() : oldDataHome(qgetenv("XDG_DATA_HOME"))
{
    CloseDefaultStore();
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    if (QCoreApplication::applicationName().isEmpty() || QCoreApplication::applicationName() != "Lumora")
        QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
}

TempStore::~TempStore()
{
    CloseDefaultStore();
    qputenv("XDG_DATA_HOME", oldDataHome);
}

QString TempStore::storeFolder() const
{
    return QDir(dir.path()).filePath(QStringLiteral("Lumora"));
}

QString TempStore::storeFile() const
{
    return QDir(storeFolder()).filePath(QStringLiteral("qv5.db"));
}

bool TempStore::Open()
{
    if (!OpenStore())
        return false;
    delete gSettings;
    gSettings = new Settings;
    return true;
}

void CloseDefaultStore()
{
    delete gSettings;
    gSettings = nullptr;
    if (!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        return;
    {
        // Scoped so this handle is released before removeDatabase, which Qt warns about while a
        // handle to the connection is still alive.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}
