#pragma once
// Error overlay: turns a report (kind, value, text) into an icon, one message and the buttons that fit
// it, including a help button that opens the matching page of the help site. GUI thread only.
#include <QFrame>

class QLabel;
class QPushButton;

class MError : public QFrame {
    Q_OBJECT
public:
    // Bits of the button mask; any non-zero mask shows the foot.
    enum Mask { MaskFoot = 1, MaskRetry = 4, MaskRedownload = 8, MaskExam = 16 };

    explicit MError(QWidget *parent = nullptr);

    // Kind 0 hides the overlay; any other kind replaces the current report and shows it.
    void Show(int kind, int value, const QString &text);

    QString MessageText() const;
    QString IconPath() const { return iconPath; }
    QString HelpAnchor() const { return helpAnchor; }
    // Address the help button opens: the help path followed by the current anchor.
    QString HelpUrl() const;

    QLabel *IconLabel() const { return icon; }
    QFrame *FootFrame() const { return foot; }
    QPushButton *RedownloadButton() const { return redownload; }
    QPushButton *RetryButton() const { return retry; }
    QPushButton *ExamButton() const { return exam; }
    QPushButton *HelpButton() const { return help; }

signals:
    void Retry();
    void Redownload();
    void GoToExam();
    // Emitted with the address just before the desktop's browser is asked to open it.
    void HelpOpened(const QString &url);

private:
    void ShowPlain(const QString &text, int mask);
    void ShowWithHelp(const QString &text, int mask, const QString &title, const QString &anchor);
    void ShowUpdate(const QString &text);
    void SetIcon(const QString &path);
    void OpenHelp();

    QLabel *icon;
    QLabel *message;
    QFrame *foot;
    QPushButton *redownload;
    QPushButton *retry;
    QPushButton *exam;
    QPushButton *help;
    QString iconPath;
    QString helpAnchor;
};
