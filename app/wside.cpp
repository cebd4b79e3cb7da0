/*
 * Builds the side bar's panes once in the constructor and then only switches which of them is
 * visible. Every switch starts with HideAll, which hides the course list, the course pane, the
 * welcome page and each pane registered through AddPane, and then shows its target. The settings
 * pane is the exception to eager building: SettingsPane creates it on first request and registers
 * it like the downloads pane, which gets the stored night window straight away so it works before
 * settings exist.
 */
#include "app/wside.h"

#include "course/scourse.h"
#include "course/scourses.h"
#include "download/sdownloads.h"
#include "settings/ssettings.h"
#include "store/settings.h"
#include "widgets/bbutton.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WSide::WSide(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("side"));
    setFixedWidth(350);
    // Ignored policies with a zero minimum height let the window shrink the bar below what its
    // panes ask for; only the width is fixed at 350.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(0);
    // gSettings may still be null here, and then left-to-right is used.
    setLayoutDirection(!gSettings || gSettings->ltr ? Qt::LeftToRight : Qt::RightToLeft);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    courses = new SCourses(this);
    coursePane = new SCourse(this);
    layout->addWidget(courses);
    layout->addWidget(coursePane);
    // Both start hidden: ShowList or ShowCourse later decides which one appears.
    courses->hide();
    coursePane->hide();
    connect(courses, &SCourses::AddCourseRequested, this, &WSide::AddCourseRequested);

    welcome = new QWidget(this);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->setContentsMargins(30, 30, 30, 30);
    welcomeLayout->setSpacing(20);
    auto *message = new QLabel(tr("Library Empty."), welcome);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    auto *add = new QPushButton(tr("Add Course"), welcome);
    add->setObjectName(QStringLiteral("submit"));
    add->setCursor(Qt::PointingHandCursor);
    welcomeLayout->addStretch();
    welcomeLayout->addWidget(message);
    welcomeLayout->addWidget(add);
    // Language and sound can be set before the first course is added.
    welcomeSettings = new QPushButton(tr("Settings"), welcome);
    welcomeSettings->setFlat(true);
    welcomeSettings->setCursor(Qt::PointingHandCursor);
    welcomeLayout->addWidget(welcomeSettings, 0, Qt::AlignHCenter);
    welcomeLayout->addStretch();
    layout->addWidget(welcome);
    welcome->hide();
    connect(add, &QPushButton::clicked, this, &WSide::AddCourseRequested);

    downloads = new SDownloads(this);
    // Registering it through AddPane puts it in panes, so HideAll hides it together with the
    // others.
    AddPane(downloads);
    connect(courses, &SCourses::DownloadsRequested, this, [this] { ShowFromList(downloads); });
    connect(downloads->BackButton(), &QPushButton::clicked, this, &WSide::ShowList);

    // The downloads pane needs the stored night window now; the settings pane, which hands on every later
    // change, is built when first shown.
    const QPair<int, int> window = SSettings::StoredWindow();
    downloads->SetSchedule(window.first, window.second);
    connect(courses, &SCourses::SettingsRequested, this, [this] { ShowFromList(SettingsPane()); });
    connect(welcomeSettings, &QPushButton::clicked, this, [this] { ShowFromList(SettingsPane()); });
}

SSettings *WSide::SettingsPane()
{
    // The first call builds the pane and every later call returns that same pane.
    if (!settings)
        BuildSettings();
    return settings;
}

void WSide::BuildSettings()
{
    // The pane tells the night window again while it is built, with any stored end it had to correct.
    settings = new SSettings(this, [this](int from, int till) { downloads->SetSchedule(from, till); });
    // Registered like downloads, so it starts hidden and HideAll covers it.
    AddPane(settings);
    connect(settings->BackButton(), &QPushButton::clicked, this, &WSide::ShowList);
}

void WSide::AddPane(QWidget *pane)
{
    // Only panes in this list are hidden by HideAll, so a pane added to the layout any other way
    // would stay visible next to the one being shown.
    panes.append(pane);
    layout->addWidget(pane);
    pane->hide();
}

void WSide::HideAll()
{
    coursePane->hide();
    for (QWidget *pane : panes)
        pane->hide();
    courses->hide();
    welcome->hide();
}

void WSide::ShowList()
{
    HideAll();
    // The welcome page appears only when Reload returns false and the list does not report a
    // failure; after a failed reload it stays hidden too.
    if (!courses->Reload() && !courses->Failed())
        welcome->show();
}

void WSide::ShowPane(QWidget *pane)
{
    HideAll();
    pane->show();
}

void WSide::ShowFromList(QWidget *pane)
{
    // Emitted before the pane is shown, so the main area is back on its resting page by the time
    // the pane appears.
    emit RestingPageRequested();
    ShowPane(pane);
}

void WSide::ShowCourse(const QDir &folder, const QJsonObject &info, const QJsonArray &data, const QJsonObject &account)
{
    // The list stays disabled while the course pane is up; nothing in this file enables it again.
    courses->setEnabled(false);
    HideAll();
    // Loading before showing lets the pane appear already filled.
    coursePane->Load(folder, info, data, account);
    coursePane->show();
}
