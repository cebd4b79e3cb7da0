// Without any sound server the player ends the item with the audio error instead of crashing.
#include "enginewatch.h"
#include "player/player.h"
#include "tests/common/mediafixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestNoSound : public QObject {
    Q_OBJECT

private slots:
    void audioErrorEndsTheItem()
    {
        QTemporaryDir dir;
        const QByteArray mid(12, '\x33');
        const QString path = dir.filePath(QString::fromLatin1(mid.toHex()) + QStringLiteral(".nolt"));
        QVERIFY(mediafixture::Synth(path, 3));
        Decoder decoder;
        EngineWatch watch(decoder);
        decoder.SetContext(dir.path(), QString());
        MediaRef ref;
        ref.mid = mid;
        ref.size[0] = QFileInfo(path).size() - 184;
        decoder.Open(ref);
        QTRY_COMPARE_WITH_TIMEOUT(watch.errors.size(), 1, 20000);
        QCOMPARE(watch.errors[0].code, 4);
        QVERIFY(watch.errors[0].value != 0);
        QTRY_COMPARE(decoder.pendingOpens.load(), 0);
        QVERIFY(!decoder.Output().Running());
        QVERIFY(!decoder.File().IsOpen());
        QCOMPARE(decoder.Output().bytesWritten.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNoSound)
#include "tst_nosound.moc"
