#pragma once
#include <QStringList>

class QApplication;

// Process start-up, in order. PrepareProcess runs before the application object exists; RunApplication
// does the rest and returns the process's exit status.
void PrepareProcess();
int RunApplication(QApplication &app);

// The first-run language chooser (untranslated, modal). Returns the chosen entry of languages.
QString ChooseLanguage(const QStringList &languages, const QString &preferred);

// The language of a first run: the only entry of the list, or the chooser's answer when there are more.
QString FirstRunLanguage(const QStringList &languages, const QString &preferred);

// siteHost + "/" + the first two letters of the language, lower-cased.
QString SiteBaseFor(const QString &language);
