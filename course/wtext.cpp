#include "course/wtext.h"

#include "course/coursedoc.h"

#include <limits>

namespace {

// Reading time in minutes to seconds, kept within int (a duration that large shows no time anyway).
int MinutesToSeconds(int minutes)
{
    return int(std::min<qint64>(qint64(minutes) * 60, std::numeric_limits<int>::max()));
}

}  // namespace

WText::WText(SCourse *pane, const QJsonObject &entry, int number, const QDir &folder, QWidget *parent)
    : WContent(pane, entry, number, ItemKind::Text, MinutesToSeconds(CourseDoc::Int(entry.value(QLatin1String("time")))),
               MinutesToSeconds(CourseDoc::Int(entry.value(QLatin1String("time")))), parent),
      page(entry.value(QLatin1String("text")).toString())
{
    // Pages name their pictures "/img/<name>"; they live in <course folder>/data.
    page.replace(QStringLiteral("/img"), folder.filePath(QStringLiteral("data")), Qt::CaseSensitive);
}
