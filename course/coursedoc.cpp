/*
 * Turns stored course JSON into Qt JSON values and answers the document's small questions about
 * it. The parsers and Int map every malformed input to an empty value or 0, so Classify and
 * ShowsUnpublished never see an error state. PictureNames hands one list to Walk, which recurses
 * through nested items and appends names in document order.
 */
#include "course/coursedoc.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace CourseDoc {

QJsonObject ParseObject(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A parse error and a document of the other shape both give an empty object, so callers cannot
    // tell bad text from "{}".
    return error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();
}

QJsonArray ParseArray(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError && doc.isArray() ? doc.array() : QJsonArray();
}

int Int(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // NaN, infinities, fractions and values outside qint32 all read 0: 2.5 and 3e9 give 0, while
    // -7.0 gives -7. The range check also keeps the cast below defined.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<qint32>::min() ||
        d > std::numeric_limits<qint32>::max())
        return 0;
    return int(d);
}

Entry Classify(const QJsonObject &entry, bool showUnpublished)
{
    // A missing or non-numeric stat also reads 0, so such entries count as unpublished; this check
    // runs before the type is looked at.
    if (Int(entry.value(QLatin1String("stat"))) == 0 && !showUnpublished)
        return Entry::None;
    const QString type = entry.value(QLatin1String("type")).toString();
    // A vid or aud entry whose cdn list is missing or empty gets no row.
    if (type == QLatin1String("vid") || type == QLatin1String("aud"))
        return entry.value(QLatin1String("cdn")).toArray().isEmpty() ? Entry::None : Entry::Media;
    if (type == QLatin1String("seg"))
        return Entry::Segment;
    if (type == QLatin1String("txt") || type == QLatin1String("dls"))
        return Entry::Text;
    if (type == QLatin1String("exm"))
        return Entry::Exam;
    return Entry::Unknown;
}

bool ShowsUnpublished(const QJsonObject &account)
{
    // Only bit 0 counts: confs 1 and 3 both show unpublished entries, while 2 does not.
    return Int(account.value(QLatin1String("confs"))) & 1;
}

QByteArray IdBytes(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

QString IdHex(const QByteArray &id)
{
    return QString::fromLatin1(id.toHex());
}

namespace {

void Walk(const QJsonArray &list, QStringList &names, int depth)
{
    // Documents nest items only two levels deep; the bound keeps a hostile document from exhausting the stack.
    if (depth > 32)
        return;
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject();
        if (object.contains(QLatin1String("items")))
            Walk(object.value(QLatin1String("items")).toArray(), names, depth + 1);
        const QString img = object.value(QLatin1String("img")).toString();
        if (!img.isEmpty())
            names.append(img);
        const QJsonArray imgs = object.value(QLatin1String("imgs")).toArray();
        for (const QJsonValue &name : imgs)
            if (!name.toString().isEmpty())
                names.append(name.toString());
        // Caption files of media entries travel the same way as pictures.
        const QJsonArray subs = object.value(QLatin1String("subs")).toArray();
        for (const QJsonValue &sub : subs) {
            const QString file = sub.toObject().value(QLatin1String("file")).toString();
            if (!file.isEmpty())
                names.append(file);
        }
    }
}

}  // namespace

QStringList PictureNames(const QJsonArray &list)
{
    QStringList names;
    Walk(list, names, 0);
    return names;
}

}  // namespace CourseDoc
