#pragma once
#include <QString>

// The store: one SQLite file, "qv5.db" in the per-user local data folder, on the default connection.
// GUI thread only.

// Opens or creates the store, importing an older "qv.db" once. False when the file cannot be opened or
// is not a database; such a file is left exactly as it is.
bool OpenStore();

// The folder that holds the store ($XDG_DATA_HOME/Lumora on Linux), and the store file in it.
QString StoreFolder();
QString StoreFile();

// Closes the store and deletes its file; the caller then starts a fresh instance of the program and
// quits this one (Platform::StartDetached), which then opens a new store.
void ResetStore();
