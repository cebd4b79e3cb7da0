#pragma once
#include "widgets/wpane.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <functional>
#include <memory>

class BButton;
class QLabel;
class QTimer;
class QVBoxLayout;
class SDownloader;
class WDownload;

// The downloads pane and the queue controller behind it: the persistent download list (table
// "downloads"), the daily window with its timer, the pause state, and the choice of the next entry for
// the worker. GUI thread only; the worker reports back through queued signals.
class SDownloads : public WPane {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Loads the rows from the store and starts the worker; nothing downloads before SetSchedule.
    explicit SDownloads(QWidget *parent = nullptr);
    ~SDownloads() override;

    void AddDownload(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid, int low, qint64 size,
                     const QString &name);
    void RemoveDownload(WDownload *row);
    // Holds or releases the queue. A non-empty mid equal to the running entry's waits until the worker
    // has closed that file, so playback may open it.
    void SetPaused(bool paused, const QByteArray &mid = QByteArray());
    void ResetErrors();
    // Runs remove (which deletes files) while the worker writes none of the course (lid, cid) — of its
    // item mid when given: holds the queue and waits for the worker to close its file, then restores the
    // pause as it was; the held transfer's end report moves the queue on. On Linux the worker would
    // otherwise write on into the unlinked file and report it complete.
    void WhileNotWriting(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid,
                         const std::function<void()> &remove);
    void UpdateWindow();
    void StartNext();

    // The present time that drives the window; the system clock unless a test sets another.
    void SetClock(Clock clock);
    // The pause before a retry after a failure without an HTTP status.
    void SetRetryPause(int ms);

    bool InWindow() const { return inWindow; }
    bool Paused() const { return paused; }
    int From() const { return from; }
    int Till() const { return till; }
    // When the window timer fires next (by the clock), null while it is stopped.
    QDateTime NextWake() const;
    const QList<WDownload *> &Rows() const { return rows; }
    WDownload *Current() const { return current; }
    SDownloader *Worker() const { return worker.get(); }
    BButton *ResetButton() const { return resetButton; }
    BButton *PauseButton() const { return pauseButton; }
    BButton *HelpButton() const { return helpButton; }
    QLabel *OffNotice() const { return offNotice; }
    QLabel *EmptyNotice() const { return emptyNotice; }
    QTimer *WindowTimer() const { return timer; }

    static QString HelpUrl();

public slots:
    // from -1: scheduled downloading off. Otherwise the window runs from from:00 till till:00 daily.
    void SetSchedule(int from, int till);

private:
    void OnReport(qint64 entry, double fraction, int code, int detail);
    void LoadRows();
    WDownload *AppendRow(qint64 id, const QByteArray &lid, const QByteArray &cid, const QByteArray &mid, int low,
                         qint64 size, const QString &name);
    void TakeOut(WDownload *row);
    bool DeleteEntry(qint64 id);
    WDownload *Row(qint64 id) const;
    void UpdatePauseIcon();
    QLabel *MakeNotice(const QString &text);

    int from = -1;
    int till = 0;
    bool inWindow = false;
    bool paused = false;
    QTimer *timer;
    WDownload *current = nullptr;
    QList<WDownload *> rows;
    Clock clock;
    QDateTime wake;

    BButton *resetButton;
    BButton *pauseButton;
    BButton *helpButton;
    QLabel *offNotice;
    QLabel *emptyNotice;
    QVBoxLayout *listLayout;

    std::unique_ptr<SDownloader> worker;
};
