#include "course/waddcourse.h"

#include "course/library.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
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
    // Links and paths read left to right in every interface language.
    link->setLayoutDirection(Qt::LeftToRight);
    auto *folderLabel = new QLabel(tr("Storage Folder"), body);
    auto *folderRow = new QWidget(body);
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    folder = new QLineEdit(folderRow);
    folder->setLayoutDirection(Qt::LeftToRight);
    folder->setPlaceholderText(QDir::toNativeSeparators(Library::CoursesFolder()) + QStringLiteral("/…"));
    choose = new QPushButton(tr("Choose…"), folderRow);
    choose->setObjectName(QStringLiteral("choose"));
    choose->setCursor(Qt::PointingHandCursor);
    folderLayout->addWidget(folder, 1);
    folderLayout->addWidget(choose);
    error = new QLabel(body);
    error->setObjectName(QStringLiteral("error"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    error->hide();
    for (QWidget *w : {static_cast<QWidget *>(linkLabel), static_cast<QWidget *>(link),
                       static_cast<QWidget *>(folderLabel), folderRow, static_cast<QWidget *>(error)})
        layout->addWidget(w);
    SetBody(body);
    setMinimumWidth(460);

    AddButton(tr("Cancel"));
    // The add button keeps the dialog open until the input is usable.
    add = AddButton(tr("Add Course"));
    add->disconnect(this);
    connect(add, &QPushButton::clicked, this, &WAddCourse::Submit);
    connect(choose, &QPushButton::clicked, this, &WAddCourse::ChooseFolder);
    connect(link, &QLineEdit::textEdited, this, &WAddCourse::CleanPastedLink);
    connect(link, &QLineEdit::textChanged, this, &WAddCourse::SuggestFolder);
    connect(folder, &QLineEdit::textEdited, this, [this] { folderEdited = true; });
    connect(link, &QLineEdit::returnPressed, this, &WAddCourse::Submit);
}

void WAddCourse::CleanPastedLink()
{
    const QString text = link->text();
    const QString found = Library::FindLink(text);
    if (!found.isEmpty()) {
        if (found != text) {
            link->setText(found);
            link->setCursorPosition(found.size());
        }
        return;
    }
    // No link in it (yet): keep the words as typed, without the invisible marks and the white space at the ends.
    QString visible;
    int cursor = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).category() == QChar::Other_Format)
            continue;
        visible += text.at(i);
        if (i < link->cursorPosition())
            ++cursor;
    }
    int lead = 0;
    while (lead < visible.size() && visible.at(lead).isSpace())
        ++lead;
    const QString clean = visible.trimmed();
    if (clean == text)
        return;
    link->setText(clean);
    link->setCursorPosition(qBound(0, cursor - lead, clean.size()));
}

void WAddCourse::SuggestFolder()
{
    Library::Link parsed;
    if (!folderEdited && Library::ParseLink(link->text(), &parsed))
        folder->setText(QDir::toNativeSeparators(Library::DefaultFolder(parsed.cid)));
}

void WAddCourse::ChooseFolder()
{
    // The chooser cannot start in a folder that is not there yet (the proposal usually is not).
    QString startPath = QDir::fromNativeSeparators(folder->text().trimmed());
    if (startPath.isEmpty() || QDir::isRelativePath(startPath))
        startPath = Library::CoursesFolder();
    while (!QDir(startPath).exists()) {
        const QString parent = QFileInfo(startPath).path();
        if (parent == startPath)
            break;
        startPath = parent;
    }
    if (!QDir(startPath).exists())
        startPath = QDir::homePath();
    const QString picked = QFileDialog::getExistingDirectory(this, tr("Choose Storage Folder"), startPath,
                                                             QFileDialog::ShowDirsOnly);
    if (picked.isEmpty())
        return;  // cancelled: the field keeps what it had
    // Shown at once where the course will go: a folder of its own when the picked one holds other files.
    Library::Link parsed;
    const QString chosen = Library::ParseLink(link->text(), &parsed) ? Library::FolderForCourse(picked, parsed.cid)
                                                                     : picked;
    folder->setText(QDir::toNativeSeparators(chosen));
    folderEdited = true;
}

void WAddCourse::ShowError(const QString &text)
{
    error->setText(text);
    error->show();
    FitHeight();
}

void WAddCourse::FitHeight()
{
    // A top-level window does not grow for a wrapped label by itself: ask the layout for the height that
    // shows every line at the present width.
    QLayout *frame = QWidget::layout();
    frame->activate();
    const int needed = frame->totalHeightForWidth(width());
    if (needed > 0 && needed != height())
        resize(width(), qMax(needed, minimumHeight()));
}

void WAddCourse::Submit()
{
    Library::Link added;
    QString path = QDir::fromNativeSeparators(folder->text().trimmed());
    Library::Link parsed;
    if (Library::ParseLink(link->text(), &parsed)) {
        // An emptied field means the proposal its placeholder shows; a chosen or typed folder that holds
        // other files gets a folder of the course's own inside it, shown before the course is stored.
        if (path.isEmpty())
            path = Library::DefaultFolder(parsed.cid);
        else if (!QDir::isRelativePath(path))
            path = Library::FolderForCourse(path, parsed.cid);
        if (QDir::fromNativeSeparators(folder->text().trimmed()) != path)
            folder->setText(QDir::toNativeSeparators(path));
    }
    const Library::Result result = Library::AddCourse(link->text(), path, &added);
    if (result != Library::Result::Added) {
        ShowError(Library::Message(result));
        return;
    }
    deleteLater();
    close();
    emit Added(added.lid, added.cid);
}
