/*
 * Tests the course list SCourses and its WCourse tiles: order and filtering on Reload, name and
 * description texts with their lower-case search keys, menu addresses built from siteBase and the
 * package's "seg", deletion of course rows or files, and LDesc's cached heights. Rows are written
 * straight into a fresh TempStore by AddCourse; Tiles and Names read the tiles back, and the
 * testdialogs helpers find the message dialogs a tile opens and press their buttons. cleanup
 * closes any such dialog before dropping the store.
 */
#include "base/site.h"
#include "course/ldesc.h"
#include "course/scourses.h"
#include "course/wcourse.h"
#include "store/settings.h"
#include "tests/common/dialogs.h"
#include "tests/common/tempstore.h"
#include "tests/common/urlcatcher.h"
#include "widgets/wdialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// Twelve bytes: eleven zero bytes, then n as the last byte, so Id(1) is 000000000000000000000001
// in hex. Course ids use Id(100 + n) so they never equal a package id.
QByteArray Id(int n)
{
    return QByteArray(11, '\0') + char(n);
}

// The package row is inserted with INSERT OR IGNORE and fixed JSON carrying "seg"; withPackage
// false leaves the course without one. name and desc are pasted into the JSON unescaped, so
// callers pass text without quotes or backslashes.
void AddCourse(int n, const QString &name, const QString &desc, qint64 last, const QString &path = "/tmp/none",
               bool withPackage = true)
{
    QSqlQuery q;
    if (withPackage) {
        q.prepare("INSERT OR IGNORE INTO packages (lid, info) VALUES (?, ?)");
        q.addBindValue(Id(n));
        q.addBindValue("{\"seg\":\"00112233445566778899aabbccddeeff\"}");
        QVERIFY(q.exec());
    }
    q.prepare("INSERT INTO courses (lid, cid, info, path, last) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(Id(n));
    q.addBindValue(Id(100 + n));
    q.addBindValue(QString("{\"name\":\"%1\",\"desc\":\"%2\"}").arg(name, desc));
    q.addBindValue(path);
    q.addBindValue(last);
    QVERIFY(q.exec());
}

// Only the direct children of the list body are returned, in creation order, which these tests
// rely on as display order.
QList<WCourse *> Tiles(SCourses &list)
{
    return list.Body()->findChildren<WCourse *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList Names(SCourses &list)
{
    QStringList names;
    for (WCourse *tile : Tiles(list))
        names << tile->NameLabel()->text().mid(1);
    return names;
}

// Fails with the button text in the message when the dialog has no such button.
void Press(WDialog *dialog, const QString &text)
{
    QPushButton *button = testdialogs::Button(dialog, text);
    QVERIFY2(button, qPrintable("no button " + text));
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

class TestCourseList : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        // A fixed site base makes the menu addresses exactly predictable.
        siteBase = "help.example/en";
    }
    void cleanup()
    {
        // Dialogs opened by a tile are closed before their store goes away.
        testdialogs::CloseAll();
        store.reset();
    }
    void newestOpenedFirst();
    void emptyLibraryBuildsNothing();
    void tileTextsAndKeys();
    void courseWithoutDocumentStillHasATitle();
    void searchMatchesLowerCaseKeys_data();
    void searchMatchesLowerCaseKeys();
    void menuAddresses();
    void downloadPageWithoutSegmentSaysSo();
    void changeStorageLocation();
    void deleteCourseKeepsFiles();
    void deleteFiles();
    void descriptionHeightFollowsChanges();

private:
    std::unique_ptr<TempStore> store;
};

// Tiles are sorted by "last", newest first; course 4 has the largest value but no package row and
// does not appear.
void TestCourseList::newestOpenedFirst()
{
    AddCourse(1, "A", "", 100);
    AddCourse(2, "B", "", 200);
    AddCourse(3, "C", "", 300);
    AddCourse(4, "No package row", "", 400, "/tmp/none", false);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    // The list was never shown, so this only requires that it is not explicitly hidden.
    QVERIFY(list.isVisible() || !list.isHidden());
    QCOMPARE(Names(list), QStringList({"C", "B", "A"}));
}

void TestCourseList::emptyLibraryBuildsNothing()
{
    SCourses list(nullptr);
    // An empty library makes Reload return false without Failed, which keeps "nothing to show"
    // apart from an error.
    QVERIFY(!list.Reload());
    QVERIFY(!list.Failed());
    QCOMPARE(Tiles(list).size(), 0);
}

// With ltr set, the name starts with U+200E, while the tooltip and nameKey hold the lower-cased
// name. The description is wrapped in a div with a line-height style, and the delete question
// quotes the lower-cased name.
void TestCourseList::tileTextsAndKeys()
{
    gSettings->ltr = true;
    AddCourse(1, "Intro To C", "<div>Pointers</div> and <b>more</b>", 1);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    WCourse *tile = Tiles(list).first();
    QCOMPARE(tile->NameLabel()->text(), QString(QChar(0x200E)) + "Intro To C");
    QCOMPARE(tile->NameLabel()->toolTip(), QStringLiteral("intro to c"));
    QCOMPARE(tile->nameKey, QStringLiteral("intro to c"));
    QCOMPARE(tile->objectName(), QStringLiteral("course"));
    QVERIFY(tile->DescLabel()->text().startsWith("<div style='line-height: 1.1;'>"));

    tile->AskDeleteCourse();
    QCOMPARE(testdialogs::Open().size(), 1);
    QVERIFY(testdialogs::Text(testdialogs::Open().first()).contains("intro to c"));

    gSettings->ltr = false;
    QVERIFY(list.Reload());
    // With ltr cleared, the mark becomes U+200F.
    QCOMPARE(Tiles(list).first()->NameLabel()->text().at(0), QChar(0x200F));
    // Restored because gSettings outlives this test.
    gSettings->ltr = true;
}

void TestCourseList::courseWithoutDocumentStillHasATitle()
{
    // As "Add Course" leaves it: the rows exist, the document comes with the first opening.
    QSqlQuery q;
    // A package row with only a lid, and a course whose info is an empty JSON object.
    QVERIFY(q.exec("INSERT INTO packages (lid) VALUES (x'000000000000000000000007')"));
    QVERIFY(q.exec("INSERT INTO courses (lid, cid, info, path, last) "
                   "VALUES (x'000000000000000000000007', x'000000000000000000000070', '{}', '/tmp/none', 1)"));
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    WCourse *tile = Tiles(list).first();
    // The fallback title must be longer than one character once the direction mark is removed.
    QVERIFY(tile->NameLabel()->text().mid(1).size() > 1);
    QCOMPARE(tile->nameKey, QString());  // searching still matches only what the publisher wrote
}

void TestCourseList::searchMatchesLowerCaseKeys_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("visible");
    // The search keys include the description's raw markup, which is why "div" matches. "Web"
    // comes first because its "last" (2) is newer.
    QTest::newRow("empty shows all") << "" << QStringList{"Web", "Intro To C"};
    QTest::newRow("name") << "intro" << QStringList{"Intro To C"};
    QTest::newRow("markup in description") << "div" << QStringList{"Intro To C"};
    QTest::newRow("description text") << "html" << QStringList{"Web"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestCourseList::searchMatchesLowerCaseKeys()
{
    QFETCH(QString, query);
    QFETCH(QStringList, visible);
    AddCourse(1, "Intro To C", "<div>Pointers</div>", 1);
    AddCourse(2, "Web", "HTML pages", 2);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    // Search hides non-matching tiles instead of removing them, so visibility is checked on every
    // tile.
    list.Search(query);
    QStringList shown;
    for (WCourse *tile : Tiles(list))
        if (!tile->isHidden())
            shown << tile->NameLabel()->text().mid(1);
    QCOMPARE(shown, visible);
}

void TestCourseList::menuAddresses()
{
    AddCourse(1, "A", "", 1);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    WCourse *tile = Tiles(list).first();
    const QString lid = QString(Id(1).toHex());
    const QString cid = QString(Id(101).toHex());
    QCOMPARE(tile->SupportPageUrl(), "https://help.example/en/" + lid + "/" + cid);
    // Download address: the site base, the lid, the package's "seg" and a trailing slash, then
    // #cid.
    QCOMPARE(tile->DownloadPageUrl(), "https://help.example/en/" + lid + "/00112233445566778899aabbccddeeff/#" + cid);
}

// When the package info has no "seg", the address is empty, no browser is opened, and a "No
// Access." message appears instead.
void TestCourseList::downloadPageWithoutSegmentSaysSo()
{
    // The service never answered for this package: no access segment is known.
    AddCourse(2, "B", "", 1, "/tmp/none", false);
    QSqlQuery q;
    q.prepare("INSERT INTO packages (lid, info) VALUES (?, '{}')");
    q.addBindValue(Id(2));
    QVERIFY(q.exec());
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    WCourse *tile = Tiles(list).first();
    QVERIFY(tile->DownloadPageUrl().isEmpty());
    UrlCatcher browser;
    // Catches anything handed to the browser for https; the handler is removed right after the
    // call.
    QDesktopServices::setUrlHandler("https", &browser, "Open");
    tile->OpenDownloadPage();
    QDesktopServices::unsetUrlHandler("https");
    QVERIFY(browser.urls.isEmpty());
    QCOMPARE(testdialogs::Open().size(), 1);
    QCOMPARE(testdialogs::Text(testdialogs::Open().first()), "<div>" + WCourse::tr("No Access.") + "</div>");
    testdialogs::CloseAll();
}

void TestCourseList::changeStorageLocation()
{
    AddCourse(1, "A", "", 1);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    QTemporaryDir empty;
    // Changing the location updates both the tile's Path and the stored row.
    Tiles(list).first()->ChangeStorageLocation(empty.path());
    QCOMPARE(Tiles(list).first()->Path(), empty.path());
    QSqlQuery q("SELECT path FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), empty.path());
}

void TestCourseList::deleteCourseKeepsFiles()
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/0123.nolt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    AddCourse(1, "A", "", 1, folder.path());
    AddCourse(2, "B", "", 2);
    SCourses list(nullptr);
    QVERIFY(list.Reload());
    // Newest first puts A (last = 1) at the end.
    WCourse *tileA = Tiles(list).last();
    tileA->AskDeleteCourse();
    Press(testdialogs::Open().first(), WCourse::tr("Delete Course"));
    QSqlQuery q("SELECT COUNT(*) FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // Deleting the course removes its row but leaves its files on disk.
    QVERIFY(QFile::exists(folder.path() + "/0123.nolt"));
    QVERIFY(list.Reload());
    QCOMPARE(Names(list), QStringList({"B"}));
}

void TestCourseList::deleteFiles()
{
    QTemporaryDir parent;
    const QString folder = parent.path() + "/course";
    QVERIFY(QDir().mkpath(folder + "/data"));
    QFile file(folder + "/data/x.png");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    AddCourse(1, "A", "", 1, folder);
    AddCourse(2, "B", "", 2, parent.path() + "/missing");
    SCourses list(nullptr);
    QVERIFY(list.Reload());

    // Cancel leaves everything; confirming removes the folder; the row stays.
    Tiles(list).last()->AskDeleteFiles();
    Press(testdialogs::Open().first(), WCourse::tr("Cancel"));
    QVERIFY(QFile::exists(folder + "/data/x.png"));
    Tiles(list).last()->AskDeleteFiles();
    // The confirmation names the course by its lower-cased name, "a".
    QVERIFY(testdialogs::Text(testdialogs::Open().first()).contains(WCourse::tr("Delete %1 Files?").arg("a")));
    Press(testdialogs::Open().first(), WCourse::tr("Delete Files"));
    QVERIFY(!QDir(folder).exists());
    QSqlQuery q("SELECT COUNT(*) FROM courses");
    QVERIFY(q.next());
    // Deleting files keeps both course rows.
    QCOMPARE(q.value(0).toInt(), 2);

    // A folder that does not exist: nothing happens, no message.
    Tiles(list).first()->AskDeleteFiles();
    Press(testdialogs::Open().first(), WCourse::tr("Delete Files"));
    // Gives a deferred message the chance to appear before the dialog count is checked.
    QTest::qWait(50);
    QCOMPARE(testdialogs::Open().size(), 0);
}

// LDesc is compared with a plain wrapping rich-text QLabel given the same text, font and margins.
// Each step must change the height at width 90, or the step would not prove that the cached height
// was dropped.
void TestCourseList::descriptionHeightFollowsChanges()
{
    // The description remembers its height per width; every change that moves the lines must measure again.
    LDesc desc;
    QLabel plain;
    plain.setTextFormat(Qt::RichText);
    plain.setWordWrap(true);
    const QString shortText = "<div>short words</div>";
    const QString longText = "<div>" + QString("many more words that wrap ").repeated(12) + "</div>";
    QList<int> seen;
    auto same = [&](const char *step) {
        for (int width : {90, 240}) {
            QCOMPARE(desc.heightForWidth(width), plain.heightForWidth(width));
            // The second call is answered from the cache, so any stale value shows up here.
            QCOMPARE(desc.heightForWidth(width), plain.heightForWidth(width));  // from the cache the second time
        }
        seen << desc.heightForWidth(90);
        // The height must differ from the previous step's; a step that changes nothing could not
        // reveal a stale cache.
        QVERIFY2(seen.size() < 2 || seen.last() != seen.at(seen.size() - 2), step);
    };
    // The cast gives the initializer list one element type.
    for (QLabel *label : {static_cast<QLabel *>(&desc), &plain})
        label->setText(shortText);
    same("short text");
    for (QLabel *label : {static_cast<QLabel *>(&desc), &plain})
        label->setText(longText);
    same("long text");
    QFont big = desc.font();
    big.setPixelSize(30);
    for (QLabel *label : {static_cast<QLabel *>(&desc), &plain})
        label->setFont(big);
    same("bigger font");
    for (QLabel *label : {static_cast<QLabel *>(&desc), &plain})
        label->setContentsMargins(0, 20, 0, 20);
    same("margins");
}

QTEST_MAIN(TestCourseList)
#include "tst_courselist.moc"
