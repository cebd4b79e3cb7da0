// Course scale: the content pane of a course with many items and segments, the course list with many
// stored courses, and the search over both; time to a usable (laid out and painted) pane, search time,
// and the memory the panes take. The panes wear the program's fonts and style sheet, as in the program:
// the style sheet polishes every widget, and without it a large share of the cost would not be seen.
// Prints one "RESULT name value" line per figure for bench/run.
//   bench_course [--items N] [--segments N] [--courses N] [--rounds N]
#include "app/stylesheet.h"
#include "benchcourses.h"
#include "course/coursedoc.h"
#include "course/scourse.h"
#include "course/scourses.h"
#include "tests/common/tempstore.h"
#include "widgets/bbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using benchcourses::kWordCount;
using benchcourses::kWords;

double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong() * sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

double Ms(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e6; }

double Worst(const std::vector<double> &values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// A course document: segments spread evenly, the rest lectures, texts, audio and the odd exam.
QJsonArray Document(int items, int segments)
{
    QJsonArray data;
    const int perSegment = qMax(1, items / qMax(1, segments));
    int made = 0;
    for (int n = 0; n < items + segments; ++n) {
        QJsonObject item{{QStringLiteral("_id"), benchcourses::Id(n + 1)}, {QStringLiteral("stat"), 1}};
        const QString words = QStringLiteral("%1 and %2").arg(QLatin1String(kWords[n % kWordCount]),
                                                             QLatin1String(kWords[(n / 3) % kWordCount]));
        if (n % (perSegment + 1) == 0 && segments > 0 && made / perSegment < segments) {
            item[QStringLiteral("type")] = QStringLiteral("seg");
            item[QStringLiteral("name")] = QStringLiteral("Part %1: %2").arg(n / (perSegment + 1) + 1).arg(words);
            item[QStringLiteral("desc")] = QStringLiteral("<p>What this part covers: %1</p>").arg(words);
        } else {
            ++made;
            static const char *types[] = {"vid", "vid", "vid", "txt", "aud", "vid", "exm"};
            const QString type = QLatin1String(types[n % 7]);
            item[QStringLiteral("type")] = type;
            item[QStringLiteral("name")] = QStringLiteral("Lesson %1 on %2").arg(n).arg(words);
            item[QStringLiteral("desc")] = QStringLiteral("<p>About <b>%1</b></p>").arg(words);
            if (type == QLatin1String("vid") || type == QLatin1String("aud")) {
                item[QStringLiteral("cdn")] = QJsonArray{1, 1};
                item[QStringLiteral("size")] = QJsonArray{40000000 + n, 12000000 + n};
                item[QStringLiteral("time")] = 300000 + n * 1000;
            } else if (type == QLatin1String("exm")) {
                item[QStringLiteral("exam")] = QJsonObject{{QStringLiteral("time"), 30}};
            }
        }
        data.append(item);
    }
    return data;
}

// Shows the pane and lets it lay out and paint, as the window would before the user can use it.
void ShowPainted(QWidget *pane)
{
    pane->resize(360, 760);
    pane->show();
    QApplication::processEvents();
    pane->grab();
}

// A search as the user makes one: the edit hides the list, the delayed search filters the rows and shows
// it again. Timed from the search (the typing delay left out) to the painted list.
double TimedSearch(WSPane &pane, const QString &query)
{
    pane.SearchField()->setText(query);
    emit pane.SearchField()->textEdited(query);
    QElapsedTimer clock;
    clock.start();
    pane.DelayTimer()->start(0);
    while (pane.DelayTimer()->isActive())
        QApplication::processEvents();
    QApplication::processEvents();
    pane.grab();
    return Ms(clock);
}

// Closing the search bar after a query that hid most rows: every row shows again at once, with the list
// in view. Timed from the click to the painted list.
double TimedClose(WSPane &pane, const QString &query)
{
    TimedSearch(pane, query);
    QElapsedTimer clock;
    clock.start();
    pane.CloseButton()->click();
    QApplication::processEvents();
    pane.grab();
    return Ms(clock);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const char *font : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QLatin1String(font));
    app.setStyleSheet(AppStyleSheet());
    const QStringList args = app.arguments();
    auto number = [&](const char *name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 ? args.value(at + 1).toInt() : fallback;
    };
    const int items = number("--items", 2000), segments = number("--segments", 100);
    const int courses = number("--courses", 500), rounds = qMax(1, number("--rounds", 5));

    TempStore store;
    if (!store.Open() || !benchcourses::AddCourses(courses)) {
        std::fprintf(stderr, "bench_course: the store could not be filled\n");
        return 1;
    }
    QTemporaryDir folder;
    const QJsonArray data = Document(items, segments);
    const QJsonObject info{{QStringLiteral("name"), QStringLiteral("A long course")}};
    const QStringList queries = {QStringLiteral("pointers"), QStringLiteral("lesson 1"), QStringLiteral("zzz"),
                                 QStringLiteral("memory and"), QString()};

    std::vector<double> parses, builds, loads, loadMem, courseSearch, courseClose, lists, listMem, listSearch, listClose, listBuilds;
    for (int round = 0; round < rounds; ++round) {
        {
            const double before = ResidentMiB();
            QElapsedTimer clock;
            clock.start();
            // The document arrives as text from the course folder: parsing is part of opening it.
            const QJsonArray parsed = CourseDoc::ParseArray(QJsonDocument(data).toJson(QJsonDocument::Compact));
            parses.push_back(Ms(clock));
            SCourse pane(nullptr);
            pane.Load(QDir(folder.path()), info, parsed, QJsonObject{{QStringLiteral("confs"), 0}});
            builds.push_back(Ms(clock));
            ShowPainted(&pane);
            loads.push_back(Ms(clock));
            loadMem.push_back(ResidentMiB() - before);
            if (pane.Items().size() != items) {
                std::fprintf(stderr, "bench_course: %d item rows for %d items\n", int(pane.Items().size()), items);
                return 1;
            }
            for (const QString &query : queries)
                courseSearch.push_back(TimedSearch(pane, query));
            courseClose.push_back(TimedClose(pane, QStringLiteral("memory and")));
        }
        {
            const double before = ResidentMiB();
            QElapsedTimer clock;
            clock.start();
            SCourses list(nullptr);
            const bool reloaded = list.Reload();
            listBuilds.push_back(Ms(clock));
            if (!reloaded) {
                std::fprintf(stderr, "bench_course: the course list is empty\n");
                return 1;
            }
            ShowPainted(&list);
            lists.push_back(Ms(clock));
            listMem.push_back(ResidentMiB() - before);
            for (const QString &query : queries)
                listSearch.push_back(TimedSearch(list, query));
            listClose.push_back(TimedClose(list, QStringLiteral("memory and")));
        }
    }
    std::printf("course of %d items in %d segments: %.1f ms to a painted pane, %.1f MiB, search %.1f ms, worst %.1f ms, "
                "closing the search worst %.1f ms (median of %d rounds)\n",
                items, segments, Median(loads), loadMem.front(), Median(courseSearch), Worst(courseSearch),
                Worst(courseClose), rounds);
    std::printf("  of which: document parsed %.1f ms, rows made %.1f ms, the rest laying out and painting\n",
                Median(parses), Median(builds));
    std::printf("course list of %d courses: %.1f ms to a painted pane, %.1f MiB, search %.1f ms, worst %.1f ms, "
                "closing the search worst %.1f ms\n",
                courses, Median(lists), listMem.front(), Median(listSearch), Worst(listSearch), Worst(listClose));
    std::printf("  of which: tiles made %.1f ms, the rest laying out and painting\n", Median(listBuilds));
    std::printf("RESULT course_load_ms %.1f\nRESULT course_mem_mib %.1f\nRESULT course_search_ms %.1f\n"
                "RESULT list_load_ms %.1f\nRESULT list_mem_mib %.1f\nRESULT list_search_ms %.1f\n"
                "RESULT course_search_worst_ms %.1f\nRESULT list_search_worst_ms %.1f\n"
                "RESULT course_close_worst_ms %.1f\nRESULT list_close_worst_ms %.1f\n",
                Median(loads), loadMem.front(), Median(courseSearch), Median(lists), listMem.front(),
                Median(listSearch), Worst(courseSearch), Worst(listSearch), Worst(courseClose), Worst(listClose));
    return 0;
}
