// Icon buttons, label menu entries and the SVG icon engine.
#include "widgets/bbutton.h"
#include "widgets/svgiconengine.h"
#include "widgets/waction.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads the probe picture from the resources. An empty array stands for a resource that could not
// be opened, so buttonIcon and engineRenders check for emptiness before relying on it.
QByteArray ProbeSvg()
{
    QFile file(QStringLiteral(":/img/tst_probe.svg"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}  // namespace

class TestButtons : public QObject {
    Q_OBJECT
private slots:
    void buttonGeometry_data();
    void buttonGeometry();
    void buttonIcon();
    void buttonMissingIcon();
    void buttonClicks();

    void actionInMenu();

    void engineRenders();
    void engineEditedText();
    void engineCloneShares();
    void engineBadText();
};

void TestButtons::buttonGeometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");
    // A height of 0 is expected to give a square button that takes the width for both sides, so 30
    // and 0 become 30x30.
    QTest::newRow("square by default") << 30 << 0 << QSize(30, 30);
    QTest::newRow("own height") << 42 << 34 << QSize(42, 34);
}

void TestButtons::buttonGeometry()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, size);
    // The arguments, as the rows use them, are the icon name, the tooltip, an icon side of 18, the
    // width and the height. Both rows expect an 18x18 icon size.
    BButton button(QStringLiteral("tst_probe"), QStringLiteral("Search"), 18, width, height);
    QCOMPARE(button.size(), size);
    // The minimum and maximum both equal the size, so a layout cannot stretch or shrink the
    // button.
    QCOMPARE(button.minimumSize(), size);
    QCOMPARE(button.maximumSize(), size);
    QCOMPARE(button.iconSize(), QSize(18, 18));
    QCOMPARE(button.toolTip(), QStringLiteral("Search"));
    QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    QVERIFY(button.isFlat());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
}

void TestButtons::buttonIcon()
{
    QVERIFY2(!ProbeSvg().isEmpty(), "test icon resource missing");
    // The sixth argument, 14, is expected to reach the style sheet as a bottom padding. With 20 as
    // the icon side, the pixmap read below is 20x20.
    BButton button(QStringLiteral("tst_probe"), QString(), 20, 42, 42, 14);
    QVERIFY(!button.icon().isNull());
    // Left half of the probe is red, the right half fully transparent.
    const QImage image = button.icon().pixmap(20, 20).toImage();
    // x 4 lies in the left half of the 20 pixel wide picture and x 15 in the right half.
    QVERIFY(image.pixelColor(4, 10).red() > 200);
    QCOMPARE(image.pixelColor(15, 10).alpha(), 0);
    QVERIFY(button.styleSheet().contains(QStringLiteral("padding-bottom: 14")));

    // An unknown name leaves a null icon but is still stored as the name. Setting a known name
    // again brings the icon back, so the icon is looked up on each change.
    button.SetIconName(QStringLiteral("no_such_icon_here"));
    QVERIFY(button.icon().isNull());
    QCOMPARE(button.IconName(), QStringLiteral("no_such_icon_here"));
    button.SetIconName(QStringLiteral("tst_probe"));
    QVERIFY(!button.icon().isNull());
}

void TestButtons::buttonMissingIcon()
{
    BButton button(QStringLiteral("no_such_icon_here"), QStringLiteral("Exit"), 16, 26);
    QVERIFY(button.icon().isNull());
    // Without the sixth argument no style sheet is set at all.
    QVERIFY(button.styleSheet().isEmpty());
    // Still a working button that draws without complaint.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QVERIFY(!button.grab().isNull());
}

void TestButtons::buttonClicks()
{
    BButton button(QStringLiteral("no_such_icon_here"), QString(), 16, 26);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // A click emits clicked exactly once, and the NoFocus policy checked in buttonGeometry keeps
    // focus off the button.
    QVERIFY(!button.hasFocus());
}

void TestButtons::actionInMenu()
{
    QMenu menu;
    int first = 0;
    int second = 0;
    // Each WAction gets the menu as its parent and is expected to add itself to that menu in
    // construction order, as the list comparison checks. The lambdas count which entry ran.
    auto *a = new WAction(&menu, QStringLiteral("Open Folder"), [&first] { ++first; });
    auto *b = new WAction(&menu, QStringLiteral("Delete"), [&second] { ++second; });
    QCOMPARE(a->parent(), &menu);
    QCOMPARE(menu.actions(), (QList<QAction *>{a, b}));

    menu.popup(QPoint(100, 100));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // defaultWidget is read only when the menu has laid out the entry. An action missing from the
    // shown menu therefore gives nullptr and fails the next check.
    auto *label = qobject_cast<QLabel *>(menu.actionGeometry(b).isValid() ? b->defaultWidget() : nullptr);
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Delete"));
    // This check is retried because the label may become visible only after further events are
    // processed.
    QTRY_VERIFY(label->isVisible());
    QCOMPARE(label->parentWidget(), &menu);

    // A click on the label runs that entry's action only.
    QTest::mouseMove(label);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(second, 1);
    QCOMPARE(first, 0);
}

void TestButtons::engineRenders()
{
    const QByteArray svg = ProbeSvg();
    QVERIFY(!svg.isEmpty());
    // QIcon takes ownership of the engine passed to it, so no delete follows.
    QIcon icon(new SVGIconEngine(svg));
    const QPixmap pixmap = icon.pixmap(QSize(40, 40));
    QCOMPARE(pixmap.size(), QSize(40, 40));
    const QImage image = pixmap.toImage();
    QVERIFY(image.hasAlphaChannel());
    // At 40x40, x 5 falls in the probe's red left half and x 35 in its transparent right half.
    QCOMPARE(image.pixelColor(5, 20), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(35, 20).alpha(), 0);

    // Painting goes into the requested rectangle only.
    QImage canvas(100, 50, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting to make the alpha
    // checks meaningful.
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting ends before the pixels are read.
        QPainter painter(&canvas);
        icon.paint(&painter, QRect(50, 0, 50, 50));
    }
    // The target rectangle spans x 50 to 99. x 10 is outside it, x 60 falls in the probe's red
    // left half and x 90 in its transparent right half.
    QCOMPARE(canvas.pixelColor(10, 25).alpha(), 0);
    QCOMPARE(canvas.pixelColor(60, 25), QColor(255, 0, 0));
    QCOMPARE(canvas.pixelColor(90, 25).alpha(), 0);
}

void TestButtons::engineEditedText()
{
    // The volume icon is made this way: the hidden second half faded in by editing its opacity.
    QByteArray svg = ProbeSvg();
    // Raising the hidden half's opacity from 0 to 1 makes the formerly transparent right side show
    // blue, while the left side stays red.
    svg.replace("opacity: 0;", "opacity: 1;");
    const QImage image = QIcon(new SVGIconEngine(svg)).pixmap(QSize(40, 40)).toImage();
    QCOMPARE(image.pixelColor(35, 20), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(5, 20), QColor(255, 0, 0));
}

void TestButtons::engineCloneShares()
{
    SVGIconEngine engine(ProbeSvg());
    QScopedPointer<QIconEngine> copy(engine.clone());
    auto *clone = dynamic_cast<SVGIconEngine *>(copy.data());
    QVERIFY(clone);
    // Equal data pointers show that the clone shares the same byte buffer rather than holding its
    // own copy of the SVG text.
    QCOMPARE(clone->Data().constData(), engine.Data().constData());
    // x 2 of a 10 pixel picture lies in the red left half, which shows that the clone renders the
    // shared text.
    QCOMPARE(clone->pixmap(QSize(10, 10), QIcon::Normal, QIcon::Off).toImage().pixelColor(2, 5),
             QColor(255, 0, 0));
}

void TestButtons::engineBadText()
{
    // Text that is not valid SVG is expected to give a picture of the requested size with every
    // pixel transparent, not a null pixmap.
    QIcon icon(new SVGIconEngine(QByteArray("<svg this is not")));
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    QCOMPARE(image.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    // A zero size, by contrast, gives a null pixmap.
    QVERIFY(icon.pixmap(QSize(0, 0)).isNull());
}

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
