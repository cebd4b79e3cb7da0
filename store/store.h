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

namespace Store {

// One transaction on the store; rolled back when it goes without a successful Commit.
class Transaction {
public:
    Transaction();  // begins one; Active() tells whether the store agreed
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool Active() const { return active; }
    // False, with everything rolled back, when there was no transaction or the store refused it.
    bool Commit();

private:
    bool active = false;
};

// Runs steps (returning bool) in one transaction; false, with nothing kept, when any step or the commit
// fails.
template <typename Steps>
bool InTransaction(Steps steps)
{
    Transaction transaction;
    return transaction.Active() && steps() && transaction.Commit();
}

}  // namespace Store
