// Rich text from the course document in labels (exam questions and options): it keeps its markup
// only when every picture it would load lies in the data folder, and only web and mail links open.
#include "course/wcourse.h"
#include "course/wsegment.h"
#include "widgets/richtext.h"
#include "tests/common/urlcatcher.h"

#include <QDesktopServices>

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

// Checks RichText::Safe, RichText::LinkAllowed and the description labels of segments and course
// tiles.
class TestRichText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void markupStaysWhenPicturesAreAllowed_data();
    void markupStaysWhenPicturesAreAllowed();
    void linkSchemes_data();
    void linkSchemes();
    void descriptionsShowNoPicturesAndOpenOnlyWebLinks();
    void courseTileShowsOnlyItsOwnPictures();

private:
    QTemporaryDir dir;
    // The folder whose pictures Safe may keep, next to which secret.png lies outside it.
    QDir data() const { return QDir(dir.path() + "/data"); }
};

void TestRichText::initTestCase()
{
    QVERIFY(QDir().mkpath(dir.path() + "/data"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // One picture is put inside the data folder and the same picture beside it, so only the
    // location differs.
    QVERIFY(picture.save(dir.path() + "/data/ok.png"));
    QVERIFY(picture.save(dir.path() + "/secret.png"));
}

void TestRichText::markupStaysWhenPicturesAreAllowed_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("kept");
    const QString folder = dir.path();
    // Markup without pictures is kept. A picture in the data folder is kept, and any source
    // outside it is refused.
    QTest::newRow("no pictures") << "<b>bold</b> and <i>more</i>" << true;
    QTest::newRow("data picture") << QString("see <img src='%1/data/ok.png'>").arg(folder) << true;
    QTest::newRow("outside picture") << QString("see <img src='%1/secret.png'>").arg(folder) << false;
    QTest::newRow("climbing picture") << QString("see <img src='%1/data/../secret.png'>").arg(folder) << false;
    // An upper-case tag with an unquoted source must be caught the same way.
    QTest::newRow("upper-case tag") << QString("see <IMG SRC=%1/secret.png>").arg(folder) << false;
    QTest::newRow("network picture") << "see <img src='http://127.0.0.1:9/x.png'>" << false;
    QTest::newRow("table background") << QString("<table background='%1/secret.png'><tr><td>x</td></tr></table>").arg(folder)
                                      << false;
    // A style sheet link is refused even though it points into the data folder.
    QTest::newRow("style sheet link") << QString("<link rel='stylesheet' type='text/css' href='%1/data/ok.png'>text").arg(folder) << false;
}

void TestRichText::markupStaysWhenPicturesAreAllowed()
{
    QFETCH(QString, html);
    QFETCH(bool, kept);
    const QString safe = RichText::Safe(html, data());
    // Kept means returned unchanged, so any change at all counts as refusal.
    QCOMPARE(safe == html, kept);
    if (!kept) {
        // What is left is plain text: a label shows it without loading anything.
        QVERIFY(!safe.contains(dir.path()));
        QVERIFY(!safe.contains("<img", Qt::CaseInsensitive));
        // A rich-text label given the result shows no image tag in its text either.
        QLabel label;
        label.setTextFormat(Qt::RichText);
        label.setText(safe);
        QVERIFY(!label.text().contains("img", Qt::CaseInsensitive));
    }
}

void TestRichText::linkSchemes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("http") << "http://example.org" << true;
    // The scheme is matched without regard to case.
    QTest::newRow("https upper case") << "HTTPS://example.org/x" << true;
    QTest::newRow("mailto") << "mailto:a@example.org" << true;
    // Mail links need an address and web links need a host, or they are refused.
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("http without host") << "http:/x" << false;
    QTest::newRow("javascript") << "javascript:void(0)" << false;
    QTest::newRow("file") << "file:///tmp" << false;
    QTest::newRow("data") << "data:text/html,hi" << false;
    // A link with no scheme is refused.
    QTest::newRow("no scheme") << "example.org" << false;
}

void TestRichText::linkSchemes()
{
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(RichText::LinkAllowed(QUrl(link)), allowed);
}

void TestRichText::descriptionsShowNoPicturesAndOpenOnlyWebLinks()
{
    UrlCatcher catcher;
    for (const char *scheme : {"https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "Open");
    // Without a folder no picture is allowed, not even one from a data folder.
    QVERIFY(RichText::Safe(QString("<img src='%1/data/ok.png'>").arg(dir.path())) != QString("<img src='%1/data/ok.png'>").arg(dir.path()));
    // A web link without pictures comes back unchanged.
    QCOMPARE(RichText::Safe("<a href='https://example.org'>x</a>"), QStringLiteral("<a href='https://example.org'>x</a>"));

    // The description has a script link and a picture from outside any data folder.
    WSegment segment("Part", QString("Read <a href='javascript:alert(1)'>this</a> <img src='%1/secret.png'>").arg(dir.path()));
    QLabel *desc = segment.DescLabel();  // made on first request
    QVERIFY(desc);
    QVERIFY(!desc->text().contains("<img"));
    QVERIFY(!desc->text().contains(dir.path()));
    // All three links are activated, but only the https one may reach the desktop.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "https://example.org/x"})
        emit desc->linkActivated(QLatin1String(link));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.org/x")});
    // Removes the handlers so the catcher, which goes away with this test, gets no later URLs.
    for (const char *scheme : {"https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestRichText::courseTileShowsOnlyItsOwnPictures()
{
    const QString own = QString("<b>Intro</b><img src='%1/data/ok.png'>").arg(dir.path());
    // The course folder is the temporary directory, so its data folder is the one that holds
    // ok.png.
    WCourse kept(QByteArray(12, 'a'), QByteArray(12, 'b'), dir.path(),
                 QJsonObject{{"name", "C"}, {"desc", own}});
    // A description whose picture is in the course's own data folder keeps its markup unchanged.
    QVERIFY(kept.DescLabel()->text().contains(own));  // tiles build their labels when first needed

    const QString foreign = QString("<b>Intro</b><img src='%1/secret.png'>").arg(dir.path());
    WCourse refused(QByteArray(12, 'a'), QByteArray(12, 'b'), dir.path(),
                    QJsonObject{{"name", "C"}, {"desc", foreign}});
    // With a foreign picture the text remains, but the picture's name is gone.
    const QString shown = refused.DescLabel()->text();
    QVERIFY(shown.contains("Intro"));
    QVERIFY(!shown.contains("secret.png"));
}

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
