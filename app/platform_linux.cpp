// Linux side of the platform layer: Qt window flags, QDesktopServices, QStorageInfo, QProcess, and the
// freedesktop D-Bus services when a session bus is there. Without a bus the calls degrade silently.
#include "app/platform.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QUrl>
#include <QWidget>

namespace Platform {

// A null window is ignored.
void SetTopmost(QWidget *window, bool onTop)
{
    if (!window)
        return;
    // Visibility is read before the flag change, because the change itself hides the window.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window->show();  // changing flags re-creates the native window, which hides it
}

namespace {

// The cookie Inhibit returned, needed by UnInhibit; inhibited records whether one is held.
uint inhibitCookie = 0;
bool inhibited = false;

// Creates one interface, owned by qApp, once a session bus is connected; until then each call
// tries again. An invalid interface gives null, so callers skip the bus.
QDBusInterface *ScreenSaver()
{
    static QDBusInterface *iface = nullptr;
    if (!iface && QDBusConnection::sessionBus().isConnected())
        iface = new QDBusInterface(QStringLiteral("org.freedesktop.ScreenSaver"),
                                   QStringLiteral("/org/freedesktop/ScreenSaver"),
                                   QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus(),
                                   qApp);
    return iface && iface->isValid() ? iface : nullptr;
}

}  // namespace

void KeepAwake(bool awake)
{
    // Asking for the state already held does nothing, so repeated calls never stack inhibits.
    if (awake == inhibited)
        return;
    QDBusInterface *saver = ScreenSaver();
    if (!saver)
        return;
    if (awake) {
        QDBusReply<uint> reply = saver->call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                             QStringLiteral("Playing a lecture"));
        // A failed Inhibit leaves inhibited false, so the next KeepAwake(true) tries again.
        if (reply.isValid()) {
            inhibitCookie = reply.value();
            inhibited = true;
        }
    } else {
        // The flag is cleared whatever UnInhibit answers.
        saver->call(QStringLiteral("UnInhibit"), inhibitCookie);
        inhibited = false;
    }
}

void OpenUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

bool OpenFolder(const QString &path)
{
    // The desktop service's own success value is passed back.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// QStorageInfo needs an existing path: walk up to the nearest folder that exists.
QString ExistingAncestor(const QString &path)
{
    // The walk climbs parents until one exists: "/home/u/new/sub" with only /home/u present yields
    // /home/u. A parent equal to itself means the top is reached, which ends the loop.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

}  // namespace

qint64 FreeBytes(const QString &path)
{
    QStorageInfo storage(ExistingAncestor(path));
    // -1 when the volume cannot be read.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString DriveText(const QString &path)
{
    QStorageInfo storage(ExistingAncestor(path));
    // When the volume is unknown, the message names the path itself.
    return storage.isValid() ? storage.rootPath() : path;
}

bool StartDetached(const QStringList &arguments)
{
    // The new instance runs the same executable file as this one.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

namespace {

// The MPRIS2 player object lets the desktop's media keys (and its sound applet) reach the player.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
public:
    // A minimal root: it reports that it can neither quit nor raise, so Raise and Quit do nothing.
    explicit MprisRoot(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QString Identity() const { return QCoreApplication::applicationName(); }
    bool CanQuit() const { return false; }
    bool CanRaise() const { return false; }
    bool HasTrackList() const { return false; }
public slots:
    void Raise() {}
    void Quit() {}
};

// Player adaptor exposing only play and pause; each maps onto a SetPlaying mode.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(bool CanPlay READ CanControl)
    Q_PROPERTY(bool CanPause READ CanControl)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    MprisPlayer(MediaKeys *keys) : QDBusAbstractAdaptor(keys), keys(keys) {}
    bool CanControl() const { return true; }
public slots:
    void PlayPause() { emit keys->SetPlaying(-1); }
    void Play() { emit keys->SetPlaying(1); }
    void Pause() { emit keys->SetPlaying(0); }

private:
    MediaKeys *keys;
};

}  // namespace

MediaKeys::MediaKeys(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    new MprisRoot(this);
    new MprisPlayer(this);
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.lumora.instance%1")
                                .arg(QCoreApplication::applicationPid());
    // The object is registered only when the pid-suffixed service name was obtained.
    if (bus.registerService(service))
        bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
}

}  // namespace Platform

#include "platform_linux.moc"
