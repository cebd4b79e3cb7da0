// How progress looks in the window, judged on the pixels it paints: a row mark is empty while the item
// is untouched, a bar while it is partly watched and a check once done; a course tile's bar fills as
// far as its items are done.
//
// With LUMORA_SCREENSHOTS=<folder> it also saves the side bar as progress-courses.png (the course list)
// and progress-pane.png (the course content pane), the pictures under docs/.
#include "app/stylesheet.h"
#include "app/win.h"
#include "app/wside.h"
#include "base/brand.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "course/wcontent.h"
#include "course/wcourse.h"
#include "course/wprogress.h"
#include "course/wsegment.h"
#include "store/settings.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"

#include <QFontDatabase>
#include <QJsonDocument>
#include <QLabel>
#include <QSqlQuery>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("e1e1e1e1e1e1e1e1e1e1e1e1");
const QByteArray kCid = QByteArray::fromHex("f2f2f2f2f2f2f2f2f2f2f2f2");
const QByteArray kOtherCid = QByteArray::fromHex("f3f3f3f3f3f3f3f3f3f3f3f3");

QString Id(int n)
{
    return QString("%1").arg(n, 24, 16, QLatin1Char('0'));
}

QJsonArray Document(int base)
{
    auto segment = [base](int n, const char *name) {
        return QJsonObject{{"_id", Id(base + n)}, {"type", "seg"}, {"name", name}, {"stat", 1}};
    };
    auto video = [base](int n, const char *name, int seconds) {
        return QJsonObject{{"_id", Id(base + n)},  {"type", "vid"},         {"name", name},
                           {"stat", 1},            {"time", seconds * 1000}, {"size", QJsonArray{5000000, 0}},
                           {"cdn", QJsonArray{1, 0}}};
    };
    return QJsonArray{segment(1, "Getting started"),
                      video(2, "Welcome to the course", 300),
                      video(3, "Setting up your tools", 600),
                      QJsonObject{{"_id", Id(base + 4)}, {"type", "txt"}, {"name", "Reading list"}, {"stat", 1},
                                  {"time", 4}},
                      video(5, "Your first program", 900),
                      segment(6, "Going further"),
                      video(7, "Functions", 600),
                      video(8, "Loops and conditions", 600)};
}

void InsertCourse(const QByteArray &cid, const QString &name, const QJsonArray &data, qint64 last)
{
    QSqlQuery q;
    q.prepare("INSERT OR IGNORE INTO packages (lid, user, info) VALUES (?, '{}', ?)");
    q.addBindValue(kLid);
    q.addBindValue(QString("{\"seg\":\"00112233445566778899aabbccddeeff\"}"));
    QVERIFY(q.exec());
    q.prepare("INSERT INTO courses (lid, cid, data, info, path, sync, last) VALUES (?, ?, ?, ?, '/nonexistent', 1, ?)");
    q.addBindValue(kLid);
    q.addBindValue(cid);
    q.addBindValue(QJsonDocument(data).toJson(QJsonDocument::Compact));
    q.addBindValue(QJsonDocument(QJsonObject{{"name", name}, {"desc", "Made for the progress pictures."}})
                       .toJson(QJsonDocument::Compact));
    q.addBindValue(last);
    QVERIFY(q.exec());
}

// The marks are drawn in the title colour (white); nothing else near them is that light.
bool Accent(QRgb pixel)
{
    const QColor accent(QLatin1String(Brand::titleColor));
    return std::abs(qRed(pixel) - accent.red()) + std::abs(qGreen(pixel) - accent.green()) +
               std::abs(qBlue(pixel) - accent.blue()) < 120;
}

// Columns of area in which some pixel has the accent colour.
int AccentColumns(const QImage &picture, const QRect &area)
{
    int columns = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (Accent(picture.pixel(x, y))) {
                ++columns;
                break;
            }
    return columns;
}

QRect In(QWidget *widget, QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

}  // namespace

class TestProgressLook : public QObject {
    Q_OBJECT
    QString shots;

private slots:
    void initTestCase()
    {
        testlook::Apply();
        QVERIFY(testlook::ScreenshotFolder(&shots));
        qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
        qputenv("LUMORA_DELIVERY", "127.0.0.1:9/h%1/");
    }

    void listAndPane()
    {
        const testlook::Translation translation("English");
        QVERIFY(translation.Installed());
        TempStore store;
        QVERIFY(store.Open());
        gSettings->ltr = true;
        gSettings->pratea = true;
        InsertCourse(kOtherCid, "Data Structures", Document(0x200), 1);
        InsertCourse(kCid, "Programming in C", Document(0x100), 2);

        Win win;
        win.resize(1000, 760);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(OpenCourseAndWait(win, kLid, kCid));
        SCourse *pane = win.Side()->CoursePane();
        auto item = [&win](int n) { return CourseItem(win, Id(0x100 + n)); };
        auto watch = [&win, &item](int n, int from, int to) {
            OpenWhenEngineIdle(win, item(n));
            QCOMPARE(win.CurrentItem(), item(n));
            win.OnPlaying(-1, false);
            for (int second = from; second <= to; ++second)
                win.OnPlaying(second, second == from);
            win.CloseMedia(false, false);
        };
        watch(2, 0, 300);   // whole: done
        watch(3, 0, 150);   // a quarter
        OpenWhenEngineIdle(win, item(4));  // the reading list: read
        QCOMPARE(win.CurrentItem(), item(4));
        watch(7, 0, 420);   // 70 %, and where the learner stops
        win.CloseCourse(0);

        // The course list: this course first, with 2 of 6 done and where the learner stopped.
        QWidget *side = win.Side();
        const auto tiles = win.Side()->Courses()->Body()->findChildren<WCourse *>();
        QCOMPARE(tiles.size(), 2);
        WCourse *tile = tiles.first()->Lid() == kLid && tiles.first()->Cid() == kCid ? tiles.first() : tiles.last();
        WCourse *other = tile == tiles.first() ? tiles.last() : tiles.first();
        QTest::qWait(100);  // nested layouts settle over a few turns of the event loop
        QImage picture = side->grab().toImage();
        if (!shots.isEmpty())
            QVERIFY(picture.save(shots + "/progress-courses.png"));
        QCOMPARE(tile->DoneLabel()->text(), WCourse::tr("Done %1 Of %2.").arg(2).arg(6));
        const QRect bar = In(tile->ProgressBar(), side);
        const int filled = AccentColumns(picture, bar);
        QVERIFY2(std::abs(filled - bar.width() / 3) <= 3, qPrintable(QString("%1 of %2").arg(filled).arg(bar.width())));
        QCOMPARE(AccentColumns(picture, In(other->ProgressBar(), side)), 0);
        QVERIFY(tile->StoppedLabel()->isVisible());

        // The pane, opened from the tile at the lecture the learner stopped at.
        QTest::mouseClick(tile->NameLabel(), Qt::LeftButton);
        QTRY_VERIFY(win.CourseOpen() && win.Side()->isEnabled());
        QCOMPARE(pane->ResumeItem(), item(7));
        pane->Segments().first()->SetOpen(true);
        QTest::qWait(100);
        picture = side->grab().toImage();
        if (!shots.isEmpty())
            QVERIFY(picture.save(shots + "/progress-pane.png"));

        struct Expected {
            int n;
            QString state;
            int share;
        };
        for (const Expected &e : {Expected{2, "check", 1000}, Expected{3, "bar", 250}, Expected{4, "check", 1000},
                                  Expected{5, "untouched", 0}, Expected{7, "bar", 700},
                                  Expected{8, "untouched", 0}}) {
            WProgress *mark = item(e.n)->Mark();
            QCOMPARE(mark->State(), e.state);
            const QRect area = In(mark, side);
            const int columns = AccentColumns(picture, area);
            const QString said = QString("row %1: %2 accent columns in %3").arg(e.n).arg(columns).arg(area.width());
            if (e.state == "untouched")
                QVERIFY2(columns == 0, qPrintable(said));
            else if (e.state == "check")
                QVERIFY2(columns >= 6, qPrintable(said));
            else  // the bar leaves 3 pixels on either side
                QVERIFY2(std::abs(columns - (area.width() - 6) * e.share / 1000) <= 2, qPrintable(said));
        }
    }
};

QTEST_MAIN(TestProgressLook)
#include "tst_progresslook.moc"
