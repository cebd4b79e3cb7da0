#include "settings/efolder.h"
#include "tests/common/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

class TestEFolder : public QObject {
    Q_OBJECT
private slots:
    void pickedFolderBecomesTheText();
    void cancelChangesNothing();
};

void TestEFolder::pickedFolderBecomesTheText()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("start/picked"));
    const QString start = root.filePath("start");
    const QString picked = root.filePath("start/picked");
    EFolder edit;
    edit.setText(start);
    edit.show();

    QString title;
    QString shownFolder;
    bool directoriesOnly = false;
    testdialogs::OnChooser([&](QFileDialog *chooser) {
        title = chooser->windowTitle();
        shownFolder = chooser->directory().absolutePath();
        directoriesOnly = chooser->testOption(QFileDialog::ShowDirsOnly) &&
                          chooser->fileMode() != QFileDialog::AnyFile && chooser->fileMode() != QFileDialog::ExistingFile &&
                          chooser->fileMode() != QFileDialog::ExistingFiles;
        // Going into the folder and accepting picks it, as the chooser's own "Choose" does.
        chooser->setDirectory(picked);
        if (auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->clear();
        static_cast<QDialog *>(chooser)->accept();
    });
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(title, QString("Select Folder"));
    QCOMPARE(shownFolder, QDir(start).absolutePath());
    QVERIFY(directoriesOnly);
    QCOMPARE(QDir(edit.text()).absolutePath(), QDir(picked).absolutePath());
}

void TestEFolder::cancelChangesNothing()
{
    QTemporaryDir root;
    EFolder edit;
    edit.setText(root.path());
    edit.show();
    bool opened = false;
    testdialogs::OnChooser([&](QFileDialog *chooser) {
        opened = true;
        chooser->reject();
    });
    QTest::mouseClick(&edit, Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(edit.text(), root.path());
}

QTEST_MAIN(TestEFolder)
#include "tst_efolder.moc"
