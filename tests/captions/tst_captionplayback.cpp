// Captions on the whole road, on a real display (Xvfb, Mesa) with real sound: caption files fetched from the
// course service with the pictures, chosen in the foot bar, and for every picture painted on the CPU or the
// OpenGL surface the cue of that picture's time on the layer, across seeks, a 2.0x rate and a pause.
//
// With LUMORA_SCREENSHOTS=<folder> it saves captions-cpu.png (English) and captions-gl.png (Farsi, right to
// left), the pictures under docs/.
#include "app/stylesheet.h"
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wmedia.h"
#include "player/decoder.h"
#include "player/mcaptions.h"
#include "player/mvideo.h"
#include "player/mvideog.h"
#include "player/player.h"
#include "player/wfoot.h"
#include "player/wmain.h"
#include "player/wrate.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/looks.h"
#include "tests/common/mediafixture.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/storequery.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSet>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kLid = QByteArray::fromHex("e5e5e5e5e5e5e5e5e5e5e5e5");
const QByteArray kCid = QByteArray::fromHex("f6f6f6f6f6f6f6f6f6f6f6f6");
const QString kVideo = QStringLiteral("c0c0c0c0c0c0c0c0c0c0c001");
constexpr int kSeconds = 12;
constexpr int kCueMs = 2000;  // cue i shows from i x 2 s to (i + 1) x 2 s

const QStringList kEnglish{
    "Welcome to the course.", "Today: <b>variables</b> and <i>values</i>.", "A variable is a named box.",
    "Its value can <i>change</i> while the program runs.", "Let us try one together.", "That is all for now."};
const QStringList kFarsi{
    "به این دوره خوش آمدید.", "امروز: <b>متغیرها</b> و <i>مقدارها</i>.", "متغیر یک جعبه نام‌دار است.",
    "مقدار آن هنگام اجرای برنامه <i>تغییر</i> می‌کند.", "بیایید با هم یکی را امتحان کنیم.", "برای امروز همین بود."};

QByteArray VttOf(const QStringList &texts)
{
    QByteArray out = "WEBVTT\n\n";
    for (int i = 0; i < texts.size(); ++i)
        out += QStringLiteral("%1\n00:00:%2.000 --> 00:00:%3.000\n%4\n\n")
                   .arg(i + 1)
                   .arg(i * 2, 2, 10, QLatin1Char('0'))
                   .arg(i * 2 + 2, 2, 10, QLatin1Char('0'))
                   .arg(texts[i])
                   .toUtf8();
    return out;
}

QString Plain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("</?[bi]>")));
}

}  // namespace

class TestCaptionPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString lecture;
    QString shots;

    void WriteServiceFolder(const QString &folder, qint64 containerSize)
    {
        QVERIFY(coursefixture::WritePicture(folder + "/data/cover.png", 320, QColor("#00736d")));
        for (const auto &[name, texts] : {std::make_pair(QStringLiteral("intro en.vtt"), kEnglish),
                                          std::make_pair(QStringLiteral("intro-fa.vtt"), kFarsi)}) {
            QFile file(folder + "/data/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(VttOf(texts));
        }
        const QJsonArray data{QJsonObject{
            {"_id", kVideo},
            {"type", "vid"},
            {"name", "Lesson one: variables"},
            {"stat", 1},
            {"time", kSeconds * 1000},
            {"size", QJsonArray{containerSize, 0}},
            {"cdn", QJsonArray{1, 0}},
            {"subs", QJsonArray{QJsonObject{{"lang", "English"}, {"file", "intro en.vtt"}},
                                QJsonObject{{"lang", "فارسی"}, {"file", "intro-fa.vtt"}}}}}};
        QVERIFY(coursefixture::WriteServedCourse(folder, kLid, kCid, 7000,
                                                 QJsonObject{{"name", "Programming Basics"}, {"img", "cover.png"}}, data));
    }

    static void Choose(WFoot *foot, const QString &language)
    {
        std::unique_ptr<QMenu> menu(foot->BuildCaptionsMenu());
        for (QAction *action : menu->actions())
            if (action->text() == language)
                action->trigger();
    }

private slots:
    void initTestCase()
    {
        testlook::Apply(true);
        QVERIFY(testlook::ScreenshotFolder(&shots));
        lecture = dir.filePath("lecture.nolt");
        QVERIFY(mediafixture::Lecture(lecture, kSeconds, "960x540"));
    }

    void cuesFollowThePicture_data()
    {
        QTest::addColumn<bool>("gpu");
        QTest::newRow("CPU surface") << false;
        QTest::newRow("OpenGL surface") << true;
    }
    void cuesFollowThePicture()
    {
        QFETCH(bool, gpu);
        TempStore store;
        QVERIFY(store.Open());
        gSettings->pratea = true;
        gSettings->vgpu = gpu;

        const QString root = dir.filePath(gpu ? "gl" : "cpu");
        const QString courseFolder = root + "/course";
        QVERIFY(QDir().mkpath(courseFolder));
        QVERIFY(QFile::copy(lecture, courseFolder + "/" + kVideo + ".nolt"));
        WriteServiceFolder(root + "/service", QFileInfo(lecture).size() - 184);
        QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, QStringLiteral("{\"name\":\"Programming Basics\"}"),
                                                  courseFolder));

        ServiceProcess service;
        QVERIFY2(service.start({"--course", root + "/service", "--fail-reports", "-1"}),
                 qPrintable(service.errorText()));
        // The file is complete: nothing is fetched.
        const coursefixture::ServiceAddresses addresses(service.baseUrl().toString().toUtf8());

        Win win;
        win.resize(1100, 640);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(OpenCourseAndWait(win, kLid, kCid));
        // The caption files came with the pictures, by the same request (the name with a space is encoded).
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(courseFolder + "/data/intro en.vtt") &&
                                     QFile::exists(courseFolder + "/data/intro-fa.vtt"),
                                 10000);
        QFile fetched(courseFolder + "/data/intro-fa.vtt");
        QVERIFY(fetched.open(QIODevice::ReadOnly));
        QCOMPARE(fetched.readAll(), VttOf(kFarsi));
        WMedia *media = CourseItem<WMedia>(win, kVideo);
        QVERIFY(media);

        Decoder *decoder = win.Engine();
        WMain *page = win.Main();
        WFoot *foot = page->Foot();
        MCaptions *layer = page->CaptionLayer();
        QSignalSpy started(decoder, &Decoder::Started);
        QSignalSpy playing(decoder, &Decoder::Playing);

        // Every painted picture: the layer shows the cue of the picture's own time, and nothing else.
        const QStringList *expected = &kEnglish;
        int checks = 0;
        QStringList wrong;
        QSet<int> seen;
        qint64 shownMs = -1;
        QMetaObject::Connection check = connect(decoder, &Decoder::Paint, this, [&](AVFrame *frame) {
            MVideo *surface = page->Surface();
            if (!surface || surface->Frame() != frame || !layer->HasCues())
                return;  // not taken by the page (closed), or captions off
            const qint64 ms = av_rescale_q(frame->pts, frame->time_base, AVRational{1, 1000});
            const int cue = int(ms / kCueMs);
            const QStringList want{Plain(expected->value(cue))};
            ++checks;
            seen.insert(cue);
            shownMs = ms;
            if (layer->ShownTexts() != want && wrong.size() < 5)
                wrong << QStringLiteral("%1 ms: %2").arg(ms).arg(layer->ShownTexts().join('|'));
        });
        auto disconnect = qScopeGuard([check] { QObject::disconnect(check); });

        QTest::mouseClick(media, Qt::LeftButton, Qt::NoModifier, QPoint(20, media->height() / 2));
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 20000);
        QTRY_VERIFY(page->ItemStarted());  // the spy hears Started on the engine's thread, the page later
        QCOMPARE(bool(dynamic_cast<MVideoG *>(page->Surface())), gpu);
        QVERIFY(!foot->CaptionsButton()->isHidden());
        QCOMPARE(foot->CaptionLanguages(), (QStringList{"English", "فارسی"}));
        QVERIFY(!layer->HasCues());  // off until the learner turns them on
        Choose(foot, "English");
        QCOMPARE(Column("SELECT val FROM configs WHERE key = 'psubs'").toByteArray(), QByteArray("English"));
        QVERIFY(layer->HasCues());
        QCOMPARE(layer->geometry(), page->Surface()->Widget()->geometry());
        QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 3), 20000);

        // Forward past two cues.
        playing.clear();
        foot->Position()->setValue(8);
        QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty() && playing.first()[0].toInt() == 8 && playing.first()[1].toBool(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Reached(playing, 9), 20000);
        QVERIFY(seen.contains(4));

        // Back, at twice the speed, to the end.
        foot->Rate()->Slider()->setValue(15);
        QCOMPARE(double(decoder->rate), 2.0);
        playing.clear();
        foot->Position()->setValue(2);
        QTRY_VERIFY_WITH_TIMEOUT(!playing.isEmpty() && playing.first()[0].toInt() == 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(5), 20000);  // the last cue's pictures were painted
        foot->Rate()->Slider()->setValue(5);

        // Paused, a seek still moves the cue with the picture, and it stays.
        if (win.Playing())
            QTest::mouseClick(foot->PlayButton(), Qt::LeftButton);
        QTRY_VERIFY(!decoder->Output().Playing());
        foot->Position()->setValue(3);
        QTRY_VERIFY_WITH_TIMEOUT(shownMs >= 3000 && shownMs < 3200, 10000);
        QTest::qWait(800);
        QVERIFY(shownMs < 3200);
        QCOMPARE(layer->ShownTexts(), QStringList{Plain(kEnglish[1])});
        QVERIFY(wrong.isEmpty() ? true : (qWarning() << wrong, false));
        QVERIFY2(checks >= 40, qPrintable(QString::number(checks)));
        for (int cue : {0, 1, 4, 5})
            QVERIFY2(seen.contains(cue), qPrintable(QString::number(cue)));

        // The cue sits on a shaded box over the picture, above the foot bar, on either surface.
        foot->show();
        page->ShowControls(true);
        QApplication::processEvents();
        const QRect area = layer->PaintedArea().translated(layer->pos());
        QVERIFY(!area.isEmpty());
        QVERIFY2(area.bottom() < foot->y(), qPrintable(QStringLiteral("%1 %2").arg(area.bottom()).arg(foot->y())));
        const QImage grabbed = page->grab(area).toImage();
        int dark = 0, white = 0;
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x) {
                const QColor c = grabbed.pixelColor(x, y);
                dark += qMax(c.red(), qMax(c.green(), c.blue())) < 90;
                white += qMin(c.red(), qMin(c.green(), c.blue())) > 225;
            }
        const int pixels = grabbed.width() * grabbed.height();
        QVERIFY2(dark > pixels / 3 && white > pixels / 50, qPrintable(QStringLiteral("%1 %2 of %3").arg(dark).arg(white).arg(pixels)));

        if (!gpu && !shots.isEmpty())
            QVERIFY(win.grab().save(shots + "/captions-cpu.png"));

        // Another language while paused: its cue shows at once, right to left.
        expected = &kFarsi;
        Choose(foot, "فارسی");
        QCOMPARE(gSettings->psubs, QStringLiteral("فارسی"));
        QCOMPARE(layer->ShownTexts(), QStringList{Plain(kFarsi[1])});
        QCOMPARE(layer->LineCount(), 1);
        QCOMPARE(layer->Line(0)->textOption().textDirection(), Qt::RightToLeft);
        if (gpu && !shots.isEmpty()) {
            QApplication::processEvents();
            QVERIFY(win.grab().save(shots + "/captions-gl.png"));
        }

        win.CloseCourse(0);
        QVERIFY(!layer->isVisible());
        QVERIFY(foot->CaptionsButton()->isHidden());
    }
};

QTEST_MAIN(TestCaptionPlayback)
#include "tst_captionplayback.moc"
