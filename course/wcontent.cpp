/*
 * Implements the item row as a record that exists before its widgets do: the constructor keeps
 * only the entry's fields and the lowercased search keys, BuildRow makes the line of name,
 * progress mark, lock, time and icon when first needed, and BuildDesc adds the description only
 * when the row becomes current or its label is asked for. Progress lives in the record as
 * thousandths; SetWatched refreshes the mark and, when Done flips, the segment and pane recount.
 * SetCurrent calls the pane before it styles the row and holds the segment open. A left click, or
 * Enter on the pane's resume row, goes to the pane's RequestOpen.
 */
#include "course/wcontent.h"

#include "base/brand.h"
#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/ldesc.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wprogress.h"
#include "course/wsegment.h"
#include "store/progress.h"
#include "store/settings.h"
#include "widgets/icons.h"
#include "widgets/richtext.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTime>
#include <QVBoxLayout>

namespace {

// A left-to-right mark without settings or in a left-to-right interface, a right-to-left mark
// otherwise; as the first strong character of a label it sets the paragraph direction, so text
// that opens with a neutral like "12. " still follows the interface.
QString DirectionMark()
{
    return (!gSettings || gSettings->ltr) ? QStringLiteral("\u200E") : QStringLiteral("\u200F");
}

}  // namespace

WContent::WContent(SCourse *pane, const QJsonObject &entry, int number, ItemKind kind, int duration,
                   qint64 shownSeconds, QWidget *parent)
    : WSearch(parent),
      kind(kind),
      duration(duration),
      id(CourseDoc::IdBytes(entry.value(QLatin1String("_id")).toString())),
      type(entry.value(QLatin1String("type")).toString()),
      name(entry.value(QLatin1String("name")).toString()),
      pane(pane),
      number(number),
      shownSeconds(shownSeconds),
      desc(entry.value(QLatin1String("desc")).toString())
{
    // Lowercased once here so that searching a course of thousands of rows never has to recase
    // them.
    nameKey = name.toLower();
    descKey = desc.toLower();
    // Without a pane the folder stays null and BuildDesc filters the description without a picture
    // folder.
    if (pane)
        pictureFolder = pane->Folder().filePath(QStringLiteral("data"));
}

void WContent::BuildRow()
{
    // nameLabel doubles as the built flag, so every accessor may call BuildRow again at no cost.
    if (nameLabel)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 6, 15, 6);
    layout->setSpacing(0);

    auto *line = new QWidget(this);
    line->setCursor(Qt::PointingHandCursor);
    auto *lineLayout = new QHBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(0);

    nameLabel = new QLabel(line);
    nameLabel->setObjectName(QStringLiteral("name"));
    // Shortened with an ellipsis beyond 2300 pixels of the measuring font; the tool tip keeps the
    // full name.
    nameLabel->setText(DirectionMark() + MeasuringFont().elidedText(NumberedName(), Qt::ElideRight, 2300));
    nameLabel->setToolTip(name);
    lineLayout->addWidget(nameLabel);
    lineLayout->addStretch();

    mark = new WProgress(WProgress::RowMark, line);
    lineLayout->addWidget(mark);
    // Shows a share set through SetWatched before the row existed.
    ShowProgress();

    if (gate) {
        lockLabel = new QLabel(line);
        lockLabel->setObjectName(QStringLiteral("lock"));
        lockLabel->setPixmap(iconMap.value(QStringLiteral("lock")));
        lockLabel->setContentsMargins(4, 0, 4, 0);
        // Rich text, so that an exam name holding markup characters shows as written.
        lockLabel->setToolTip(QStringLiteral("<p>") + tr("Locked %1.").arg(gate->name.toHtmlEscaped()) +
                              QStringLiteral("</p>"));
        lineLayout->addWidget(lockLabel);
        // The lock hides when the exam is passed; the direct call below matches the state at build
        // time.
        connect(gate, &WExam::PassedChanged, this, &WContent::ShowLock);
        ShowLock();
    }

    // Zero or less means no label, and TimeLabel then returns null.
    if (shownSeconds > 0) {
        timeLabel = new QLabel(DurationText(shownSeconds), line);
        timeLabel->setObjectName(QStringLiteral("time"));
        timeLabel->setContentsMargins(4, 3, 4, 0);
        lineLayout->addWidget(timeLabel);
    }

    iconLabel = new QLabel(line);
    iconLabel->setPixmap(iconMap.value(type));
    lineLayout->addWidget(iconLabel);
    layout->addWidget(line);
}

void WContent::BuildDesc()
{
    // descState keeps the outcome, so a blank description is parsed only once and the label is
    // never made twice.
    if (descState != DescUnknown)
        return;
    // The row's layout must exist before the description can be added to it.
    BuildRow();
    descState = IsBlank(desc) ? DescBlank : DescShown;
    if (descState == DescBlank)
        return;
    descLabel = new LDesc(this);
    descLabel->setObjectName(QStringLiteral("desc"));
    // Publisher text: pictures only from the course's data folder, links only to the web and mail.
    const QString shown = pictureFolder.isNull() ? RichText::Safe(desc) : RichText::Safe(desc, QDir(pictureFolder));
    descLabel->setText(QStringLiteral("<style>a {color: ") + QLatin1String(Brand::linkColor) +
                       QStringLiteral("}</style><div style='line-height: 1.1;'>") + DirectionMark() + shown +
                       QStringLiteral("</div>"));
    descLabel->setContentsMargins(0, 5, 0, 0);
    connect(descLabel, &QLabel::linkActivated, descLabel, [](const QString &link) { RichText::OpenLink(QUrl(link)); });
    layout()->addWidget(descLabel);
    // The label may be made through DescLabel while the row is not current; it then stays hidden.
    descLabel->setVisible(current);
}

QLabel *WContent::NameLabel()
{
    BuildRow();
    return nameLabel;
}

QLabel *WContent::TimeLabel()
{
    BuildRow();
    return timeLabel;
}

QLabel *WContent::IconLabel()
{
    BuildRow();
    return iconLabel;
}

QLabel *WContent::LockLabel()
{
    BuildRow();
    return lockLabel;
}

bool WContent::Locked() const
{
    return gate && !gate->passed;
}

void WContent::ShowLock()
{
    if (lockLabel)
        lockLabel->setVisible(Locked());
}

QLabel *WContent::DescLabel()
{
    BuildDesc();
    return descLabel;
}

bool WContent::Done() const
{
    // Only an item of kind Exam is a WExam, which the cast depends on.
    if (kind == ItemKind::Exam)
        return static_cast<const WExam *>(this)->passed;
    return watched >= Progress::kDonePermille;
}

void WContent::SetWatched(int permille)
{
    // Out-of-range shares are clamped; an unchanged value returns before anything is redrawn or
    // recounted.
    permille = qBound(0, permille, Progress::kWhole);
    if (permille == watched)
        return;
    // Taken before the change, so that only a real crossing of the done line notifies the segment
    // and pane.
    const bool wasDone = Done();
    watched = permille;
    ShowProgress();
    if (Done() != wasDone)
        DoneChanged();
}

void WContent::ShowProgress()
{
    // An exam's mark is all or nothing, by its passed state rather than by watched.
    if (mark)
        mark->SetShare(kind == ItemKind::Exam ? (Done() ? Progress::kWhole : 0) : watched, Done());
}

void WContent::DoneChanged()
{
    if (segment)
        segment->CountDone();
    if (pane)
        pane->ItemDoneChanged(this);
}

WProgress *WContent::Mark()
{
    BuildRow();
    return mark;
}

QString WContent::NumberedName() const
{
    return QString::number(number) + QStringLiteral(". ") + name;
}

QString WContent::IdHex() const
{
    return CourseDoc::IdHex(id);
}

QString WContent::DurationText(qint64 seconds)
{
    // 24 hours and more would wrap round in QTime, so they give an empty text.
    if (seconds < 0 || seconds >= qint64(24) * 3600)
        return QString();
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(seconds * 1000));
    // 75 seconds gives "0:01:15", which becomes "1:15"; 600 gives "0:10:00", which becomes
    // "10:00"; 3725 keeps "1:02:05".
    return time.toString(QStringLiteral("h:mm:ss")).remove(QRegularExpression(QStringLiteral("^0:0?")));
}

bool WContent::IsBlank(const QString &html)
{
    // Compiled once; with Unicode properties, no-break and other Unicode spaces also count as
    // blank.
    static const QRegularExpression space(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    return QTextDocumentFragment::fromHtml(html).toPlainText().remove(space).isEmpty();
}

void WContent::SetCurrent(bool isCurrent)
{
    if (isCurrent && pane)
        pane->ItemCurrent(this);  // first, so that a row it unmarks lets go of the segment before this one holds it
    current = isCurrent;
    // The description is made on the first SetCurrent, not on the first show.
    BuildDesc();
    if (isCurrent)
        setStyleSheet(QStringLiteral("WContent {background: ") + QLatin1String(Brand::currentItemBackground) +
                      QStringLiteral("} #name {font-weight: bold} #desc, #time, #name {color: ") +
                      QLatin1String(Brand::currentItemForeground) + QStringLiteral("}"));
    else
        setStyleSheet(QString());
    if (descLabel)
        descLabel->setVisible(isCurrent);
    if (segment)
        segment->HoldCurrent(isCurrent);
    if (isCurrent && pane)
        pane->Rows()->Make(this);  // it is to be seen, scrolled to and focused
}

bool WContent::Search(const QString &query)
{
    // With a pane, LazyRows records the visibility of rows not made yet; without one the widget is
    // shown or hidden directly.
    const bool visible = Matches(query);
    if (pane)
        pane->Rows()->SetShown(this, visible);
    else
        setVisible(visible);
    return visible;
}

void WContent::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Open();
}

void WContent::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only the resume row takes Enter.
    if (enter && pane && pane->ResumeItem() == this) {
        Open();
        return;
    }
    WSearch::keyPressEvent(event);  // Return elsewhere stays the window's full-screen key
}

void WContent::Open()
{
    // A row without a pane does not open.
    if (pane)
        pane->RequestOpen(this);
}
