#pragma once
// The only place that knows which desktop the player runs on. One interface; the Linux implementation
// lives in platform_linux.cpp. Everything here is GUI-thread only unless a function says otherwise.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace Platform {

// Keeps the window above all others (true) or lets it go back to normal stacking (false).
void SetTopmost(QWidget *window, bool onTop);

// Keeps the display and the system awake while playback runs; false lets them sleep again.
void KeepAwake(bool awake);

// Opens a web page with the desktop's handler. Fire-and-forget.
void OpenUrl(const QString &url);
// Opens a folder in the desktop's file manager; false when the desktop could not.
bool OpenFolder(const QString &path);

// Free bytes on the volume that holds path (any thread), -1 when unknown; DriveText names that volume
// in messages ("/home" here, "D:/" on Windows).
qint64 FreeBytes(const QString &path);
QString DriveText(const QString &path);

// Starts a new detached instance of the running executable with the given arguments.
bool StartDetached(const QStringList &arguments = {});

// Registers the desktop's media play/pause key; SetPlaying(mode) fires with 1 play, 0 pause, -1 toggle.
// Without a desktop bus it never fires.
class MediaKeys : public QObject {
    Q_OBJECT
public:
    explicit MediaKeys(QObject *parent);
signals:
    void SetPlaying(int mode);
};

}  // namespace Platform
