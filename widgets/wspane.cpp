#include "widgets/wspane.h"

#include "widgets/bbutton.h"
#include "widgets/wload.h"
#include "widgets/wsearch.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

WSPane::WSPane(const QString &title, QWidget *parent) : WPane(title, parent)
{
    searchBar = new QWidget(head);
    searchBar->setObjectName(QStringLiteral("search"));
    auto *barLayout = new QHBoxLayout(searchBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    searchField = new QLineEdit(searchBar);
    searchField->setPlaceholderText(tr("Search"));
    closeButton = new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30);
    barLayout->addWidget(searchField);
    barLayout->addWidget(closeButton);
    headLayout->addWidget(searchBar);
    searchBar->hide();

    // The field starts right-to-left, whatever the interface direction; typing keeps it so.
    QKeyEvent directionRight(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
    QCoreApplication::sendEvent(searchField, &directionRight);

    spinner = new WLoad(this, 50, 8, 22, QColor(QStringLiteral("#61D")));
    spinner->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    mainLayout->addWidget(spinner, 1);
    spinner->hide();

    delayTimer = new QTimer(this);
    delayTimer->setSingleShot(true);
    delayTimer->setInterval(1500);

    searchButton = new BButton(QStringLiteral("search"), tr("Search"), 18, 30);
    AddHeadButton(searchButton);

    connect(searchButton, &QPushButton::clicked, this, &WSPane::OpenBar);
    connect(closeButton, &QPushButton::clicked, this, &WSPane::CloseBar);
    connect(searchField, &QLineEdit::textEdited, this, &WSPane::Edited);
    connect(delayTimer, &QTimer::timeout, this, &WSPane::Delayed);
}

void WSPane::Search(const QString &query)
{
    for (QObject *child : body->children())
        if (auto *row = qobject_cast<WSearch *>(child))
            row->Search(query);
}

void WSPane::ClearSearch()
{
    searchField->clear();
    headRow->show();
    searchBar->hide();
}

void WSPane::OpenBar()
{
    searchBar->show();
    headRow->hide();
    searchField->setFocus();
}

void WSPane::CloseBar()
{
    // A pending delay keeps running: when it fires it searches the now empty text and shows the list.
    // The list is hidden while its rows change, as the delayed search does: every row shown in a
    // visible list lays out the whole list again.
    const bool listShown = !scrollArea->isHidden();
    scrollArea->hide();
    Search(QString());
    scrollArea->setVisible(listShown);
    ClearSearch();
}

void WSPane::Edited()
{
    scrollArea->hide();
    spinner->SetProgress(0);
    delayTimer->start(1500);
}

void WSPane::Delayed()
{
    Search(searchField->text().toLower());
    spinner->Stop();
    scrollArea->show();
}
