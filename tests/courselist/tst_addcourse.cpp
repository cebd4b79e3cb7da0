#include "app/win.h"
#include "course/library.h"
#include "course/scourses.h"
#include "course/waddcourse.h"
#include "course/wside.h"
#include "settings/efolder.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

const QString kLink = "lumora://course/0123456789abcdef01234567/89abcdef0123456789abcdef";

int Count(const QString &table)
{
    QSqlQuery q("SELECT COUNT(*) FROM " + table);
    return q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

class TestAddCourse : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        gSettings->pratea = true;
        qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    }
    void cleanup()
    {
        store.reset();
        qunsetenv("LUMORA_SERVICE");
    }
    void links_data();
    void links();
    void addStoresRowsOnce();
    void unusableFolderIsRefused();
    void dialogStaysOpenUntilInputIsUsable();
    void emptyLibraryOffersAddCourse();

private:
    std::unique_ptr<TempStore> store;
};

void TestAddCourse::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("link") << kLink << true;
    QTest::newRow("trailing slash and spaces") << " " + kLink + "/ " << true;
    QTest::newRow("upper case hex") << kLink.toUpper().replace("LUMORA://COURSE", "lumora://course") << true;
    QTest::newRow("short id") << "lumora://course/0123/89abcdef0123456789abcdef" << false;
    QTest::newRow("other scheme") << "https://course/0123456789abcdef01234567/89abcdef0123456789abcdef" << false;
    QTest::newRow("extra part") << kLink + "/x" << false;
    QTest::newRow("not hex") << "lumora://course/0123456789abcdef0123456z/89abcdef0123456789abcdef" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAddCourse::links()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    Library::Link link;
    QCOMPARE(Library::ParseLink(text, &link), valid);
    if (valid) {
        QCOMPARE(link.lid, QByteArray::fromHex("0123456789abcdef01234567"));
        QCOMPARE(link.cid, QByteArray::fromHex("89abcdef0123456789abcdef"));
    }
}

void TestAddCourse::addStoresRowsOnce()
{
    QTemporaryDir parent;
    const QString folder = parent.path() + "/new/course";
    QCOMPARE(Library::AddCourse(kLink, folder), Library::Result::Added);
    QVERIFY(QDir(folder).exists());
    QCOMPARE(Count("packages"), 1);
    QCOMPARE(Count("courses"), 1);
    QSqlQuery q("SELECT path, sync, info FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), folder);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toString(), QStringLiteral("{}"));
    QCOMPARE(Library::AddCourse(kLink, folder), Library::Result::AlreadyPresent);
    QCOMPARE(Count("courses"), 1);
    // A second course of the same package shares its package row.
    QCOMPARE(Library::AddCourse("lumora://course/0123456789abcdef01234567/000000000000000000000001", folder),
             Library::Result::Added);
    QCOMPARE(Count("packages"), 1);
    QCOMPARE(Count("courses"), 2);
}

void TestAddCourse::unusableFolderIsRefused()
{
    QTemporaryDir parent;
    QFile blocker(parent.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(Library::AddCourse(kLink, parent.path() + "/file/course"), Library::Result::FolderUnusable);
    QCOMPARE(Library::AddCourse(kLink, "relative/folder"), Library::Result::FolderUnusable);
    QCOMPARE(Library::AddCourse(kLink, ""), Library::Result::FolderUnusable);
    QCOMPARE(Library::AddCourse("lumora://nothing", parent.path()), Library::Result::BadLink);
    QCOMPARE(Count("courses"), 0);
    QCOMPARE(Count("packages"), 0);
}

void TestAddCourse::dialogStaysOpenUntilInputIsUsable()
{
    QTemporaryDir parent;
    auto *dialog = new WAddCourse;
    QPointer<WAddCourse> guard(dialog);
    QSignalSpy added(dialog, &WAddCourse::Added);
    dialog->show();
    dialog->LinkField()->setText("lumora://course/bad");
    QTest::mouseClick(dialog->AddCourseButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->ErrorLabel()->text(), Library::Message(Library::Result::BadLink));

    dialog->LinkField()->setText(kLink);
    QVERIFY(dialog->FolderField()->text().endsWith("Lumora/89abcdef0123456789abcdef"));  // suggested
    dialog->FolderField()->setText(parent.path() + "/c");
    QTest::mouseClick(dialog->AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(1).toByteArray(), QByteArray::fromHex("89abcdef0123456789abcdef"));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(Count("courses"), 1);
}

void TestAddCourse::emptyLibraryOffersAddCourse()
{
    Win win;
    WSide *side = win.Side();
    QVERIFY(side->Welcome()->isVisible());
    QVERIFY(!side->Courses()->isVisible());

    QTemporaryDir parent;
    QCOMPARE(Library::AddCourse(kLink, parent.path()), Library::Result::Added);
    side->ShowList();
    QVERIFY(!side->Welcome()->isVisible());
    QVERIFY(side->Courses()->isVisible());
}

QTEST_MAIN(TestAddCourse)
#include "tst_addcourse.moc"
