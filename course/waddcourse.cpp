#include "course/waddcourse.h"

#include "course/library.h"
#include "settings/efolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WAddCourse::WAddCourse(QWidget *parent) : WDialog(parent)
{
    SetTitle(tr("Add Course"));
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(8);
    auto *linkLabel = new QLabel(tr("Course Link"), body);
    link = new QLineEdit(body);
    link->setPlaceholderText(QStringLiteral("lumora://course/…"));
    auto *folderLabel = new QLabel(tr("Storage Folder"), body);
    folder = new EFolder(body);
    error = new QLabel(body);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->hide();
    for (QWidget *w : {static_cast<QWidget *>(linkLabel), static_cast<QWidget *>(link),
                       static_cast<QWidget *>(folderLabel), static_cast<QWidget *>(folder),
                       static_cast<QWidget *>(error)})
        layout->addWidget(w);
    SetBody(body);
    setMinimumWidth(460);

    AddButton(tr("Cancel"));
    // The add button keeps the dialog open until the input is usable.
    add = AddButton(tr("Add Course"));
    add->disconnect(this);
    connect(add, &QPushButton::clicked, this, &WAddCourse::Submit);
    connect(link, &QLineEdit::textChanged, this, &WAddCourse::SuggestFolder);
    connect(folder, &QLineEdit::textEdited, this, [this] { folderEdited = true; });
    connect(link, &QLineEdit::returnPressed, this, &WAddCourse::Submit);
}

void WAddCourse::SuggestFolder()
{
    Library::Link parsed;
    if (!folderEdited && Library::ParseLink(link->text(), &parsed))
        folder->setText(Library::DefaultFolder(parsed.cid));
}

void WAddCourse::Submit()
{
    Library::Link added;
    const Library::Result result = Library::AddCourse(link->text(), folder->text(), &added);
    if (result != Library::Result::Added) {
        error->setText(Library::Message(result));
        error->show();
        return;
    }
    deleteLater();
    close();
    emit Added(added.lid, added.cid);
}

void WAddCourse::SetLink(const QString &text)
{
    link->setText(text);
    Library::Link parsed;
    if (Library::ParseLink(link->text(), &parsed)) {
        error->hide();
        folder->setFocus();  // what is left to do is choosing where the course goes
        return;
    }
    error->setText(Library::Message(Library::Result::BadLink));
    error->show();
    link->setFocus();
}
