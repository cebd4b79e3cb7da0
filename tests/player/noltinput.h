#pragma once
#include "player/av.h"
#include "player/bytereader.h"
#include "player/localfetcher.h"
#include "player/mediafile.h"
#include "player/nolt.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <vector>

// A media file's container opened the way the player opens it: the byte reader and the nolt format.
struct NoltInput {
    struct Packet {
        int stream;
        int flags;
        int64_t pts;
        QByteArray payload;
    };

    // containerSize < 0: the rest of the file after the header. fetcher null: the file as it lies on disk.
    // A file opened before (for a fetcher that writes it) is kept open.
    int Open(const QString &path, Fetcher *fetcher = nullptr, qint64 containerSize = -1, int headerSize = 184);
    nolt::State *State() const { return nolt::StateOf(input.get()); }
    // Reads until the first failure and returns it (AVERROR_EOF at a clean end).
    int ReadAll(std::vector<Packet> *packets);

    MediaFile file;
    LocalFetcher local{file};
    std::atomic<bool> stop{false};
    std::atomic<bool> seekPending{false};
    ByteReader reader{file, stop, seekPending};
    av::Input input;
};

// Writes bytes to path; false on failure.
bool WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
