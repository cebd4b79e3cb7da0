/*
 * Sets up the program's fonts and style sheet for widget tests, finds the screenshot folder, and
 * installs a translation for the lifetime of one Translation object.
 */
#include "tests/common/looks.h"

#include "app/stylesheet.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>

namespace testlook {

void Apply(bool titleFace)
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/fn.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/fb.ttf"));
    if (titleFace)
        QFontDatabase::addApplicationFont(QStringLiteral(":/font/ft.ttf"));
    qApp->setStyleSheet(AppStyleSheet());
}

bool ScreenshotFolder(QString *folder)
{
    *folder = qEnvironmentVariable("LUMORA_SCREENSHOTS");
    // An unset variable counts as success, because no folder is needed; otherwise the folder is
    // made, with any missing parents.
    return folder->isEmpty() || QDir().mkpath(*folder);
}

Translation::Translation(const QString &language)
{
    // Installed only when both the load and the install succeed, so the destructor removes only a
    // translator that was really installed.
    installed = translator.load(QStringLiteral(":/qm/") + language + QStringLiteral(".qm")) &&
                QCoreApplication::installTranslator(&translator);
}

Translation::~Translation()
{
    if (installed)
        QCoreApplication::removeTranslator(&translator);
}

}  // namespace testlook
