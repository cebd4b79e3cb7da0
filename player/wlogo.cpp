/*
 * Builds the idle page as a black column that keeps the logo, name and version together, centred
 * between two stretches that take up the spare height.
 */
#include "player/wlogo.h"

#include "base/brand.h"
#include "widgets/icons.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QVBoxLayout>

WLogo::WLogo(QWidget *parent)
    : QWidget(parent),
      logo(new QLabel(this)),
      name(new QLabel(QString::fromLatin1(Brand::appName), this)),
      version(new QLabel(tr("Version ") + QString::fromLatin1(Brand::appVersion), this))
{
    setAttribute(Qt::WA_StyledBackground);  // a plain QWidget draws no style-sheet background otherwise
    setStyleSheet(QStringLiteral("background: #000"));

    // Scaled for the screen's pixel ratio so the logo stays sharp on high-DPI displays.
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap picture = BrandPicture(QStringLiteral(":/skin/logo"));
    if (!picture.isNull()) {
        // The pixmap is scaled to 110 times the device pixel ratio and then tagged with that
        // ratio, so it paints at 110 logical pixels; at ratio 1.5 it holds 165 by 165 device
        // pixels.
        const int side = qRound(110 * ratio);
        picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        logo->setPixmap(picture);
    }
    // The label keeps its 110-pixel box even when the picture is missing, so the name and version
    // stay where they would be with a logo.
    logo->setFixedSize(110, 110);

    name->setFixedHeight(32);
    name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight:bold; height: 5px"));
    version->setStyleSheet(QStringLiteral("font-size: 15px"));

    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addStretch();
}
