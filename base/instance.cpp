#include "base/instance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

const char *const interfaceName = "org.lumora.Player";
// A player that does not answer within this long is taken to be stuck.
constexpr int answerTimeoutMs = 3000;
// A plain second start gives a player that is just going away this long to let go of the store.
constexpr int handOverPatienceMs = 5000;
constexpr int retryMs = 100;

}  // namespace

QString Instance::RestartArgument()
{
    return QStringLiteral("--restart");
}

StartRequest Instance::Parse(const QStringList &arguments)
{
    StartRequest request;
    for (const QString &argument : arguments) {
        if (argument == RestartArgument())
            request.restart = true;
        else if (request.link.isEmpty())
            request.link = argument;
    }
    return request;
}

namespace {

// The same folder reached by another spelling ("a/../b", a symbolic link) is the same store. The folder
// may not be there yet (the very first start makes it later): the part that exists is resolved and the
// rest kept, so the name does not change once the store has made the folder.
QString ResolvedPath(const QString &folder)
{
    const QString whole = QFileInfo(folder).canonicalFilePath();
    if (!whole.isEmpty())
        return whole;
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            break;
        missing.prepend(info.fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    const QString base = canonical.isEmpty() ? existing : canonical;
    return missing.isEmpty() ? base : QDir::cleanPath(base + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

}  // namespace

QString Instance::ServiceName(const QString &storeFolder)
{
    const QString path = ResolvedPath(storeFolder);
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // Bus name elements may not start with a digit, hence the letter.
    return QLatin1String(interfaceName) + QStringLiteral(".s") + QString::fromLatin1(hash);
}

QString Instance::ObjectPath()
{
    return QStringLiteral("/org/lumora/Player");
}

Instance::Instance(QObject *parent) : QObject(parent) {}

Instance::~Instance()
{
    if (!service.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(ObjectPath());
        bus.unregisterService(service);
    }
}

Instance::Outcome Instance::Claim(const QString &storeFolder, const StartRequest &request, int patienceMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Outcome::First;
    const QString name = ServiceName(storeFolder);
    // The object is there before the name, so a later start never finds the name without it.
    const bool exported = bus.registerObject(ObjectPath(), this, QDBusConnection::ExportScriptableSlots);
    const int limit = request.restart ? patienceMs : std::min(patienceMs, handOverPatienceMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (exported && bus.registerService(name)) {
            service = name;
            return Outcome::First;
        }
        // The player a restart replaces is on its way out: wait for it instead of waking it.
        if (!request.restart && Forward(name, request.link)) {
            bus.unregisterObject(ObjectPath());
            return Outcome::HandedOver;
        }
        if (clock.elapsed() >= limit)
            break;
        QThread::msleep(retryMs);
    }
    bus.unregisterObject(ObjectPath());
    // A replacement whose predecessor never let go still starts; the user asked for it.
    return request.restart || !exported ? Outcome::First : Outcome::Unreachable;
}

bool Instance::Forward(const QString &name, const QString &link) const
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, ObjectPath(), QLatin1String(interfaceName), QStringLiteral("Open"));
    call << link;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, answerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void Instance::SetReceiver(std::function<void(const QString &)> receiver)
{
    deliver = std::move(receiver);
    const QStringList waiting = std::exchange(early, {});
    for (const QString &link : waiting)
        Open(link);
}

void Instance::Open(const QString &link)
{
    if (!deliver) {
        early.append(link);
        return;
    }
    // The caller gets its answer first; the window then does what it does (dialogs, raising) at leisure.
    QMetaObject::invokeMethod(
        this, [this, link] {
            if (deliver)
                deliver(link);
        },
        Qt::QueuedConnection);
}
