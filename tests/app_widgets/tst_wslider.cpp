// Position slider: bar colours, chapter gaps, clicks limited to the available part, chapter tool tips.
#include "app/stylesheet.h"
#include "base/brand.h"
#include "widgets/wslider.h"

#include <QHelpEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

namespace {

const QColor track(0x55, 0x55, 0x55);
const QColor availableColour(0xCC, 0xCC, 0xCC);
const QColor played(QLatin1String(Brand::accentColor));

QImage Render(WSlider &slider)
{
    QImage image(slider.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    slider.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Columns of the bar row that are left empty.
QList<int> EmptyColumns(const QImage &image, int row, int from, int to)
{
    QList<int> empty;
    for (int x = from; x <= to; ++x)
        if (image.pixelColor(x, row).alpha() == 0)
            empty << x;
    return empty;
}

// A move with the left button held, as the window system delivers it during a drag.
void DragTo(QWidget &widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget.mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
}

// Runs a test row under the application's own style sheet (thin bar, zero-width handle) or Qt's plain style.
class StyleScope {
public:
    explicit StyleScope(bool styled)
    {
        if (styled)
            qApp->setStyleSheet(AppStyleSheet());
    }
    ~StyleScope() { qApp->setStyleSheet(QString()); }
};

void AddStyleRows()
{
    QTest::addColumn<bool>("styled");
    QTest::newRow("plain style") << false;
    QTest::newRow("application style sheet") << true;
}

// The slider of the click and drag cases: 200 x 12 on the screen, with the first quarter (0 to 25 of
// 0 to 100) available.
bool ShowQuarterAvailable(WSlider &slider)
{
    slider.setFixedSize(200, 12);
    slider.show();
    if (!QTest::qWaitForWindowExposed(&slider))
        return false;
    slider.SetAvailable(25);
    return true;
}

}  // namespace

class TestWSlider : public QObject {
    Q_OBJECT
private slots:
    void chapterGaps_data() { AddStyleRows(); }
    void chapterGaps();
    void barColours_data();
    void barColours();
    void availableFraction();
    void clickBeyondAvailableIgnored_data() { AddStyleRows(); }
    void clickBeyondAvailableIgnored();
    void clickInsideAvailableJumps_data() { AddStyleRows(); }
    void clickInsideAvailableJumps();
    void dragStopsAtAvailable_data() { AddStyleRows(); }
    void dragStopsAtAvailable();
    void rightToLeftInterface();
    void chapterTitles_data();
    void chapterTitles();
    void toolTipEvent();
};

void TestWSlider::chapterGaps()
{
    QFETCH(bool, styled);
    StyleScope scope(styled);
    WSlider slider(0, 100, 0);
    slider.setFixedSize(200, 12);
    slider.SetChapters({{QStringLiteral("Intro"), 30}, {QStringLiteral("Setup"), 60}});
    const QImage image = Render(slider);
    // Bar rows 5 and 6 of a 12-pixel widget; columns 0 to 20 hold the handle at value 0.
    for (int row : {5, 6})
        QCOMPARE(EmptyColumns(image, row, 20, 199), (QList<int>{59, 60, 119, 120}));
    QCOMPARE(image.pixelColor(58, 5), availableColour);
    QCOMPARE(image.pixelColor(61, 6), availableColour);
    QCOMPARE(image.pixelColor(199, 5), availableColour);
    // Only two rows make the bar.
    QCOMPARE(EmptyColumns(image, 4, 20, 199).size(), 180);
    QCOMPARE(EmptyColumns(image, 7, 20, 199).size(), 180);
}

void TestWSlider::barColours_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("availableUnits");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("colour");
    // 100 units on 200 pixels; value 80 puts the handle near column 160, away from the probes.
    QTest::newRow("played") << 80 << 90.0 << 10 << played;
    QTest::newRow("played end") << 80 << 90.0 << 140 << played;
    QTest::newRow("available") << 20 << 50.0 << 70 << availableColour;
    QTest::newRow("available end") << 20 << 50.0 << 99 << availableColour;
    QTest::newRow("track") << 20 << 50.0 << 100 << track;
    QTest::newRow("track far") << 20 << 50.0 << 190 << track;
    QTest::newRow("nothing available") << 80 << 0.0 << 100 << played;
}

void TestWSlider::barColours()
{
    QFETCH(int, value);
    QFETCH(double, availableUnits);
    QFETCH(int, column);
    QFETCH(QColor, colour);
    WSlider slider(0, 100, value);
    slider.setFixedSize(200, 12);
    slider.SetAvailable(availableUnits);
    const QImage image = Render(slider);
    QCOMPARE(image.pixelColor(column, 5), colour);
    QCOMPARE(image.pixelColor(column, 6), colour);
    QCOMPARE(image.pixelColor(column, 4).alpha(), 0);
    QCOMPARE(image.pixelColor(column, 7).alpha(), 0);
}

void TestWSlider::availableFraction()
{
    WSlider slider(0, 200, 0);
    QCOMPARE(slider.AvailableFraction(), 1.0);
    slider.SetAvailable(50);
    QCOMPARE(slider.AvailableFraction(), 0.25);
    WSlider empty(0, 0, 0);
    empty.SetAvailable(10);
    QCOMPARE(empty.AvailableFraction(), 0.0);
    empty.setFixedSize(100, 12);
    QVERIFY(!Render(empty).isNull());
}

void TestWSlider::clickBeyondAvailableIgnored()
{
    QFETCH(bool, styled);
    StyleScope scope(styled);
    WSlider slider(0, 100, 0);
    QVERIFY(ShowQuarterAvailable(slider));
    QSignalSpy moved(&slider, &QSlider::valueChanged);
    QSignalSpy pressed(&slider, &QSlider::sliderPressed);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(150, 6));
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 6));  // exactly at w * F
    QCOMPARE(slider.value(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(pressed.count(), 0);
}

void TestWSlider::clickInsideAvailableJumps()
{
    QFETCH(bool, styled);
    StyleScope scope(styled);
    WSlider slider(0, 100, 0);
    QVERIFY(ShowQuarterAvailable(slider));
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(40, 6));
    // The value jumps straight to the click (20 of 100), not by a page step; Qt's plain style keeps a
    // handle-wide margin at both ends, so there it lands near 20.
    if (styled)
        QCOMPARE(slider.value(), 20);
    else
        QVERIFY2(slider.value() >= 15 && slider.value() <= 22, qPrintable(QString::number(slider.value())));
}

void TestWSlider::dragStopsAtAvailable()
{
    QFETCH(bool, styled);
    StyleScope scope(styled);
    WSlider slider(0, 100, 0);
    QVERIFY(ShowQuarterAvailable(slider));
    QSignalSpy moved(&slider, &QSlider::sliderMoved);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(2, 6));
    for (int x = 10; x <= 199; x += 10)
        DragTo(slider, QPoint(x, 6));
    DragTo(slider, QPoint(199, 6));
    const int atEnd = slider.value();
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(199, 6));
    QVERIFY(moved.count() > 0);
    // The handle follows to a quarter and no further; the same as dragging to column 50 itself.
    if (styled)
        QCOMPARE(atEnd, 25);
    else
        QVERIFY2(atEnd >= 20 && atEnd <= 30, qPrintable(QString::number(atEnd)));
    QCOMPARE(slider.value(), atEnd);

    WSlider reference(0, 100, 0);
    reference.setFixedSize(200, 12);
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    QTest::mousePress(&reference, Qt::LeftButton, {}, QPoint(2, 6));
    DragTo(reference, QPoint(50, 6));
    QCOMPARE(reference.value(), atEnd);
    DragTo(reference, QPoint(199, 6));
    QVERIFY(reference.value() > 90);
    QTest::mouseRelease(&reference, Qt::LeftButton, {}, QPoint(199, 6));
}

void TestWSlider::rightToLeftInterface()
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(220, 40);
    auto *slider = new WSlider(0, 100, 0, &window);
    slider->setGeometry(0, 0, 200, 12);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    slider->SetAvailable(25);
    // The played part grows from the left, so the handle must too.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(30, 6));
    QVERIFY2(slider->value() > 5 && slider->value() < 25, qPrintable(QString::number(slider->value())));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(170, 6));
    QVERIFY(slider->value() < 25);
}

void TestWSlider::chapterTitles_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("title");
    // Marks at 0, 30 and 60 of 100 on 201 pixels: columns 0, 60 and 120.
    QTest::newRow("first column") << 0 << "Intro";
    QTest::newRow("just before second") << 59 << "Intro";
    QTest::newRow("on second") << 60 << "Setup";
    QTest::newRow("on third") << 120 << "Wrap-up";
    QTest::newRow("far right") << 200 << "Wrap-up";
}

void TestWSlider::chapterTitles()
{
    QFETCH(int, x);
    QFETCH(QString, title);
    WSlider slider(0, 100, 0);
    slider.setFixedSize(201, 12);
    slider.SetChapters({{QStringLiteral("Intro"), 0}, {QStringLiteral("Setup"), 30}, {QStringLiteral("Wrap-up"), 60}});
    QCOMPARE(slider.ChapterTitleAt(x), title);
}

void TestWSlider::toolTipEvent()
{
    WSlider slider(0, 100, 0);
    slider.setFixedSize(201, 12);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // Without marks the slider's own tool tip handling applies.
    slider.setToolTip(QStringLiteral("own"));
    QHelpEvent plain(QEvent::ToolTip, QPoint(100, 6), slider.mapToGlobal(QPoint(100, 6)));
    QCoreApplication::sendEvent(&slider, &plain);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("own"));
    QToolTip::hideText();

    slider.SetChapters({{QStringLiteral("Setup"), 30}, {QStringLiteral("Wrap-up"), 60}});
    QHelpEvent before(QEvent::ToolTip, QPoint(10, 6), slider.mapToGlobal(QPoint(10, 6)));
    QVERIFY(QCoreApplication::sendEvent(&slider, &before));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral(" "));
    QHelpEvent inSecond(QEvent::ToolTip, QPoint(150, 6), slider.mapToGlobal(QPoint(150, 6)));
    QVERIFY(QCoreApplication::sendEvent(&slider, &inSecond));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Wrap-up"));
}

QTEST_MAIN(TestWSlider)
#include "tst_wslider.moc"
