#pragma once
// Context-menu entry drawn as a label, so the style sheet's "QMenu QLabel" rules style it. GUI thread only.
#include <QWidgetAction>
#include <functional>

class QMenu;

class WAction : public QWidgetAction {
    Q_OBJECT
public:
    // Adds itself to menu; action runs when the entry is triggered.
    WAction(QMenu *menu, const QString &text, std::function<void()> action = {});
};
