#pragma once
// Rich text from the course document is shown, never acted on: links open in the browser only for
// http, https and mailto, and pictures come only from the course's data folder. GUI thread only.
#include <QString>
#include <QUrl>

class QDir;

namespace RichText {

// http, https and mailto; every other scheme (file, javascript, custom, none) is refused.
bool LinkAllowed(const QUrl &url);
// Opens an allowed link in the system browser; returns whether it did.
bool OpenLink(const QUrl &url);

// The local path of a picture the page may show: a plain file name directly inside the data folder,
// named by its absolute path without scheme. Empty for anything else (network, other folders, "..").
QString PicturePath(const QUrl &name, const QDir &data);

// The fragment as it stands when every picture it would load is allowed; otherwise its plain text,
// escaped, so nothing outside the data folder is ever read.
QString Safe(const QString &html, const QDir &data);
// The same for text that may show no picture at all (descriptions).
QString Safe(const QString &html);

}  // namespace RichText
