/*
 * Each mouse release over the field opens the folder chooser at its current text; cancelling
 * leaves the text unchanged.
 */
#include "settings/efolder.h"

#include <QFileDialog>

EFolder::EFolder(QWidget *parent) : QLineEdit(parent) {}

void EFolder::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Select Folder"), text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        setText(folder);
}
