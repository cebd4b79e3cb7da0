/*
 * Checks WDialog through Qt Test: buttons that close the dialog before running their action and
 * delete it afterwards, a title label hidden until a title is set, a fixed height that follows the
 * wrapped message, and dragging the dialog with the left button. Each slot builds its own dialog,
 * so none of them depends on another.
 */
#include "widgets/wdialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestWDialog : public QObject {
    Q_OBJECT
private slots:
    void buttonClosesDeletesThenActs();
    void titleIsHiddenUntilSet();
    void longMessageGrowsTheDialog();
    void dragMovesTheDialog();
};

void TestWDialog::buttonClosesDeletesThenActs()
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    QPointer<WDialog> dialog = new WDialog(&parent);
    int acted = 0;
    bool visibleWhenActing = true;
    QPushButton *close = dialog->AddButton("Cancel");
    // The lambda captures the QPointer by reference, so it reads null once the dialog is gone;
    // otherwise it records whether the dialog was still visible when the action ran.
    dialog->AddButton("Delete", [&] {
        ++acted;
        visibleWhenActing = dialog && dialog->isVisible();
    });
    dialog->ShowMessage("Delete it?", true);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());

    // A button added without an action only closes the dialog: the Delete action must not run, and
    // the dialog is deleted later, which is why the null check waits with QTRY.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(acted, 0);
    QTRY_VERIFY(dialog.isNull());

    // The same QPointer is reused for a fresh dialog, and the lambda below reads it through the
    // same reference.
    dialog = new WDialog(&parent);
    auto *act = dialog->AddButton("Delete", [&] {
        ++acted;
        visibleWhenActing = dialog && dialog->isVisible();
    });
    dialog->show();
    QTest::mouseClick(act, Qt::LeftButton);
    QCOMPARE(acted, 1);
    QVERIFY(!visibleWhenActing);  // closed before the action runs
    QTRY_VERIFY(dialog.isNull());
}

void TestWDialog::titleIsHiddenUntilSet()
{
    WDialog dialog;
    auto *head = dialog.findChild<QLabel *>("head");
    QVERIFY(head);
    dialog.show();
    QVERIFY(!head->isVisible());
    dialog.SetTitle("Lumora Language");
    QVERIFY(head->isVisible());
    QCOMPARE(head->text(), QStringLiteral("Lumora Language"));
    QVERIFY(dialog.findChild<QFrame *>("btns"));
    QCOMPARE(dialog.minimumSize(), QSize(330, 100));
}

void TestWDialog::longMessageGrowsTheDialog()
{
    WDialog shortDialog;
    shortDialog.AddButton("OK");
    shortDialog.ShowMessage("Short.", false);
    WDialog longDialog;
    longDialog.AddButton("OK");
    QString text;
    for (int i = 0; i < 40; ++i)
        text += "A long sentence that has to wrap over many lines. ";
    longDialog.ShowMessage(text, false);

    for (WDialog *d : {&shortDialog, &longDialog}) {
        QLabel *label = nullptr;
        // The message label is the direct child QLabel not named head; if several match, the loop
        // keeps the last one.
        for (auto *l : d->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            if (l->objectName() != "head")
                label = l;
        QVERIFY(label);
        QVERIFY(label->text().startsWith("<div>") && label->text().endsWith("</div>"));
        QVERIFY(label->wordWrap());
        QCOMPARE(d->minimumHeight(), d->maximumHeight());  // height fixed
        // The fixed height is the wrapped label's height at its current width plus 40, so forty
        // long sentences must give a dialog more than 100 pixels taller than one short sentence
        // does.
        QCOMPARE(d->height(), label->heightForWidth(label->width()) + 40);
    }
    QVERIFY(longDialog.height() > shortDialog.height() + 100);
}

void TestWDialog::dragMovesTheDialog()
{
    WDialog dialog;
    QPushButton *button = dialog.AddButton("OK");
    dialog.ShowMessage("Move me.", false);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    // Press at (20,20) and move to (60,50) with the left button held, so the dialog must move by
    // (40,30). The move event is built by hand so that its buttons state carries the held left
    // button.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), dialog.mapToGlobal(QPoint(60, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(60, 50));
    QCOMPARE(dialog.pos(), start + QPoint(40, 30));

    // After the release, moving the mouse no longer drags.
    QMouseEvent after(QEvent::MouseMove, QPointF(90, 90), dialog.mapToGlobal(QPoint(90, 90)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &after);
    QCOMPARE(dialog.pos(), start + QPoint(40, 30));

    // A click on a button still acts.
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestWDialog)
#include "tst_wdialog.moc"
