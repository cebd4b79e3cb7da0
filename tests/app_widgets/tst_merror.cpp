// Error overlay: the kind table, button masks, help addresses and reports replacing each other.
#include "base/site.h"
#include "widgets/merror.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Visible buttons as letters: D(ownload again), R(etry), E(xam), H(elp).
QString VisibleButtons(const MError &overlay)
{
    // isHidden reads only each button's own hidden flag, so the letters reflect what Show chose
    // even when the overlay window is not on screen. The fixed D, R, E, H order is what expected
    // strings such as RH rely on.
    QString s;
    if (!overlay.RedownloadButton()->isHidden())
        s += QLatin1Char('D');
    if (!overlay.RetryButton()->isHidden())
        s += QLatin1Char('R');
    if (!overlay.ExamButton()->isHidden())
        s += QLatin1Char('E');
    if (!overlay.HelpButton()->isHidden())
        s += QLatin1Char('H');
    return s;
}

// These are the icon resource paths that IconPath is compared against. In the table only kind 1
// uses the notice picture.
const char errorIcon[] = ":/img/error.svg";
const char noticeIcon[] = ":/img/errory.svg";

}  // namespace

class TestMError : public QObject {
    Q_OBJECT
private slots:
    // siteBase has to be set before any Show because the help addresses are built from it. The
    // https scheme and the player help path are added to it, as the help variable in kinds_data
    // shows.
    void initTestCase() { siteBase = QStringLiteral("lumora.example.org/en"); }
    void hiddenAtStart();
    void kinds_data();
    void kinds();
    void secondReportReplacesFirst();
    void kindZeroHides();
    void buttonsSignal();
    void helpOpens();
    void textIsNotMarkup();
    void iconSize();
    void englishTexts_data();
    void englishTexts();
};

void TestMError::hiddenAtStart()
{
    MError overlay;
    QVERIFY(overlay.isHidden());
    // Besides starting hidden, the overlay is expected to build its foot and button frames under
    // these object names and to set the three fixed button texts in its constructor, before any
    // Show.
    QCOMPARE(overlay.FootFrame()->objectName(), QStringLiteral("Foot"));
    QVERIFY(overlay.findChild<QFrame *>(QStringLiteral("Btns")));
    QCOMPARE(overlay.RedownloadButton()->text(), QStringLiteral("Redownload"));
    QCOMPARE(overlay.RetryButton()->text(), QStringLiteral("Retry"));
    QCOMPARE(overlay.ExamButton()->text(), QStringLiteral("Go to Exam"));
}

void TestMError::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // untranslated keys: no translation is installed here
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<bool>("foot");
    QTest::addColumn<QString>("helpTitle");
    QTest::addColumn<QString>("helpUrl");
    QTest::addColumn<QString>("icon");

    // update keeps the ../ segment literally. The address is compared as text and never resolved,
    // as helpOpens also shows.
    const QString help = QStringLiteral("https://lumora.example.org/en/player/help/");
    const QString update = help + QStringLiteral("../#p1");
    // Each row holds the kind, the value, the text, the expected message, the visible buttons as
    // VisibleButtons letters, whether the foot frame shows, the help button title, the help
    // address and the icon.
    QTest::newRow("1 new version") << 1 << 0 << "" << "App UpNew." << "H" << true << "App DL" << update << noticeIcon;
    QTest::newRow("4 audio") << 4 << 3 << "" << "App Aduio 3." << "H" << true << "Err Help"
                             << help + "settings#aud-err" << errorIcon;
    QTest::newRow("5 exam gate") << 5 << 0 << "" << "App Exam." << "E" << true << "" << "" << errorIcon;
    QTest::newRow("11 open") << 11 << 2 << "" << "File Open 2." << "RH" << true << "Err Help"
                             << help + "errors#fopen" << errorIcon;
    QTest::newRow("12 read") << 12 << 5 << "" << "File Read 5." << "RH" << true << "Err Help"
                             << help + "errors#fread" << errorIcon;
    QTest::newRow("13 write negative") << 13 << -28 << "" << "File Write -28." << "RH" << true << "Err Help"
                                       << help + "errors#fwrite" << errorIcon;
    // Kind 14 puts the text (the drive) and the value (the size) into the message, here D:/ and
    // 120.
    QTest::newRow("14 space") << 14 << 120 << "D:/" << "File Space D:/ < 120." << "RH" << true << "Err Help"
                              << help + "errors#fspace" << errorIcon;
    // A marker such as %2 inside the drive text is kept literally and is not filled with the value
    // 7, so the text must not be substituted a second time.
    QTest::newRow("14 percent in drive") << 14 << 7 << "/mnt/%2" << "File Space /mnt/%2 < 7." << "RH" << true
                                         << "Err Help" << help + "errors#fspace" << errorIcon;
    QTest::newRow("550 unsupported") << 550 << 0 << "" << "App UpReq." << "H" << true << "App DL" << update
                                     << errorIcon;
    QTest::newRow("580 unknown file") << 580 << 0 << "" << "DL Unknown." << "" << false << "" << "" << errorIcon;
    QTest::newRow("581 newer file") << 581 << 0 << "" << "DL UpReq." << "H" << true << "App DL" << update
                                    << errorIcon;
    QTest::newRow("582 incomplete") << 582 << 0 << "" << "DL Incomplete." << "" << false << "" << "" << errorIcon;
    // Playback kinds print the kind, a dash and then the negated value. For example, 613 and -22
    // give 613-22 and 600 and 5 give 600--5, and the text is ignored.
    QTest::newRow("613 playback") << 613 << -22 << "" << "App Play 613-22." << "DR" << true << "" << ""
                                  << errorIcon;
    QTest::newRow("600 positive value") << 600 << 5 << "ignored" << "App Play 600--5." << "DR" << true << ""
                                        << "" << errorIcon;
    // With INT_MIN the expected 2147483648 lies beyond the int range, so the negation has to be
    // done in a wider type for the message to match.
    QTest::newRow("playback lowest value") << 700 << int(INT_MIN) << "" << "App Play 700-2147483648." << "DR"
                                           << true << "" << "" << errorIcon;
    // A kind without an entry and without text falls back to a generic message with the kind and
    // value as given, such as 404-0 or -3--1, with no buttons and no foot.
    QTest::newRow("404 no text") << 404 << 0 << "" << "Unknown Error 404-0." << "" << false << "" << ""
                                 << errorIcon;
    QTest::newRow("negative kind") << -3 << -1 << "" << "Unknown Error -3--1." << "" << false << "" << ""
                                   << errorIcon;
    // For 503 and 599 a non-empty text is shown on its own as the whole message, with no buttons
    // or foot.
    QTest::newRow("503 with text") << 503 << 0 << "Service busy" << "Service busy" << "" << false << "" << ""
                                   << errorIcon;
    QTest::newRow("599 with text") << 599 << 1 << "Later" << "Later" << "" << false << "" << "" << errorIcon;
}

void TestMError::kinds()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, buttons);
    QFETCH(bool, foot);
    QFETCH(QString, helpTitle);
    QFETCH(QString, helpUrl);
    QFETCH(QString, icon);

    MError overlay;
    overlay.resize(600, 400);
    overlay.Show(kind, value, text);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.MessageText(), message);
    QCOMPARE(VisibleButtons(overlay), buttons);
    // foot is compared against the foot frame's own hidden flag, and in the table the frame is
    // expected hidden exactly for the rows without buttons.
    QCOMPARE(!overlay.FootFrame()->isHidden(), foot);
    QCOMPARE(overlay.IconPath(), icon);
    // Rows without a help title check only that no help anchor is set.
    if (!helpTitle.isEmpty()) {
        QCOMPARE(overlay.HelpButton()->text(), helpTitle);
        QCOMPARE(overlay.HelpUrl(), helpUrl);
    } else {
        QVERIFY(overlay.HelpAnchor().isEmpty());
    }
}

// Each Show must reset what the previous one set, since the buttons, help anchor, icon and foot
// all change from step to step in this sequence.
void TestMError::secondReportReplacesFirst()
{
    MError overlay;
    overlay.Show(14, 120, QStringLiteral("D:/"));
    QCOMPARE(VisibleButtons(overlay), QStringLiteral("RH"));
    QCOMPARE(overlay.HelpAnchor(), QStringLiteral("errors#fspace"));

    // The playback report drops the anchor left behind by kind 14.
    overlay.Show(613, -22, QString());
    QCOMPARE(VisibleButtons(overlay), QStringLiteral("DR"));
    QVERIFY(overlay.HelpAnchor().isEmpty());
    QCOMPARE(overlay.MessageText(), QStringLiteral("App Play 613-22."));

    overlay.Show(1, 0, QString());
    QCOMPARE(VisibleButtons(overlay), QStringLiteral("H"));
    QCOMPARE(overlay.IconPath(), QString::fromLatin1(noticeIcon));

    overlay.Show(582, 0, QString());
    QCOMPARE(VisibleButtons(overlay), QString());
    QVERIFY(overlay.FootFrame()->isHidden());
    QCOMPARE(overlay.IconPath(), QString::fromLatin1(errorIcon));

    // After kind 582 hid the foot, kind 5 must show it again.
    overlay.Show(5, 0, QString());
    QVERIFY(!overlay.FootFrame()->isHidden());
    QCOMPARE(VisibleButtons(overlay), QStringLiteral("E"));
}

void TestMError::kindZeroHides()
{
    MError overlay;
    overlay.Show(11, 2, QString());
    QVERIFY(overlay.isVisible());
    // Kind 0 hides the overlay, and a second kind 0 on an already hidden overlay keeps it hidden.
    overlay.Show(0, 0, QString());
    QVERIFY(overlay.isHidden());
    overlay.Show(0, 0, QString());
    QVERIFY(overlay.isHidden());
}

void TestMError::buttonsSignal()
{
    MError overlay;
    overlay.resize(600, 400);
    QSignalSpy retry(&overlay, &MError::Retry);
    QSignalSpy redownload(&overlay, &MError::Redownload);
    QSignalSpy exam(&overlay, &MError::GoToExam);
    overlay.Show(613, -22, QString());
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // Retry and Redownload are both visible for kind 613. The exam button appears only after
    // Show(5), which is why that call comes before its click.
    QTest::mouseClick(overlay.RetryButton(), Qt::LeftButton);
    QTest::mouseClick(overlay.RedownloadButton(), Qt::LeftButton);
    overlay.Show(5, 0, QString());
    QTest::mouseClick(overlay.ExamButton(), Qt::LeftButton);
    QCOMPARE(retry.count(), 1);
    QCOMPARE(redownload.count(), 1);
    QCOMPARE(exam.count(), 1);
}

void TestMError::helpOpens()
{
    MError overlay;
    overlay.resize(600, 400);
    // HelpOpened carries the full help address as its first argument.
    QSignalSpy opened(&overlay, &MError::HelpOpened);
    overlay.Show(1, 0, QString());
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QVERIFY(overlay.HelpButton()->isVisible());
    QTest::mouseClick(overlay.HelpButton(), Qt::LeftButton);
    // A second report between the two clicks changes the address, so the second signal carries
    // kind 12's anchor while the first keeps kind 1's address.
    overlay.Show(12, 9, QString());
    QTest::mouseClick(overlay.HelpButton(), Qt::LeftButton);
    QCOMPARE(opened.count(), 2);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("https://lumora.example.org/en/player/help/../#p1"));
    QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("https://lumora.example.org/en/player/help/errors#fread"));
}

void TestMError::textIsNotMarkup()
{
    MError overlay;
    overlay.resize(600, 400);
    // Markup in the text must stay literal. The label showing it is expected to use the plain text
    // format, so neither the image tag nor the bold tag is interpreted.
    overlay.Show(500, 0, QStringLiteral("<img src=\"/etc/passwd\"><b>bold</b>"));
    bool found = false;
    for (const QLabel *l : overlay.findChildren<QLabel *>()) {
        if (l->text() == QStringLiteral("<img src=\"/etc/passwd\"><b>bold</b>")) {
            QCOMPARE(l->textFormat(), Qt::PlainText);
            found = true;
        }
    }
    QVERIFY(found);
}

void TestMError::iconSize()
{
    MError overlay;
    overlay.Show(11, 1, QString());
    const QPixmap pixmap = overlay.IconLabel()->pixmap(Qt::ReturnByValue);
    // Dividing by the device pixel ratio compares the logical size, so the check also holds on
    // high-density screens.
    QCOMPARE(pixmap.size() / pixmap.devicePixelRatio(), QSize(80, 80));
    // Whether or not the pictures exist, the overlay stays usable; when they do, the notice looks different.
    const QImage error = pixmap.toImage();
    // Without the picture file the pixmap is still 80x80 but transparent in the middle.
    if (!QFile::exists(QString::fromLatin1(errorIcon)))
        QCOMPARE(error.pixelColor(40, 40).alpha(), 0);
    overlay.Show(1, 0, QString());
    const QImage notice = overlay.IconLabel()->pixmap(Qt::ReturnByValue).toImage();
    // Switching to the notice icon keeps the same pixmap size.
    QCOMPARE(notice.size(), error.size());
    if (QFile::exists(QString::fromLatin1(errorIcon)) && QFile::exists(QString::fromLatin1(noticeIcon))) {
        // With both files present, an opaque pixel at half the width and a quarter of the height
        // shows that the error picture was drawn, and the notice picture must differ from it.
        QVERIFY(error.pixelColor(error.width() / 2, error.height() / 4).alpha() > 0);
        QVERIFY(notice != error);
    }
}


void TestMError::englishTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("helpTitle");
    // These are the expected texts with the English translation loaded. An empty helpTitle skips
    // the help title check.
    QTest::newRow("space") << 14 << 120 << "D:/" << "Free up at least 120 MB of space on drive D:/." << "Error Help";
    // Even with the translation, %1 in the drive text must stay literal rather than be replaced.
    QTest::newRow("space, marker in drive") << 14 << 3 << "%1" << "Free up at least 3 MB of space on drive %1."
                                            << "Error Help";
    QTest::newRow("update") << 1 << 0 << "" << "A new version of the app is available." << "Download New Version";
    QTest::newRow("playback") << 613 << -22 << "" << "Error 613-22 occured while playing the file." << "";
    QTest::newRow("audio") << 4 << 3 << "" << "Error 3 in playing audio." << "Error Help";
    QTest::newRow("unknown") << 404 << 0 << "" << "Unknown error 404-0 occured." << "";
}

void TestMError::englishTexts()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, helpTitle);
    // The translator is installed only around construction and Show and is removed before
    // comparing. The message must therefore be fixed at Show time and not translated again later,
    // and the stack translator is out of the list before it is destroyed.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":/qm/English")));
    QCoreApplication::installTranslator(&english);
    MError overlay;
    overlay.Show(kind, value, text);
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(overlay.MessageText(), message);
    // The English retry label is expected to stay Retry.
    QCOMPARE(overlay.RetryButton()->text(), QStringLiteral("Retry"));
    if (!helpTitle.isEmpty())
        QCOMPARE(overlay.HelpButton()->text(), helpTitle);
}

QTEST_MAIN(TestMError)
#include "tst_merror.moc"
