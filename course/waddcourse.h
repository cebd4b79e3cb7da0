#pragma once
#include "widgets/wdialog.h"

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
    QLineEdit *FolderField() const { return folder; }
    QPushButton *ChooseButton() const { return choose; }
    QLabel *ErrorLabel() const { return error; }
    QPushButton *AddCourseButton() const { return add; }

    // Checks and stores; closes the dialog and emits Added on success, else shows why. An empty folder field
    // stands for the proposed folder; a folder holding other files gets the course's own folder inside it.
    void Submit();
    // The desktop's folder chooser, starting at the folder field (or the nearest folder that exists);
    // a picked folder replaces the field's text (with the course's own folder inside it when it holds other files).
    void ChooseFolder();
    // Fills in a link that came from outside (a clicked course link); one that is not a course link
    // says so at once.
    void SetLink(const QString &text);

signals:
    void Added(const QByteArray &lid, const QByteArray &cid);

private:
    void CleanPastedLink();
    // The folder field's path: trimmed, with "/" separators and a leading "~" standing for the home folder.
    QString FolderText() const;
    void SuggestFolder();
    void ShowError(const QString &text);
    void FitHeight();

    QLineEdit *link;
    QLineEdit *folder;
    QPushButton *choose;
    QLabel *error;
    QPushButton *add;
    bool folderEdited = false;
};
