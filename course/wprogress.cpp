/*
 * Draws a small progress indicator in one of two styles and keeps its accessible name, and for a
 * row mark its tooltip, in step with the share. SetShare clamps and stores the permille and the
 * done flag, sets the spoken text and repaints only on a change; State turns the stored values
 * into untouched, bar or check, and paintEvent draws from that state.
 */
#include "course/wprogress.h"

#include "base/brand.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kMarkWidth = 24;
constexpr int kMarkHeight = 13;
constexpr int kRowBar = 3;     // a row's bar is thin, so the row's text stays what catches the eye
constexpr int kCourseBar = 4;

}  // namespace

WProgress::WProgress(Style style, QWidget *parent) : QWidget(parent), style(style)
{
    setObjectName(QStringLiteral("progress"));
    // A row mark is fixed at 24 by 13; a course bar stretches across and keeps a fixed height.
    if (style == RowMark)
        setFixedSize(kMarkWidth, kMarkHeight);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Share and done already hold 0 and false here, so this only sets the first accessible name
    // and tooltip.
    SetShare(0, false);
}

void WProgress::SetShare(int permille, bool isDone)
{
    // Out-of-range input is clamped: 1200 becomes 1000 and -5 becomes 0.
    permille = std::clamp(permille, 0, 1000);
    const bool changed = permille != share || isDone != done;
    share = permille;
    done = isDone;
    // The percentage is share / 10 rounded down, so 457 reads as 45; a course bar never reads Done
    // or Untouched.
    const QString said = style == RowMark && done ? tr("Done.")
                         : share > 0 || style == CourseBar ? tr("Watched %1.").arg(share / 10)
                                                           : tr("Untouched.");
    setAccessibleName(said);
    if (style == RowMark)
        setToolTip(said);
    if (changed)
        update();
}

QString WProgress::State() const
{
    if (style == RowMark && done)
        return QStringLiteral("check");
    // A course bar at share 0 is still a bar, drawn as an empty track.
    return style == RowMark && share == 0 ? QStringLiteral("untouched") : QStringLiteral("bar");
}

QSize WProgress::sizeHint() const
{
    // A course bar asks for 8 pixels of height, the bar thickness plus 4.
    return style == RowMark ? QSize(kMarkWidth, kMarkHeight) : QSize(100, kCourseBar + 4);
}

void WProgress::paintEvent(QPaintEvent *)
{
    const QString state = State();
    // An untouched row mark paints nothing at all.
    if (state == QLatin1String("untouched"))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The title colour reads on the side bar and on the current row alike; the track darkens either.
    const QColor accent = QColor(QLatin1String(Brand::titleColor));

    if (state == QLatin1String("check")) {
        // A check mark the height of the kind icon, centred in the mark's place.
        const qreal side = kMarkHeight - 2;
        // side is 11, so on the 24 by 13 mark the box starts at 6.5, 1.
        const QRectF box(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.12, box.top() + side * 0.55);
        tick.lineTo(box.left() + side * 0.40, box.top() + side * 0.82);
        tick.lineTo(box.left() + side * 0.90, box.top() + side * 0.20);
        painter.setPen(QPen(accent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
        return;
    }

    const int thickness = style == RowMark ? kRowBar : kCourseBar;
    const int margin = style == RowMark ? 3 : 0;
    // For a row mark the track is 24 minus 2 times 3, 18 wide and 3 thick.
    const QRectF track(margin, (height() - thickness) / 2.0, width() - 2 * margin, thickness);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    painter.drawRoundedRect(track, thickness / 2.0, thickness / 2.0);
    if (share <= 0)
        return;
    // At least a dot, so that a started item never looks untouched.
    const qreal filled = std::max<qreal>(thickness, track.width() * share / 1000.0);
    QRectF fill = track;
    fill.setWidth(filled);
    // In a right-to-left layout the fill is moved so it grows from the right end of the track.
    if (isRightToLeft())
        fill.moveRight(track.right());
    painter.setBrush(accent);
    painter.drawRoundedRect(fill, thickness / 2.0, thickness / 2.0);
}
