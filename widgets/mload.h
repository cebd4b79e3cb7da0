#pragma once
// Loading overlay laid over the player: spinner with percentage, an optional message and a help button.
// GUI thread only.
#include <QFrame>

class QLabel;
class QPushButton;
class WLoad;

class MLoad : public QFrame {
    Q_OBJECT
public:
    explicit MLoad(QWidget *parent = nullptr);

    // fraction >= 1 acts as HideLoading.
    void ShowLoading(double fraction, const QString &message);
    void HideLoading();

    WLoad *Spinner() const { return spinner; }
    QLabel *Message() const { return message; }
    QPushButton *HelpButton() const { return help; }

signals:
    // The address handed to the desktop's browser, emitted just before it is opened.
    void HelpOpened(const QString &url);

private:
    void OpenHelp();

    bool hiddenFlag = true;  // set by HideLoading; a hidden overlay ignores further hide requests
    WLoad *spinner;
    QLabel *message;
    QPushButton *help;
};
