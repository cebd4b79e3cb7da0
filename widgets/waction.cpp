/*
 * Makes a label-drawn menu entry, connects the optional callback to triggered and appends itself
 * to the menu.
 */
#include "widgets/waction.h"

#include <QLabel>
#include <QMenu>

WAction::WAction(QMenu *menu, const QString &text, std::function<void()> action) : QWidgetAction(menu)
{
    setText(text);
    setDefaultWidget(new QLabel(text));
    if (action)
        connect(this, &QAction::triggered, this, [action = std::move(action)] { action(); });
    menu->addAction(this);
}
