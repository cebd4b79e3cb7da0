// lumora-addcourse: puts a course into the library of the current profile from its link, through the
// same code as the "Add Course" dialog, so scripts can prepare a profile without clicking.
#include "app/brand.h"
#include "course/library.h"
#include "store/settings.h"
#include "store/store.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: lumora-addcourse LINK FOLDER [--language NAME]\n"
    "  LINK      lumora://course/<lid>/<cid>\n"
    "  FOLDER    where the course's files go (created if missing)\n"
    "  --language  the interface language to store when the profile has none yet (skips the first-run chooser)\n";

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(Brand::appName));
    QStringList args = app.arguments().mid(1);
    QString language;
    const int at = args.indexOf(QStringLiteral("--language"));
    if (at >= 0) {
        if (at + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        language = args[at + 1];
        args.erase(args.begin() + at, args.begin() + at + 2);
    }
    if (args.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QStringList languages = QString::fromLatin1(Brand::languageList).split(QLatin1Char('&'));
    if (!language.isEmpty() && !languages.contains(language)) {
        std::fprintf(stderr, "lumora-addcourse: unknown language %s (one of %s)\n", qUtf8Printable(language),
                     qUtf8Printable(languages.join(QStringLiteral(", "))));
        return 2;
    }
    if (!OpenStore()) {
        std::fprintf(stderr, "lumora-addcourse: cannot open the store in %s\n", qUtf8Printable(StoreFolder()));
        return 1;
    }
    gSettings = new Settings;
    if (!language.isEmpty() && gSettings->plang.isEmpty())
        gSettings->SetLanguage(language);

    const Library::Result result = Library::AddCourse(args[0], args[1]);
    if (result == Library::Result::Added || result == Library::Result::AlreadyPresent) {
        std::printf("%s\n", result == Library::Result::Added ? "added" : "already present");
        return 0;
    }
    std::fprintf(stderr, "lumora-addcourse: %s\n", qUtf8Printable(Library::Message(result)));
    return 1;
}
