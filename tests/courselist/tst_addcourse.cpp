/*
 * Tests adding a course from a link, both through Library (ParseLink, AddCourse, DefaultFolder,
 * Message) and through the WAddCourse dialog with its link field, folder field, Choose…, Add
 * Course button and error label. Each test gets a freshly opened TempStore in init, which cleanup
 * drops, so the row counts read by Count start at zero for every test. The dialog tests drive the
 * widgets with QTest clicks, keys and clipboard pastes, intercept the folder chooser through
 * testdialogs hooks, and then compare the stored courses row and the folder field with the
 * expected path. Contrast and WhollyVisible check that an error message stays readable and
 * unclipped after the dialog relays itself out.
 */
#include "app/stylesheet.h"
#include "app/win.h"
#include "app/wside.h"
#include "course/library.h"
#include "course/scourses.h"
#include "course/waddcourse.h"
#include "settings/efolder.h"
#include "store/settings.h"
#include "tests/common/dialogs.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTranslator>
#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A well-formed link: the scheme, "course", then two 24-digit hex ids; links() expects the first
// as the 12-byte lid and the second as the 12-byte cid.
const QString kLink = "lumora://course/0123456789abcdef01234567/89abcdef0123456789abcdef";

// Returns -1 when the query yields no row, for instance if the table is missing, so a broken store
// cannot pass as an empty one. The table name is concatenated into the SQL, so callers pass only
// literal table names.
int Count(const QString &table)
{
    QSqlQuery q("SELECT COUNT(*) FROM " + table);
    return q.next() ? q.value(0).toInt() : -1;
}

// Contrast ratio of two colours as the web's accessibility guidelines define it (4.5:1 for body text).
double Contrast(const QColor &a, const QColor &b)
{
    // Each sRGB channel is linearised and the channels are weighted by their share of perceived
    // brightness; for example white gives 1.0 and black gives 0.0.
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking max over min makes the argument order irrelevant, and the 0.05 keeps black from
    // dividing by zero: white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Whether the whole of widget is on the screen: inside its window and not clipped by any parent.
bool WhollyVisible(QWidget *widget)
{
    // The visible region equals the full rect only when no parent or window edge cuts anything
    // off; a label squeezed below its needed height fails this check.
    return widget->isVisible() && widget->visibleRegion() == QRegion(widget->rect());
}

}  // namespace

class TestAddCourse : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests, so every dialog is measured with the program's real fonts and
    // style.
    void initTestCase()
    {
        // The dialog as the program shows it: with its fonts and its style sheet.
        testlook::Apply();
    }
    void init()
    {
        // A fresh store per test keeps rows added by one test out of the counts of the next.
        store = std::make_unique<TempStore>();
        QVERIFY(store->Open());
        gSettings->pratea = true;
        // Every test runs with LUMORA_SERVICE set to a loopback address; cleanup removes it again.
        qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    }
    void cleanup()
    {
        // The store is released before the variable is cleared, which is the reverse of the order
        // init set them up in.
        store.reset();
        qunsetenv("LUMORA_SERVICE");
    }
    void links_data();
    void links();
    void addStoresRowsOnce();
    void unusableFolderIsRefused();
    void dialogStaysOpenUntilInputIsUsable();
    void proposedFolderIsUnderHomeCourses();
    void longErrorIsShownWhole_data();
    void longErrorIsShownWhole();
    void chooseSetsTheFolder();
    void cancelledChooserKeepsTheFolder();
    void enterInAFieldAdds_data();
    void enterInAFieldAdds();
    void chosenFolderOfOtherFilesShowsTheCourseFolder();
    void folderOfOtherFilesGetsACourseFolder_data();
    void folderOfOtherFilesGetsACourseFolder();
    void emptiedFolderFieldMeansTheProposal();
    void tildeIsTheHomeFolder();
    void escapeClosesAndFreesTheDialog();
    void pastedLinkIsCleaned_data();
    void pastedLinkIsCleaned();
    void pastedWordsKeepTheirSpaces_data();
    void pastedWordsKeepTheirSpaces();
    void emptyLibraryOffersAddCourse();

private:
    // Owns the temporary database for a single test; it is recreated in init and reset in cleanup.
    std::unique_ptr<TempStore> store;
};

// Valid rows show that surrounding spaces, a trailing slash, line breaks and invisible Unicode
// format marks (direction marks, zero-width space, byte-order mark) are all ignored, and that hex
// case does not matter. Invalid rows cover a short id, another scheme, an extra path part, a
// non-hex digit and an empty string.
void TestAddCourse::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("link") << kLink << true;
    QTest::newRow("trailing slash and spaces") << " " + kLink + "/ " << true;
    QTest::newRow("line breaks around and inside") << "\r\n" + kLink.left(30) + "\n" + kLink.mid(30) + "\n" << true;
    QTest::newRow("direction marks and zero-width space") << QString("\u200F") + kLink.left(20) + QString("\u200B") +
                                                                 kLink.mid(20) + QString("\u202C\uFEFF")
                                                          << true;
    // The whole link is upper-cased and then the scheme part is restored, so only the two hex ids
    // end up in capitals.
    QTest::newRow("upper case hex") << kLink.toUpper().replace("LUMORA://COURSE", "lumora://course") << true;
    QTest::newRow("short id") << "lumora://course/0123/89abcdef0123456789abcdef" << false;
    QTest::newRow("other scheme") << "https://course/0123456789abcdef01234567/89abcdef0123456789abcdef" << false;
    QTest::newRow("extra part") << kLink + "/x" << false;
    QTest::newRow("not hex") << "lumora://course/0123456789abcdef0123456z/89abcdef0123456789abcdef" << false;
    QTest::newRow("empty") << "" << false;
}

// Checks the ids for valid rows, so every decorated form must decode to exactly the same lid and
// cid bytes as the plain link.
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

// The folder "new/course" does not exist yet, so AddCourse must create missing parents too. The
// new course row starts with sync 0 and empty JSON info.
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
    // Repeating the same link is reported instead of inserted, and the course count stays at 1.
    QCOMPARE(Library::AddCourse(kLink, folder), Library::Result::AlreadyPresent);
    QCOMPARE(Count("courses"), 1);
    // A second course of the same package shares its package row.
    QCOMPARE(Library::AddCourse("lumora://course/0123456789abcdef01234567/000000000000000000000001", folder),
             Library::Result::Added);
    QCOMPARE(Count("packages"), 1);
    QCOMPARE(Count("courses"), 2);
}

// A path under a regular file, a relative path and an empty path are all refused as folders. A
// malformed link with a usable folder gives BadLink, and none of the refusals leaves a row behind.
void TestAddCourse::unusableFolderIsRefused()
{
    QTemporaryDir parent;
    // A plain file where a folder would have to be created makes "file/course" impossible to
    // create.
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
    // Created on the heap because the dialog deletes itself after a successful add; the QPointer
    // turns null when that happens.
    auto *dialog = new WAddCourse;
    QPointer<WAddCourse> guard(dialog);
    QSignalSpy added(dialog, &WAddCourse::Added);
    dialog->show();
    dialog->LinkField()->setText("lumora://course/bad");
    QTest::mouseClick(dialog->AddCourseButton(), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // A bad link keeps the dialog open and shows exactly Library's message for BadLink.
    QCOMPARE(dialog->ErrorLabel()->text(), Library::Message(Library::Result::BadLink));

    dialog->LinkField()->setText(kLink);
    // A valid link fills the empty folder field with the proposal, home/Courses/<cid hex>.
    QCOMPARE(dialog->FolderField()->text(), QDir::home().filePath("Courses/89abcdef0123456789abcdef"));  // suggested
    dialog->FolderField()->setText(parent.path() + "/c");
    QTest::mouseClick(dialog->AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    // The second argument of the Added signal carries the cid bytes of the added course.
    QCOMPARE(added.at(0).at(1).toByteArray(), QByteArray::fromHex("89abcdef0123456789abcdef"));
    // QTRY_VERIFY keeps processing events until the pointer is null, so it also passes when
    // deletion is deferred to the event loop.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(Count("courses"), 1);
}

// The proposal is named after the cid, not the lid, so two courses of one package get separate
// folders. Each change of the link replaces the proposal as long as the user has not chosen a
// folder.
void TestAddCourse::proposedFolderIsUnderHomeCourses()
{
    QCOMPARE(Library::DefaultFolder(QByteArray::fromHex("89abcdef0123456789abcdef")),
             QDir::home().filePath("Courses/89abcdef0123456789abcdef"));
    WAddCourse dialog;
    dialog.show();
    // Before a link is there the field hints at the same place.
    QVERIFY(dialog.FolderField()->text().isEmpty());
    QVERIFY2(dialog.FolderField()->placeholderText().startsWith(QDir::home().filePath("Courses")),
             qPrintable(dialog.FolderField()->placeholderText()));
    // One folder per course: another course of the same package gets a folder of its own.
    dialog.LinkField()->setText("lumora://course/0123456789abcdef01234567/000000000000000000000001");
    QCOMPARE(dialog.FolderField()->text(), QDir::home().filePath("Courses/000000000000000000000001"));
    dialog.LinkField()->setText(kLink);
    QCOMPARE(dialog.FolderField()->text(), QDir::home().filePath("Courses/89abcdef0123456789abcdef"));
}

// Each row names a language whose translation makes the message long; usableFolder false points
// the folder under a plain file, which produces FolderUnusable.
void TestAddCourse::longErrorIsShownWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<bool>("usableFolder");
    QTest::newRow("English, bad link") << "English" << "lumora://course/bad" << true;
    QTest::newRow("English, folder unusable") << "English" << kLink << false;
    QTest::newRow("Farsi, bad link") << "Farsi" << "lumora://course/bad" << true;
    QTest::newRow("Arabic, bad link") << "Arabic" << "lumora://course/bad" << true;
    QTest::newRow("Kurdi, folder unusable") << "Kurdi" << kLink << false;
}

void TestAddCourse::longErrorIsShownWhole()
{
    QFETCH(QString, language);
    QFETCH(QString, linkText);
    QFETCH(bool, usableFolder);
    // The messages are whole sentences only in a language: the bare keys are short.
    const testlook::Translation translation(language);
    QVERIFY(translation.Installed());

    QTemporaryDir parent;
    QFile blocker(parent.path() + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WAddCourse dialog;
    dialog.show();
    // Waiting for exposure makes the recorded width the laid-out one and not a pre-show default.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int width = dialog.width();
    dialog.LinkField()->setText(linkText);
    dialog.FolderField()->setText(usableFolder ? parent.path() + "/c" : parent.path() + "/file/c");
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    // Lets the relayout triggered by the new message take effect before anything is measured.
    QApplication::processEvents();

    QLabel *error = dialog.ErrorLabel();
    // Long enough to need more than one line at the dialog's width.
    QVERIFY(error->heightForWidth(error->width()) > error->fontMetrics().lineSpacing() * 3 / 2);
    // The label must have been given at least the height its text needs at its current width.
    QVERIFY(error->height() >= error->heightForWidth(error->width()));
    QVERIFY2(WhollyVisible(error), qPrintable(QString("label %1 px high, needs %2; dialog %3 px")
                                                 .arg(error->height())
                                                 .arg(error->heightForWidth(error->width()))
                                                 .arg(dialog.height())));
    // The dialog grew downwards; its buttons stay whole below the message.
    QCOMPARE(dialog.width(), width);
    QVERIFY(WhollyVisible(dialog.AddCourseButton()));
    // Both points are mapped into dialog coordinates: the button's top edge must be at or below
    // the label's bottom edge.
    QVERIFY(dialog.AddCourseButton()->mapTo(&dialog, QPoint(0, 0)).y() >=
            error->mapTo(&dialog, QPoint(0, error->height())).y());
    // And it can be read on the dialog's dark background.
    const QColor text = error->palette().color(QPalette::WindowText);
    const QColor ground = dialog.palette().color(QPalette::Window);
    // text.name() gives "#rrggbb", so a failure reports the two colours it compared.
    QVERIFY2(Contrast(text, ground) >= 4.5, qPrintable(text.name() + " on " + ground.name()));

    // A shorter message afterwards leaves no empty band: the dialog fits it again.
    const int tall = dialog.height();
    // The course is stored under another folder first, so the dialog's add of the same link yields
    // AlreadyPresent, which is shorter than the earlier message.
    QCOMPARE(Library::AddCourse(kLink, parent.path() + "/present"), Library::Result::Added);
    dialog.LinkField()->setText(kLink);
    dialog.FolderField()->setText(parent.path() + "/c");
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(error->text(), Library::Message(Library::Result::AlreadyPresent));
    QVERIFY(WhollyVisible(error));
    QVERIFY(WhollyVisible(dialog.AddCourseButton()));
    // The dialog must shrink again, not just keep the height the long message needed.
    QVERIFY2(dialog.height() < tall, qPrintable(QString("%1 px, was %2 px").arg(dialog.height()).arg(tall)));
}

// "start/new/course" does not exist, so the chooser has to open at "start", the nearest existing
// ancestor. Picking "start/picked" must then survive a later link entry, and the course is stored
// there.
void TestAddCourse::chooseSetsTheFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("start/picked"));
    WAddCourse dialog;
    dialog.show();
    // The field names a folder that does not exist yet: the chooser starts at the nearest one that does.
    dialog.FolderField()->setText(root.filePath("start/new/course"));
    testdialogs::ChooserView view;
    // The hook is registered before the click that opens the chooser; it records what the chooser
    // showed and then picks a folder in it.
    testdialogs::OnChooser([&](QFileDialog *chooser) {
        view = testdialogs::View(chooser);
        testdialogs::PickFolder(chooser, root.filePath("start/picked"));
    });
    QTest::mouseClick(dialog.ChooseButton(), Qt::LeftButton);
    QCOMPARE(view.title, QString("Choose Storage Folder"));  // the key: no translation is installed here
    QCOMPARE(view.folder, root.filePath("start"));
    // The chooser must be limited to folders, not files.
    QVERIFY(view.foldersOnly);
    QCOMPARE(dialog.FolderField()->text(), root.filePath("start/picked"));

    // A chosen folder is the user's: a link typed afterwards does not replace it with the proposal.
    dialog.LinkField()->setText(kLink);
    QCOMPARE(dialog.FolderField()->text(), root.filePath("start/picked"));
    QSignalSpy added(&dialog, &WAddCourse::Added);
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QSqlQuery q("SELECT path FROM courses");
    QVERIFY(q.next());
    // "picked" is empty, so the course uses it directly and gets no subfolder of its own.
    QCOMPARE(q.value(0).toString(), root.filePath("start/picked"));
}

// Rejecting the chooser must leave the proposed folder untouched in the field.
void TestAddCourse::cancelledChooserKeepsTheFolder()
{
    WAddCourse dialog;
    dialog.show();
    dialog.LinkField()->setText(kLink);
    const QString proposed = dialog.FolderField()->text();
    QString shownFolder;
    testdialogs::OnChooser([&](QFileDialog *chooser) {
        shownFolder = chooser->directory().absolutePath();
        // Closes the chooser as if the user pressed Cancel.
        static_cast<QDialog *>(chooser)->reject();
    });
    QTest::mouseClick(dialog.ChooseButton(), Qt::LeftButton);
    // Neither Courses nor the course folder exists yet in this home: the chooser opens at home.
    QCOMPARE(shownFolder, QDir::homePath());
    QCOMPARE(dialog.FolderField()->text(), proposed);
}

// "Videos" already holds a folder, so right after picking it the field shows Videos/<cid hex>.
void TestAddCourse::chosenFolderOfOtherFilesShowsTheCourseFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("Videos/holiday"));
    WAddCourse dialog;
    dialog.show();
    dialog.LinkField()->setText(kLink);
    testdialogs::OnChooser([&](QFileDialog *chooser) { testdialogs::PickFolder(chooser, root.filePath("Videos")); });
    QTest::mouseClick(dialog.ChooseButton(), Qt::LeftButton);
    // Before anything is stored the field tells where the course's files will go.
    QCOMPARE(dialog.FolderField()->text(), root.filePath("Videos/89abcdef0123456789abcdef"));
}

// Covers Enter in each field, both before and after the Choose… button has been used, so Enter
// must never fall through to the chooser.
void TestAddCourse::enterInAFieldAdds_data()
{
    QTest::addColumn<bool>("inFolderField");
    QTest::addColumn<bool>("chooseFirst");
    QTest::newRow("Enter in the link field") << false << false;
    QTest::newRow("Enter in the folder field") << true << false;
    QTest::newRow("Enter in the link field after Choose…") << false << true;
    QTest::newRow("Enter in the folder field after Choose…") << true << true;
}

void TestAddCourse::enterInAFieldAdds()
{
    QFETCH(bool, inFolderField);
    QFETCH(bool, chooseFirst);
    QTemporaryDir root;
    auto *dialog = new WAddCourse;
    QPointer<WAddCourse> guard(dialog);
    // Deletes the dialog if a failed check leaves the test early; when the dialog has already
    // deleted itself, guard.data() is null and the delete does nothing.
    auto cleanup = qScopeGuard([&guard] { delete guard.data(); });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Counts and closes every chooser that opens, for as long as this test runs.
    int choosers = 0;
    // Polls every 20 ms for a visible QFileDialog and rejects it, so a chooser opened by mistake
    // gets counted instead of blocking the test.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &watch, [&choosers] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *chooser = qobject_cast<QFileDialog *>(w); chooser && chooser->isVisible()) {
                ++choosers;
                static_cast<QDialog *>(chooser)->reject();
            }
    });
    watch.start(20);
    if (chooseFirst) {
        QTest::mouseClick(dialog->ChooseButton(), Qt::LeftButton);
        // The timer rejects the chooser, so the click returns and exactly one opening has been
        // counted.
        QCOMPARE(choosers, 1);
    }
    // Baseline count: any chooser opened by Enter afterwards would raise choosers above this
    // value.
    const int opened = choosers;

    // Enter after a wrong link shows why and leaves the dialog open; it never opens the chooser.
    QLineEdit *field = inFolderField ? dialog->FolderField() : dialog->LinkField();
    dialog->LinkField()->setText("lumora://course/bad");
    dialog->FolderField()->setText(root.filePath("course"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    // 150 ms covers several timer ticks, so a chooser opened by Enter would have been seen and
    // counted by now.
    QTest::qWait(150);
    QCOMPARE(choosers, opened);
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->ErrorLabel()->text(), Library::Message(Library::Result::BadLink));

    // And with a good link Enter adds the course, once.
    QSignalSpy added(dialog, &WAddCourse::Added);
    dialog->LinkField()->setText(kLink);
    dialog->FolderField()->setText(root.filePath("course"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(150);
    QCOMPARE(choosers, opened);
    QCOMPARE(added.count(), 1);
    QCOMPARE(Count("courses"), 1);
    QTRY_VERIFY(guard.isNull());
}

// ownFolder is false only when the named folder is empty, does not exist, is named after the cid,
// or holds the .nolt files and data folder listed in the "added again" row. Anything else gets a
// subfolder named after the cid.
void TestAddCourse::folderOfOtherFilesGetsACourseFolder_data()
{
    // What the named folder holds before the course is added ("name/" is a folder); whether the course then
    // gets a folder of its own inside it.
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("ownFolder");
    QTest::newRow("the user's files") << "Videos" << QStringList{"holiday.mp4", "notes.txt"} << true;
    QTest::newRow("other courses' folders") << "Courses" << QStringList{"000000000000000000000001/", "000000000000000000000001/a.nolt"} << true;
    QTest::newRow("a hidden file only") << "picked" << QStringList{".settings"} << true;
    QTest::newRow("a folder called data among other files") << "picked" << QStringList{"data/", "report.pdf"} << true;
    QTest::newRow("empty") << "picked" << QStringList{} << false;
    QTest::newRow("this course's files, added again") << "old" << QStringList{"000000000000000000000002.nolt", "000000000000000000000002L.nolt", "data/", "data/cover.jpg"} << false;
    QTest::newRow("named after the course") << "89abcdef0123456789abcdef" << QStringList{"readme.txt"} << false;
    QTest::newRow("not there yet") << "" << QStringList{} << false;
}

void TestAddCourse::folderOfOtherFilesGetsACourseFolder()
{
    QFETCH(QString, folderName);
    QFETCH(QStringList, entries);
    QFETCH(bool, ownFolder);
    QTemporaryDir root;
    // An empty folderName stands for a path two levels deep that is never created.
    const QString named = folderName.isEmpty() ? root.filePath("new/course") : root.filePath(folderName);
    if (!folderName.isEmpty())
        QVERIFY(QDir().mkpath(named));
    for (const QString &entry : entries) {
        // A trailing slash marks an entry as a folder; mkpath also creates any parents named in
        // it.
        if (entry.endsWith('/')) {
            QVERIFY(QDir(named).mkpath(entry));
        } else {
            QFile file(QDir(named).filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The files get content so they exist as non-empty files the check at the end can
            // find.
            file.write("kept");
        }
    }

    // As after Choose… or typing: the field names the folder.
    WAddCourse dialog;
    dialog.show();
    dialog.LinkField()->setText(kLink);
    // Native separators are typed in, while the courses row is compared in forward-slash form.
    dialog.FolderField()->setText(QDir::toNativeSeparators(named));
    QSignalSpy added(&dialog, &WAddCourse::Added);
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);

    const QString expected = ownFolder ? QDir(named).filePath("89abcdef0123456789abcdef") : named;
    QSqlQuery q("SELECT path FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), expected);
    // The field is rewritten to the final path, the cid subfolder when one was made, shown with
    // native separators.
    QCOMPARE(dialog.FolderField()->text(), QDir::toNativeSeparators(expected));
    // Whatever was there stays untouched.
    for (const QString &entry : entries)
        QVERIFY2(QFileInfo::exists(QDir(named).filePath(entry)), qPrintable(entry));
}

// Clearing the field by keystrokes after typing a folder brings the proposal back into use: the
// course goes to home/Courses/<cid hex>, and that folder is created.
void TestAddCourse::emptiedFolderFieldMeansTheProposal()
{
    const QString courses = QDir::home().filePath("Courses");
    QVERIFY2(!QFileInfo::exists(courses), "the test home must start without a Courses folder");
    // Removes the created Courses folder afterwards; cancelledChooserKeepsTheFolder needs a home
    // without it.
    auto removeCourses = qScopeGuard([courses] { QDir(courses).removeRecursively(); });
    QTemporaryDir root;
    WAddCourse dialog;
    dialog.show();
    dialog.LinkField()->setText(kLink);
    // The user types a folder of their own, then clears the field again: the placeholder shows the proposal.
    dialog.FolderField()->setFocus();
    dialog.FolderField()->selectAll();
    QTest::keyClicks(dialog.FolderField(), root.path());
    QCOMPARE(dialog.FolderField()->text(), root.path());
    dialog.FolderField()->selectAll();
    QTest::keyClick(dialog.FolderField(), Qt::Key_Backspace);
    QVERIFY(dialog.FolderField()->text().isEmpty());
    QSignalSpy added(&dialog, &WAddCourse::Added);
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QSqlQuery q("SELECT path FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QDir(courses).filePath("89abcdef0123456789abcdef"));
    QVERIFY(QDir(courses).exists("89abcdef0123456789abcdef"));
}

// Leading and trailing spaces are trimmed and "~/" is taken as the home folder: the course is
// stored at home/Stuff/lessons, which is created, and no literal "~" folder appears in the current
// directory.
void TestAddCourse::tildeIsTheHomeFolder()
{
    const QString stuff = QDir::home().filePath("Stuff");
    QVERIFY2(!QFileInfo::exists(stuff), "the test home must start without a Stuff folder");
    auto removeStuff = qScopeGuard([stuff] { QDir(stuff).removeRecursively(); });
    WAddCourse dialog;
    dialog.show();
    dialog.LinkField()->setText(kLink);
    dialog.FolderField()->setText(" ~/Stuff/lessons ");
    QSignalSpy added(&dialog, &WAddCourse::Added);
    QTest::mouseClick(dialog.AddCourseButton(), Qt::LeftButton);
    QCOMPARE(added.count(), 1);
    QSqlQuery q("SELECT path FROM courses");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QDir(stuff).filePath("lessons"));
    QVERIFY(QDir(stuff).exists("lessons"));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("~")));
}

void TestAddCourse::escapeClosesAndFreesTheDialog()
{
    // The dialog has a parent here, so it must be deleted on Escape rather than living on until
    // its owner is destroyed.
    QWidget owner;
    QPointer<WAddCourse> dialog = new WAddCourse(&owner);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->LinkField()->setFocus();
    QTest::keyClick(dialog->LinkField(), Qt::Key_Escape);
    // Right after Escape the dialog is either already deleted or at least hidden.
    QVERIFY(!dialog || !dialog->isVisible());
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(Count("courses"), 0);
}

// Whitespace and invisible characters around the link or inside it, each of which the paste must
// remove.
void TestAddCourse::pastedLinkIsCleaned_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::newRow("spaces and line breaks around") << "  \n" + kLink + " \r\n";
    QTest::newRow("line break inside") << kLink.left(40) + "\r\n" + kLink.mid(40);
    QTest::newRow("tab and spaces inside") << kLink.left(16) + "\t " + kLink.mid(16);
    QTest::newRow("right-to-left marks") << QString("\u200F") + kLink + QString("\u200E");
    QTest::newRow("zero-width space and byte-order mark") << QString("\uFEFF") + kLink.left(10) + QString("\u200B") +
                                                                  kLink.mid(10);
}

void TestAddCourse::pastedLinkIsCleaned()
{
    QFETCH(QString, pasted);
    WAddCourse dialog;
    dialog.show();
    QApplication::clipboard()->setText(pasted);
    // Confirms the clipboard really holds the text; otherwise the paste would test nothing.
    QCOMPARE(QApplication::clipboard()->text(), pasted);
    dialog.LinkField()->setFocus();
    QTest::keySequence(dialog.LinkField(), QKeySequence::Paste);
    QCOMPARE(dialog.LinkField()->text(), kLink);
    // After cleaning, the cursor sits at the end of the link rather than at the position the raw
    // paste would leave.
    QCOMPARE(dialog.LinkField()->cursorPosition(), kLink.size());
    // The cleaned link also triggers the folder proposal, just as typing it would.
    QCOMPARE(dialog.FolderField()->text(), QDir::home().filePath("Courses/89abcdef0123456789abcdef"));
    // Typing after the paste goes on at the cursor.
    QTest::keyClick(dialog.LinkField(), Qt::Key_Slash);
    QCOMPARE(dialog.LinkField()->text(), kLink + "/");
}

void TestAddCourse::pastedWordsKeepTheirSpaces_data()
{
    // Spaces between words are where they belong: a link among them is taken out whole, and text without
    // a link keeps its words apart for the user to correct.
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    // Surrounding words and punctuation, here "Your course: " and ". Enjoy!", are dropped and only
    // the link is kept.
    QTest::newRow("link in a sentence") << "Your course: " + kLink + ". Enjoy!" << kLink;
    QTest::newRow("link in brackets") << "(" + kLink + ")" << kLink;
    QTest::newRow("link in a right-to-left sentence")
        << QString("‏لینک دوره: ") + kLink + QString(" را باز کنید") << kLink;
    // The label before the link is dropped and the line break inside the link is closed up.
    QTest::newRow("label, then the link cut by a line break") << "Link: " + kLink.left(30) + "\n" + kLink.mid(30)
                                                            << kLink;
    // Without a link only the outer spaces go; the inner spaces between the words stay.
    QTest::newRow("words without a link") << " the link from the mail " << "the link from the mail";
    // The extra part is kept, so the field shows a text that ParseLink rejects and the user can
    // correct.
    QTest::newRow("link with a further part") << kLink + "/lesson" << kLink + "/lesson";
}

void TestAddCourse::pastedWordsKeepTheirSpaces()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    WAddCourse dialog;
    dialog.show();
    QApplication::clipboard()->setText(pasted);
    dialog.LinkField()->setFocus();
    QTest::keySequence(dialog.LinkField(), QKeySequence::Paste);
    QCOMPARE(dialog.LinkField()->text(), shown);
    Library::Link parsed;
    // The field's text parses only when it is exactly the plain link.
    QCOMPARE(Library::ParseLink(dialog.LinkField()->text(), &parsed), shown == kLink);
    // Typing goes on where the cursor stood after the paste.
    QTest::keyClick(dialog.LinkField(), Qt::Key_X);
    QCOMPARE(dialog.LinkField()->text(), shown + "x");
}

// With no courses the side panel shows the welcome view; once a course is stored and ShowList is
// called, the course list replaces it.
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
