// The text viewer on arbitrary rich text. "DATA/" in the input stands for the course's data folder and
// "OUT/" for a folder beside it, so mutations reach real picture paths on both sides. A picture from
// outside the data folder must never reach the document.
#include "exam/mtext.h"
#include "fuzz/fuzzsupport.h"
#include "widgets/richtext.h"

#include <QApplication>
#include <QImage>
#include <QTextDocument>

namespace {
MText *viewer = nullptr;
QString dataPath, outsidePath;
const QSize kOutsideSize(3, 5);

void Picture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    if (!image.save(path))
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, true);
    QDir scratch(Fuzz::Scratch());
    scratch.mkdir(QStringLiteral("data"));
    scratch.mkdir(QStringLiteral("out"));
    dataPath = scratch.filePath(QStringLiteral("data"));
    outsidePath = scratch.filePath(QStringLiteral("out"));
    Picture(dataPath + QStringLiteral("/in.png"), QSize(7, 9));
    Picture(outsidePath + QStringLiteral("/x.png"), kOutsideSize);
    Picture(scratch.filePath(QStringLiteral("x.png")), kOutsideSize);
    viewer = new MText;
    viewer->SetDataFolder(QDir(dataPath));
    viewer->resize(400, 300);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    html.replace(QLatin1String("DATA/"), dataPath + QLatin1Char('/'));
    html.replace(QLatin1String("OUT/"), outsidePath + QLatin1Char('/'));
    const int cut = html.indexOf(QLatin1Char('\n'));
    const QString title = cut < 0 ? QString() : html.left(cut);

    viewer->Show(title, html.mid(cut + 1));
    viewer->resize(viewer->width() == 400 ? 120 : 400, 300);
    viewer->FitImages();
    for (int i = 0; i < viewer->Images().size(); ++i) {
        const QVariant held = viewer->document()->resource(QTextDocument::ImageResource,
                                                           QUrl(viewer->ImageFormat(i).name()));
        if (held.value<QImage>().size() == kOutsideSize)
            __builtin_trap();  // a picture from outside the data folder was read
    }
    // What descriptions and pages are shown through: never throws, never reads outside either.
    RichText::Safe(html, QDir(dataPath));
    RichText::Safe(html);
    QCoreApplication::processEvents();
    return 0;
}
