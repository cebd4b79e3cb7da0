/*
 * Writes benchmark course data: for each n from 1 to count, one package row and one course row,
 * all inside a single Store::InTransaction call, where the first refused row stops the loop.
 */
#include "benchcourses.h"

#include "store/courses.h"
#include "store/store.h"

namespace benchcourses {

// Pads n in base 16 to 24 digits with zeros, so 255 gives 22 zeros then "ff", which fromHex turns
// into 12 bytes.
QString Id(int n) { return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0')); }

bool AddCourses(int count)
{
    return Store::InTransaction([count] {
        for (int n = 1; n <= count; ++n) {
            const QByteArray lid = QByteArray::fromHex(Id(n).toLatin1());
            const QByteArray cid = QByteArray::fromHex(Id(100000 + n).toLatin1());
            // For n = 20 the name reads "Course 20: recursion" (20 % 14 = 6) and the description
            // "All about functions" ((20 / 5) % 14 = 4).
            const QString info = QStringLiteral("{\"name\":\"Course %1: %2\",\"desc\":\"<div>All about %3</div>\"}")
                                     .arg(n)
                                     .arg(QLatin1String(kWords[n % kWordCount]),
                                          QLatin1String(kWords[(n / 5) % kWordCount]));
            if (!Store::Packages::Add(lid, QStringLiteral("{\"seg\":\"00112233445566778899aabbccddeeff\"}")) ||
                !Store::Courses::Add(lid, cid, info, QStringLiteral("/nonexistent/course%1").arg(n), qint64(n)))
                return false;
        }
        return true;
    });
}

}  // namespace benchcourses
