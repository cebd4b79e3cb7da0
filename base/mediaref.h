#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class WMedia;

// What the decoder needs to know of a media item, copied on the GUI thread so the decoder thread
// never reads the item record itself.
struct MediaRef {
    WMedia *media = nullptr;  // handed back by Started; never dereferenced here
    QByteArray mid;           // 12 bytes
    qint64 size[2] = {0, 0};  // container length: normal, low-complexity (0 = none)
    int cdn[2] = {0, 0};      // delivery-host masks of the two variants
};

// The newest media format version this player reads (the first byte of a media file).
constexpr int kNewestMediaVersion = 3;

// Length of a media file's header for the format version in its first byte.
inline int MediaHeaderLength(int version)
{
    return version == 0 || version == 2 ? 186 : 184;
}

// Length the finished media file must have: the container size plus the header of the version in the
// file's first byte (the newest version while the file is missing or empty). Any thread.
qint64 MediaFileLength(const QString &filePath, qint64 containerSize);
