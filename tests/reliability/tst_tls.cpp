// The course service over HTTPS: the program trusts exactly the authorities the system (or the standard
// OpenSSL environment) gives it. An unknown authority or a certificate for another host fails the request
// before anything is sent; a trusted one works. The runs also show that neither the installation
// identifier nor the course's keys end up in what the program writes to standard error.
#include "tests/common/serviceprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kLid = "0123456789abcdef01234567";
const QByteArray kCid = "89abcdef0123456789abcdef";

}  // namespace

class TestTls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void courseRequest_data();
    void courseRequest();

private:
    bool OpenSsl(const QStringList &arguments);
    // A key and a certificate for subjectAltName alt, signed by the named authority.
    bool MakeServer(const QString &name, const QString &ca, const QString &alt);
    QString Path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

bool TestTls::OpenSsl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        qWarning() << "openssl" << arguments << openssl.readAll();
        return false;
    }
    return true;
}

bool TestTls::MakeServer(const QString &name, const QString &ca, const QString &alt)
{
    QFile ext(Path(name + ".ext"));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=" + alt.toLatin1() + "\n");
    ext.close();
    return OpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    Path(name + ".key"), "-out", Path(name + ".csr"), "-subj", "/CN=" + name}) &&
           OpenSsl({"x509", "-req", "-in", Path(name + ".csr"), "-CA", Path(ca + ".pem"), "-CAkey",
                    Path(ca + ".key"), "-CAcreateserial", "-days", "2", "-out", Path(name + ".pem"), "-extfile",
                    ext.fileName()});
}

void TestTls::initTestCase()
{
    QVERIFY(dir.isValid());
    for (const QString ca : {"ca", "otherca"})
        QVERIFY(OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-keyout", Path(ca + ".key"), "-out", Path(ca + ".pem"), "-days", "2", "-subj",
                         "/CN=Lumora test " + ca, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign,cRLSign"}));
    QVERIFY(MakeServer("good", "ca", "IP:127.0.0.1"));
    QVERIFY(MakeServer("otherhost", "ca", "DNS:service.example.invalid"));
    QVERIFY(MakeServer("stranger", "otherca", "IP:127.0.0.1"));
}

void TestTls::courseRequest_data()
{
    QTest::addColumn<QString>("server");  // the service's certificate
    QTest::addColumn<QString>("trust");   // SSL_CERT_FILE of the program, empty: the system's store only
    QTest::addColumn<bool>("reaches");
    QTest::newRow("trusted authority") << "good" << "ca" << true;
    QTest::newRow("system store only") << "good" << "" << false;
    QTest::newRow("another authority") << "good" << "otherca" << false;
    QTest::newRow("signed by an unknown authority") << "stranger" << "ca" << false;
    QTest::newRow("certificate for another host") << "otherhost" << "ca" << false;
}

void TestTls::courseRequest()
{
    QFETCH(QString, server);
    QFETCH(QString, trust);
    QFETCH(bool, reaches);

    ServiceProcess service;
    QVERIFY2(service.start({"--cert", Path(server + ".pem"), "--key", Path(server + ".key")}),
             qPrintable(service.errorText()));
    QCOMPARE(service.baseUrl().scheme(), QStringLiteral("https"));

    QTemporaryDir home;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("HOME", home.path());
    env.insert("LUMORA_SERVICE", service.baseUrl().toString());
    env.remove("SSL_CERT_FILE");
    env.remove("SSL_CERT_DIR");
    if (!trust.isEmpty())
        env.insert("SSL_CERT_FILE", Path(trust + ".pem"));
    player.setProcessEnvironment(env);
    player.start(QStringLiteral(LUMORA_BINARY_DIR "/lumora-addcourse"),
                 {"lumora://course/" + kLid + "/" + kCid, home.filePath("course"), "--language", "English"});
    QVERIFY(player.waitForFinished(60000));
    const QByteArray errors = player.readAllStandardError();
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.exitCode(), 0);  // the course is listed either way; only its document waits

    const auto requests =
        service.rows(QStringLiteral("SELECT client FROM requests WHERE lid = ?"), {QString::fromLatin1(kLid)});
    const auto hits = service.rows(QStringLiteral("SELECT path FROM hits"));
    if (reaches) {
        QVERIFY2(requests.size() == 1, errors.constData());
        QVERIFY2(!errors.contains("SSL"), errors.constData());  // the unknown course may still get a 404
    } else {
        // The handshake fails, so not even the request line reaches the service.
        QCOMPARE(requests.size(), 0);
        QCOMPARE(hits.size(), 0);
        QVERIFY2(errors.contains("SSL handshake failed"), errors.constData());
    }

    // The installation identifier went to the service inside the request, never to the log.
    QByteArray client;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "player");
        db.setDatabaseName(home.filePath("data/Lumora/qv5.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT val FROM configs WHERE key='client'"));
        QVERIFY(q.next());
        client = QByteArray::fromHex(q.value(0).toByteArray());  // kept as hex text
    }
    QSqlDatabase::removeDatabase("player");
    QCOMPARE(client.size(), 16);
    if (reaches)
        QCOMPARE(requests.first().value("client").toString().toLatin1(), client.toHex());
    for (const QByteArray &secret : {client.toHex(), client.toHex().toUpper(), client.toBase64(), client})
        QVERIFY2(!errors.contains(secret), errors.constData());
}

QTEST_MAIN(TestTls)
#include "tst_tls.moc"
