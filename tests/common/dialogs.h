#pragma once
// Finding and driving the program's dialogs from a test.
#include <QList>
#include <QString>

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

}  // namespace testdialogs
