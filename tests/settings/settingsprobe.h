#pragma once
// Driving the settings pane the way a user does, and watching what reaches the store.
#include <QByteArrayList>
#include <QString>

class QComboBox;
class QSlider;
class QWidget;

namespace settingsprobe {

// Counts every write to "configs" from now on, through a trigger in the store itself.
bool WatchWrites();
// The values written under key since WatchWrites, oldest first.
QByteArrayList Writes(const QString &key);
// Every write since WatchWrites, as "key=value".
QStringList AllWrites();
// The stored value of key, or "<missing>".
QByteArray Stored(const QString &key);
// Writes a row as an older session would have left it.
void StoreRow(const QString &key, const QByteArray &value);

// Scrolls the pane so that the widget is in sight, as a user does before clicking it.
void Reveal(QWidget *widget);
// Picks the item with this text from the opened popup list, with the mouse.
bool Choose(QComboBox *box, const QString &text);
// Presses the slider's handle, drags it to value and (when release is set) lets it go.
void Drag(QSlider *slider, int value, bool release = true);
// Lets go of the handle that Drag left held.
void Release(QSlider *slider);

}  // namespace settingsprobe
