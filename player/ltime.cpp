/*
 * Formats the foot bar's time label. Only the duration picks the QTime format. Each setter stores
 * its clamped value and then rewrites the whole text, and a click switches between elapsed and
 * remaining time.
 */
#include "player/ltime.h"

#include <QMouseEvent>
#include <QTime>

LTime::LTime(QWidget *parent) : QLabel(parent), format(FormatFor(0))
{
    setText(QStringLiteral("00:00:00"));
    setFixedSize(110, 18);
    setStyleSheet(QStringLiteral("font-size: 14px"));
    setTextFormat(Qt::PlainText);
}

QString LTime::FormatFor(int seconds)
{
    // The format is chosen from the duration: 59 gives "ss", 599 gives "m:ss", 3599 gives "mm:ss",
    // and 3600 or more gives "h:mm:ss".
    if (seconds < 60)
        return QStringLiteral("ss");
    if (seconds < 600)
        return QStringLiteral("m:ss");
    if (seconds < 3600)
        return QStringLiteral("mm:ss");
    return QStringLiteral("h:mm:ss");
}

void LTime::SetDuration(int seconds)
{
    // A negative duration clamps to 0, so the format falls back to "ss".
    duration = qMax(0, seconds);
    format = FormatFor(duration);
    Rewrite();
}

void LTime::SetPosition(int seconds)
{
    position = qMax(0, seconds);
    Rewrite();
}

void LTime::SetRemaining(bool on)
{
    remaining = on;
    Rewrite();
}

void LTime::mouseReleaseEvent(QMouseEvent *event)
{
    // Any mouse release toggles between elapsed and remaining, then the base class still gets the
    // event.
    SetRemaining(!remaining);
    QLabel::mouseReleaseEvent(event);
}

QString LTime::TimeText(int seconds) const
{
    // Seconds are counted from midnight: 3725 becomes 01:02:05, printed as "1:02:05" under
    // "h:mm:ss".
    return QTime(0, 0).addSecs(seconds).toString(format);
}

void LTime::Rewrite()
{
    // A report past the end must not wrap round to "-23:59:59".
    const QString shown = remaining ? QStringLiteral("-") + TimeText(qMax(0, duration - position)) : TimeText(position);
    setText(shown + QLatin1Char('/') + TimeText(duration));
}
