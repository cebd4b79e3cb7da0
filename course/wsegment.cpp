/*
 * Lays out a segment as a head above a hidden content widget and builds its description and row
 * widgets lazily. AddItem records each row and puts it straight into the content layout or shelves
 * it in LazyRows; SetOpen builds the description and, on first opening, each row that is ready,
 * then shows or hides the content and turns the arrow. HoldCurrent, CountDone and Search update
 * the head lock, the counter and the segment's visibility from its items.
 */
#include "course/wsegment.h"

#include "base/brand.h"
#include "course/lazyrows.h"
#include "course/ldesc.h"
#include "course/wcontent.h"
#include "course/wseghead.h"
#include "widgets/richtext.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

WSegment::WSegment(const QString &name, const QString &description, QWidget *parent)
    : WSearch(parent), name(name), description(description)
{
    nameKey = name.toLower();
    descKey = description.toLower();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    head = new WSegHead(this, name);
    layout->addWidget(head);

    content = new QWidget(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 7, 0, 7);
    contentLayout->setSpacing(0);
    layout->addWidget(content);
    // The content starts hidden, matching the closed arrow SetArrow(false) gives the head.
    content->hide();
}

void WSegment::BuildDesc()
{
    // descBuilt is set before the blank check, so a blank description is looked at once and
    // DescLabel stays null.
    if (descBuilt)
        return;
    descBuilt = true;
    if (WContent::IsBlank(description))
        return;
    descLabel = new LDesc(content);
    descLabel->setObjectName(QStringLiteral("desc"));
    // The description goes through RichText::Safe and is wrapped in a style that colours its
    // links.
    descLabel->setText(QStringLiteral("<style>a {color: ") + QLatin1String(Brand::linkColor) +
                       QStringLiteral("}</style><div style='line-height: 1.1;'>") + RichText::Safe(description) +
                       QStringLiteral("</div>"));
    descLabel->setContentsMargins(15, 0, 15, 7);
    // Publisher text: no pictures, links only to the web and mail.
    connect(descLabel, &QLabel::linkActivated, descLabel, [](const QString &link) { RichText::OpenLink(QUrl(link)); });
    // Index 0 puts the label above rows that were added before the segment first opened.
    contentLayout->insertWidget(0, descLabel);  // above the rows
}

QLabel *WSegment::DescLabel()
{
    BuildDesc();
    return descLabel;
}

void WSegment::AddItem(WContent *item, LazyRows *lazyRows)
{
    items.append(item);
    // With LazyRows the segment keeps the last one passed and leaves building the row to it;
    // nothing is built here.
    if (lazyRows) {
        rows = lazyRows;
        rows->AddShelved(contentLayout, item);
        return;
    }
    contentLayout->addWidget(item);
    // A row added after the first opening is built at once, like the rows already shown.
    if (rowsBuilt)
        item->BuildRow();
}

void WSegment::SetOpen(bool value)
{
    // This runs only on the first opening; closing and reopening builds nothing again, and rows
    // LazyRows has not yet made are left to it.
    if (value && !rowsBuilt) {
        BuildDesc();
        for (WContent *item : items)
            if (!rows || rows->Made(item))
                item->BuildRow();
        rowsBuilt = true;
    }
    open = value;
    content->setVisible(value);
    head->SetArrow(value);
}

void WSegment::HoldCurrent(bool current)
{
    // A current row locks the head; when it stops being current the head unlocks but the segment
    // stays open.
    head->SetClickable(!current);
    holdsCurrent = current;
    if (current)
        SetOpen(true);
}

void WSegment::CountDone()
{
    // The count uses each item's Done, so it works before any row widget exists.
    doneCount = int(std::count_if(items.begin(), items.end(), [](const WContent *item) { return item->Done(); }));
    head->SetDone(doneCount, items.size());
}

bool WSegment::Search(const QString &query)
{
    bool rowMatched = false;
    for (WContent *item : items)
        rowMatched = item->Search(query) || rowMatched;
    // The segment hides itself when neither a row nor its own keys match.
    const bool visible = rowMatched || Matches(query);
    setVisible(visible);
    return visible;
}
