// The course list says what the learner wants by its signals; these cases check that the window hears
// each intent no other test drives through it.
#include "app/win.h"
#include "app/wside.h"
#include "course/scourses.h"
#include "course/wcourse.h"
#include "player/wlogo.h"
#include "player/wmain.h"
#include "settings/ssettings.h"
#include "store/settings.h"
#include "tests/common/dialogs.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/bbutton.h"
#include "widgets/merror.h"
#include "widgets/wdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

QByteArray Id(int n)
{
    return QByteArray(11, '\0') + char(n);
}

bool AddCourse(int n, const QString &name, qint64 last)
{
    QSqlQuery q;
    q.prepare("INSERT OR IGNORE INTO packages (lid, info) VALUES (?, '{}')");
    q.addBindValue(Id(n));
    if (!q.exec())
        return false;
    q.prepare("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, '/nonexistent/lumora', ?)");
    q.addBindValue(Id(n));
    q.addBindValue(Id(100 + n));
    q.addBindValue(QString("{\"name\":\"%1\"}").arg(name));
    q.addBindValue(last);
    return q.exec();
}

QList<WCourse *> Tiles(Win &win)
{
    return win.Side()->Courses()->Body()->findChildren<WCourse *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList Names(Win &win)
{
    QStringList names;
    for (WCourse *tile : Tiles(win))
        names << tile->NameLabel()->text().mid(1);  // after the direction mark
    return names;
}

void Press(WDialog *dialog, const QString &text)
{
    QPushButton *button = testdialogs::Button(dialog, text);
    QVERIFY2(button, qPrintable(text));
    button->click();
}

}  // namespace

class TestWinPanes : public QObject, WinFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deletedCourseLeavesTheList();
    void unreadableListShowsStoreDialog();
    void unreadableListAtStartShowsStoreDialog();
    void paneFromListBringsRestingPage();
};

void TestWinPanes::init()
{
    QVERIFY(OpenStore());
}

void TestWinPanes::cleanup()
{
    Reset();
}

void TestWinPanes::deletedCourseLeavesTheList()
{
    QVERIFY(AddCourse(1, "Older", 100));
    QVERIFY(AddCourse(2, "Newer", 200));
    MakeWin();
    QCOMPARE(Names(*win), QStringList({"Newer", "Older"}));

    Tiles(*win).last()->AskDeleteCourse();
    QCOMPARE(testdialogs::Open().size(), 1);
    Press(testdialogs::Open().first(), WCourse::tr("Delete Course"));
    // The window shows the list anew: the tile of the deleted course is gone without another action.
    QTRY_COMPARE(Names(*win), QStringList({"Newer"}));
    QVERIFY(win->Side()->Courses()->isVisible());
}

void TestWinPanes::unreadableListShowsStoreDialog()
{
    QVERIFY(AddCourse(1, "Only", 100));
    MakeWin();
    QCOMPARE(testdialogs::Open().size(), 0);
    // The list reads courses joined with packages: without that table the read fails.
    QVERIFY(QSqlQuery().exec("DROP TABLE packages"));
    win->Side()->ShowList();
    QVERIFY(win->Side()->Courses()->Failed());
    QCOMPARE(testdialogs::Open().size(), 1);
    WDialog *dialog = testdialogs::Open().first();
    QVERIFY2(testdialogs::Text(dialog).contains("no such table"), qPrintable(testdialogs::Text(dialog)));
    QVERIFY(testdialogs::Button(dialog, Win::tr("Reset APP")));
    // A failed read is not an empty library: no welcome page.
    QVERIFY(!win->Side()->Welcome()->isVisible());
}

void TestWinPanes::unreadableListAtStartShowsStoreDialog()
{
    // The first list is read while the window is being built: its failure must already reach the dialog.
    QVERIFY(AddCourse(1, "Only", 100));
    QVERIFY(QSqlQuery().exec("DROP TABLE packages"));
    MakeWin();
    QVERIFY(win->Side()->Courses()->Failed());
    QCOMPARE(testdialogs::Open().size(), 1);
    QVERIFY(testdialogs::Button(testdialogs::Open().first(), Win::tr("Reset APP")));
    QVERIFY(!win->Side()->Welcome()->isVisible());
}

void TestWinPanes::paneFromListBringsRestingPage()
{
    QVERIFY(AddCourse(1, "Only", 100));
    MakeWin();
    win->Main()->ShowError(1);
    QVERIFY(win->Main()->Error()->isVisible());

    win->Side()->Courses()->SettingsButton()->click();
    QVERIFY(win->Side()->SettingsPane()->isVisible());
    QVERIFY(!win->Main()->Error()->isVisible());
    QVERIFY(win->Main()->Logo()->isVisible());
}

QTEST_MAIN(TestWinPanes)
#include "tst_winpanes.moc"
