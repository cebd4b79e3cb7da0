// Linux side of the platform layer: Qt window flags, QDesktopServices, QStorageInfo, QProcess, and the
// freedesktop D-Bus services when a session bus is there. Without a bus the calls degrade silently.
#include "base/platform.h"

#include "base/instance.h"

#include <QCoreApplication>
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

void SetTopmost(QWidget *window, bool onTop)
{
    if (!window)
        return;
    // Read before the flag changes, because that change hides the window.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window->show();  // changing flags re-creates the native window, which hides it
}

namespace {

// Shared by KeepAwake calls: the cookie Inhibit returned and whether an inhibit is currently held.
uint inhibitCookie = 0;
bool inhibited = false;

QDBusInterface *ScreenSaver()
{
    // Created once and owned by qApp; while no bus is connected it stays null and the next call
    // tries again.
    static QDBusInterface *iface = nullptr;
    if (!iface && QDBusConnection::sessionBus().isConnected())
        iface = new QDBusInterface(QStringLiteral("org.freedesktop.ScreenSaver"),
                                   QStringLiteral("/org/freedesktop/ScreenSaver"),
                                   QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus(),
                                   qApp);
    // Null when the screensaver service is absent, so KeepAwake does nothing.
    return iface && iface->isValid() ? iface : nullptr;
}

}  // namespace

void KeepAwake(bool awake)
{
    // Repeated calls with the same state do nothing, so inhibits never stack.
    if (awake == inhibited)
        return;
    QDBusInterface *saver = ScreenSaver();
    if (!saver)
        return;
    if (awake) {
        QDBusReply<uint> reply = saver->call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                             QStringLiteral("Playing a lecture"));
        // Only a valid reply marks the inhibit as held; after a failed call the next true call
        // tries again.
        if (reply.isValid()) {
            inhibitCookie = reply.value();
            inhibited = true;
        }
    } else {
        saver->call(QStringLiteral("UnInhibit"), inhibitCookie);
        // Cleared whatever UnInhibit answers.
        inhibited = false;
    }
}

void OpenUrl(const QString &url)
{
    QDesktopServices::openUrl(QUrl(url));
}

bool OpenFolder(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// QStorageInfo needs an existing path: walk up to the nearest folder that exists.
QString ExistingAncestor(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    // Walks up until a folder exists or the root is reached: for "/a/b/c" where only "/a" exists,
    // the result is "/a".
    while (!info.exists() && !info.isRoot()) {
        const QString parent = info.absolutePath();
        // Stops when the parent is the path itself, so the loop cannot run forever.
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
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString DriveText(const QString &path)
{
    QStorageInfo storage(ExistingAncestor(path));
    // Without valid storage, the given path itself names the volume.
    return storage.isValid() ? storage.rootPath() : path;
}

bool StartDetached(const QStringList &arguments)
{
    // The restart argument comes first; Parse takes the first argument after it as the link.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   QStringList{Instance::RestartArgument()} + arguments);
}

}  // namespace Platform

