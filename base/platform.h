#pragma once
// The only place that knows which desktop the player runs on. One interface; the Linux implementation
// lives in platform_linux.cpp. Everything here is GUI-thread only unless a function says otherwise.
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

// Starts a new detached instance of the running executable that replaces this one (after a reset or a
// language change): it gets the restart argument, so it waits for this one to let go of the store
// instead of handing itself over to it. Further arguments follow.
bool StartDetached(const QStringList &arguments = {});

// The desktop's media keys reach the player through its MPRIS2 presence on the session bus (app/mpris.h).

}  // namespace Platform
