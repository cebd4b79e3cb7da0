#pragma once
#include "player/fetcher.h"

#include <atomic>

class MediaFile;

// A media file that is all there will ever be: what lies on disk when the item opens. Used when no
// delivery host is involved (tools, files put in the course folder by hand).
class LocalFetcher : public Fetcher {
public:
    explicit LocalFetcher(MediaFile &file);

    bool StartFile(const QString &name, qint64 containerSize, int hostMask) override;
    void SetPathPrefix(const QString &) override {}  // no hosts to ask
    void StopFile() override {}                      // nothing is ever in flight

    qint64 Received() const override { return received; }
    bool HeaderReady() const override { return true; }
    int Error() const override { return 0; }
    bool Busy() const override { return false; }
    QString Message() const override { return {}; }

private:
    MediaFile &file;
    std::atomic<qint64> received{0};
};
