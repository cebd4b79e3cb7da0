/*
 * Holds the pictures and font metrics that several widgets share. BuildIconMap fills the global
 * iconMap from resource SVGs, BrandPicture and AppIcon read PNG resources, and MeasuringFont
 * builds its metrics on the first call. iconMap stays empty until BuildIconMap runs.
 */
#include "widgets/icons.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>
#include <algorithm>
#include <cmath>

QMap<QString, QPixmap> iconMap;

namespace {

QPixmap RenderIcon(const QString &path, int side, bool turned = false)
{
    QPixmap pixmap(side, side);
    // The transparent fill makes a missing or invalid SVG give an empty transparent square.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    // A half turn flips an arrow, so one SVG serves both directions.
    return turned ? pixmap.transformed(QTransform().rotate(180)) : pixmap;
}

}  // namespace

void BuildIconMap()
{
    // Kind icons are 13 pixels and arrows 15. "dw" and "db" are the turned versions of "uw" and
    // "ub". Insert replaces existing keys, so a second call renders everything again.
    for (const char *key : {"vid", "aud", "exm", "txt", "dls", "lock"})
        iconMap.insert(QLatin1String(key), RenderIcon(QStringLiteral(":/img/%1.svg").arg(QLatin1String(key)), 13));
    iconMap.insert(QStringLiteral("uw"), RenderIcon(QStringLiteral(":/img/arrow.svg"), 15));
    iconMap.insert(QStringLiteral("dw"), RenderIcon(QStringLiteral(":/img/arrow.svg"), 15, true));
    iconMap.insert(QStringLiteral("ub"), RenderIcon(QStringLiteral(":/img/arrow_b.svg"), 15));
    iconMap.insert(QStringLiteral("db"), RenderIcon(QStringLiteral(":/img/arrow_b.svg"), 15, true));
}

QPixmap BrandPicture(const QString &path)
{
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);  // the built-in PNG reader, no plugin and no MIME lookup
    return QPixmap::fromImage(reader.read());
}

QIcon AppIcon()
{
    // Static, so the resource is read only on the first call.
    static const QIcon icon(BrandPicture(QStringLiteral(":/skin/icon")));
    return icon;
}

const QFontMetrics &MeasuringFont()
{
    // Size scales linearly from a 100-point probe. If the average character is 50 pixels wide at
    // 100 points, the size is floor(78 / 50 * 100) = 156 points. A zero average falls back to 78
    // points, and max keeps the size at least 1.
    static const QFontMetrics metrics = [] {
        QFont probe(QStringLiteral("qvfont"));
        probe.setPointSize(100);
        const int average = QFontMetrics(probe).averageCharWidth();
        QFont font(QStringLiteral("qvfont"));
        font.setPointSize(average > 0 ? std::max(1, int(std::floor(78.0 / average * 100))) : 78);
        return QFontMetrics(font);
    }();
    return metrics;
}
