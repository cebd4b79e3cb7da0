// The course request's answer handling on arbitrary bodies: what ApplyAnswer keeps in memory must be
// what the store gives back when the course is read again, and the delivery path stays well formed.
#include "course/refresh.h"
#include "fuzz/fuzzsupport.h"
#include "store/courses.h"

#include <QSqlError>

namespace {
const QByteArray kLid = QByteArray::fromHex("0102030405060708090a0b0c");
const QByteArray kCid = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");

void Fresh()
{
    Store::Packages::Remove(kLid);
    Store::Courses::RemovePackage(kLid);
    if (!Store::Courses::Add(kLid, kCid, QStringLiteral("{\"name\":\"Stored\"}"), QStringLiteral("course"), 0) ||
        !Store::Courses::SetDocument(kLid, kCid, QStringLiteral("{\"name\":\"Stored\"}"),
                                     QByteArray("[{\"type\":\"seg\",\"name\":\"One\"}]"), 7))
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, false);
    if (!Fuzz::OpenStore())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fresh();
    Refresh::Course course;
    QSqlError error;
    if (!Refresh::Load(kLid, kCid, &course, &error))
        abort();
    Refresh::ApplyAnswer(kLid, kCid, QByteArray(reinterpret_cast<const char *>(data), int(size)), &course);

    Refresh::Course stored;
    if (!Refresh::Load(kLid, kCid, &stored, &error))
        __builtin_trap();  // the answer lost the course row
    if (stored.info != course.info || stored.data != course.data || stored.sync != course.sync)
        __builtin_trap();  // memory and store disagree about the document
    const QString segment = Refresh::AccessSegment(course.package);
    if (!segment.isEmpty() && segment.size() != 32)
        __builtin_trap();
    const QString path = Refresh::DeliveryPath(kLid, kCid, segment);
    if (path.contains(QLatin1String("..")) || path.startsWith(QLatin1Char('/')))
        __builtin_trap();
    return 0;
}
