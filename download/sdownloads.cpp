/*
 * Runs the download queue behind the pane. Rows loaded from the store become WDownload widgets,
 * and their order is the queue order. StartNext hands the first row whose error is 0 or less to
 * the worker. A single-shot timer, re-armed by UpdateWindow, tracks the daily window, and
 * SetPaused applies both the pause and the window, so nothing starts until SetSchedule has opened
 * a window. The worker's Report arrives queued on this thread in OnReport, which updates the row
 * and, once a transfer ends, removes the finished row or calls StartNext for the next one.
 */
#include "download/sdownloads.h"

#include "base/platform.h"
#include "base/service.h"
#include "base/site.h"
#include "course/coursedoc.h"
#include "course/refresh.h"
#include "download/sdownloader.h"
#include "download/wdownload.h"
#include "store/courses.h"
#include "store/downloads.h"
#include "widgets/bbutton.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

// The clock defaults to the system time; SetClock replaces it, so the window can be driven by any
// time.
SDownloads::SDownloads(QWidget *parent)
    : WPane(QString(), parent), timer(new QTimer(this)), clock([] { return QDateTime::currentDateTime(); })
{
    SetTitle(tr("Download List"));
    resetButton = new BButton(QStringLiteral("refresh"), tr("Reset Errors"), 18, 30);
    pauseButton = new BButton(QStringLiteral("pause"), tr("Pause/Download"), 18, 30);
    helpButton = new BButton(QStringLiteral("help"), tr("Downloads Help"), 18, 30);
    AddHeadButton(resetButton);
    AddHeadButton(pauseButton);
    AddHeadButton(helpButton);
    resetButton->hide();
    connect(resetButton, &BButton::clicked, this, &SDownloads::ResetErrors);
    connect(pauseButton, &BButton::clicked, this, [this] { SetPaused(!paused); });
    connect(helpButton, &BButton::clicked, this, [] { Platform::OpenUrl(HelpUrl()); });

    offNotice = MakeNotice(tr("Downloads Off."));
    emptyNotice = MakeNotice(tr("Downloads Empty."));
    mainLayout->insertWidget(1, offNotice);
    mainLayout->insertWidget(2, emptyNotice);

    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(15, 15, 15, 15);
    bodyLayout->setSpacing(0);
    auto *inner = new QWidget(body);
    listLayout = new QVBoxLayout(inner);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(15);
    bodyLayout->addWidget(inner);
    bodyLayout->addStretch();

    // Rows are loaded while inWindow is still false, so no transfer starts here.
    LoadRows();
    emptyNotice->setVisible(rows.isEmpty());

    // The timer fires once; each UpdateWindow run re-arms it for the next window edge, so one
    // timer serves both opening and closing.
    timer->setSingleShot(true);
    timer->setTimerType(Qt::CoarseTimer);
    connect(timer, &QTimer::timeout, this, &SDownloads::UpdateWindow);
    // The worker has no parent and is deleted with the pane through the unique_ptr; its Report is
    // emitted on its own thread, hence the queued connection back to this one.
    worker = std::make_unique<SDownloader>();
    connect(worker.get(), &SDownloader::Report, this, &SDownloads::OnReport, Qt::QueuedConnection);
}

SDownloads::~SDownloads() = default;

QString SDownloads::HelpUrl()
{
    return SiteUrl(QStringLiteral("/player/help/downloads"));
}

QLabel *SDownloads::MakeNotice(const QString &text)
{
    auto *notice = new QLabel(text, this);
    notice->setTextFormat(Qt::RichText);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setMargin(15);  // the label's own margin: a style sheet resets contents margins
    notice->setStyleSheet(QStringLiteral("background: #402; border-top: 1px solid #102;"));
    return notice;
}

void SDownloads::SetClock(Clock newClock)
{
    clock = std::move(newClock);
}

void SDownloads::SetRetryPause(int ms)
{
    worker->SetRetryPause(ms);
}

QDateTime SDownloads::NextWake() const
{
    // wake is computed from the injectable clock and has meaning only while the timer runs.
    return timer->isActive() ? wake : QDateTime();
}

void SDownloads::LoadRows()
{
    // The store's order becomes the queue order.
    for (const Store::Downloads::Row &row : Store::Downloads::All())
        AppendRow(row.id, row.lid, row.cid, row.mid, row.low, row.size, row.name);
}

WDownload *SDownloads::AppendRow(qint64 id, const QByteArray &lid, const QByteArray &cid, const QByteArray &mid,
                                 int low, qint64 size, const QString &name)
{
    auto *row = new WDownload(this, id, lid, cid, mid, low, size, name, listLayout->parentWidget());
    listLayout->addWidget(row);
    rows.append(row);
    return row;
}

// Linear search by store id; it returns null once the row has been taken out, which is how a late
// report for a removed row is recognised.
WDownload *SDownloads::Row(qint64 id) const
{
    for (WDownload *row : rows)
        if (row->id == id)
            return row;
    return nullptr;
}

void SDownloads::AddDownload(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid, int low,
                             qint64 size, const QString &name)
{
    const qint64 id = Store::Downloads::Add({-1, lid, cid, mid, low, size, name});
    if (id < 0)
        return;  // listed already
    // The new row goes to the end of the queue; StartNext picks it only when the worker is idle
    // and no earlier row is eligible.
    AppendRow(id, lid, cid, mid, low, size, name);
    emptyNotice->hide();
    StartNext();
}

bool SDownloads::DeleteEntry(qint64 id)
{
    return Store::Downloads::Remove(id);
}

void SDownloads::TakeOut(WDownload *row)
{
    // Only the queue list forgets the row; hiding or keeping the widget is up to the caller, as
    // ShowCourseGone keeps it visible.
    rows.removeOne(row);
    if (rows.isEmpty())
        emptyNotice->show();
}

void SDownloads::RemoveDownload(WDownload *row)
{
    // A row taken out already is ignored, so a second call neither touches the store nor starts
    // anything.
    if (!rows.contains(row))
        return;
    DeleteEntry(row->id);
    row->hide();
    listLayout->removeWidget(row);
    TakeOut(row);
    row->deleteLater();  // after the delete button's handler has returned
    // The removed row was the one in transfer: with current cleared and the row gone from rows,
    // its end report finds no row in OnReport and only calls StartNext.
    if (row == current) {
        current = nullptr;
        if (worker->Busy()) {
            worker->Stop(false);  // its end report starts the next entry
            return;
        }
    }
    StartNext();
}

// Example: from 22 with till 30 becomes 22 to 24, from 5 with till 3 becomes 5 to 6, and from 24
// or -3 switches scheduling off.
void SDownloads::SetSchedule(int newFrom, int newTill)
{
    // The settings offer only whole hours inside one day; anything else would leave a window that never
    // opens, so it is brought into that range.
    if (newFrom < 0 || newFrom > 23)
        newFrom = -1;
    else
        newTill = qBound(newFrom + 1, newTill, 24);
    offNotice->setVisible(newFrom == -1);
    pauseButton->setVisible(newFrom != -1);
    from = newFrom;
    till = newTill;
    // Window state and timer are reset so that UpdateWindow derives both afresh from the new
    // hours.
    inWindow = false;
    timer->stop();
    // Off: the transfer is asked to end without waiting and the timer stays stopped, so inWindow
    // remains false and StartNext starts nothing.
    if (from == -1) {
        worker->Stop(false);
        UpdatePauseIcon();
        return;
    }
    UpdateWindow();
}

void SDownloads::UpdateWindow()
{
    if (from < 0)
        return;
    // Example with 9 till 17: at 08:30 toStart is 30 min, so the queue is outside with a delay of
    // 30 min plus 1 s; at 12:00 toStart is negative and toEnd is 5 h, so it is inside until
    // 17:00:01; at 18:00 both are negative and the delay runs to 09:00:01 tomorrow.
    const QDateTime now = clock();
    const QDate today = now.date();
    const QDateTime start(today, QTime(from, 0), now.timeSpec());
    const QDateTime end = till >= 24 ? QDateTime(today.addDays(1), QTime(0, 0), now.timeSpec())
                                     : QDateTime(today, QTime(till, 0), now.timeSpec());
    const qint64 toStart = now.msecsTo(start);
    const qint64 toEnd = now.msecsTo(end);
    qint64 delay;
    // Exactly at the start, toStart is 0 and counts as outside; the extra second in every delay
    // makes the timer fire just past an edge, so the next run lands on the far side of it.
    if (toStart < 0 && toEnd > 0) {
        inWindow = true;
        delay = toEnd + 1000;
    } else {
        inWindow = false;
        delay = toStart >= 0 ? toStart + 1000
                             : now.msecsTo(QDateTime(today.addDays(1), QTime(from, 0), now.timeSpec())) + 1000;
    }
    wake = now.addMSecs(delay);
    // QTimer takes int milliseconds; the cap keeps the conversion in range.
    timer->start(int(qMin<qint64>(delay, std::numeric_limits<int>::max())));
    // Re-applies the current pause to the new window state: an opened window starts the next
    // entry, a closed one stops the worker, and the icon follows.
    SetPaused(paused);
}

// The worker is stopped whenever the queue is paused or outside the window; it waits for the file
// to close only when mid names the row in transfer.
void SDownloads::SetPaused(bool newPaused, const QByteArray &mid)
{
    paused = newPaused;
    if (!paused && inWindow) {
        StartNext();
    } else {
        const bool wait = !mid.isEmpty() && current && current->mid == mid;
        worker->Stop(wait);
    }
    UpdatePauseIcon();
}

void SDownloads::UpdatePauseIcon()
{
    // A paused queue shows the play icon and a running one the pause icon; the "_on" variants mark
    // that the window is open.
    if (paused)
        pauseButton->SetIconName(inWindow ? QStringLiteral("play_on") : QStringLiteral("play"));
    else
        pauseButton->SetIconName(inWindow ? QStringLiteral("pause_on") : QStringLiteral("pause"));
}

void SDownloads::ResetErrors()
{
    // Every error is cleared, so each row becomes eligible for StartNext again.
    for (WDownload *row : rows)
        row->ResetError();
    resetButton->hide();
    StartNext();
}

void SDownloads::StartNext()
{
    // Rows with error 0 or -1 (unfinished) are eligible, while positive errors wait for
    // ResetErrors. Each pass either returns, or takes a row out or gives it a positive error
    // before continuing, so the loop cannot revisit the same row.
    while (!paused && inWindow && !worker->Busy() && !rows.isEmpty()) {
        WDownload *next = nullptr;
        for (WDownload *row : rows) {
            current = row;
            if (row->Error() <= 0) {
                next = row;
                break;
            }
        }
        if (!next)
            return;

        QString path;
        QByteArray package;
        const Store::Lookup found = Store::Courses::Folder(next->lid, next->cid, &path, &package);
        if (found == Store::Lookup::Failed)
            return;  // the store failed; the entry stays for the next turn
        if (found == Store::Lookup::Missing) {
            // The course was deleted while its entry was listed: nothing can hold the file any more.
            DeleteEntry(next->id);
            TakeOut(next);
            next->ShowCourseGone();
            current = nullptr;
            continue;
        }
        if (path.isEmpty()) {
            // Error 2 makes the next pass skip this row, and the reset button offers to try it
            // again.
            next->ShowState(2, 0);  // no folder to open the file in
            resetButton->show();
            continue;
        }
        // The file lands in the course folder under FileName, and the address ends in the same
        // name after the course's delivery path.
        const QString segment = Refresh::AccessSegment(CourseDoc::ParseObject(package));
        // %1 takes the scheme suffix and %2 the host number at every request.
        const QString address = QStringLiteral("http%1://") + Service::DeliveryTemplate().arg(QStringLiteral("%2")) +
                                Refresh::DeliveryPath(next->lid, next->cid, segment) + next->FileName();
        worker->Start(next->id, address, QDir(path).filePath(next->FileName()), next->size);
        // One transfer at a time: the worker's end report calls StartNext again.
        next->ShowBusy();
        return;
    }
}

void SDownloads::OnReport(qint64 entry, double fraction, int code, int detail)
{
    // Example: a report with fraction 0.437 and code 0 shows 43%; the same fraction with code -1
    // also marks the row unfinished, which keeps it eligible, so StartNext may hand it out again
    // at once.
    WDownload *row = Row(entry);
    if (fraction < 1 && row) {
        row->SetPercent(int(fraction * 100));
        if (code != 0)
            row->ShowState(code, detail);
    }
    // A whole file removes its row, and RemoveDownload moves the queue on; when the row is gone
    // already, only StartNext is left to call.
    if (fraction >= 1) {
        if (row)
            RemoveDownload(row);
        else
            StartNext();
    } else if (code != 0) {
        StartNext();
    }
    // Only positive codes are errors that need the reset button.
    if (code > 0)
        resetButton->show();
}

void SDownloads::WhileNotWriting(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid,
                                 const std::function<void()> &remove)
{
    // A hold is needed only while the worker writes a file of this course, and of this item when
    // mid is given; otherwise remove runs at once.
    const bool hold = current && worker->Busy() && current->lid == lid && current->cid == cid &&
                      (mid.isEmpty() || current->mid == mid);
    if (!hold) {
        remove();
        return;
    }
    const bool wasPaused = paused;
    SetPaused(true, current->mid);  // returns once the worker has closed the file
    remove();
    // The pause as it was, but nothing started from here: the held transfer's end report is still queued
    // and starts the next entry once the queue knows how that transfer ended. Started now, an entry that
    // was whole as the hold came would still be listed, and be fetched again into the file just deleted.
    paused = wasPaused;
    UpdatePauseIcon();
}
