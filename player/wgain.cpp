#include "player/wgain.h"

#include "widgets/svgiconengine.h"

#include <QFile>
#include <QHBoxLayout>
#include <QIcon>

#include <utility>

namespace {

const QString firstWave = QStringLiteral("opacity: 1;");
const QString secondWave = QStringLiteral("opacity: 0;");

QString Opacity(double value)
{
    return QStringLiteral("opacity: %1;").arg(qBound(0.0, value, 1.0));
}

QString ReadIcon()
{
    QFile file(QStringLiteral(":/img/volume.svg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

WGain::WGain(QWidget *parent)
    : QWidget(parent),
      mute(new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 42, 14, this)),
      slider(new WSlider(0, 100, 50, this)),
      svg(ReadIcon())
{
    setFixedSize(restWidth, 42);
    slider->setFixedHeight(28);
    slider->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(mute);
    // Level with the icon, which the button's bottom padding lifts into its upper 28 pixels.
    row->addWidget(slider, 1, Qt::AlignTop);

    connect(mute, &QPushButton::clicked, this, &WGain::ToggleMute);
    connect(slider, &QSlider::valueChanged, this, &WGain::RedrawIcon);
    RedrawIcon(slider->value());
}

QString WGain::IconSvg(int value) const
{
    // Both marks are located in the original text, then replaced from the back: replacing one first
    // could create a second copy of the other.
    struct Edit {
        int at;
        int length;
        QString text;
    };
    Edit edits[] = {{svg.indexOf(firstWave), int(firstWave.size()), Opacity(value / 50.0)},
                    {svg.indexOf(secondWave), int(secondWave.size()), Opacity((value - 50) / 50.0)}};
    if (edits[0].at < edits[1].at)
        std::swap(edits[0], edits[1]);
    QString text = svg;
    for (const Edit &edit : edits)
        if (edit.at >= 0)
            text.replace(edit.at, edit.length, edit.text);
    return text;
}

void WGain::ToggleMute()
{
    slider->setValue(slider->value() <= 0 ? 50 : 0);
}

void WGain::RedrawIcon(int value)
{
    if (svg.isEmpty())
        return;  // no resource: the button keeps whatever icon it has
    mute->setIcon(QIcon(new SVGIconEngine(IconSvg(value).toUtf8())));
}

void WGain::enterEvent(QEvent *event)
{
    setFixedWidth(hoverWidth);
    slider->show();
    QWidget::enterEvent(event);
}

void WGain::leaveEvent(QEvent *event)
{
    slider->hide();
    setFixedWidth(restWidth);
    QWidget::leaveEvent(event);
}
