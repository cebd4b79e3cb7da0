// How the settings pane looks in the window, in English and in Farsi (right to left): the buffer slider
// shows its handle where its value is, and checked check boxes and radio buttons are told from unchecked
// ones at a glance. Judged on the pixels the window paints.
//
// With LUMORA_SCREENSHOTS=<folder> it also saves the side bar with the pane as settings-<language>.png
// (the pictures under docs/).
#include "app/stylesheet.h"
#include "app/win.h"
#include "app/wside.h"
#include "base/brand.h"
#include "settings/ssettings.h"
#include "store/settings.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"
#include "widgets/wslider.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them; 3:1 is their
// least contrast for the parts of a control that show its state.
double Luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Indicator {
    QRect rect;          // in the grabbed picture
    double inside = 0;   // median luminance of its inside (the border left out)
    double strongest = 0;  // the luminance in the whole indicator farthest from the background
};

}  // namespace

class TestSettingsLook : public QObject {
    Q_OBJECT

    QString shots;
    double background = 0;

    // The indicator of a check box or radio button as the style places it, read from picture, a grab of
    // the side bar.
    Indicator Measure(const QImage &picture, QWidget *side, QAbstractButton *button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        const bool radio = qobject_cast<QRadioButton *>(button);
        const QRect local = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
        Indicator indicator;
        indicator.rect = QRect(button->mapTo(side, local.topLeft()), local.size());
        const QRect inner = indicator.rect.adjusted(3, 3, -3, -3);
        QVector<double> values;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                values << Luminance(picture.pixel(x, y));
        std::sort(values.begin(), values.end());
        indicator.inside = values.isEmpty() ? background : values[values.size() / 2];
        double farthest = 1;
        for (int y = indicator.rect.top(); y <= indicator.rect.bottom(); ++y)
            for (int x = indicator.rect.left(); x <= indicator.rect.right(); ++x) {
                const double l = Luminance(picture.pixel(x, y));
                if (Contrast(l, background) > farthest) {
                    farthest = Contrast(l, background);
                    indicator.strongest = l;
                }
            }
        return indicator;
    }

    void CheckPair(const QImage &picture, QWidget *side, QAbstractButton *checked, QAbstractButton *unchecked,
                   bool ltr)
    {
        QVERIFY(checked->isChecked());
        QVERIFY(!unchecked->isChecked());
        const Indicator on = Measure(picture, side, checked);
        const Indicator off = Measure(picture, side, unchecked);
        QVERIFY(on.rect.isValid() && off.rect.isValid());
        QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(on.rect));
        QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(off.rect));
        // The indicator sits before the text: on the left in English, on the right in Farsi.
        for (QAbstractButton *button : {checked, unchecked}) {
            const Indicator i = Measure(picture, side, button);
            const int middle = button->mapTo(side, button->rect().center()).x();
            QVERIFY2(ltr ? i.rect.center().x() < middle : i.rect.center().x() > middle, qPrintable(button->text()));
        }
        const QString figures = QStringLiteral("%1: checked %2, unchecked %3, background %4")
                                    .arg(checked->text())
                                    .arg(on.inside)
                                    .arg(off.inside)
                                    .arg(background);
        // A checked one stands out from the pane instead of reading as an empty hole in it ...
        QVERIFY2(Contrast(on.inside, background) >= 3, qPrintable(figures));
        // ... and from an unchecked one, which still shows its outline.
        QVERIFY2(Contrast(on.inside, off.inside) >= 3, qPrintable(figures));
        QVERIFY2(Contrast(off.strongest, background) >= 3, qPrintable(figures));
    }

    // Columns of the slider where something other than the 2-pixel bar is painted: the handle.
    static QPair<int, int> HandleColumns(const QImage &picture, const QRect &slider, QRgb sideColour)
    {
        const int barTop = slider.top() + slider.height() / 2 - 1;
        int first = -1;
        int last = -1;
        for (int x = slider.left(); x <= slider.right(); ++x)
            for (int y = slider.top(); y <= slider.bottom(); ++y) {
                if (y == barTop || y == barTop + 1)
                    continue;
                if (Contrast(Luminance(picture.pixel(x, y)), Luminance(sideColour)) < 1.5)
                    continue;
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

private slots:
    void initTestCase()
    {
        testlook::Apply();
        background = Luminance(QColor(QLatin1String(Brand::sideBarColor)).rgb());
        QVERIFY(testlook::ScreenshotFolder(&shots));
    }

    void pane_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "English";
        QTest::newRow("Farsi") << "Farsi";
    }
    void pane()
    {
        QFETCH(QString, language);
        const testlook::Translation translation(language);
        QVERIFY(translation.Installed());

        TempStore store;
        QVERIFY(store.Open());
        const bool ltr = language == QLatin1String("English");
        gSettings->ltr = ltr;
        gSettings->plang = language;
        gSettings->pratea = true;
        // One of each state side by side in the form.
        gSettings->pcont = true;
        gSettings->ppause = false;
        gSettings->vlow = false;
        gSettings->vgpu = true;
        gSettings->vquality = 2;
        gSettings->pcache = 30;

        Win win;
        win.resize(1100, 1180);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        WSide *side = win.Side();
        QTest::mouseClick(side->WelcomeSettingsButton(), Qt::LeftButton);
        SSettings *settings = side->SettingsPane();
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->isRightToLeft(), !ltr);
        QApplication::processEvents();
        // The whole form is in sight, so that the picture shows all of it.
        QVERIFY2(settings->ScrollArea()->verticalScrollBar()->maximum() == 0,
                 qPrintable(QString("body %1 px, window %2 px").arg(settings->Body()->height()).arg(win.height())));

        const QImage picture = side->grab().toImage();
        if (!shots.isEmpty())
            QVERIFY(picture.save(shots + "/settings-" + language.toLower() + ".png"));

        CheckPair(picture, side, settings->CheckBox("pcont"), settings->CheckBox("ppause"), ltr);
        CheckPair(picture, side, settings->CheckBox("vgpu"), settings->CheckBox("vlow"), ltr);
        CheckPair(picture, side, settings->QualityButton(2), settings->QualityButton(1), ltr);
        CheckPair(picture, side, settings->QualityButton(2), settings->QualityButton(3), ltr);

        // The slider's handle is painted, and it sits where the value is (the slider runs left to right
        // in every language).
        WSlider *slider = settings->BufferSlider();
        const QRgb sideColour = QColor(QLatin1String(Brand::sideBarColor)).rgb();
        QMap<int, QPair<int, int>> handles;
        for (int value : {1, 30, 99}) {
            slider->setValue(value);
            QApplication::processEvents();
            const QRect area(slider->mapTo(side, QPoint(0, 0)), slider->size());
            const QPair<int, int> columns = HandleColumns(side->grab().toImage(), area, sideColour);
            QVERIFY2(columns.first >= 0, qPrintable(QString("no handle at %1").arg(value)));
            const int size = columns.second - columns.first + 1;
            QVERIFY2(size >= 8 && size <= 16, qPrintable(QString("handle %1 px wide").arg(size)));
            handles.insert(value, {columns.first - area.left(), columns.second - area.left()});
        }
        QVERIFY(handles[1].first <= 2);
        QVERIFY(handles[99].second >= slider->width() - 3);
        QVERIFY(handles[1].second < handles[30].first && handles[30].second < handles[99].first);
    }
};

QTEST_MAIN(TestSettingsLook)
#include "tst_settingslook.moc"
