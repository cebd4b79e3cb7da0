// The store file locked by another process or filled with garbage: the program shows its database
// error dialog (or the fatal dialog) and keeps running; it never crashes and never rewrites the file.
#include "app/startup.h"
#include "app/win.h"
#include "store/settings.h"
#include "store/store.h"
#include "tests/common/dialogs.h"
#include "tests/common/tempstore.h"
#include "widgets/wdialog.h"

#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace {

// What the run showed: the message of every dialog other than the language chooser, and whether the
// main window came up.
struct Seen {
    QStringList messages;
    bool win = false;
};

// Answers the dialogs of one RunApplication and closes the main window once a database dialog showed.
QTimer *Drive(Seen *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [seen] {
        Win *win = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<Win *>(w); found && found->isVisible())
                win = found;
        seen->win = seen->win || win;
        auto *dialog = qobject_cast<WDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->findChild<QListWidget *>()) {
            QTest::keyClick(dialog, Qt::Key_Escape);  // the language chooser of a store without settings
            return;
        }
        if (dialog) {
            seen->messages << testdialogs::Text(dialog);
            if (!win) {  // the fatal dialog: its one button ends the run
                QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
                return;
            }
            // The error dialog's button resets the store and restarts the program; the user may also
            // just close it, which is what happens here.
            dialog->deleteLater();
            win->close();
        }
    });
    timer->start();
    return timer;
}

QByteArray Garbage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

}  // namespace

class TestStoreFaults : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void unreadableStore_data();
    void unreadableStore();
    void lockedByAnotherProcess();
};

void TestStoreFaults::cleanup()
{
    testdialogs::CloseAll();
    CloseDefaultStore();
}

void TestStoreFaults::unreadableStore_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("random bytes") << Garbage(64 * 1024) << "file is not a database";
    // The magic string alone does not make a database: the rest of the header is checked too.
    QByteArray header("SQLite format 3");
    header.append('\0');
    QTest::newRow("header then garbage") << header + Garbage(32 * 1024) << "file is not a database";
}

void TestStoreFaults::unreadableStore()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, driverText);
    TempStore store;
    QVERIFY(QDir().mkpath(store.storeFolder()));
    QFile file(store.storeFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();

    Seen seen;
    std::unique_ptr<QTimer> driver(Drive(&seen));
    RunApplication(*qApp);
    driver.reset();

    QVERIFY2(!seen.messages.isEmpty(), "no dialog told the user about the broken store");
    const QString message = seen.messages.join(QLatin1Char('\n'));
    QVERIFY2(message.contains(QLatin1String("DbErr.")) || message.contains(driverText, Qt::CaseInsensitive),
             qPrintable(message));
    // Nothing rewrites the user's file behind their back; only "Reset APP" may remove it.
    CloseDefaultStore();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void TestStoreFaults::lockedByAnotherProcess()
{
    TempStore store;
    QVERIFY(store.Open());
    gSettings->Set(SettingKeys::plang, QStringLiteral("English"));
    QSqlQuery q;
    QVERIFY(q.exec(QStringLiteral("INSERT INTO courses (lid, cid, info, path) VALUES (x'01', x'02', 'kept', '/c')")));
    q.finish();
    CloseDefaultStore();

    // Another process takes the file for itself and keeps it until told to stop.
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "c.execute('BEGIN EXCLUSIVE')\n"
                                 "c.execute(\"UPDATE courses SET info = 'held'\")\n"
                                 "print('locked', flush=True)\n"
                                 "sys.stdin.read()\n"
                                 "c.execute('ROLLBACK')\n"),
                  store.storeFile()});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    Seen seen;
    std::unique_ptr<QTimer> driver(Drive(&seen));
    RunApplication(*qApp);
    driver.reset();
    QVERIFY2(!seen.messages.isEmpty(), "no dialog told the user about the locked store");
    const QString message = seen.messages.join(QLatin1Char('\n'));
    QVERIFY2(message.contains(QLatin1String("DbErr.")) || message.contains(QLatin1String("locked")),
             qPrintable(message));

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitCode(), 0);
    CloseDefaultStore();

    // Once the other process lets go, the store is whole and usable again.
    QVERIFY(OpenStore());
    QSqlQuery check;
    QVERIFY(check.exec(QStringLiteral("SELECT info FROM courses WHERE lid = x'01'")));
    QVERIFY(check.next());
    QCOMPARE(check.value(0).toString(), QStringLiteral("kept"));
}

QTEST_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
