// The headless player tool: what it prints for a whole lecture, with a seek, and for bad input.
#include "tests/common/mediafixture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <sys/resource.h>

namespace {
QString Tool() { return QStringLiteral(LUMORA_BINARY_DIR "/lumora-play"); }

qint64 Figure(const QByteArray &out, const char *label)
{
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(label))
            return line.mid(int(qstrlen(label))).trimmed().toLongLong();
    return -1;
}
}  // namespace

class TestLumoraPlay : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString lecture;

private slots:
    void initTestCase()
    {
        lecture = dir.filePath(QStringLiteral("talk.nolt"));
        QVERIFY(mediafixture::Synth(lecture, 4));
    }

    void playsToTheEnd_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("seconds");
        QTest::addColumn<qint64>("bytes");  // about what the device took
        QTest::newRow("paced") << QStringList() << QByteArray("-1 0 1 2 3 -2") << qint64(4 * 176400);
        QTest::newRow("fast") << QStringList{QStringLiteral("--fast")} << QByteArray("-1 0 1 2 3 -2")
                              << qint64(4 * 176400);
        QTest::newRow("double rate, fast") << QStringList{QStringLiteral("--fast"), QStringLiteral("--rate"),
                                                          QStringLiteral("2")}
                                           << QByteArray("-1 0 1 2 3 -2") << qint64(2 * 176400);
        QTest::newRow("seek and two seconds")
            << QStringList{QStringLiteral("--seek"), QStringLiteral("2"), QStringLiteral("--seconds"),
                           QStringLiteral("1")}
            << QByteArray(" 2 (seeked) 3") << qint64(-1);
    }
    void playsToTheEnd()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, seconds);
        QFETCH(qint64, bytes);
        QByteArray out, err;
        QCOMPARE(mediafixture::Run(Tool(), QStringList{lecture} + options, &out, &err), 0);
        QByteArray reported;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("Playing "))
                reported += (reported.isEmpty() ? "" : " ") + line.mid(8);
        // Seconds decoded before a seek lands vary; the seek's report ends the run.
        if (seconds.startsWith(' '))
            QVERIFY2(reported.startsWith("-1 ") && reported.endsWith(seconds), reported.constData());
        else
            QCOMPARE(reported, seconds);
        const qint64 painted = Figure(out, "frames painted:"), dropped = Figure(out, "frames dropped:");
        QVERIFY(painted >= 1);
        QVERIFY(dropped >= 0);
        if (bytes > 0) {
            // Every picture was decoded. The end rewinds to the first picture and shows it paused; the tool
            // counts drops up to the end's report, but its picture count may already hold that first one.
            QVERIFY2(painted + dropped == 100 || painted + dropped == 101,
                     qPrintable(QStringLiteral("%1 painted, %2 dropped").arg(painted).arg(dropped)));
            const qint64 written = Figure(out, "audio bytes written:");
            QVERIFY2(std::abs(written - bytes) < bytes / 20, out.constData());
        }
    }

    // A video whose index has no seek point: a seek lands on its first picture and the run goes on to the
    // end by itself (it used to land at the end of the file and end at once).
    void seeklessVideoPlaysToTheEnd()
    {
        const QString seekless = dir.filePath(QStringLiteral("seekless.nolt"));
        QFile file(lecture);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QFile out(seekless);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(mediafixture::WithoutSeekPoints(file.readAll()));
        out.close();
        rusage before{}, after{};
        getrusage(RUSAGE_CHILDREN, &before);
        QByteArray printed, err;
        QCOMPARE(mediafixture::Run(Tool(), {seekless, QStringLiteral("--seek"), QStringLiteral("2")}, &printed, &err),
                 0);
        getrusage(RUSAGE_CHILDREN, &after);
        QByteArray reported;
        for (const QByteArray &line : printed.split('\n'))
            if (line.startsWith("Playing "))
                reported += (reported.isEmpty() ? "" : " ") + line.mid(8);
        // The second the seek reports is 0, or 1 when the report of second 0 went out just before it.
        static const QRegularExpression ends(QStringLiteral("[01] \\(seeked\\)( \\d)* 3 -2$"));
        QVERIFY2(ends.match(QString::fromLatin1(reported)).hasMatch(), reported.constData());
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        std::printf("seekless video, 4 s played: %.2f s of CPU\n",
                    seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                        seconds(before.ru_stime));
    }

    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no file") << QStringList() << 2;
        QTest::newRow("missing file") << QStringList{QStringLiteral("/nonexistent/x.nolt")} << 1;
        QTest::newRow("rate out of range") << QStringList{QStringLiteral("x.nolt"), QStringLiteral("--rate"),
                                                          QStringLiteral("9")}
                                           << 2;
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QByteArray out, err;
        QCOMPARE(mediafixture::Run(Tool(), args, &out, &err), code);
        QVERIFY(!err.isEmpty());
    }

    void damagedFileReportsItsCode()
    {
        const QString path = dir.filePath(QStringLiteral("damaged.nolt"));
        QFile in(lecture);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        bytes[0] = 9;  // a format version from the future
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QByteArray stdoutText, err;
        QCOMPARE(mediafixture::Run(Tool(), {path}, &stdoutText, &err), 1);
        QVERIFY2(err.contains("error 581"), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestLumoraPlay)
#include "tst_lumoraplay.moc"
