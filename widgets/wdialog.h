#pragma once
#include <QDialog>
#include <QPoint>
#include <functional>

class QLabel;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;

// The one dialog of the program: a title, a body and a row of buttons. Frameless, application-modal,
// moved by dragging anywhere on it. A button click deletes the dialog later, closes it and runs its action.
class WDialog : public QDialog {
    Q_OBJECT
public:
    explicit WDialog(QWidget *parent = nullptr);

    void SetTitle(const QString &title);
    void SetBody(QWidget *body);
    QPushButton *AddButton(const QString &text, std::function<void()> action = {});
    // Shows text in a wrapped rich-text label as the body; opens the dialog without blocking when show is set.
    void ShowMessage(const QString &text, bool show);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *title;
    QWidget *body;
    QFrame *buttons;
    QVBoxLayout *layout;
    QHBoxLayout *buttonLayout;
    bool dragging = false;
    QPoint dragOrigin;
};
