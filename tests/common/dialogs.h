#pragma once
// Finding and driving the program's dialogs from a test.
#include <QList>
#include <QString>
#include <functional>

class QFileDialog;
class QPushButton;
class WDialog;

namespace testdialogs {

// The dialogs that are open now, newest last.
QList<WDialog *> Open();
// The text of the dialog's message (its body label).
QString Text(WDialog *dialog);
// The dialog's button with this text, or null.
QPushButton *Button(WDialog *dialog, const QString &text);
// Deletes every open dialog.
void CloseAll();
// Waits, on the event loop, for the next folder chooser to show and hands it to act, which accepts or
// rejects it: the chooser runs its own modal loop, so the test cannot reach it after the call that opens it.
void OnChooser(std::function<void(QFileDialog *)> act);

// What a folder chooser shows: its title, the folder it opened at, and whether it offers folders only.
struct ChooserView {
    QString title;
    QString folder;
    bool foldersOnly = false;
};
ChooserView View(QFileDialog *chooser);
// Goes into folder and accepts, as the chooser's own "Choose" does: the folder is picked.
void PickFolder(QFileDialog *chooser, const QString &folder);

}  // namespace testdialogs
