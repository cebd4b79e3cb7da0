// The course document: which entries become rows, their numbers, segments and gates, durations,
// file variants, picture names and the reading of broken or hostile JSON.
#include "course/coursedoc.h"
#include "course/lazyrows.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wsegment.h"
#include "course/wtext.h"
#include "store/settings.h"
#include "tests/common/tempstore.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses a literal document and aborts the whole run when it yields no entries, so a broken
// fixture fails loudly instead of quietly testing an empty course.
QJsonArray Doc(const char *json)
{
    const QJsonArray list = CourseDoc::ParseArray(QByteArray(json));
    if (list.isEmpty())
        qFatal("test document does not parse: %s", json);
    return list;
}

// Builds the account object Load takes: confs is a bit set (the listing rows show bit 0 keeps
// unlisted segments), exams the ids of passed exams.
QJsonObject Account(int confs, const QStringList &exams = {})
{
    QJsonObject account;
    account.insert(QStringLiteral("confs"), confs);
    account.insert(QStringLiteral("exams"), QJsonArray::fromStringList(exams));
    return account;
}

// The number shown in a row's title ("<mark>N. name").
int Number(WContent *item)
{
    return item->NameLabel()->text().mid(1).section(QLatin1Char('.'), 0, 0).toInt();
}

// "N.type/segment" for every row, top-level rows with segment "-".
QString Listing(const SCourse &pane)
{
    // Rows are listed in pane order, which the cases expect to be document order, e.g. "1.txt/-
    // 2.vid/A".
    QStringList rows;
    for (WContent *item : pane.Items())
        rows << QStringLiteral("%1.%2/%3").arg(Number(item)).arg(item->type,
                                                                 item->segment ? item->segment->Name() : "-");
    return rows.join(QLatin1Char(' '));
}

}  // namespace

// Checks how SCourse::Load and the CourseDoc helpers read documents; one store and one course
// folder serve all cases, so init resets the settings a case may change.
class TestCourseDoc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listing_data();
    void listing();
    void segmentsHoldTheirRows();
    void gatingChain();
    void variant_data();
    void variant();
    void durations_data();
    void durations();
    void mediaRecord();
    void examRecord();
    void examPassedIgnoresCase_data();
    void examPassedIgnoresCase();
    void textPagePicturePaths();
    void pictureNames();
    void plainNames_data();
    void plainNames();
    void integers_data();
    void integers();
    void unparsableDocument_data();
    void unparsableDocument();
    void loadReplacesRows();

private:
    // Opened once in initTestCase; it provides the gSettings object the panes read.
    TempStore store;
    // The course folder handed to every Load; media file paths and data/ picture paths are checked
    // against it.
    QTemporaryDir folder;
};

void TestCourseDoc::initTestCase()
{
    // Open must succeed before gSettings exists, hence the order of these checks.
    QVERIFY(store.Open());
    QVERIFY(gSettings);
    QVERIFY(folder.isValid());
}

void TestCourseDoc::init()
{
    // variant sets vlow per row; resetting here keeps a later case from inheriting it.
    gSettings->vlow = false;
    gSettings->ltr = true;
}

void TestCourseDoc::listing_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("confs");
    QTest::addColumn<QString>("listing");

    // Entry 4 is an unlisted segment (stat 0). With confs bit 0 clear its rows fall into A, the
    // segment before; with bit 0 set it stays and U lands in B. Confs 6 has only bits 1 and 2, so
    // it behaves like 0.
    const QByteArray segments = R"([
        {"_id":"000000000000000000000001","type":"txt","name":"T","stat":1},
        {"_id":"000000000000000000000002","type":"seg","name":"A","stat":1},
        {"_id":"000000000000000000000003","type":"vid","name":"V","stat":1,"cdn":[1,0],"size":[10,0]},
        {"_id":"000000000000000000000004","type":"seg","name":"B","stat":0},
        {"_id":"000000000000000000000005","type":"aud","name":"U","stat":1,"cdn":[1,0],"size":[10,0]}])";
    QTest::newRow("unlisted segment joins the one before") << segments << 0 << "1.txt/- 2.vid/A 3.aud/A";
    QTest::newRow("confs bit 0 lists it") << segments << 1 << "1.txt/- 2.vid/A 3.aud/B";
    QTest::newRow("other confs bits do not") << segments << 6 << "1.txt/- 2.vid/A 3.aud/A";

    // The quiz entry makes no row yet still takes number 2, so the next row is numbered 3.
    QTest::newRow("unknown type leaves a gap") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"vid","name":"a","stat":1,"cdn":[1,0]},
        {"_id":"000000000000000000000002","type":"quiz","name":"b","stat":1},
        {"_id":"000000000000000000000003","type":"vid","name":"c","stat":1,"cdn":[1,0]}])")
                                               << 0 << "1.vid/- 3.vid/-";
    // "VID" does not match "vid", so only the text row remains, numbered 2 because the first entry
    // kept its number.
    QTest::newRow("type compared case-sensitively") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"VID","name":"a","stat":1,"cdn":[1,0]},
        {"_id":"000000000000000000000002","type":"txt","name":"b","stat":1}])")
                                                    << 0 << "2.txt/-";
    // Entry 1 has an empty cdn and entry 2 none, so both are dropped; unlike an unknown type they
    // take no number, and the vid with cdn [0,0] is numbered 1.
    QTest::newRow("empty cdn is skipped, two zeros are not") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"vid","name":"a","stat":1,"cdn":[]},
        {"_id":"000000000000000000000002","type":"aud","name":"b","stat":1},
        {"_id":"000000000000000000000003","type":"vid","name":"c","stat":1,"cdn":[0,0]}])")
                                                             << 1 << "1.vid/-";
    // The cdn check applies only to media: a page with an empty cdn and an exam without one both
    // stay.
    QTest::newRow("empty cdn only matters for media") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"txt","name":"a","stat":1,"cdn":[]},
        {"_id":"000000000000000000000002","type":"exm","name":"b","stat":1}])")
                                                      << 0 << "1.txt/- 2.exm/-";
    // Missing stat, 0 and 1.5 (which reads as 0) leave rows out, while -1 is a nonzero integer and
    // lists d; rows left out take no number.
    QTest::newRow("stat missing, 0 or not an integer") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"txt","name":"a"},
        {"_id":"000000000000000000000002","type":"txt","name":"b","stat":0},
        {"_id":"000000000000000000000003","type":"txt","name":"c","stat":1.5},
        {"_id":"000000000000000000000004","type":"txt","name":"d","stat":-1}])")
                                                       << 0 << "1.txt/-";
    // Segment entries take no number, so numbering runs 1, 2, 3 across A and B.
    QTest::newRow("numbers run through segments") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"seg","name":"A","stat":1},
        {"_id":"000000000000000000000002","type":"txt","name":"a","stat":1},
        {"_id":"000000000000000000000003","type":"seg","name":"B","stat":1},
        {"_id":"000000000000000000000004","type":"dls","name":"b","stat":1},
        {"_id":"000000000000000000000005","type":"exm","name":"c","stat":1}])")
                                                  << 0 << "1.txt/A 2.dls/B 3.exm/B";
    // With no listed segment before it, an unlisted one's rows stay top-level.
    QTest::newRow("unlisted first segment keeps rows at the top") << QByteArray(R"([
        {"_id":"000000000000000000000001","type":"seg","name":"A","stat":0},
        {"_id":"000000000000000000000002","type":"txt","name":"a","stat":1}])")
                                                                  << 0 << "1.txt/-";
}

void TestCourseDoc::listing()
{
    QFETCH(QByteArray, data);
    QFETCH(int, confs);
    QFETCH(QString, listing);
    // A parentless pane per case, freed when the case returns.
    SCourse pane(nullptr);
    // {} passes an empty info object; only the document and the account vary between rows.
    pane.Load(QDir(folder.path()), {}, CourseDoc::ParseArray(data), Account(confs));
    QCOMPARE(Listing(pane), listing);
    // Load leaves the pane visible whatever rows it made.
    QVERIFY(pane.isVisible());
}

void TestCourseDoc::segmentsHoldTheirRows()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, Doc(R"([
        {"_id":"000000000000000000000001","type":"txt","name":"top","stat":1},
        {"_id":"000000000000000000000002","type":"seg","name":"A","desc":"<p>about A</p>","stat":1},
        {"_id":"000000000000000000000003","type":"vid","name":"v","stat":1,"cdn":[1,0]},
        {"_id":"000000000000000000000004","type":"seg","name":"Empty","stat":1}])"),
              Account(0));
    // Both segments count, including the empty one.
    QCOMPARE(pane.Segments().size(), 2);
    WSegment *a = pane.Segments().at(0);
    QCOMPARE(a->Items().size(), 1);
    // Items() is flat across segments: A's single row is pane item 1, after the top-level page at
    // 0.
    QCOMPARE(a->Items().first(), pane.Items().at(1));
    // Rows wait on the shelf until they come near the view; made, they sit in their segment.
    QVERIFY(!pane.Rows()->Made(pane.Items().at(1)));
    QVERIFY(pane.Rows()->Make(pane.Items().at(1)));
    // Once made, the row is placed under the segment's content widget rather than the body.
    QVERIFY(a->Content()->isAncestorOf(pane.Items().at(1)));
    QVERIFY(pane.Segments().at(1)->Items().isEmpty());
    // Segments start closed, their content hidden.
    QVERIFY(!a->IsOpen());
    QVERIFY(a->Content()->isHidden());
    // nameKey and descKey are lower-cased copies of name and desc; markup is kept.
    QCOMPARE(a->nameKey, QStringLiteral("a"));
    QCOMPARE(a->descKey, QStringLiteral("<p>about a</p>"));
    // Top-level rows and segments sit directly in the body, in document order.
    QVERIFY(pane.Rows()->Make(pane.Items().at(0)));
    QCOMPARE(pane.Items().at(0)->parentWidget(), pane.Body());
    QCOMPARE(a->parentWidget(), pane.Body());
}

void TestCourseDoc::gatingChain()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, Doc(R"([
        {"_id":"000000000000000000000001","type":"txt","name":"free","stat":1},
        {"_id":"000000000000000000000002","type":"exm","name":"E1","stat":1,"exam":{"preq":1}},
        {"_id":"000000000000000000000003","type":"exm","name":"E2","stat":1,"exam":{}},
        {"_id":"000000000000000000000004","type":"vid","name":"v","stat":1,"cdn":[1,0]},
        {"_id":"000000000000000000000005","type":"exm","name":"skipped","stat":0,"exam":{"preq":1}},
        {"_id":"000000000000000000000006","type":"seg","name":"S","stat":1},
        {"_id":"000000000000000000000007","type":"exm","name":"E3","stat":1,"exam":{"preq":2}},
        {"_id":"000000000000000000000008","type":"txt","name":"t","stat":1}])"),
              Account(0));
    const QList<WContent *> &items = pane.Items();
    // Eight entries make six rows: the stat-0 exam and the segment entry make none.
    QCOMPARE(items.size(), 6);
    auto *e1 = qobject_cast<WExam *>(items.at(1));
    // Index 4 is E3, since the skipped exam and segment S occupy no slot.
    auto *e3 = qobject_cast<WExam *>(items.at(4));
    QVERIFY(e1 && e3);
    // preq 1 makes E1 a prerequisite; E2's empty exam object does not.
    QVERIFY(e1->prerequisite);
    QVERIFY(!qobject_cast<WExam *>(items.at(2))->prerequisite);
    QCOMPARE(items.at(0)->gate, nullptr);
    QCOMPARE(e1->gate, nullptr);  // never gated by itself
    // Rows after a prerequisite are gated by it, including other exams.
    QCOMPARE(items.at(2)->gate, e1);
    QCOMPARE(items.at(3)->gate, e1);  // an unlisted prerequisite changes nothing
    QCOMPARE(e3->gate, e1);
    QCOMPARE(items.at(5)->gate, e3);  // a new prerequisite replaces the gate, across segments
}

void TestCourseDoc::variant_data()
{
    // Each row gives the vlow setting and size/cdn arrays, then the expected variant index, file
    // name, length and host mask.
    QTest::addColumn<bool>("vlow");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("mask");

    const QString id = QStringLiteral("0123456789abcdef01234567");
    // Index 1 needs both vlow on and a nonzero size[1]; here size[1] is 0, so index 0 and cdn[0]=3
    // are used.
    QTest::newRow("vlow without a low file") << true << QByteArray(R"({"size":[1000,0],"cdn":[3,5]})") << 0
                                             << id + ".nolt" << 1000 << 3;
    // The low variant's file gets an L before the extension, and its length and mask come from
    // index 1: 500 and 5.
    QTest::newRow("vlow with a low file") << true << QByteArray(R"({"size":[1000,500],"cdn":[3,5]})") << 1
                                          << id + "L.nolt" << 500 << 5;
    QTest::newRow("normal when vlow is off") << false << QByteArray(R"({"size":[1000,500],"cdn":[3,5]})") << 0
                                             << id + ".nolt" << 1000 << 3;
    // A cdn value of 0 becomes mask 1, meaning host 0.
    QTest::newRow("mask 0 means host 0") << true << QByteArray(R"({"size":[1000,500],"cdn":[0,0]})") << 1
                                         << id + "L.nolt" << 500 << 1;
    // A one-element size and cdn array still work; -4 is treated like 0 and gives mask 1.
    QTest::newRow("negative mask means host 0") << false << QByteArray(R"({"size":[7],"cdn":[-4]})") << 0
                                                << id + ".nolt" << 7 << 1;
    // 3000000000 does not fit an int, so it reads as 0, as integers_data also shows; the mask
    // still comes from cdn.
    QTest::newRow("length beyond 32 bits reads 0") << false
                                                   << QByteArray(R"({"size":[3000000000,5],"cdn":[2,2]})") << 0
                                                   << id + ".nolt" << 0 << 2;
}

void TestCourseDoc::variant()
{
    QFETCH(bool, vlow);
    QFETCH(QByteArray, entry);
    QFETCH(int, variant);
    QFETCH(QString, fileName);
    QFETCH(int, length);
    QFETCH(int, mask);

    QJsonObject object = CourseDoc::ParseObject(entry);
    object.insert(QStringLiteral("_id"), QStringLiteral("0123456789ABCDEF01234567"));  // upper case in, lower out
    object.insert(QStringLiteral("type"), QStringLiteral("vid"));
    object.insert(QStringLiteral("stat"), 1);
    // Set before the pane is built so the row sees this row's vlow.
    gSettings->vlow = vlow;
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, QJsonArray{object}, Account(0));
    QCOMPARE(pane.Items().size(), 1);
    auto *media = qobject_cast<WMedia *>(pane.Items().first());
    QVERIFY(media);
    QCOMPARE(media->IdHex(), QStringLiteral("0123456789abcdef01234567"));
    // 24 hex digits decode to a 12-byte binary id.
    QCOMPARE(media->id.size(), 12);
    QCOMPARE(media->Variant(), variant);
    QCOMPARE(media->FileName(), fileName);
    // The media file sits directly in the course folder, not under data/.
    QCOMPARE(media->FilePath(), QDir(folder.path()).filePath(fileName));
    QCOMPARE(media->ExpectedLength(), length);
    QCOMPARE(media->HostMask(), mask);
}

void TestCourseDoc::durations_data()
{
    // Media time is in milliseconds, cut to whole seconds; page time is in minutes; exams use
    // exam.time.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("text");  // null: no time label

    // 999 ms truncates to 0 seconds, and a zero duration makes no time label.
    QTest::newRow("999 ms") << QByteArray(R"({"type":"vid","time":999,"cdn":[1]})") << 0 << QString();
    // 61000 ms is 61 s, shown as minutes and seconds, 1:01.
    QTest::newRow("61000 ms") << QByteArray(R"({"type":"vid","time":61000,"cdn":[1]})") << 61 << "1:01";
    QTest::newRow("59000 ms") << QByteArray(R"({"type":"aud","time":59000,"cdn":[1]})") << 59 << "0:59";
    QTest::newRow("500 ms") << QByteArray(R"({"type":"vid","time":500,"cdn":[1]})") << 0 << QString();
    QTest::newRow("no time") << QByteArray(R"({"type":"vid","cdn":[1]})") << 0 << QString();
    // 90 minutes on a page is 5400 s, shown with hours as 1:30:00.
    QTest::newRow("text 90 min") << QByteArray(R"({"type":"txt","time":90})") << 5400 << "1:30:00";
    QTest::newRow("file page 5 min") << QByteArray(R"({"type":"dls","time":5})") << 300 << "5:00";
    // Minutes too large to multiply by 60 end up as the int maximum, and the label exists but is
    // empty.
    QTest::newRow("text beyond a day") << QByteArray(R"({"type":"txt","time":2147483647})") << 2147483647
                                       << "";
    // The entry's own time 5 is ignored; exam.time 15 is kept as 15 and shown as 15:00.
    QTest::newRow("exam time is its own") << QByteArray(R"({"type":"exm","time":5,"exam":{"time":15}})") << 15
                                          << "15:00";
    // Without exam.time the exam has no duration even though the entry has time 5.
    QTest::newRow("exam without time") << QByteArray(R"({"type":"exm","time":5})") << 0 << QString();
}

void TestCourseDoc::durations()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, duration);
    QFETCH(QString, text);

    QJsonObject object = CourseDoc::ParseObject(entry);
    object.insert(QStringLiteral("_id"), QStringLiteral("0123456789abcdef01234567"));
    object.insert(QStringLiteral("stat"), 1);
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, QJsonArray{object}, Account(0));
    QCOMPARE(pane.Items().size(), 1);
    WContent *item = pane.Items().first();
    QCOMPARE(item->duration, duration);
    // A null expected text means no label at all, which differs from the empty label of the row
    // beyond a day.
    if (text.isNull()) {
        QCOMPARE(item->TimeLabel(), nullptr);
    } else {
        QVERIFY(item->TimeLabel());
        QCOMPARE(item->TimeLabel()->text(), text);
    }
}

void TestCourseDoc::mediaRecord()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, Doc(R"([
        {"_id":"00000000000000000000000a","type":"aud","name":"Talk One","stat":1,"cdn":[6,1],"size":[900,300],
         "img":"cover.png","items":[{"name":"Start","time":0},{"name":"Middle","time":42}]},
        {"_id":"00000000000000000000000b","type":"vid","name":"Film","stat":1,"cdn":[1],"img":"../../x.png"}])"),
              Account(0));
    auto *talk = qobject_cast<WMedia *>(pane.Items().at(0));
    auto *film = qobject_cast<WMedia *>(pane.Items().at(1));
    QVERIFY(talk && film);
    QVERIFY(talk->audio);
    QVERIFY(!film->audio);
    QCOMPARE(talk->kind, ItemKind::Media);
    QCOMPARE(talk->name, QStringLiteral("Talk One"));
    QCOMPARE(talk->nameKey, QStringLiteral("talk one"));
    QCOMPARE(talk->name, QStringLiteral("Talk One"));
    QCOMPARE(talk->picture, QStringLiteral("cover.png"));
    // Picture names resolve under the course folder's data/ subfolder.
    QCOMPARE(talk->PicturePath(), QDir(folder.path()).filePath("data/cover.png"));
    QCOMPARE(film->picture, QStringLiteral("../../x.png"));
    QVERIFY(film->PicturePath().isEmpty());  // never a path outside data/
    // sizes and hosts hold the two variants in order: index 0 normal, index 1 low.
    QCOMPARE(talk->sizes[0], 900);
    QCOMPARE(talk->sizes[1], 300);
    QCOMPARE(talk->hosts[0], 6);
    QCOMPARE(talk->folder, QDir(folder.path()));
    QCOMPARE(talk->chapters.size(), 2);
    QCOMPARE(talk->chapters.at(1).name, QStringLiteral("Middle"));
    QCOMPARE(talk->chapters.at(1).time, 42);
    // Missing second size and host entries read as 0.
    QCOMPARE(film->sizes[1], 0);
    QCOMPARE(film->hosts[1], 0);
    QCOMPARE(film->Pane(), &pane);

    // Ref bundles the row, its binary id and the two-slot size and cdn values; size is compared as
    // qint64.
    const MediaRef ref = talk->Ref();
    QCOMPARE(ref.media, talk);
    QCOMPARE(ref.mid, QByteArray::fromHex("00000000000000000000000a"));
    QCOMPARE(ref.size[1], qint64(300));
    QCOMPARE(ref.cdn[0], 6);
}

void TestCourseDoc::examRecord()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, Doc(R"([
        {"_id":"00000000000000000000000c","type":"exm","name":"Final","stat":1,
         "exam":{"time":20,"mark":70,"wait":30,"preq":0,"online":1},
         "items":[{"_id":"0000000000000000000000f1","desc":"q1","opts":["a","b"]},
                  {"_id":"0000000000000000000000f2","desc":"q2","opts":["c","d"],"img":"q2.png"}]}])"),
              Account(0, {QStringLiteral("00000000000000000000000c")}));
    auto *exam = qobject_cast<WExam *>(pane.Items().first());
    QVERIFY(exam);
    QCOMPARE(exam->kind, ItemKind::Exam);
    QVERIFY(exam->passed);
    QVERIFY(!exam->prerequisite);
    // online 1 sets online; running stays false after a load.
    QVERIFY(exam->online);
    QVERIFY(!exam->running);
    // exam.time 20 is kept as the duration unchanged, as in durations.
    QCOMPARE(exam->duration, 20);
    QCOMPARE(exam->mark, 70);
    QCOMPARE(exam->wait, 30);
    // questionCount is the length of items; questions keeps the raw objects, img included.
    QCOMPARE(exam->questionCount, 2);
    QCOMPARE(exam->questions.at(1).toObject().value("img").toString(), QStringLiteral("q2.png"));
}

void TestCourseDoc::examPassedIgnoresCase_data()
{
    // Each row: the id written in the document, the account's passed ids, and whether the exam
    // counts as passed.
    QTest::addColumn<QString>("docId");
    QTest::addColumn<QStringList>("exams");
    QTest::addColumn<bool>("passed");
    QTest::newRow("same id") << "0000000000000000000000ab" << QStringList{"0000000000000000000000ab"} << true;
    QTest::newRow("stored in upper case") << "0000000000000000000000ab" << QStringList{"0000000000000000000000AB"}
                                          << true;
    // A pass is stored with the lower-case id; the document may write it in upper case.
    QTest::newRow("document in upper case") << "0000000000000000000000AB" << QStringList{"0000000000000000000000ab"}
                                            << true;
    // Only a whole-id match counts: a different id and the fragment "ab" both fail.
    QTest::newRow("other ids") << "0000000000000000000000ab" << QStringList{"0000000000000000000000ac", "ab"} << false;
    QTest::newRow("none") << "0000000000000000000000ab" << QStringList{} << false;
}

void TestCourseDoc::examPassedIgnoresCase()
{
    QFETCH(QString, docId);
    QFETCH(QStringList, exams);
    QFETCH(bool, passed);
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {},
              Doc(QStringLiteral(R"([{"_id":"%1","type":"exm","name":"E","stat":1,"exam":{}}])").arg(docId).toUtf8().constData()),
              Account(0, exams));
    auto *exam = qobject_cast<WExam *>(pane.Items().first());
    QVERIFY(exam);
    QCOMPARE(exam->passed, passed);
}

void TestCourseDoc::textPagePicturePaths()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), {}, Doc(R"([
        {"_id":"00000000000000000000000d","type":"txt","name":"Page","stat":1,
         "text":"<img src=\"/img/a.png\"><p>x</p><img src=\"/IMG/x.png\"><img src=\"/img/b c.png\">"}])"),
              Account(0));
    auto *text = qobject_cast<WText *>(pane.Items().first());
    QVERIFY(text);
    QCOMPARE(text->kind, ItemKind::Text);
    const QString data = QDir(folder.path()).filePath("data");
    // Only src values beginning with lower-case /img/ are rewritten to <folder>/data/; /IMG/ is
    // left untouched and a space in the name is kept.
    QCOMPARE(text->page, QStringLiteral("<img src=\"%1/a.png\"><p>x</p><img src=\"/IMG/x.png\">"
                                          "<img src=\"%1/b c.png\">")
                               .arg(data));
}

void TestCourseDoc::pictureNames()
{
    const QJsonArray list = Doc(R"([
        {"type":"seg","name":"S"},
        {"type":"aud","img":"cover.png","items":[{"name":"c1","img":"chapter.png"}]},
        {"type":"txt","imgs":["p1.png","",7,"p2.png"],"img":""},
        {"type":"exm","items":[{"_id":"1","img":"q1.png","items":[{"img":"deep.png"}]},{"_id":"2"}],
         "img":"exam.png","imgs":["after.png"]},
        "not an object",
        {"type":"vid","img":"../x","items":"not an array"}])");
    // Per entry, the items' pictures come before the entry's own img and imgs, depth first
    // (deep.png before q1.png); empty and non-string names, non-object entries and a non-array
    // items are skipped, but unsafe names like ../x are still listed.
    QCOMPARE(CourseDoc::PictureNames(list),
             (QStringList{"chapter.png", "cover.png", "p1.png", "p2.png", "deep.png", "q1.png", "exam.png",
                          "after.png", "../x"}));
    // An empty document lists no names.
    QVERIFY(CourseDoc::PictureNames(QJsonArray()).isEmpty());
}

void TestCourseDoc::plainNames_data()
{
    // IsPlainName accepts a single name with no separator; "a..b.png" and a non-Latin name with a
    // space pass.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("file") << "cover.png" << true;
    QTest::newRow("dots inside") << "a..b.png" << true;
    QTest::newRow("spaces and letters") << QString::fromUtf8("عکس 1.jpg") << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent") << "../x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("sub folder") << "a/b.png" << false;
    QTest::newRow("backslash") << "..\\x" << false;
    // QChar(0) is appended explicitly; a NUL inside a literal would end the string there.
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
}

void TestCourseDoc::plainNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(CourseDoc::IsPlainName(name), plain);
}

void TestCourseDoc::integers_data()
{
    // Int yields the value only for a JSON number that is a whole value in int range; anything
    // else reads 0.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("value");
    QTest::newRow("integer") << QByteArray(R"({"v":42})") << 42;
    QTest::newRow("negative") << QByteArray(R"({"v":-7})") << -7;
    QTest::newRow("largest") << QByteArray(R"({"v":2147483647})") << 2147483647;
    // Written as int(-2147483648LL) because the literal -2147483648 is unary minus applied to
    // 2147483648, which does not fit an int.
    QTest::newRow("smallest") << QByteArray(R"({"v":-2147483648})") << int(-2147483648LL);
    // One past the int maximum reads 0 rather than wrapping.
    QTest::newRow("too large") << QByteArray(R"({"v":2147483648})") << 0;
    QTest::newRow("fraction") << QByteArray(R"({"v":1.5})") << 0;
    // 3.0 is a whole number, so it reads 3, while 1.5 reads 0.
    QTest::newRow("whole written with a point") << QByteArray(R"({"v":3.0})") << 3;
    QTest::newRow("string") << QByteArray(R"({"v":"5"})") << 0;
    QTest::newRow("boolean") << QByteArray(R"({"v":true})") << 0;
    QTest::newRow("missing") << QByteArray(R"({})") << 0;
}

void TestCourseDoc::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, value);
    QCOMPARE(CourseDoc::Int(CourseDoc::ParseObject(json).value("v")), value);
}

void TestCourseDoc::unparsableDocument_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("account");
    // Truncated JSON in each field; the account's unquoted key confs is not valid JSON either.
    QTest::newRow("broken texts") << QByteArray("{\"name\":") << QByteArray("[{\"type\":\"txt\"")
                                  << QByteArray("{confs:1}");
    // Valid JSON of the wrong kind: an array where an object is expected and an object where an
    // array is expected, so both parsers return empty.
    QTest::newRow("wrong shapes") << QByteArray("[1,2]") << QByteArray("{\"type\":\"txt\",\"stat\":1}")
                                  << QByteArray("[]");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // The explicit lengths keep the embedded zero bytes that would otherwise end the literals.
    QTest::newRow("binary") << QByteArray("\xff\xfe\x00{", 4) << QByteArray("\x00[]", 3) << QByteArray("\x80");
}

void TestCourseDoc::unparsableDocument()
{
    QFETCH(QByteArray, info);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, account);
    QVERIFY(CourseDoc::ParseObject(info).isEmpty());
    QVERIFY(CourseDoc::ParseArray(data).isEmpty());
    SCourse pane(nullptr);
    // A title set beforehand shows that Load clears it when info has no name.
    pane.SetTitle("old title");
    pane.Load(QDir(folder.path()), CourseDoc::ParseObject(info), CourseDoc::ParseArray(data),
              CourseDoc::ParseObject(account));
    // Empty parse results give a pane with no rows and no segments rather than a failure.
    QVERIFY(pane.Items().isEmpty());
    QVERIFY(pane.Segments().isEmpty());
    QCOMPARE(pane.Title(), QString());
    QVERIFY(pane.isVisible());
}

void TestCourseDoc::loadReplacesRows()
{
    SCourse pane(nullptr);
    pane.Load(QDir(folder.path()), CourseDoc::ParseObject(R"({"name":"First Course"})"),
              Doc(R"([{"_id":"000000000000000000000001","type":"txt","name":"a","stat":1}])"), Account(0));
    QCOMPARE(pane.Title(), QStringLiteral("First Course"));
    // Guarded pointers become null once the old row and body are deleted.
    QPointer<WContent> old = pane.Items().first();
    QPointer<QWidget> oldBody = pane.Body();
    pane.Load(QDir(folder.path()), CourseDoc::ParseObject(R"({"name":"Second"})"),
              Doc(R"([{"_id":"000000000000000000000002","type":"dls","name":"b","stat":1},
                      {"_id":"000000000000000000000003","type":"dls","name":"c","stat":1}])"),
              Account(0));
    QCOMPARE(pane.Title(), QStringLiteral("Second"));
    QCOMPARE(pane.Items().size(), 2);
    // A second Load builds a new body instead of refilling the old one.
    QVERIFY(pane.Body() != oldBody);
    // Flushing deferred deletes first lets the check pass whether the old widgets were freed at
    // once or through deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QVERIFY(oldBody.isNull());
}

// QTEST_MAIN supplies the application object that the widgets in these cases need.
QTEST_MAIN(TestCourseDoc)
#include "tst_coursedoc.moc"
