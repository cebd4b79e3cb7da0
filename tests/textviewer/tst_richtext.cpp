// Rich text from the course document in labels (exam questions and options): it keeps its markup
// only when every picture it would load lies in the data folder, and only web and mail links open.
#include "exam/richtext.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

class TestRichText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void markupStaysWhenPicturesAreAllowed_data();
    void markupStaysWhenPicturesAreAllowed();
    void linkSchemes_data();
    void linkSchemes();

private:
    QTemporaryDir dir;
    QDir data() const { return QDir(dir.path() + "/data"); }
};

void TestRichText::initTestCase()
{
    QVERIFY(QDir().mkpath(dir.path() + "/data"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir.path() + "/data/ok.png"));
    QVERIFY(picture.save(dir.path() + "/secret.png"));
}

void TestRichText::markupStaysWhenPicturesAreAllowed_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("kept");
    const QString folder = dir.path();
    QTest::newRow("no pictures") << "<b>bold</b> and <i>more</i>" << true;
    QTest::newRow("data picture") << QString("see <img src='%1/data/ok.png'>").arg(folder) << true;
    QTest::newRow("outside picture") << QString("see <img src='%1/secret.png'>").arg(folder) << false;
    QTest::newRow("climbing picture") << QString("see <img src='%1/data/../secret.png'>").arg(folder) << false;
    QTest::newRow("upper-case tag") << QString("see <IMG SRC=%1/secret.png>").arg(folder) << false;
    QTest::newRow("network picture") << "see <img src='http://127.0.0.1:9/x.png'>" << false;
    QTest::newRow("table background") << QString("<table background='%1/secret.png'><tr><td>x</td></tr></table>").arg(folder)
                                      << false;
    QTest::newRow("style sheet link") << QString("<link rel='stylesheet' type='text/css' href='%1/data/ok.png'>text").arg(folder) << false;
}

void TestRichText::markupStaysWhenPicturesAreAllowed()
{
    QFETCH(QString, html);
    QFETCH(bool, kept);
    const QString safe = RichText::Safe(html, data());
    QCOMPARE(safe == html, kept);
    if (!kept) {
        // What is left is plain text: a label shows it without loading anything.
        QVERIFY(!safe.contains(dir.path()));
        QVERIFY(!safe.contains("<img", Qt::CaseInsensitive));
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
    QTest::newRow("https upper case") << "HTTPS://example.org/x" << true;
    QTest::newRow("mailto") << "mailto:a@example.org" << true;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("http without host") << "http:/x" << false;
    QTest::newRow("javascript") << "javascript:void(0)" << false;
    QTest::newRow("file") << "file:///tmp" << false;
    QTest::newRow("data") << "data:text/html,hi" << false;
    QTest::newRow("no scheme") << "example.org" << false;
}

void TestRichText::linkSchemes()
{
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(RichText::LinkAllowed(QUrl(link)), allowed);
}

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
