#pragma once
#include "app/wdialog.h"

class EFolder;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Add Course" dialog: a course link and a storage folder. It stays open with a message until
// both are usable, then stores the course and reports it with Added. GUI thread only.
class WAddCourse : public WDialog {
    Q_OBJECT
public:
    explicit WAddCourse(QWidget *parent = nullptr);

    QLineEdit *LinkField() const { return link; }
    EFolder *FolderField() const { return folder; }
    QLabel *ErrorLabel() const { return error; }
    QPushButton *AddCourseButton() const { return add; }

    // Checks and stores; closes the dialog and emits Added on success, else shows why.
    void Submit();
    // Fills in a link that came from outside (a clicked course link); one that is not a course link
    // says so at once.
    void SetLink(const QString &text);

signals:
    void Added(const QByteArray &lid, const QByteArray &cid);

private:
    void SuggestFolder();

    QLineEdit *link;
    EFolder *folder;
    QLabel *error;
    QPushButton *add;
    bool folderEdited = false;
};
