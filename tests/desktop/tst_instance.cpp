// One player per store, on a private session bus: this test is the running player (a window that owns
// the store's bus name) and starts the real program a second time, as a click on a course link would.
// The second start hands its link (or a raise) over and ends; a malformed link reaches the "Add Course"
// dialog with its clear error; a restart waits for the player it replaces instead of handing over.
#include "app/win.h"
#include "app/wside.h"
#include "base/instance.h"
#include "course/library.h"
#include "course/scourse.h"
#include "course/waddcourse.h"
#include "course/wexam.h"
#include "exam/mexam.h"
#include "player/wmain.h"
#include "settings/efolder.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"
#include "widgets/wdialog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

const QString kLink = QStringLiteral("lumora://course/0a0a0a0a0a0a0a0a0a0a0a0a/0b0b0b0b0b0b0b0b0b0b0b0b");

// The real program, started on the same store as this test's player.
std::unique_ptr<QProcess> StartPlayer(const TempStore &store, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", store.dataHome());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(LUMORA_BINARY_DIR "/lumora"), arguments);
    return process;
}

// A stored course with one exam that runs without asking the service.
bool StoreCourse(const QByteArray &lid, const QByteArray &cid, const QString &folder)
{
    const QJsonArray data{QJsonObject{
        {"_id", "7c7c7c7c7c7c7c7c7c7c7c01"}, {"type", "exm"}, {"name", "Check"}, {"stat", 1},
        {"items", QJsonArray{QJsonObject{{"_id", "7c7c7c7c7c7c7c7c7c7c7d01"}, {"desc", "Ready?"},
                                         {"opts", QJsonArray{"yes", "no"}}}}},
        {"exam", QJsonObject{{"time", 0}, {"mark", 0}, {"online", 0}}}}};
    QSqlQuery q;
    q.prepare("INSERT OR IGNORE INTO packages (lid) VALUES (?)");
    q.addBindValue(lid);
    if (!q.exec())
        return false;
    q.prepare("INSERT INTO courses (lid, cid, info, data, path) VALUES (?, ?, ?, ?, ?)");
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(QStringLiteral("{\"name\":\"Open Course\"}"));
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(folder);
    return q.exec() && QDir().mkpath(folder);
}

}  // namespace

class TestInstance : public QObject {
    Q_OBJECT

    QTranslator english;

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs under dbus-run-session");
        QVERIFY(english.load(":/qm/English.qm"));
        QCoreApplication::installTranslator(&english);
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("link");
        QTest::newRow("nothing") << QStringList{} << false << QString();
        QTest::newRow("link") << QStringList{kLink} << false << kLink;
        QTest::newRow("restart") << QStringList{"--restart"} << true << QString();
        QTest::newRow("restart and link") << QStringList{"--restart", kLink} << true << kLink;
        QTest::newRow("first link counts") << QStringList{kLink, "other"} << false << kLink;
        QTest::newRow("malformed link is kept for the dialog") << QStringList{"lumora://course/x"} << false
                                                               << "lumora://course/x";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, restart);
        QFETCH(QString, link);
        const StartRequest request = Instance::Parse(arguments);
        QCOMPARE(request.restart, restart);
        QCOMPARE(request.link, link);
    }

    // One name per store folder, however it is spelt; another folder (the demo's profile) another name.
    void serviceNamePerStore()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/a/Lumora"));
        QVERIFY(QDir().mkpath(dir.path() + "/b/Lumora"));
        QVERIFY(QFile::link(dir.path() + "/a", dir.path() + "/link"));
        const QString a = Instance::ServiceName(dir.path() + "/a/Lumora");
        QCOMPARE(Instance::ServiceName(dir.path() + "/b/../a/Lumora"), a);
        QCOMPARE(Instance::ServiceName(dir.path() + "/link/Lumora"), a);
        QVERIFY(Instance::ServiceName(dir.path() + "/b/Lumora") != a);
        // The very first start names a store the store has not made yet; once it is there (and a later
        // start asks), the name must be the same, however the folder was reached.
        const QString before = Instance::ServiceName(dir.path() + "/link/fresh/Lumora");
        QCOMPARE(Instance::ServiceName(dir.path() + "/a/fresh/Lumora"), before);
        QVERIFY(QDir().mkpath(dir.path() + "/a/fresh/Lumora"));
        QCOMPARE(Instance::ServiceName(dir.path() + "/link/fresh/Lumora"), before);
        const QRegularExpression busName("^org\\.lumora\\.Player\\.s[0-9a-f]{16}$");
        QVERIFY2(busName.match(a).hasMatch(), qPrintable(a));
    }

    // Requests that come before the window is there wait for it.
    void earlyRequestsWaitForTheWindow()
    {
        Instance instance;
        instance.Open(kLink);
        QStringList received;
        instance.SetReceiver([&received](const QString &link) { received << link; });
        QTRY_COMPARE(received, QStringList{kLink});
    }

    void secondStartHandsOver_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("malformed");
        QTest::newRow("course link") << kLink << true << false;
        QTest::newRow("malformed link") << "lumora://course/0a0a/zz" << true << true;
        QTest::newRow("no link: only a raise") << QString() << false << false;
    }
    void secondStartHandsOver()
    {
        QFETCH(QString, link);
        QFETCH(bool, dialog);
        QFETCH(bool, malformed);
        TempStore store;
        QVERIFY(store.Open());
        Instance first;
        QCOMPARE(first.Claim(store.storeFolder(), StartRequest()), Instance::Outcome::First);
        QVERIFY(first.Owner());
        Win win;
        QStringList received;
        first.SetReceiver([&](const QString &request) {
            received << request;
            win.OpenLink(request);
        });

        auto second = StartPlayer(store, link.isEmpty() ? QStringList{} : QStringList{link});
        QVERIFY(second->waitForStarted());
        // The second start calls this player over the bus, so this loop must keep answering meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->exitCode() == 0, second->readAll().constData());
        QTRY_COMPARE(received, QStringList{link});

        WAddCourse *shown = win.findChild<WAddCourse *>();
        QCOMPARE(shown != nullptr, dialog);
        if (!dialog)
            return;
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->LinkField()->text(), link);
        QCOMPARE(shown->ErrorLabel()->isVisible(), malformed);
        if (malformed) {
            QCOMPARE(shown->ErrorLabel()->text(), Library::Message(Library::Result::BadLink));
            QVERIFY(shown->ErrorLabel()->text().contains("lumora://course/"));  // the English text, not the key
        }

        // A second link while the dialog is open goes into the same dialog.
        auto third = StartPlayer(store, {kLink});
        QVERIFY(third->waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(third->state(), QProcess::NotRunning, 30000);
        QCOMPARE(third->exitCode(), 0);
        QTRY_COMPARE(shown->LinkField()->text(), kLink);
        QCOMPARE(win.findChildren<WAddCourse *>().size(), 1);
        QVERIFY(!shown->ErrorLabel()->isVisible());
    }

    // A dismissed "Add Course" dialog (Escape) goes away instead of staying hidden for the life of the window,
    // so the links of a long session do not pile up dialogs.
    void dismissedDialogGoes()
    {
        TempStore store;
        QVERIFY(store.Open());
        Win win;
        for (int round = 0; round < 3; ++round) {
            win.OpenLink(kLink);
            QCOMPARE(win.findChildren<WAddCourse *>().size(), 1);
            WAddCourse *dialog = win.findChild<WAddCourse *>();
            QTRY_VERIFY(dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            QTRY_VERIFY(win.findChildren<WAddCourse *>().isEmpty());
        }
    }

    // A link clicked while another course is open: adding it must not leave that course open behind the
    // course list (where no tile opens any more and the exam guard is passed by). The open course closes
    // the normal way and the new one opens; while an exam runs, the guard keeps the open course.
    void linkWhileACourseIsOpen_data()
    {
        QTest::addColumn<bool>("examRunning");
        QTest::newRow("a course is open") << false;
        QTest::newRow("an exam runs") << true;
    }
    void linkWhileACourseIsOpen()
    {
        QFETCH(bool, examRunning);
        TempStore store;
        QVERIFY(store.Open());
        qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");  // no service: the stored document opens
        auto unset = qScopeGuard([] { qunsetenv("LUMORA_SERVICE"); });
        QTemporaryDir folders;
        const QByteArray openLid(12, '\x0c');
        const QByteArray openCid(12, '\x0d');
        QVERIFY(StoreCourse(openLid, openCid, folders.path() + "/open"));

        Win win;
        win.Course(openLid, openCid, false);
        QTRY_VERIFY(win.CourseOpen() && win.Side()->isEnabled());
        SCourse *pane = win.Side()->CoursePane();
        QVERIFY(pane->isVisible());
        if (examRunning) {
            auto *exam = qobject_cast<WExam *>(pane->Items().value(0));
            QVERIFY(exam);
            win.OpenItem(exam);
            win.Main()->Exam()->Start();
            QVERIFY(exam->running);
        }

        win.OpenLink(kLink);
        WAddCourse *dialog = win.findChild<WAddCourse *>();
        QVERIFY(dialog && dialog->isVisible());
        dialog->FolderField()->setText(folders.path() + "/added");
        dialog->AddCourseButton()->click();
        Library::Link added;
        QVERIFY(Library::ParseLink(kLink, &added));

        if (examRunning) {
            // The guard holds: the exam and its course stay where they were.
            auto guardShown = [&win] {
                for (WDialog *dialog : win.findChildren<WDialog *>())
                    if (!qobject_cast<WAddCourse *>(dialog) && dialog->isVisible())
                        return true;
                return false;
            };
            QTRY_VERIFY(guardShown());
            QCOMPARE(win.Lid(), openLid);
            QVERIFY(win.CourseOpen());
            QVERIFY(pane->isVisible());
            QVERIFY(win.CurrentItem() && win.CurrentItem()->kind == ItemKind::Exam);
            return;
        }
        // The new course opens in place of the old one.
        QTRY_VERIFY(win.Lid() == added.lid && win.Cid() == added.cid);
        QTRY_VERIFY(win.CourseOpen() && win.Side()->isEnabled());
        QVERIFY(pane->isVisible());
    }

    // A restart (reset, language change) starts its replacement before it goes: the replacement must not
    // hand itself over to the player on its way out, but take the store over once it is free.
    void restartWaitsForThePlayerItReplaces()
    {
        TempStore store;
        QVERIFY(store.Open());
        auto first = std::make_unique<Instance>();
        QCOMPARE(first->Claim(store.storeFolder(), StartRequest()), Instance::Outcome::First);
        QStringList received;
        first->SetReceiver([&received](const QString &link) { received << link; });

        auto replacement = StartPlayer(store, {Instance::RestartArgument()});
        QVERIFY(replacement->waitForStarted());
        QTest::qWait(1500);  // time enough to hand over, were it going to
        QCOMPARE(replacement->state(), QProcess::Running);
        QVERIFY(received.isEmpty());

        first.reset();  // this player goes; the replacement owns the store now
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const QString name = Instance::ServiceName(store.storeFolder());
        QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(name).value(), 20000);
        QCOMPARE(qint64(bus->servicePid(name).value()), replacement->processId());
        replacement->terminate();
        if (!replacement->waitForFinished(10000))
            replacement->kill();
    }
};

QTEST_MAIN(TestInstance)
#include "tst_instance.moc"
