#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

// Calls `then` once, from the event loop, after the window has been painted. A window already on screen
// when this is made (the main window shows inside its own constructor) is asked for one more paint, since
// an idle window may not paint again until the user does something.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> then);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fire();

    QWidget *window;
    std::function<void()> then;
    bool fired = false;
};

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
