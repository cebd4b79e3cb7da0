#pragma once
// The frame of every side-bar pane: a dark head with a back button and a title, and a vertically
// scrolling body driven by a kinetic scroller. Hidden when built. GUI thread only.
#include <QWidget>

class BButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class WPane : public QWidget {
    Q_OBJECT
public:
    explicit WPane(const QString &title = QString(), QWidget *parent = nullptr);

    void SetTitle(const QString &title);
    QString Title() const;

    // Appends a head button after the title's stretch, in the order of the calls.
    void AddHeadButton(QWidget *button);

    // Puts a new body into the scroll area; the old one is deleted later. Returns the new body.
    QWidget *SetBody(QWidget *body);
    QWidget *Body() const { return body; }

    BButton *BackButton() const { return backButton; }
    QWidget *HeadRow() const { return headRow; }
    QFrame *Head() const { return head; }
    QScrollArea *ScrollArea() const { return scrollArea; }

protected:
    QWidget *headRow;
    QWidget *body;
    QVBoxLayout *mainLayout;
    QVBoxLayout *headLayout;
    QHBoxLayout *headRowLayout;
    QLabel *title;
    BButton *backButton;
    QScrollArea *scrollArea;
    QFrame *head;
};
