/*
 * Tests that clicking an EFolder opens a folders-only chooser titled "Select Folder" that starts
 * at the current text. A picked folder replaces the text, while cancelling leaves it unchanged.
 */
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

    testdialogs::ChooserView view;
    // Set up before the click, since the click is what opens the chooser.
    testdialogs::OnChooser([&](QFileDialog *chooser) {
        view = testdialogs::View(chooser);
        testdialogs::PickFolder(chooser, picked);
    });
    QTest::mouseClick(&edit, Qt::LeftButton);
    QCOMPARE(view.title, QString("Select Folder"));
    QCOMPARE(view.folder, QDir(start).absolutePath());
    QVERIFY(view.foldersOnly);
    // Both sides are made absolute so that differences in how the path is written do not matter.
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
    // Compared exactly, so after a cancel the text must not even be rewritten in another form.
    QCOMPARE(edit.text(), root.path());
}

QTEST_MAIN(TestEFolder)
#include "tst_efolder.moc"
