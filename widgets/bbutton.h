#pragma once
// Flat icon button with a tool tip; icons come from ":/img/<name>.svg". GUI thread only.
#include <QIcon>
#include <QPushButton>

class BButton : public QPushButton {
    Q_OBJECT
public:
    // height 0 makes the button square; bottomPadding 0 leaves the padding to the style sheet.
    BButton(const QString &iconName, const QString &toolTip, int iconSize, int width, int height = 0,
            int bottomPadding = 0, QWidget *parent = nullptr);

    // Switches to another icon of ":/img/"; a name without a resource leaves the button without an icon.
    void SetIconName(const QString &iconName);
    QString IconName() const { return iconName; }

    // The icon ":/img/<name>.svg", or a null icon when there is no such resource.
    static QIcon ResourceIcon(const QString &iconName);

private:
    QString iconName;
};
