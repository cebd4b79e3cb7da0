/*
 * Works out where the course service lives and what each request to it carries. BaseAddress reads
 * LUMORA_SERVICE on every call, keeps it only when it is https or loopback http without a query,
 * and otherwise uses the brand default. Its first call also adds environment certificate
 * authorities to Qt's default TLS setup. Endpoint and PostRequest build on that address, and
 * ClientBlock puts the build number after the id from InstallationId.
 */
#include "base/service.h"

#include "base/brand.h"
#include "store/configs.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QVariant>
#include <QtEndian>
#include <cstdio>
#include <mutex>

namespace Service {

namespace {

bool IsLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Plain http would hand reports and identifiers to anyone on the path, so it is only taken for loopback.
bool Acceptable(const QUrl &url)
{
    // A query is refused because Endpoint appends its own "?p=1..." after the base, and a second
    // "?" would break the address.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host());
}

// Qt reads only the system's certificate folders, so authorities named through the standard OpenSSL
// variables (SSL_CERT_FILE, SSL_CERT_DIR) are added to them here. Verification itself stays on.
void TrustEnvironmentAuthorities()
{
    const QString file = QString::fromLocal8Bit(qgetenv("SSL_CERT_FILE"));
    const QString dir = QString::fromLocal8Bit(qgetenv("SSL_CERT_DIR"));
    if (file.isEmpty() && dir.isEmpty())
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!file.isEmpty())
        config.addCaCertificates(file);
    // SSL_CERT_DIR may list several folders separated by ':'; every file in each is read as PEM.
    for (const QString &folder : dir.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        config.addCaCertificates(folder + QLatin1String("/*"), QSsl::Pem, QSslCertificate::PatternSyntax::Wildcard);
    QSslConfiguration::setDefaultConfiguration(config);
}

}  // namespace

QString BaseAddress()
{
    static std::once_flag trusted;
    // The authorities are added once per process, before the first address is returned.
    std::call_once(trusted, TrustEnvironmentAuthorities);
    QString address = QString::fromUtf8(qgetenv("LUMORA_SERVICE")).trimmed();
    if (!address.isEmpty() && !Acceptable(QUrl(address))) {
        std::fprintf(stderr, "lumora: LUMORA_SERVICE must be https or http on a loopback host; using the default\n");
        address.clear();
    }
    if (address.isEmpty())
        address = QLatin1String(Brand::serviceUrl);
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}

QUrl Endpoint(const QString &insert)
{
    // The base always ends in '/', so an insert such as "player/" joins without a doubled or
    // missing slash.
    return QUrl(BaseAddress() + insert + QStringLiteral("?p=1&v=%1&u=%2").arg(Brand::protocolVersion)
                                            .arg(QLatin1String(Brand::brandId)));
}

QNetworkRequest PostRequest()
{
    QNetworkRequest request(Endpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    return request;
}

QByteArray InstallationId()
{
    // Drawn once per run: a store that cannot keep it must not give every report of the run another id.
    static QByteArray drawn;
    QByteArray stored;
    if (Store::Configs::Value(QStringLiteral("client"), &stored)) {
        const QByteArray id = QByteArray::fromHex(stored);
        if (id.size() == 16)
            return id;
    }
    if (drawn.isEmpty()) {
        drawn = QByteArray(16, '\0');
        QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(drawn.data()),
                                             reinterpret_cast<quint32 *>(drawn.data() + drawn.size()));
    }
    // Written even when the drawn id is only kept for this run, so a store that accepts it later
    // keeps the same id.
    Store::Configs::Put(QStringLiteral("client"), drawn.toHex());  // without a store it lives for this run only
    return drawn;
}

QByteArray ClientBlock()
{
    QByteArray block = InstallationId();
    char build[2];
    qToBigEndian<quint16>(Brand::buildNumber, build);
    block.append(build, 2);
    // The length byte counts id and build: 16 + 2 = 18. With build 300 the block is 19 bytes: 18,
    // the id, then 0x01 0x2C.
    block.prepend(char(block.size()));
    return block;
}

QString DeliveryTemplate()
{
    const QString address = QString::fromUtf8(qgetenv("LUMORA_DELIVERY")).trimmed();
    // An override without "%1" is ignored without a message and the build default is used.
    return address.contains(QLatin1String("%1")) ? address : QString::fromLatin1(Brand::deliveryTemplate);
}

Update UpdateFor(const QByteArray &answer, int build)
{
    const QList<QByteArray> parts = answer.split('-');
    if (parts.size() != 2)
        return Update::None;
    bool minOk = false;
    bool latestOk = false;
    const int minimum = parts[0].trimmed().toInt(&minOk);
    const int latest = parts[1].trimmed().toInt(&latestOk);
    // Example: "120-135" with build 130 gives Available, with build 110 Required, and with build
    // 135 None. "120-135-1" has three parts and gives None.
    if (!minOk || !latestOk || latest <= build)
        return Update::None;
    return minimum > build ? Update::Required : Update::Available;
}

}  // namespace Service
