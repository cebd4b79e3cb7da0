// Progress in the store: the union of watched stretches (watching a part again adds nothing), its
// share, its stored form read back whatever the row holds, and the course summaries the course list
// reads, all in a real store file.
#include "store/progress.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"

#include <QSqlQuery>
#include <QtEndian>
#include <QtTest>

namespace {

using Spans = QVector<QPair<int, int>>;

// Writes stretches as "from-to" joined by commas, e.g. {{0, 60}, {120, 180}} gives "0-60,120-180";
// no stretches give "".
QString Text(const Spans &spans)
{
    QStringList parts;
    for (const auto &s : spans)
        parts << QString("%1-%2").arg(s.first).arg(s.second);
    return parts.join(',');
}

// Builds a stored form by hand: one format byte, then each second as a 4-byte big-endian word.
// This lets rows that the encoder would never produce be read back.
QByteArray Raw(char format, const QVector<quint32> &seconds)
{
    QByteArray buf(1, format);
    for (quint32 second : seconds) {
        char word[4];
        qToBigEndian<quint32>(second, word);
        buf.append(word, 4);
    }
    return buf;
}

}  // namespace

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void unionOfStretches_data();
    void unionOfStretches();
    void share_data();
    void share();
    void storedFormReadsBack_data();
    void storedFormReadsBack();
    void rowsInTheStore();
    void courseSummaries();
};

void TestProgress::unionOfStretches_data()
{
    QTest::addColumn<Spans>("added");
    QTest::addColumn<QString>("union_");
    QTest::addColumn<int>("seconds");
    QTest::newRow("one") << Spans{{0, 120}} << "0-120" << 120;
    QTest::newRow("again, inside") << Spans{{0, 120}, {30, 60}} << "0-120" << 120;
    QTest::newRow("back over the end") << Spans{{0, 120}, {60, 180}} << "0-180" << 180;
    // 50-150 overlaps 100-200 and joins it into 50-200, which is 150 seconds.
    QTest::newRow("before the start") << Spans{{100, 200}, {50, 150}} << "50-200" << 150;
    QTest::newRow("apart, in any order") << Spans{{300, 360}, {0, 60}, {120, 180}} << "0-60,120-180,300-360" << 180;
    // Stretches that only touch at 60 join into one.
    QTest::newRow("touching joins") << Spans{{0, 60}, {60, 90}} << "0-90" << 90;
    // 5-45 reaches into all three earlier stretches, so they join into 0-50.
    QTest::newRow("bridging three") << Spans{{0, 10}, {20, 30}, {40, 50}, {5, 45}} << "0-50" << 50;
    QTest::newRow("covering all") << Spans{{10, 20}, {30, 40}, {0, 100}} << "0-100" << 100;
    // A stretch whose end is not after its start adds nothing.
    QTest::newRow("empty and backwards are nothing") << Spans{{50, 50}, {80, 40}} << "" << 0;
    // The part below zero is dropped, leaving 10 seconds.
    QTest::newRow("before zero is cut") << Spans{{-30, 10}} << "0-10" << 10;
}

void TestProgress::unionOfStretches()
{
    QFETCH(Spans, added);
    QFETCH(QString, union_);
    QFETCH(int, seconds);
    Progress::Watched watched;
    for (const auto &s : added)
        watched.Add(s.first, s.second);
    QCOMPARE(Text(watched.Stretches()), union_);
    QCOMPARE(watched.Seconds(), seconds);
}

void TestProgress::share_data()
{
    QTest::addColumn<int>("watchedSeconds");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("permille");
    QTest::newRow("half") << 300 << 600 << 500;
    // Shares are in thousandths: 599 of 600 is 998.33, cut down to 998.
    QTest::newRow("rounds down") << 599 << 600 << 998;
    // Watched time past the length is capped at 1000.
    QTest::newRow("longer than the document says") << 700 << 600 << 1000;
    // A length of zero or less gives 0.
    QTest::newRow("unknown length") << 300 << 0 << 0;
    QTest::newRow("negative length") << 300 << -1 << 0;
    // 86000 of 86400 is 995.37 thousandths, cut down to 995.
    QTest::newRow("a day-long recording") << 86000 << 86400 << 995;
}

void TestProgress::share()
{
    QFETCH(int, watchedSeconds);
    QFETCH(int, length);
    QFETCH(int, permille);
    Progress::Watched watched;
    watched.Add(0, watchedSeconds);
    QCOMPARE(watched.Permille(length), permille);
}

void TestProgress::storedFormReadsBack_data()
{
    QTest::addColumn<QByteArray>("buf");
    QTest::addColumn<QString>("stretches");
    Progress::Watched two;
    two.Add(0, 60);
    // An end of 4000000 seconds must come back unchanged.
    two.Add(300, 4000000);
    QTest::newRow("as written") << two.Encode() << "0-60,300-4000000";
    QTest::newRow("nothing written") << Progress::Watched().Encode() << "";
    QTest::newRow("no row") << QByteArray() << "";
    // A format byte of 2 is not read, so the buffer gives no stretches.
    QTest::newRow("another format") << Raw(2, {0, 60}) << "";
    // Dropping 3 of the 9 bytes leaves half a word, and then the whole buffer reads as nothing.
    QTest::newRow("cut short") << Raw(1, {0, 60}).chopped(3) << "";
    // 0x90000000 is above the largest int, so the whole row reads as nothing.
    QTest::newRow("beyond an int") << Raw(1, {0, 0x90000000u}) << "";
    // The words pair up as 300-360, 0-60, 30-90 and 70-70; the empty pair is dropped and the rest
    // join into 0-90 and 300-360.
    QTest::newRow("out of order and overlapping") << Raw(1, {300, 360, 0, 60, 30, 90, 70, 70}) << "0-90,300-360";
    // Only the backwards pair 60-0 is dropped; 100-110 is kept.
    QTest::newRow("backwards") << Raw(1, {60, 0, 100, 110}) << "100-110";
}

void TestProgress::storedFormReadsBack()
{
    QFETCH(QByteArray, buf);
    QFETCH(QString, stretches);
    QCOMPARE(Text(Progress::Watched::Decode(buf).Stretches()), stretches);
}

void TestProgress::rowsInTheStore()
{
    TempStore store;
    QVERIFY(store.Open());
    const QByteArray video(12, 'v');
    const QByteArray page(12, 'p');
    // A fresh store has no stretches for any item and no shares.
    QVERIFY(Progress::LoadWatched(video).IsEmpty());
    QVERIFY(Progress::Shares().isEmpty());

    Progress::Watched watched;
    watched.Add(0, 100);
    watched.Add(200, 250);
    QVERIFY(Progress::SaveWatched(video, watched, watched.Permille(600)));
    watched.Add(50, 220);  // written again: one row, replaced
    // 50-220 bridges 0-100 and 200-250, so the union becomes 0-250.
    QVERIFY(Progress::SaveWatched(video, watched, watched.Permille(600)));
    QVERIFY(Progress::MarkRead(page));
    // There are two key 2 rows: one for the video despite its two saves, and one for the page.
    QCOMPARE(Column("SELECT COUNT(*) FROM metas WHERE key = 2").toInt(), 2);
    QCOMPARE(Text(Progress::LoadWatched(video).Stretches()), QString("0-250"));
    const QHash<QByteArray, int> shares = Progress::Shares();
    QCOMPARE(shares.size(), 2);
    // 250 of 600 seconds is 416.67 thousandths, cut to 416; a page marked read counts as 1000.
    QCOMPARE(shares.value(video), 416);
    QCOMPARE(shares.value(page), 1000);

    // The position and the pending report of the same item stay where they are.
    QSqlQuery q;
    // A key 0 row for the same id, which the next save must leave alone.
    q.prepare("REPLACE INTO metas (id, key, num) VALUES (?, 0, 77)");
    q.addBindValue(video);
    QVERIFY(q.exec());
    QVERIFY(Progress::SaveWatched(video, watched, watched.Permille(300)));
    QCOMPARE(Column("SELECT num FROM metas WHERE id = ? AND key = 0", {video}).toInt(), 77);
    // The same 250 seconds against a length of 300 give 833.
    QCOMPARE(Progress::Shares().value(video), 833);

    // A share written out of range by someone else reads within it.
    q.prepare("UPDATE metas SET num = 5000 WHERE id = ? AND key = 2");
    q.addBindValue(page);
    QVERIFY(q.exec());
    // The stored 5000 is read back capped at 1000.
    QCOMPARE(Progress::Shares().value(page), 1000);
}

void TestProgress::courseSummaries()
{
    TempStore store;
    QVERIFY(store.Open());
    const QByteArray lid(12, 'l');
    const QByteArray cid(12, 'c');
    const QByteArray other(12, 'o');
    Progress::Course course;
    // No summary has been saved yet, so loading fails.
    QVERIFY(!Progress::LoadCourse(lid, cid, &course));

    course.done = 3;
    course.listed = 12;
    course.last = QByteArray::fromHex("0123456789abcdef01234567");
    // The title mixes quotes, angle brackets and non-Latin letters, to check that they read back
    // unchanged.
    course.title = QString::fromUtf8("4. \"Quoted\" <name> \u0641\u0627\u0631\u0633\u06cc");
    QVERIFY(Progress::SaveCourse(lid, cid, course));
    // A second course that lists 2 and has no last item.
    QVERIFY(Progress::SaveCourse(lid, other, Progress::Course{1, 2, {}, {}}));

    Progress::Course read;
    QVERIFY(Progress::LoadCourse(lid, cid, &read));
    QCOMPARE(read.done, 3);
    QCOMPARE(read.listed, 12);
    QCOMPARE(read.last, course.last);
    QCOMPARE(read.title, course.title);
    // Courses is keyed by lid followed by cid.
    const QHash<QByteArray, Progress::Course> all = Progress::Courses();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.value(lid + other).listed, 2);
    QVERIFY(all.value(lid + other).last.isEmpty());

    // A summary that is not ours reads as nothing done, and never as more done than listed.
    for (const char *buf : {"not json", "{\"done\":9,\"listed\":4,\"last\":\"zz\"}", "[1,2]"}) {
        QSqlQuery q;
        // Each bad buffer replaces the stored summary. The second one claims done 9 of listed 4
        // and a last of "zz".
        q.prepare("UPDATE metas SET buf = ? WHERE id = ? AND key = 3");
        q.addBindValue(QByteArray(buf));
        q.addBindValue(lid + cid);
        QVERIFY(q.exec());
        // LoadCourse still reports success for a summary it cannot use; only the values it gives
        // back are limited.
        QVERIFY(Progress::LoadCourse(lid, cid, &read));
        QVERIFY2(read.done <= read.listed, buf);
        QVERIFY2(read.last.isEmpty(), buf);
    }
}

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
