// The course pane and the picture walk on arbitrary course documents, and the reader of stored watched
// stretches on the same bytes.
// The input is one JSON text: an object with "info", "data" and "account" (as the store keeps them), or just
// the item list.
#include "course/coursedoc.h"
#include "course/scourse.h"
#include "fuzz/fuzzsupport.h"
#include "store/progress.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {
SCourse *pane = nullptr;
QDir *folder = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, true);
    if (!Fuzz::OpenStore())
        abort();
    folder = new QDir(Fuzz::Scratch());
    folder->mkdir(QStringLiteral("course"));
    folder->cd(QStringLiteral("course"));
    pane = new SCourse(nullptr);
    pane->resize(700, 500);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument document = QJsonDocument::fromJson(text);
    QJsonObject info, account;
    QJsonArray items;
    if (document.isObject()) {
        const QJsonObject root = document.object();
        info = root.value(QLatin1String("info")).toObject();
        items = root.value(QLatin1String("data")).toArray();
        account = root.value(QLatin1String("account")).toObject();
    } else {
        items = document.array();
    }
    // The stored-text readers see the same bytes.
    CourseDoc::ParseObject(text);
    CourseDoc::ParseArray(text);

    // A stored row of watched stretches, whatever it holds, reads as sorted, disjoint stretches.
    const Progress::Watched watched = Progress::Watched::Decode(text);
    int end = -1;
    for (const auto &stretch : watched.Stretches()) {
        if (stretch.first <= end || stretch.second <= stretch.first)
            __builtin_trap();
        end = stretch.second;
    }

    pane->Load(*folder, info, items, account);
    QCoreApplication::processEvents();

    // Every picture name the walk yields and the program accepts must stay directly inside the folder.
    for (const QString &name : CourseDoc::PictureNames(items)) {
        if (!CourseDoc::IsPlainName(name))
            continue;
        const QFileInfo target(folder->filePath(name));
        if (QDir::cleanPath(target.absolutePath()) != QDir::cleanPath(folder->absolutePath()))
            __builtin_trap();
    }
    return 0;
}
