/*
 * Tracks learner progress on top of Store::Metas. Watched keeps sorted, disjoint half-open ranges
 * of seconds, folds each new range into them, and is stored as a versioned big-endian blob under
 * kWatchedKey beside a share in thousandths. Course summaries are compact JSON under kCourseKey,
 * addressed by lid + cid. Decode and ParseCourse both normalise what they read, so a damaged row
 * still gives a usable value. No function here opens a transaction.
 */
#include "store/progress.h"

#include "store/metas.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <algorithm>
#include <climits>

namespace Progress {

namespace {

constexpr char kWatchedFormat = 1;
// A row of more stretches than this is not ours (one stretch per jump; 4 MB of buf at most).
constexpr int kMostStretches = 1 << 19;

Course ParseCourse(const QByteArray &buf)
{
    // Invalid JSON gives a null document whose object is empty, so every field falls back to 0 or
    // empty.
    const QJsonObject object = QJsonDocument::fromJson(buf).object();
    Course course;
    course.done = std::max(0, object.value(QLatin1String("done")).toInt());
    course.listed = std::max(0, object.value(QLatin1String("listed")).toInt());
    // Keeps done within listed: done 12 with listed 10 becomes 10.
    course.done = std::min(course.done, course.listed);
    course.last = QByteArray::fromHex(object.value(QLatin1String("last")).toString().toLatin1());
    // Only a 12-byte id (24 hex digits) is kept; anything else means no last item.
    if (course.last.size() != 12)
        course.last.clear();
    course.title = object.value(QLatin1String("title")).toString();
    return course;
}

}  // namespace

void Watched::Add(int from, int to)
{
    // A negative start is clamped to 0; an empty or reversed range adds nothing.
    from = std::max(0, from);
    if (to <= from)
        return;
    // Find the first stretch that could touch [from, to) and fold every overlapping one into it.
    auto first = std::lower_bound(stretches.begin(), stretches.end(), from,
                                  [](const QPair<int, int> &s, int value) { return s.second < value; });
    auto last = first;
    while (last != stretches.end() && last->first <= to) {
        from = std::min(from, last->first);
        to = std::max(to, last->second);
        ++last;
    }
    const int at = int(first - stretches.begin());
    stretches.erase(first, last);
    // Inserting at the first merged stretch's index keeps the list sorted.
    stretches.insert(at, {from, to});
}

int Watched::Seconds() const
{
    qint64 total = 0;
    for (const auto &s : stretches)
        total += s.second - s.first;
    // Summed in 64 bits and capped, so many long stretches cannot overflow the int.
    return int(std::min<qint64>(total, INT_MAX));
}

int Watched::Permille(int length) const
{
    if (length <= 0)
        return 0;
    // 450 seconds of a 600-second item gives 750; more seconds than the length caps at 1000.
    return int(std::min<qint64>(kWhole, qint64(Seconds()) * kWhole / length));
}

QByteArray Watched::Encode() const
{
    QByteArray buf(1 + stretches.size() * 8, Qt::Uninitialized);
    buf[0] = kWatchedFormat;
    char *out = buf.data() + 1;
    for (const auto &s : stretches) {
        // Add keeps every bound at 0 or more, so the unsigned cast loses nothing.
        qToBigEndian<quint32>(quint32(s.first), out);
        qToBigEndian<quint32>(quint32(s.second), out + 4);
        out += 8;
    }
    return buf;
}

Watched Watched::Decode(const QByteArray &buf)
{
    Watched watched;
    // Needs the version byte and whole 8-byte stretches; the count limit bounds the reserve below.
    if (buf.size() < 1 || buf[0] != kWatchedFormat || (buf.size() - 1) % 8 != 0 ||
        (buf.size() - 1) / 8 > kMostStretches)
        return watched;
    QVector<QPair<int, int>> read;
    read.reserve((buf.size() - 1) / 8);
    const char *in = buf.constData() + 1;
    for (int i = 0; i < (buf.size() - 1) / 8; ++i, in += 8) {
        const quint32 from = qFromBigEndian<quint32>(in);
        const quint32 to = qFromBigEndian<quint32>(in + 4);
        // Any bound above INT_MAX discards the whole blob; empty or reversed stretches are only
        // skipped.
        if (from > quint32(INT_MAX) || to > quint32(INT_MAX))
            return watched;
        if (to > from)
            read.append({int(from), int(to)});
    }
    // A row written by hand (or by another program) still comes out sorted and disjoint.
    std::sort(read.begin(), read.end());
    // After sorting by start, each stretch that overlaps or touches the previous one extends it
    // instead of being added.
    for (const auto &s : qAsConst(read)) {
        if (!watched.stretches.isEmpty() && s.first <= watched.stretches.last().second)
            watched.stretches.last().second = std::max(watched.stretches.last().second, s.second);
        else
            watched.stretches.append(s);
    }
    return watched;
}

Watched LoadWatched(const QByteArray &mid)
{
    QByteArray buf;
    if (!Store::Metas::Buf(mid, kWatchedKey, &buf))
        return Watched();
    return Watched::Decode(buf);
}

bool SaveWatched(const QByteArray &mid, const Watched &watched, int permille)
{
    return Store::Metas::Put(mid, kWatchedKey, std::clamp(permille, 0, kWhole), watched.Encode());
}

bool MarkRead(const QByteArray &id)
{
    // Stores no stretches, so LoadWatched on this row decodes an empty buf to nothing watched
    // while Shares reports 1000.
    return Store::Metas::Put(id, kWatchedKey, kWhole);
}

QHash<QByteArray, int> Shares()
{
    QHash<QByteArray, int> shares;
    for (const auto &row : Store::Metas::Nums(kWatchedKey))
        shares.insert(row.first, int(std::clamp<qint64>(row.second, 0, kWhole)));
    return shares;
}

bool SaveCourse(const QByteArray &lid, const QByteArray &cid, const Course &course)
{
    const QJsonObject object{{QStringLiteral("done"), course.done},
                             {QStringLiteral("listed"), course.listed},
                             {QStringLiteral("last"), QString::fromLatin1(course.last.toHex())},
                             {QStringLiteral("title"), course.title}};
    // Num holds done, so it can be read without parsing the JSON.
    return Store::Metas::Put(lid + cid, kCourseKey, course.done, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QHash<QByteArray, Course> Courses()
{
    QHash<QByteArray, Course> courses;
    for (const auto &row : Store::Metas::Bufs(kCourseKey))
        courses.insert(row.first, ParseCourse(row.second));
    return courses;
}

bool LoadCourse(const QByteArray &lid, const QByteArray &cid, Course *course)
{
    QByteArray buf;
    if (!Store::Metas::Buf(lid + cid, kCourseKey, &buf))
        return false;
    *course = ParseCourse(buf);
    return true;
}

}  // namespace Progress
