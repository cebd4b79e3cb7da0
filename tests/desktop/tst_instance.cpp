// One player per store, on a private session bus: this test is the running player (a window that owns
// the store's bus name) and starts the real program a second time, as a click on a course link would.
// The second start hands its link (or a raise) over and ends; a malformed link reaches the "Add Course"
// dialog with its clear error; a restart waits for the player it replaces instead of handing over.
#include "app/instance.h"
#include "app/win.h"
#include "course/library.h"
#include "course/waddcourse.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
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
