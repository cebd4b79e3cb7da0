// lumora-addcourse: puts a course into the library of the current profile from its link, through the
// same code as the "Add Course" dialog, so scripts can prepare a profile without clicking. Like the dialog,
// which opens the new course at once, it then asks the course service for the course's document.
#include "base/brand.h"
#include "base/service.h"
#include "course/library.h"
#include "course/refresh.h"
#include "store/settings.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlError>
#include <cstdio>

namespace {

const char kUsage[] =
    "usage: lumora-addcourse LINK FOLDER [--language NAME]\n"
    "  LINK      lumora://course/<lid>/<cid>\n"
    "  FOLDER    where the course's files go (created if missing)\n"
    "  --language  the interface language to store when the profile has none yet (skips the first-run chooser)\n";

// The course request of a first opening; the course stays listed without its document when it fails.
void FetchDocument(const Library::Link &link)
{
    Refresh::Course course;
    QSqlError error;
    if (!Refresh::Load(link.lid, link.cid, &course, &error))
        return;
    QNetworkAccessManager network;
    network.setTransferTimeout(10000);
    QNetworkReply *reply = network.post(Service::PostRequest(), Refresh::CourseRequest(link.lid, link.cid, course.sync));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->error() == QNetworkReply::NoError)
        Refresh::ApplyAnswer(link.lid, link.cid, reply->readAll(), &course);
    else
        std::fprintf(stderr, "lumora-addcourse: the course service did not answer (%s); the course gets its "
                             "document when it is first opened\n", qUtf8Printable(reply->errorString()));
    delete reply;
}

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
        gSettings->Set(SettingKeys::plang, language);

    Library::Link link;
    const Library::Result result = Library::AddCourse(args[0], args[1], &link);
    if (result == Library::Result::Added) {
        FetchDocument(link);
        std::printf("added\n");
        return 0;
    }
    if (result == Library::Result::AlreadyPresent) {
        std::printf("already present\n");
        return 0;
    }
    std::fprintf(stderr, "lumora-addcourse: %s\n", qUtf8Printable(Library::Message(result)));
    return 1;
}
