// The text viewer: paragraphs around pictures, fitting pictures to the width, and what a page may load
// or open. Pictures are real PNG files in a data folder; a listening socket shows that nothing is
// fetched from the network.
#include "exam/mtext.h"
#include "tests/common/urlcatcher.h"

#include <QDesktopServices>
#include <QImage>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// Writes a solid PNG of the given size and returns false if saving fails, so the QVERIFY calls in
// initTestCase stop the run before any test uses a missing file.
bool SavePicture(const QString &path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture.save(path, "PNG");
}

// A QTextDocument stores one of these in block text for each inline image, so a block holding only
// pictures reads as one mark per picture.
const QChar objectMark(QChar::ObjectReplacementCharacter);

}  // namespace

// Pictures are made once under a temporary directory. Every test gets a fresh MText from init()
// whose data folder is course/data inside that directory.
class TestMText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void lineBreakBeforePictureIsDropped_data();
    void lineBreakBeforePictureIsDropped();
    void titleIsCentredAndPlain();
    void sideBySidePicturesShareOneCentredParagraph();
    void textAfterPictureIsNormalParagraph();
    void wideShrinksNarrowKeepsNaturalWidth_data();
    void wideShrinksNarrowKeepsNaturalWidth();
    void picturesComeOnlyFromDataFolder_data();
    void picturesComeOnlyFromDataFolder();
    void networkPictureIsNeverFetched();
    void onlyWebAndMailLinksOpen_data();
    void onlyWebAndMailLinksOpen();
    void clickedScriptLinkDoesNothing();
    void leftDragScrollsTheText();

private:
    // Absolute path inside the one folder the viewer is given in init().
    QString Data(const QString &name) const { return dir.path() + "/course/data/" + name; }
    // Finds the block that holds the index-th entry of Images() by that entry's position in the
    // document.
    QTextBlock BlockWithImage(int index) const;

    // course/data holds the allowed pictures, while course/ and the directory root hold pictures
    // that must not load.
    QTemporaryDir dir;
    // Collects each URL that QDesktopServices passes to it for the registered schemes. It is
    // emptied before every test.
    UrlCatcher catcher;
    // Recreated for every test and every data row, so no layout or loaded picture carries over.
    std::unique_ptr<MText> text;
};

void TestMText::initTestCase()
{
    QVERIFY(QDir().mkpath(dir.path() + "/course/data"));
    // At 800 wide this picture is wider than the viewer at most test widths, so it gets shrunk.
    // The 100-wide one usually fits.
    QVERIFY(SavePicture(Data("wide.png"), 800, 100));
    QVERIFY(SavePicture(Data("small.png"), 100, 50));
    QVERIFY(SavePicture(dir.path() + "/course/outside.png", 120, 60));
    QVERIFY(SavePicture(dir.path() + "/outside.png", 130, 60));
    // Anything the viewer hands to the desktop lands here instead of starting a browser.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "custom", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "Open");
}

void TestMText::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "custom", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestMText::init()
{
    // A link opened by an earlier test must not count for this one.
    catcher.urls.clear();
    text = std::make_unique<MText>();
    text->SetDataFolder(QDir(dir.path() + "/course/data"));
    // A fixed size gives every test the same layout width unless it resizes.
    text->resize(600, 400);
}

QTextBlock TestMText::BlockWithImage(int index) const
{
    return text->document()->findBlock(text->Images().at(index).position());
}

void TestMText::lineBreakBeforePictureIsDropped_data()
{
    QTest::addColumn<QString>("body");
    // Spaces and a newline between the break and the picture must disappear along with the break.
    QTest::newRow("self-closing break") << "<br/>  \n <img src='%1'>";
    QTest::newRow("plain break") << "<br>\n<img src='%1'>";
}

void TestMText::lineBreakBeforePictureIsDropped()
{
    QFETCH(QString, body);
    text->Show("Title", body.arg(Data("small.png")));
    QCOMPARE(text->Images().size(), 1);
    // The picture's paragraph follows the title directly and starts with the picture.
    const QTextBlock title = text->document()->firstBlock();
    QCOMPARE(title.text(), QStringLiteral("Title"));
    // If the title's next block is the picture block, no empty paragraph was left behind by the
    // break.
    QCOMPARE(title.next(), BlockWithImage(0));
    QCOMPARE(BlockWithImage(0).text(), QString(objectMark));

    // A break before ordinary text stays.
    text->Show("Title", "one<br/>two");
    // A break inside a paragraph is stored as U+2028, so "one" and "two" stay in one block.
    QCOMPARE(text->document()->firstBlock().next().text(), QString("one") + QChar(QChar::LineSeparator) + "two");
}

void TestMText::titleIsCentredAndPlain()
{
    // The title contains markup and an ampersand. The check below shows it appears as literal text
    // and is not parsed.
    text->Show("C <b>&</b> C++", "<p>no heading here</p>");
    const QTextBlock title = text->document()->firstBlock();
    QCOMPARE(title.text(), QStringLiteral("C <b>&</b> C++"));
    QVERIFY(title.blockFormat().alignment() & Qt::AlignHCenter);
    // The title carries heading level 2 in its block format.
    QVERIFY(title.blockFormat().headingLevel() == 2);
}

void TestMText::sideBySidePicturesShareOneCentredParagraph()
{
    // Two equal pictures side by side are one fragment of the document; each is still a picture.
    text->Show("T", QString("before<img src='%1'><img src='%2'><img src='%2'>after")
                        .arg(Data("wide.png"), Data("small.png")));
    QCOMPARE(text->Images().size(), 3);
    const QTextBlock pictures = BlockWithImage(0);
    QCOMPARE(BlockWithImage(1), pictures);
    QCOMPARE(BlockWithImage(2), pictures);
    // Exactly three marks means "before" and "after" were split into blocks of their own.
    QCOMPARE(pictures.text(), QString(3, objectMark));
    QVERIFY(pictures.blockFormat().alignment() & Qt::AlignHCenter);
    // Picture paragraphs get 5 above and 10 below.
    QCOMPARE(pictures.blockFormat().topMargin(), 5.0);
    QCOMPARE(pictures.blockFormat().bottomMargin(), 10.0);
    QCOMPARE(pictures.previous().text(), QStringLiteral("before"));
    QCOMPARE(pictures.next().text(), QStringLiteral("after"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(text->ImageFormat(i).isValid());
}

void TestMText::textAfterPictureIsNormalParagraph()
{
    // The first paragraph mixes text and a picture. The second holds a picture alone.
    text->Show("T", QString("<p>first <img src='%1'> second</p><p><img src='%1'></p><p>last</p>").arg(Data("small.png")));
    QCOMPARE(text->Images().size(), 2);
    const QTextBlock after = BlockWithImage(0).next();
    // The leading space of the text after the picture is kept.
    QCOMPARE(after.text(), QStringLiteral(" second"));
    // Ordinary text uses a proportional line height of 125 percent. The title gets the same, as
    // checked at the end.
    QCOMPARE(after.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(after.blockFormat().lineHeight(), 125.0);
    QVERIFY(!(after.blockFormat().alignment() & Qt::AlignHCenter));
    // A picture alone in its paragraph gets no empty paragraphs around it.
    const QTextBlock alone = BlockWithImage(1);
    QCOMPARE(alone.text(), QString(objectMark));
    // No empty block appears between the text paragraph and the picture that stands alone.
    QCOMPARE(alone.previous(), after);
    QCOMPARE(alone.next().text(), QStringLiteral("last"));
    QCOMPARE(alone.next().blockFormat().lineHeight(), 125.0);
    QCOMPARE(text->document()->firstBlock().blockFormat().lineHeight(), 125.0);
}

void TestMText::wideShrinksNarrowKeepsNaturalWidth_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("wide");
    QTest::addColumn<QList<int>>("small");
    // The wide picture gets the widget width minus 42, up to its natural 800: 300 gives 258, 600
    // gives 558, and 1200 gives 800.
    QTest::newRow("growing") << QList<int>{300, 600, 1200} << QList<int>{258, 558, 800} << QList<int>{100, 100, 100};
    // 842 minus 42 is exactly 800. At 130 the limit is 88, so the 100-wide picture shrinks to 88
    // as well.
    QTest::newRow("shrinking") << QList<int>{1500, 842, 130} << QList<int>{800, 800, 88} << QList<int>{100, 100, 88};
}

void TestMText::wideShrinksNarrowKeepsNaturalWidth()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, wide);
    QFETCH(QList<int>, small);
    // The first width is set before Show, so the first layout already uses it.
    text->resize(widths.first(), 400);
    text->Show("T", QString("<img src='%1'>text<img src='%2'>").arg(Data("wide.png"), Data("small.png")));
    QVERIFY(QTest::qWaitForWindowExposed(text.get()));
    for (int i = 0; i < widths.size(); ++i) {
        text->resize(widths[i], 400);
        QCOMPARE(text->ImageFormat(0).width(), qreal(wide[i]));
        QCOMPARE(text->ImageFormat(1).width(), qreal(small[i]));
        QCOMPARE(text->ImageFormat(0).quality(), 100);
        // The height follows the width: the layout gives the picture the same proportions.
        QVERIFY(!text->ImageFormat(0).hasProperty(QTextFormat::ImageHeight));
    }
    // The user property keeps the natural width, 800, whatever width was last fitted.
    QCOMPARE(text->ImageFormat(0).intProperty(QTextFormat::UserProperty), 800);
    // Resizing again and again keeps no history of the refits.
    QCOMPARE(text->document()->availableUndoSteps(), 0);
}

void TestMText::picturesComeOnlyFromDataFolder_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("loaded");
    const QString data = dir.path() + "/course/data/";
    QTest::newRow("data folder") << data + "small.png" << true;
    QTest::newRow("course folder") << dir.path() + "/course/outside.png" << false;
    // Both the plain and the percent-encoded ".." must fail to reach the file beside the data
    // folder.
    QTest::newRow("climbing out") << data + "../outside.png" << false;
    QTest::newRow("climbing out encoded") << data + "%2E%2E/outside.png" << false;
    // The file scheme is refused even when it points into the data folder.
    QTest::newRow("file scheme") << "file://" + data + "small.png" << false;
    QTest::newRow("relative") << QString("small.png") << false;
    QTest::newRow("system file") << QString("/etc/hostname") << false;
    QTest::newRow("resource") << QString(":/img/vid.svg") << false;
    QTest::newRow("qrc scheme") << QString("qrc:/img/vid.svg") << false;
    // Data URLs, Qt resource paths and relative names are all refused as well.
    QTest::newRow("data url") << QString("data:image/png;base64,iVBORw0KGgo=") << false;
}

void TestMText::picturesComeOnlyFromDataFolder()
{
    QFETCH(QString, source);
    QFETCH(bool, loaded);
    text->Show("T", QString("<p><img src=\"%1\"></p>").arg(source));
    QCOMPARE(text->Images().size(), 1);
    // The name the viewer stored in the format is used to ask for the resource again below.
    const QUrl name(text->ImageFormat(0).name());
    text->show();
    QVERIFY(QTest::qWaitForWindowExposed(text.get()));
    text->repaint();  // the layout asks for the picture too
    // Asked through the document, as the layout asks: nothing may read the file behind the viewer's back.
    const QImage resource = text->document()->resource(QTextDocument::ImageResource, name).value<QImage>();
    // A refused source gives a 1x1 image, while a loaded one gives the picture's 100x50.
    QCOMPARE(resource.size(), loaded ? QSize(100, 50) : QSize(1, 1));
    // The natural width and the fitted width come out as 1 when the picture was refused.
    QCOMPARE(text->ImageFormat(0).intProperty(QTextFormat::UserProperty), loaded ? 100 : 1);
    QCOMPARE(text->ImageFormat(0).width(), loaded ? 100.0 : 1.0);
}

void TestMText::networkPictureIsNeverFetched()
{
    QTcpServer server;
    // A local listener on a free port. Any fetch of the URL would arrive here as a connection.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString url = QString("http://127.0.0.1:%1/x.png").arg(server.serverPort());
    // The same URL is used both as a picture and as a table background.
    text->Show("T", QString("<img src='%1'><table background='%1'><tr><td>x</td></tr></table>").arg(url));
    text->show();
    QVERIFY(QTest::qWaitForWindowExposed(text.get()));
    text->repaint();
    QCOMPARE(text->document()->resource(QTextDocument::ImageResource, QUrl(url)).value<QImage>().size(), QSize(1, 1));
    // No connection may arrive within 300 ms after the page has been laid out and painted.
    QVERIFY(!server.waitForNewConnection(300));
}

void TestMText::onlyWebAndMailLinksOpen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://example.org/page" << true;
    QTest::newRow("https") << "https://example.org/a?b=c" << true;
    QTest::newRow("mailto") << "mailto:help@example.org" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom") << "custom:run" << false;
    QTest::newRow("ftp") << "ftp://example.org/x" << false;
    QTest::newRow("relative") << "other.html" << false;
    // Relative links and bare paths are refused just like the other schemes.
    QTest::newRow("absolute path") << "/etc/passwd" << false;
}

void TestMText::onlyWebAndMailLinksOpen()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    // Counts the viewer's own LinkOpened signal, apart from what reaches the desktop.
    QSignalSpy opened(text.get(), &MText::LinkOpened);
    text->Show("T", QString("<a href='%1'>go</a>").arg(link));
    // The click is simulated by emitting the signal directly, so no layout or mouse position is
    // needed.
    emit text->anchorClicked(QUrl(link));
    QCOMPARE(opened.size(), opens ? 1 : 0);
    QCOMPARE(catcher.urls.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(catcher.urls.first(), QUrl(link));
    // The viewer itself never follows a link.
    QCOMPARE(text->source(), QUrl());
    // The document still shows the same page after the click.
    QCOMPARE(text->document()->firstBlock().next().text(), QStringLiteral("go"));
}

void TestMText::clickedScriptLinkDoesNothing()
{
    text->Show("T", "<p><a href='javascript:alert(1)'>click me please</a></p><p><a href='file:///etc/hostname'>file</a></p>");
    text->show();
    QVERIFY(QTest::qWaitForWindowExposed(text.get()));
    for (int block = 1; block <= 2; ++block) {
        // Block 0 is the title, so blocks 1 and 2 are the two links.
        QTextCursor cursor(text->document()->findBlockByNumber(block));
        // Moving two characters in places the point inside the link text, not at its edge.
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 2);
        const QPoint at = text->cursorRect(cursor).center();
        // Checks that the click position really lies on a link before clicking there.
        QCOMPARE(text->anchorAt(at).isEmpty(), false);
        QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Gives any queued handling of the clicks time to run before the catcher is checked.
    QTest::qWait(50);
    QVERIFY(catcher.urls.isEmpty());
    QCOMPARE(text->source(), QUrl());
    QCOMPARE(text->document()->firstBlock().next().text(), QStringLiteral("click me please"));
}

void TestMText::leftDragScrollsTheText()
{
    QString body;
    // Eighty paragraphs make the page much taller than the 400-pixel view, so it can scroll.
    for (int i = 0; i < 80; ++i)
        body += QString("<p>Paragraph %1 of a long page.</p>").arg(i);
    text->Show("Long", body);
    QVERIFY(QTest::qWaitForWindowExposed(text.get()));
    QScrollBar *bar = text->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    QWidget *view = text->viewport();
    // The press starts 20 pixels above the bottom, which leaves room to drag upward.
    QPoint at(view->width() / 2, view->height() - 20);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at);
    // Fifteen moves of 20 pixels drag 300 pixels in all. Each event is built by hand so it carries
    // the held left button.
    for (int step = 0; step < 15; ++step) {
        at.ry() -= 20;
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::qWait(15);
    }
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at);
    // QTRY_VERIFY waits for the scrolling to catch up. More than 100 pixels of the 300 dragged
    // must have scrolled.
    QTRY_VERIFY(bar->value() > 100);
}

QTEST_MAIN(TestMText)
#include "tst_mtext.moc"
