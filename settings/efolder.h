#pragma once
#include <QLineEdit>

// A line edit for a folder path: releasing a mouse button over it opens the folder chooser.
// GUI thread only.
class EFolder : public QLineEdit {
    Q_OBJECT
public:
    explicit EFolder(QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
