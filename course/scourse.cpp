#include "course/scourse.h"

#include "app/bbutton.h"
#include "app/win.h"
#include "course/coursedoc.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "course/wsegment.h"
#include "course/wtext.h"

#include <QVBoxLayout>

SCourse::SCourse(Win *win, QWidget *parent) : WSPane(QString(), parent), win(win)
{
    connect(BackButton(), &QPushButton::clicked, this, &SCourse::CloseRequested);
    if (win) {
        connect(this, &SCourse::OpenRequested, win, &Win::OpenItem);
        connect(this, &SCourse::DownloadRequested, win, &Win::AddDownload);
        connect(this, &SCourse::DeleteRequested, win, &Win::DeleteItemFiles);
        connect(this, &SCourse::CloseRequested, win, [win] { win->CloseCourse(0); });
    }
}

void SCourse::Load(const QDir &courseFolder, const QJsonObject &info, const QJsonArray &data,
                   const QJsonObject &account)
{
    folder = courseFolder;
    items.clear();
    segments.clear();
    SetTitle(MeasuringFont().elidedText(info.value(QLatin1String("name")).toString(), Qt::ElideRight, 2300));

    auto *newBody = new QWidget;
    auto *layout = new QVBoxLayout(newBody);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 10);

    const bool showUnpublished = CourseDoc::Int(account.value(QLatin1String("confs"))) & 1;
    const QJsonArray passed = account.value(QLatin1String("exams")).toArray();
    WSegment *segment = nullptr;
    WExam *gate = nullptr;
    int number = 0;

    for (const QJsonValue &value : data) {
        const QJsonObject entry = value.toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
        if (CourseDoc::Int(entry.value(QLatin1String("stat"))) == 0 && !showUnpublished)
            continue;
        if (media && entry.value(QLatin1String("cdn")).toArray().isEmpty())
            continue;

        if (type == QLatin1String("seg")) {
            segment = new WSegment(entry.value(QLatin1String("name")).toString(),
                                   entry.value(QLatin1String("desc")).toString(), newBody);
            layout->addWidget(segment);
            segments.append(segment);
            continue;
        }

        ++number;  // unknown types use up their number too
        WExam *itemGate = gate;  // an exam is gated by the prerequisite before it, never by itself
        WContent *item = nullptr;
        if (media) {
            item = new WMedia(this, entry, number, folder);
        } else if (type == QLatin1String("txt") || type == QLatin1String("dls")) {
            item = new WText(this, entry, number, folder);
        } else if (type == QLatin1String("exm")) {
            auto *exam = new WExam(this, entry, number, passed);
            item = exam;
            if (exam->prerequisite)
                gate = exam;
        }
        if (!item)
            continue;
        item->gate = itemGate;
        item->segment = segment;
        if (segment) {
            segment->AddItem(item);  // its widgets wait until the segment first opens
        } else {
            item->BuildRow();
            layout->addWidget(item);
        }
        items.append(item);
    }
    layout->addStretch();
    SetBody(newBody);
    show();
}

void SCourse::RequestOpen(WContent *item)
{
    emit OpenRequested(item);
}

void SCourse::RequestDownload(WMedia *media, int variant)
{
    emit DownloadRequested(media, variant);
}

void SCourse::RequestDelete(WMedia *media)
{
    emit DeleteRequested(media);
}
