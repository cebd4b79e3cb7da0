/*
 * Builds the one style sheet the whole application uses, filling Brand colours in through arg.
 * Most rules select widget classes; others select object names such as #SHead or #error, so a
 * widget takes a look by its class or by setObjectName. Qt applies the more specific selector, so
 * a parent-scoped rule such as "QDialog #error" overrides a bare "#error" inside dialogs. Sizes
 * are fixed pixel values.
 */
#include "app/stylesheet.h"

#include "base/brand.h"

QString AppStyleSheet()
{
    using namespace Brand;
    // Each brand colour is converted once and reused by several rules.
    const QString accent = QLatin1String(accentColor);
    const QString text = QLatin1String(textColor);
    const QString title = QLatin1String(titleColor);
    const QString alert = QLatin1String(alertColor);
    QString s;
    // The main window's background is black, and the light text colours below are chosen to read
    // against it.
    s += QStringLiteral("Win { background: #000; border: 0px }\n");
    s += QStringLiteral("WSide { background: %1 }\n").arg(QLatin1String(sideBarColor));
    s += QStringLiteral("#SHead { background: %1 }\n#SHead QLabel { color: #FFF; font-size: 17px; font-weight:bold }\n")
             .arg(accent);
    // qvfont is a family name; where no font of that name is known, Qt uses its default.
    s += QStringLiteral("QToolTip { font-family: qvfont; font-size: 12px; background: #222; color: #FFF; padding: 2px }\n");
    // Zero padding, borders and margins on the basic controls leave spacing to the layouts.
    s += QStringLiteral("QLabel, QPushButton, QCheckBox, QRadioButton { color: %1; font-family: qvfont; font-size: 14px; "
                        "padding: 0; border: none; outline: none; margin: 0 }\n").arg(text);
    // Unchecked indicators are hollow; checked ones are filled light with the mark in the accent colour, so
    // the two never look alike and a checked one never melts into a dark or coloured background.
    s += QStringLiteral("QCheckBox::indicator { border: 2px solid #DDD; border-radius: 3px; background-color: transparent; "
                        "width: 10px; height: 10px; margin-left: 2px; margin-right: 2px }\n"
                        "QCheckBox::indicator:checked { border-color: #FFF; background-color: #FFF; "
                        "image: url(:/img/check.svg) }\n");
    s += QStringLiteral("QGroupBox { border: 0; padding: 0; margin: 0 }\n");
    // A 10px box with a 2px border is 14px across, so a radius of 7px makes the indicator a
    // circle.
    s += QStringLiteral("QRadioButton::indicator { border: 2px solid #DDD; border-radius: 7px; background-color: transparent; "
                        "width: 10px; height: 10px }\n"
                        "QRadioButton::indicator::checked { border-color: #FFF; background-color: #FFF; "
                        "image: url(:/img/dot.svg) }\n");
    // A two-argument arg fills %1 with the text colour and %2 with the accent; focus changes only
    // the border colour.
    s += QStringLiteral("QLineEdit, QTextEdit, QTimeEdit { padding: 0px; font-family: qvfont; font-size: 14px; "
                        "background: transparent; color: %1; border: 1px solid #777; border-radius: 3px }\n"
                        "QLineEdit:focus, QTextEdit:focus, QTimeEdit:focus { border: 1px solid %2 }\n").arg(text, accent);
    s += QStringLiteral("QTimeEdit::up-arrow { image: url(:/img/arw_up.png) }\n"
                        "QTimeEdit::down-arrow { image: url(:/img/arw_down.png) }\n");
    // The search field is only underlined, with no box.
    s += QStringLiteral("#search QLineEdit { border-top: 0; border-right: 0; border-left: 0px; border-bottom: 1px solid #FFF; "
                        "border-radius: 0; color: #FFF; padding-bottom: 5px }\n"
                        "#search QLineEdit::focus { border-top: 0; border-right: 0; border-left: 0px; "
                        "border-bottom: 1px solid #FFF }\n");
    // Combo boxes are light on the dark application, with a plain 28px drop-down area and its own
    // arrow image.
    s += QStringLiteral("QComboBox { font-size: 14px; padding: 4px; border: 1px solid #999; background: #FFF; color: #444 }\n"
                        "QComboBox:disabled { background: #CCC; color: #777 }\n"
                        "QComboBox::drop-down { width: 28px; height: 28px; border: 0 }\n"
                        "QComboBox::down-arrow { image: url(:/img/arrow_b.svg); width: 12px; height: 12px }\n");
    // The popup list shares the light look, and its selection uses the accent colour.
    s += QStringLiteral("QComboBox QAbstractItemView { selection-background-color: %1; selection-color: #FFF; "
                        "border: 1px solid #999; background: #FFF; color: #444 }\n"
                        "QComboBox QAbstractItemView QScrollBar { background: #FFF }\n"
                        "QComboBox QAbstractItemView QScrollBar::handle { background: #888 }\n").arg(accent);
    // The second selector reaches the scroll area's viewport and its content, so the background
    // behind shows through.
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent }\n");
    // Scroll bars are 2px lines; zero sizes hide the arrows and step buttons.
    s += QStringLiteral("QScrollBar:horizontal { height: 2px; margin: 0 }\nQScrollBar:vertical { width: 2px; margin: 0 }\n"
                        "QScrollBar::handle { background: #777 }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::up-arrow, QScrollBar::down-arrow, "
                        "QScrollBar::left-arrow, QScrollBar::right-arrow { width: 0; height: 0; border: none; background: none }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: none }\n");
    // A text browser is a white page with black text, unlike the rest of the application.
    s += QStringLiteral("QTextBrowser { background: #FFF; color: #000; border: 0; padding-top: 10px }\n"
                        "QTextBrowser:focus { border: 0 }\n"
                        "QTextBrowser QScrollBar::handle { background: %1 }\n").arg(accent);
    // The handle has zero size until hover grows it to 12px; margins of −5px centre 12px on the
    // 2px groove, since (12−2)/2 = 5.
    s += QStringLiteral("QSlider { height: 12px }\n"
                        "QSlider::groove:horizontal { background: #777; height: 2px }\n"
                        "QSlider::handle:horizontal { width: 0; height: 0; margin-top: -5px; margin-bottom: -5px; "
                        "border-radius: 6px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2) }\n"
                        "QSlider::handle:horizontal:hover { width: 12px; height: 12px }\n"
                        // A settings slider has no bar that tells its value: its handle is always there.
                        "SSettings QSlider::handle:horizontal { width: 12px; height: 12px }\n")
             .arg(QLatin1String(sliderStartColor), QLatin1String(sliderEndColor));
    // Dialogs are dark grey; the button strip's 1px top padding on black draws a line above the
    // buttons.
    s += QStringLiteral("QDialog { background-color: #222 }\n"
                        "QDialog > #head { padding: 7px; border-bottom: 1px solid #000; background: #222 }\n"
                        "QDialog > #btns { background: #000; padding-top: 1px; }\n"
                        "QDialog > #btns QPushButton { color: #FFF; padding: 7px 0 10px; background: #222; }\n"
                        "QDialog > #btns QPushButton:disabled { color: #AAA }\n"
                        "QDialog #choose { color: #FFF; background: #333; border: 1px solid #777; border-radius: 3px; "
                        "padding: 1px 12px }\n"
                        "QDialog #choose:hover { border-color: #BBB }\n"
                        // The alert colour is too dark to read on the dialog's own dark background.
                        "QDialog #error { color: #F0788C }\n");
    // List items are 35px tall, and the selected one takes the accent colour.
    s += QStringLiteral("QListWidget { border: none; show-decoration-selected: 0; outline: 0; font-family: qvfont; "
                        "font-size: 15px; color: #FFF; background: transparent }\n"
                        "QListWidget::item { border: none; outline: none; height: 35px; padding-left: 7px }\n"
                        "QListWidget::item:selected { background: %1 }\n").arg(accent);
    // The wide right padding on menu items leaves room after the text.
    s += QStringLiteral("QMenu { background-color: #222; padding: 1px }\nQMenu QFrame, QMenu QWidget { background: #222 }\n"
                        "QMenu QLabel, QMenu::item { color: #FFF; padding: 4px 50px 6px 5px; font-family: qvfont }\n"
                        "QMenu QLabel:hover, QMenu::item:selected { background: %1 }\n").arg(accent);
    s += QStringLiteral("QSizeGrip { image: url(:/img/grip.svg); width: 16px; height: 16px }\n");
    // The error overlay dims what is beneath it to 80% black.
    s += QStringLiteral("MError { background: rgba(0, 0, 0, 80%) }\n"
                        "MError #Foot { border-radius: 5px; background: #DDD }\n"
                        "MError #Btns { border-radius: 5px; background: #000 }\n"
                        "MError QPushButton { padding-top: 3px; padding-bottom: 5px; background: #DDD; color: #000; "
                        "font-size: 13px }\n");
    // The loading overlay dims the same way, with rounded light buttons.
    s += QStringLiteral("MLoad { background: rgba(0, 0, 0, 80%) }\n"
                        "MLoad QPushButton { padding-top: 3px; padding-bottom: 5px; background: #DDD; color: #000; "
                        "font-size: 13px; border-radius: 5px }\n");
    s += QStringLiteral("#Body { background: #000 }\n#submit { border-radius:5px; background: %1 }\n"
                        "#submit QLabel { font-weight: bold; color: #FFF }\n").arg(QLatin1String(submitColor));
    // Outside dialogs, #error takes the alert colour.
    s += QStringLiteral("#reset { background: %1; font-weight: bold; color: #FFF; border-radius: 5px; padding-top: 3px; "
                        "padding-bottom: 6px; margin-top:15px }\n#error { color: %1 }\n").arg(alert);
    // Here %1 is the title colour and %2 the text colour.
    s += QStringLiteral("#main QLabel { color: #FFF }\n"
                        "#sect { border-bottom: 1px solid #777; font-size: 16px; font-weight:bold; margin-bottom: 5px; color: %1 }\n"
                        "#name { font-size: 14px; color: %1 }\n"
                        "#time, #done { font-size: 11px; color: %2 }\n#desc { font-size: 13px; color: %2 }\n"
                        "#pub, #size { font-size: 13px; font-weight: bold; color: %2 }\n"
                        "#course #name { font-size: 14px; font-weight: bold }\n"
                        "WSegment > #head > #name { font-size: 15px; font-weight: bold }\n").arg(title, text);
    // Each append ends with a newline, so every rule sits on its own line.
    return s;
}
