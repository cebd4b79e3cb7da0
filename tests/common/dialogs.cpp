/*
 * Finds and drives the program's dialogs in tests. Open collects the visible WDialog top-level
 * windows, which Text, Button and CloseAll then read, search or delete. OnChooser polls every 20
 * ms until a QFileDialog is visible and hands it to a callback, where View and PickFolder inspect
 * and answer it.
 */
#include "tests/common/dialogs.h"

#include "widgets/wdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace testdialogs {

QList<WDialog *> Open()
{
    QList<WDialog *> dialogs;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<WDialog *>(w); d && d->isVisible())
            dialogs << d;
    return dialogs;
}

QString Text(WDialog *dialog)
{
    // The first visible label not named head is taken as the message, so child order decides
    // between several.
    for (auto *label : dialog->findChildren<QLabel *>())
        if (label->objectName() != QLatin1String("head") && label->isVisible())
            return label->text();
    return QString();
}

QPushButton *Button(WDialog *dialog, const QString &text)
{
    // The text must match exactly, including any mnemonic ampersand.
    for (auto *button : dialog->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}

void CloseAll()
{
    for (WDialog *d : Open())
        delete d;
}

void OnChooser(std::function<void(QFileDialog *)> act)
{
    // The timer has no parent and deletes itself only after it finds a chooser.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *chooser = qobject_cast<QFileDialog *>(w); chooser && chooser->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(chooser);
                return;
            }
    });
    poll->start(20);
}

ChooserView View(QFileDialog *chooser)
{
    ChooserView view;
    view.title = chooser->windowTitle();
    view.folder = chooser->directory().absolutePath();
    // Of the four file modes, this leaves only Directory.
    view.foldersOnly = chooser->testOption(QFileDialog::ShowDirsOnly) && chooser->fileMode() != QFileDialog::AnyFile &&
                       chooser->fileMode() != QFileDialog::ExistingFile &&
                       chooser->fileMode() != QFileDialog::ExistingFiles;
    return view;
}

void PickFolder(QFileDialog *chooser, const QString &folder)
{
    chooser->setDirectory(folder);
    // The name field is cleared so that accepting takes the directory itself and not a leftover
    // file name.
    if (auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->clear();
    static_cast<QDialog *>(chooser)->accept();
}

}  // namespace testdialogs
