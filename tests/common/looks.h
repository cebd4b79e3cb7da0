#pragma once
// The program's look for tests that measure or photograph its widgets: the interface fonts and the style
// sheet, the folder screenshots go to, and a translation installed for the length of one test.
#include <QString>
#include <QTranslator>

namespace testlook {

// Registers the interface fonts (with the thin title face when asked) and sets the program's style sheet.
void Apply(bool titleFace = false);

// The folder named by LUMORA_SCREENSHOTS, made when it is set; empty when it is not (no pictures are saved).
// False when the folder cannot be made.
bool ScreenshotFolder(QString *folder);

// The translation of one language (":/qm/<language>.qm"), installed while it lives when it loaded.
class Translation {
public:
    explicit Translation(const QString &language);
    ~Translation();
    Translation(const Translation &) = delete;
    Translation &operator=(const Translation &) = delete;
    bool Installed() const { return installed; }

private:
    QTranslator translator;
    bool installed = false;
};

}  // namespace testlook
