// Spinner, loading overlay and load button: arc animation, percentage, show/hide rules, clicks.
#include "base/site.h"
#include "widgets/bload.h"
#include "widgets/mload.h"
#include "widgets/wload.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtMath>
#include <QtTest>

namespace {

// Spinner pixel at angle degrees (counter-clockwise from 3 o'clock) on a circle of radius r around c.
QColor PixelAt(const QImage &image, QPointF c, double r, double degrees)
{
    // Degrees grow counter-clockwise, so the sine is subtracted because image y grows downwards.
    // The coordinates are floored to the pixel that contains the point.
    const double rad = qDegreesToRadians(degrees);
    const QPoint p(qFloor(c.x() + r * qCos(rad)), qFloor(c.y() - r * qSin(rad)));
    return image.pixelColor(p);
}

QImage Render(QWidget &widget)
{
    // The image starts transparent and render gets no flags, so neither the window background nor
    // child widgets are drawn. Any pixel with alpha comes from the widget's own painting.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

int CountWhite(const QImage &image, const QRect &area)
{
    // Counts opaque, near-white pixels. Both edges of the rectangle are inclusive, since QRect's
    // right and bottom are.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++n;
        }
    return n;
}

}  // namespace

class TestSpinners : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { siteBase = QStringLiteral("lumora.example.org/en"); }

    void arcAngles_data();
    void arcAngles();
    void drawnArc_data();
    void drawnArc();
    void percentText_data();
    void percentText();
    void progressRunsAndStops();

    void loadingFullHides();
    void loadingHalfWithoutMessage();
    void loadingWithMessage();

    void loadButtonClicks();
};

void TestSpinners::arcAngles_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("t");
    // Angles are in sixteenths of a degree, as QPainter arcs take them, and negative values mean
    // clockwise. For example, -720 is 45 degrees, -2880 is 180 and -5040 is 315.
    QTest::addColumn<int>("start");  // sixteenths of a degree
    QTest::addColumn<int>("span");
    QTest::newRow("begin") << 0.0 << 0 << 0 << -720;
    // The span grows from 45 degrees at v 0 to 315 at v 1 and shrinks back to 45 at v 2, so v 0.5
    // and v 1.5 share -2880.
    QTest::newRow("quarter") << 0.5 << 500 << -2050 << -2880;
    QTest::newRow("widest") << 1.0 << 1000 << -4100 << -5040;
    QTest::newRow("shrinking") << 1.5 << 1500 << -8310 << -2880;
    QTest::newRow("end") << 2.0 << 2000 << -12520 << -720;
    // Later loops keep turning by the total elapsed time.
    QTest::newRow("second loop") << 0.5 << 2500 << -3050 << -2880;
}

void TestSpinners::arcAngles()
{
    QFETCH(double, v);
    QFETCH(int, t);
    QFETCH(int, start);
    QFETCH(int, span);
    // ArcStart and ArcSpan are static, so the angles are checked without drawing anything.
    QCOMPARE(WLoad::ArcStart(v, t), start);
    QCOMPARE(WLoad::ArcSpan(v), span);
}

void TestSpinners::drawnArc_data()
{
    // Each row takes its start and span from arcAngles at the same t. At t 500 the arc runs
    // clockwise from -128.125 to -308.125 degrees, so its middle is -218.125, the same as 141.875,
    // and the opposite point lies 180 degrees away.
    QTest::addColumn<int>("time");
    QTest::addColumn<double>("inside");   // middle of the arc, degrees
    QTest::addColumn<double>("outside");  // opposite point
    // t 500: start -128.125 deg, 180 deg clockwise.
    QTest::newRow("t500") << 500 << 141.875 << -38.125;
    // t 1500: start -519.375 deg (= -159.375), 180 deg clockwise.
    QTest::newRow("t1500") << 1500 << 110.625 << -69.375;
    // t 0: a 45 degree arc starting at 0, clockwise.
    QTest::newRow("t0") << 0 << -22.5 << 157.5;
}

void TestSpinners::drawnArc()
{
    QFETCH(int, time);
    QFETCH(double, inside);
    QFETCH(double, outside);
    WLoad spinner(nullptr, 80, 9, 14, Qt::red);
    // With these arguments the widget is expected to be 91x91, and the samples use radius 40
    // around the point 45,45.
    QCOMPARE(spinner.size(), QSize(91, 91));
    // SetProgress(0) starts the animation. It is then paused and moved to a fixed time so that the
    // rendered frame matches the row's angles.
    spinner.SetProgress(0);
    spinner.Animation()->pause();
    spinner.Animation()->setCurrentTime(time);

    const QImage image = Render(spinner);
    const QPointF centre(45, 45);
    const QColor on = PixelAt(image, centre, 40, inside);
    // A sample on the arc must be opaque red, and the opposite point on the same circle must be
    // empty.
    QVERIFY2(on.alpha() > 200 && on.red() > 200 && on.green() < 50, qPrintable(on.name(QColor::HexArgb)));
    QCOMPARE(PixelAt(image, centre, 40, outside).alpha(), 0);
    // Nothing inside the ring without progress.
    QCOMPARE(PixelAt(image, centre, 20, inside).alpha(), 0);
}

void TestSpinners::percentText_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0.0 << QString();
    // Progress is shown as a rounded percentage. For example, 0.125 gives 12.5, rounded up to 13,
    // 0.994 gives 99.4 and so 99, and 0.996 gives 99.6 and so 100% before the load is complete.
    // Zero shows no text.
    QTest::newRow("half") << 0.5 << "50%";
    QTest::newRow("rounds half up") << 0.125 << "13%";
    QTest::newRow("rounds down") << 0.994 << "99%";
    QTest::newRow("just below full") << 0.996 << "100%";
}

void TestSpinners::percentText()
{
    QFETCH(double, progress);
    QFETCH(QString, text);
    WLoad spinner(nullptr, 80, 9, 14, Qt::red);
    spinner.SetProgress(progress);
    QCOMPARE(spinner.Text(), text);
    // The animation is paused so the counted frame does not change between frames.
    spinner.Animation()->pause();
    // The text is drawn in white inside the ring; the red arc never is.
    const int white = CountWhite(Render(spinner), QRect(20, 30, 51, 31));
    if (text.isEmpty())
        QCOMPARE(white, 0);
    else
        QVERIFY(white > 10);
}

void TestSpinners::progressRunsAndStops()
{
    WLoad spinner(nullptr, 12, 2, 0, Qt::white);
    // A new spinner is hidden and idle, and any progress below 1 shows and starts it.
    QVERIFY(spinner.isHidden());
    QVERIFY(!spinner.Running());
    spinner.SetProgress(0.3);
    QVERIFY(spinner.Running());
    QVERIFY(!spinner.isHidden());
    QCOMPARE(spinner.Progress(), 0.3);
    // The animation repaints with a growing value.
    QTRY_VERIFY(spinner.Animation()->currentValue().toDouble() > 0.05);
    // Progress 1.0 stops and hides the spinner, and 0 starts it again, so a finished spinner can
    // be reused.
    spinner.SetProgress(1.0);
    QVERIFY(!spinner.Running());
    QVERIFY(spinner.isHidden());
    spinner.SetProgress(0);
    QVERIFY(spinner.Running());
    // Stop hides the spinner as well as stopping it.
    spinner.Stop();
    QVERIFY(!spinner.Running());
    QVERIFY(spinner.isHidden());
}

void TestSpinners::loadingFullHides()
{
    MLoad overlay;
    QVERIFY(overlay.isHidden());
    overlay.ShowLoading(0.2, QString());
    QVERIFY(overlay.isVisible());
    QVERIFY(overlay.Spinner()->Running());

    // A full report while the overlay is loading hides the overlay together with its spinner.
    overlay.ShowLoading(1.0, QString());
    QVERIFY(overlay.isHidden());
    QVERIFY(!overlay.Spinner()->Running());
    QVERIFY(overlay.Spinner()->isHidden());

    // While hidden a further full report does nothing at all, not even hiding what others showed.
    overlay.show();
    // Here the overlay was shown by show(), not by loading, and neither a full report nor
    // HideLoading hides it. Only a show made by ShowLoading gets undone.
    overlay.ShowLoading(1.0, QString());
    QVERIFY(overlay.isVisible());
    QVERIFY(!overlay.Spinner()->Running());
    overlay.HideLoading();
    QVERIFY(overlay.isVisible());

    // The next progress report brings it back.
    overlay.hide();
    overlay.ShowLoading(0.4, QString());
    QVERIFY(overlay.isVisible());
    QVERIFY(overlay.Spinner()->Running());
    // This time a progress report showed the overlay, so HideLoading hides it.
    overlay.HideLoading();
    QVERIFY(overlay.isHidden());
}

void TestSpinners::loadingHalfWithoutMessage()
{
    MLoad overlay;
    overlay.resize(600, 400);
    // With an empty message, the message label and help button stay hidden and only the spinner
    // shows.
    overlay.ShowLoading(0.5, QString());
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.Spinner()->Text(), QStringLiteral("50%"));
    QVERIFY(overlay.Spinner()->isVisible());
    QVERIFY(overlay.Message()->isHidden());
    QVERIFY(overlay.HelpButton()->isHidden());

    // The percentage really reaches the screen.
    overlay.Spinner()->Animation()->pause();
    // grab paints the spinner as it appears inside the overlay, and the same centre rectangle as
    // in percentText must hold the white text.
    QImage image = overlay.Spinner()->grab().toImage();
    QVERIFY(CountWhite(image, QRect(20, 30, 51, 31)) > 10);
}

void TestSpinners::loadingWithMessage()
{
    MLoad overlay;
    overlay.resize(600, 400);
    QSignalSpy opened(&overlay, &MLoad::HelpOpened);
    // Markup in the message is shown literally as plain text.
    overlay.ShowLoading(0.1, QStringLiteral("Waiting for <b>network</b>"));
    QVERIFY(overlay.Message()->isVisible());
    QCOMPARE(overlay.Message()->text(), QStringLiteral("Waiting for <b>network</b>"));
    QCOMPARE(overlay.Message()->textFormat(), Qt::PlainText);
    QVERIFY(overlay.HelpButton()->isVisible());
    QCOMPARE(overlay.HelpButton()->text(), QStringLiteral("Network Help"));

    // Any message brings a Network Help button, and clicking it emits the player page address
    // built from siteBase.
    QTest::mouseClick(overlay.HelpButton(), Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("https://lumora.example.org/en/player/"));

    // A later report without message takes both away again.
    overlay.ShowLoading(0.3, QString());
    QVERIFY(overlay.Message()->isHidden());
    QVERIFY(overlay.HelpButton()->isHidden());
}

void TestSpinners::loadButtonClicks()
{
    BLoad button(QStringLiteral("Start exam"));
    button.resize(160, 40);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(button.Text(), QStringLiteral("Start exam"));
    // BLoad emits its own Clicked signal, and that is what the spy counts.
    QSignalSpy clicked(&button, &BLoad::Clicked);

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    // While busy, the spinner runs and clicks are swallowed, so the count stays at 1.
    button.SetBusy(true);
    QVERIFY(button.Spinner()->Running());
    QVERIFY(button.Spinner()->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);

    button.SetBusy(false);
    QVERIFY(!button.Spinner()->Running());
    QVERIFY(button.Spinner()->isHidden());
    // Pressing and letting go outside the button is no click.
    QTest::mousePress(&button, Qt::LeftButton);
    // The release comes at x 400, beyond the 160 pixel width, so no Clicked is emitted.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(400, 20));
    QCOMPARE(clicked.count(), 1);
    // A full click at 5,5, inside the button, counts again after SetBusy(false).
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 2);
}

QTEST_MAIN(TestSpinners)
#include "tst_spinners.moc"
