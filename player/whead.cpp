/*
 * Builds the player page's head bar: a flat application button on the left and, after a stretch,
 * six window buttons whose clicks are forwarded as WHead's own signals. SetWindowState swaps
 * Maximize, Normalize and Full Screen by visibility, and SetPinned switches the pin icon.
 */
#include "player/whead.h"

#include "base/brand.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QIcon>

WHead::WHead(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("HEAD"));
    setFixedHeight(70);
    setStyleSheet(QStringLiteral("#HEAD {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                                 "stop: 0 rgba(0, 0, 0, 0.8), stop: 1 rgba(0, 0, 0, 0));}"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 15, 15, 23);
    row->setSpacing(0);

    app = new QPushButton(AppIcon(), QString::fromLatin1(Brand::appName), this);
    app->setIconSize(QSize(32, 32));
    app->setFlat(true);
    app->setStyleSheet(QStringLiteral("color: #FFF; font-weight: bold; font-size: 16px; margin-right:5px;"));
    app->setCursor(Qt::PointingHandCursor);
    app->setFocusPolicy(Qt::NoFocus);
    row->addWidget(app);
    row->addStretch();
    connect(app, &QPushButton::clicked, this, &WHead::AppClicked);

    pin = AddButton(QStringLiteral("pin"), tr("Always on Top"), &WHead::PinClicked);
    min = AddButton(QStringLiteral("min"), tr("Minimize"), &WHead::MinimizeClicked);
    max = AddButton(QStringLiteral("max"), tr("Maximize"), &WHead::MaximizeClicked);
    norm = AddButton(QStringLiteral("norm"), tr("Normalize"), &WHead::NormalizeClicked);
    full = AddButton(QStringLiteral("full"), tr("Full Screen"), &WHead::FullScreenClicked);
    close = AddButton(QStringLiteral("close"), tr("Exit"), &WHead::CloseClicked);
    // Normalize shows only once SetWindowState reports a maximised or full-screen window.
    norm->hide();
}

BButton *WHead::AddButton(const QString &icon, const QString &toolTip, void (WHead::*clicked)())
{
    auto *button = new BButton(icon, toolTip, 16, 26, 26, 0, this);
    // layout() is the row made in the constructor, so buttons land after the stretch in call
    // order, which is their order on screen.
    layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, clicked);
    return button;
}

void WHead::SetPinned(bool on)
{
    pinned = on;
    pin->SetIconName(on ? QStringLiteral("pin_on") : QStringLiteral("pin"));
}

void WHead::SetWindowState(bool maximised, bool fullScreen)
{
    // Maximised but not full screen shows Normalize and Full Screen and hides Maximize.
    norm->setVisible(maximised || fullScreen);
    max->setVisible(!maximised);
    full->setVisible(!fullScreen);
}
