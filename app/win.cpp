#include "app/win.h"

#include "app/wdialog.h"
#include "store/store.h"

#include <QSqlError>

Win::Win(QWidget *parent) : QFrame(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setMinimumSize(400, 300);
    resize(1100, 650);
    show();
}

bool Win::DbError(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    auto *dialog = new WDialog(this);
    dialog->AddButton(tr("Reset APP"), [] { ResetStore(); });
    dialog->ShowMessage(QStringLiteral("<div>") + tr("DB %1 Error.").arg(int(error.type())) +
                            QStringLiteral("</div>") + error.databaseText() + QLatin1Char(' ') + error.driverText(),
                        true);
    return true;
}
