/*
 * Builds fixed-size flat icon buttons that never take keyboard focus. Their icons come from
 * resource SVGs through ResourceIcon, and SetIconName records the requested name even when no icon
 * is found, so IconName reports what was asked for.
 */
#include "widgets/bbutton.h"

#include <QFile>

BButton::BButton(const QString &iconName, const QString &toolTip, int iconSize, int width, int height,
                 int bottomPadding, QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setToolTip(toolTip);
    // For example, a width of 24 with height 0 gives a 24 by 24 button.
    setFixedSize(width, height ? height : width);
    SetIconName(iconName);
    setIconSize(QSize(iconSize, iconSize));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (bottomPadding)
        setStyleSheet(QStringLiteral("QPushButton {padding-bottom: %1}").arg(bottomPadding));
}

void BButton::SetIconName(const QString &name)
{
    iconName = name;
    setIcon(ResourceIcon(name));
}

QIcon BButton::ResourceIcon(const QString &name)
{
    // For example, the name "arrow" looks for ":/img/arrow.svg".
    const QString path = QStringLiteral(":/img/") + name + QStringLiteral(".svg");
    // QIcon would accept a missing file and draw nothing; a null icon says so plainly.
    if (name.isEmpty() || !QFile::exists(path))
        return QIcon();
    return QIcon(path);
}
