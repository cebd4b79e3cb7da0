/*
 * Shows loading progress on a centred panel over the player. ShowLoading passes the fraction to
 * the spinner and, when text is given, shows it with a help button. A fraction of 1 or more, or a
 * call to HideLoading, stops the spinner and hides the panel, and hiddenFlag stops repeated hides
 * from stopping it again.
 */
#include "widgets/mload.h"

#include "base/brand.h"
#include "base/platform.h"
#include "base/site.h"
#include "widgets/wload.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MLoad::MLoad(QWidget *parent) : QFrame(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(this);
    inner->setMaximumSize(350, 210);
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(inner);

    spinner = new WLoad(inner, 80, 9, 14, QColor(QLatin1String(Brand::accentColor)));
    message = new QLabel(inner);
    message->setStyleSheet(QStringLiteral("font-size: 14px"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->hide();
    help = new QPushButton(tr("Network Help"), inner);
    help->setCursor(Qt::PointingHandCursor);
    help->hide();
    connect(help, &QPushButton::clicked, this, &MLoad::OpenHelp);

    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(15);
    column->addStretch();
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(message);  // full width; the text itself is centred
    column->addWidget(help);
    column->addStretch();
    hide();
}

void MLoad::ShowLoading(double fraction, const QString &text)
{
    // For example, a fraction of 1.0 means loading is complete, so the overlay hides instead of
    // showing a full spinner.
    if (fraction >= 1) {
        HideLoading();
        return;
    }
    // Clearing the flag lets the next HideLoading stop the spinner.
    hiddenFlag = false;
    spinner->SetProgress(fraction);
    message->setText(text);
    // The help button appears only with a message; empty text hides both.
    message->setVisible(!text.isEmpty());
    help->setVisible(!text.isEmpty());
    show();
}

void MLoad::HideLoading()
{
    // Already hidden, so the spinner is not stopped a second time.
    if (hiddenFlag)
        return;
    hiddenFlag = true;
    spinner->Stop();
    hide();
}

void MLoad::OpenHelp()
{
    // Help always leads to the site's player page, whatever the message says.
    const QString url = SiteUrl(QStringLiteral("/player/"));
    emit HelpOpened(url);
    Platform::OpenUrl(url);
}
