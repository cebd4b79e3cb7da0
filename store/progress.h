#pragma once
// What the learner has done, kept in "metas" beside the positions, so that a store from before simply
// has no such rows and everything reads as untouched:
// - key 2, per item: num = share watched (or read) in thousandths; for media, buf = the union of the
//   watched stretches in seconds (see Watched::Encode);
// - key 3, per course (id = lid + cid, 24 bytes, never an item's 12): num = items done, buf = the
//   course summary as compact JSON ({"done", "listed", "last", "title"}).
// GUI thread only (it uses the store).
#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

namespace Progress {

inline constexpr int kWatchedKey = 2;
inline constexpr int kCourseKey = 3;
// An item counts as done from 90 % watched.
inline constexpr int kDonePermille = 900;
inline constexpr int kWhole = 1000;

// The seconds of one media item that were watched, as sorted, disjoint [from, to) stretches: watching a
// part again adds nothing.
class Watched {
public:
    void Add(int from, int to);
    int Seconds() const;
    // Share of length seconds, 0 to 1000; 0 while the length is unknown (0 or less).
    int Permille(int length) const;
    const QVector<QPair<int, int>> &Stretches() const { return stretches; }
    bool IsEmpty() const { return stretches.isEmpty(); }

    // Version byte 1, then every stretch as two 32-bit big-endian seconds. Anything else decodes to
    // nothing watched.
    QByteArray Encode() const;
    static Watched Decode(const QByteArray &buf);

private:
    QVector<QPair<int, int>> stretches;
};

// What the item's row says it has shown so far (nothing when there is no row or it is unreadable).
Watched LoadWatched(const QByteArray &mid);
// Stores the stretches and their share in thousandths. Runs no transaction of its own, so that it can
// join the caller's.
bool SaveWatched(const QByteArray &mid, const Watched &watched, int permille);
// A page that was opened counts as read whole.
bool MarkRead(const QByteArray &id);
// Every item's share in thousandths, by 12-byte id: one query for a whole course.
QHash<QByteArray, int> Shares();

// A course at a glance, for its tile in the course list.
struct Course {
    int done = 0;
    int listed = 0;
    QByteArray last;  // id of the item opened last, empty when none
    QString title;    // that item's numbered name as its row shows it
};

bool SaveCourse(const QByteArray &lid, const QByteArray &cid, const Course &course);
// Every stored course summary, by lid + cid.
QHash<QByteArray, Course> Courses();
bool LoadCourse(const QByteArray &lid, const QByteArray &cid, Course *course);

}  // namespace Progress
