/*
 * Decides whether rich text may be shown as HTML and which links may be opened. Safe parses the
 * HTML in a ProbeDocument, which records every resource a label would load, then scans every
 * format for picture and background names. Each name must pass PicturePath against the data
 * folder, and a single refusal turns the whole text into escaped plain text. LinkAllowed and
 * OpenLink limit links to mailto, http and https.
 */
#include "widgets/richtext.h"

#include "base/plainname.h"
#include "base/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QTextFormat>

namespace {

// Parses like the labels do but loads nothing; it only notes what a label would have asked for.
class ProbeDocument : public QTextDocument {
public:
    bool refused = false;
    const QDir *data = nullptr;  // null: no picture is allowed

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Any resource that is not a picture is refused outright; returning an empty QVariant
        // means nothing is ever loaded.
        if (type != QTextDocument::ImageResource || !data || RichText::PicturePath(name, *data).isEmpty())
            refused = true;
        return QVariant();
    }
};

}  // namespace

namespace RichText {

bool LinkAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // mailto needs an address part and http or https needs a host, so a bare "https:" fails; every
    // other scheme fails.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenLink(const QUrl &url)
{
    if (!LinkAllowed(url))
        return false;
    // The fully encoded form passes any special characters to the desktop escaped.
    Platform::OpenUrl(url.toString(QUrl::FullyEncoded));
    return true;
}

QString PicturePath(const QUrl &name, const QDir &data)
{
    // Only a bare local path passes; a scheme, host, query or fragment rejects the name.
    if (!name.isValid() || !name.scheme().isEmpty() || !name.host().isEmpty() || name.hasQuery()
        || name.hasFragment())
        return QString();
    const QString path = name.path(QUrl::FullyDecoded);
    const QFileInfo info(path);
    if (!info.isAbsolute() || !IsPlainName(info.fileName()))
        return QString();
    // Compared as written: a path through "..", "." or doubled slashes is not the data folder.
    const QString folder = QDir::cleanPath(data.absolutePath());
    // With the data folder /c/data, "/c/data/a.png" passes but "/c/data/sub/a.png" does not: the
    // picture must sit directly in the folder.
    if (path != folder + QLatin1Char('/') + info.fileName())
        return QString();
    return path;
}

namespace {

bool Allowed(const QString &name, const QDir *data)
{
    return data && !PicturePath(QUrl(name), *data).isEmpty();
}

QString Checked(const QString &html, const QDir *data)
{
    ProbeDocument probe;
    probe.data = data;
    probe.setHtml(html);
    // Refusals noted during parsing and refusals found by the format scan both count.
    bool refused = probe.refused;
    const QVector<QTextFormat> formats = probe.allFormats();
    for (const QTextFormat &format : formats) {
        if (format.isImageFormat() && !Allowed(format.toImageFormat().name(), data))
            refused = true;
        if (format.hasProperty(QTextFormat::BackgroundImageUrl)
            && !Allowed(format.stringProperty(QTextFormat::BackgroundImageUrl), data))
            refused = true;
    }
    if (!refused)
        return html;
    // One refused resource drops all markup; line breaks survive as <br>.
    return probe.toPlainText().toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

}  // namespace

QString Safe(const QString &html, const QDir &data)
{
    return Checked(html, &data);
}

QString Safe(const QString &html)
{
    // Without a data folder, any picture or background image is refused.
    return Checked(html, nullptr);
}

}  // namespace RichText
