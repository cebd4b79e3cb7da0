#pragma once
// Reading the course document: the information object, the item list and the account record as they
// are stored, with the document's own rules for numbers and picture names. Plain functions, any thread.
#include "base/plainname.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace CourseDoc {

// Stored JSON text as an object or array; anything unparsable (or of the other shape) reads as empty.
QJsonObject ParseObject(const QByteArray &text);
QJsonArray ParseArray(const QByteArray &text);

// A document integer: a JSON number that is a whole value within 32-bit signed range, anything else 0.
int Int(const QJsonValue &value);

// 24 hex digits to the 12 bytes kept in memory, and back (lower case).
QByteArray IdBytes(const QString &hex);
QString IdHex(const QByteArray &id);

// Every picture name in an item list, in fetching order: for each object its `items` first (recursively),
// then `img`, then each string of `imgs`, then the `file` of each `subs` object (caption files are fetched
// into data/ like pictures). Empty names are left out; names are not checked here.
QStringList PictureNames(const QJsonArray &list);

// What a document entry becomes in the content pane. Unknown types are numbered but get no row.
enum class Entry { None, Segment, Media, Text, Exam, Unknown };
// showUnpublished: bit 0 of the account record's `confs`.
Entry Classify(const QJsonObject &entry, bool showUnpublished);
// Bit 0 of the account record's `confs`: entries that are not published yet are listed too.
bool ShowsUnpublished(const QJsonObject &account);

// The course document's pictures and files are checked with the one rule of base/plainname.h.
using ::IsPlainName;

}  // namespace CourseDoc
