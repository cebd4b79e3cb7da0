#pragma once
#include <QString>

// A name that stays inside the folder it is joined to: not empty, no path separator, not "." or "..".
// Pictures and files named by course documents and rich texts are checked with it before any path is made.
bool IsPlainName(const QString &name);
