/*
 * Builds the pane as a column of a head frame and a scroll area: the head holds a row with the
 * back button, the title, a stretch and any head buttons added later, and the scroll area holds
 * the body sized to its width. The viewport gets a left-button drag gesture with overshoot turned
 * off, and SetBody swaps the scrolled body.
 */
#include "widgets/wpane.h"

#include "store/settings.h"
#include "widgets/bbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>

WPane::WPane(const QString &titleText, QWidget *parent) : QWidget(parent)
{
    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    head = new QFrame(this);
    head->setObjectName(QStringLiteral("SHead"));
    // The head uses a vertical layout so further rows, such as a search bar, can be stacked under
    // the head row.
    headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(10, 14, 10, 16);
    headRow = new QWidget(head);
    headRowLayout = new QHBoxLayout(headRow);
    headRowLayout->setContentsMargins(0, 0, 0, 0);
    headRowLayout->setSpacing(0);
    headLayout->addWidget(headRow);

    // Without settings the layout counts as left to right; the direction picks which arrow icon
    // the back button gets.
    const bool ltr = !gSettings || gSettings->ltr;
    backButton = new BButton(ltr ? QStringLiteral("a1l") : QStringLiteral("a1r"), tr("Back to Courses"), 18, 30);
    title = new QLabel(titleText);
    title->setContentsMargins(0, 0, 0, 0);
    headRowLayout->addWidget(backButton);
    headRowLayout->addSpacing(3);
    headRowLayout->addWidget(title);
    headRowLayout->addStretch();
    mainLayout->addWidget(head);

    scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A resizable widget makes the body follow the viewport width, matching the horizontal scroll
    // bar being off.
    scrollArea->setWidgetResizable(true);
    body = new QWidget;
    scrollArea->setWidget(body);
    mainLayout->addWidget(scrollArea);

    // Dragging with the left button scrolls kinetically; with overshoot off the content does not
    // bounce past its ends.
    QScroller::grabGesture(scrollArea->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(scrollArea->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);

    hide();
}

void WPane::SetTitle(const QString &text)
{
    title->setText(text);
}

QString WPane::Title() const
{
    return title->text();
}

void WPane::AddHeadButton(QWidget *button)
{
    headRowLayout->addWidget(button);
}

QWidget *WPane::SetBody(QWidget *newBody)
{
    // takeWidget hands the old body back to us; deleting it later lets a row that triggered the
    // rebuild finish its own event handler first.
    if (QWidget *old = scrollArea->takeWidget())
        old->deleteLater();
    body = newBody;
    scrollArea->setWidget(body);
    return body;
}
