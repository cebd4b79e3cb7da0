/*
 * Computes the length a finished media file must have from its container size and its first byte.
 */
#include "base/mediaref.h"

#include <QFile>

namespace {


}  // namespace

qint64 MediaFileLength(const QString &filePath, qint64 containerSize)
{
    QFile media(filePath);
    char first = kNewestMediaVersion;
    // With no byte read, the newest version stays: version 3 gives containerSize + 184, while
    // version 2 gives + 186.
    if (media.open(QIODevice::ReadOnly) && media.read(&first, 1) != 1)
        first = kNewestMediaVersion;
    return containerSize + MediaHeaderLength(static_cast<unsigned char>(first));
}
