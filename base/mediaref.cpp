#include "base/mediaref.h"

#include <QFile>

namespace {

constexpr int kNewestVersion = 3;

}  // namespace

qint64 MediaFileLength(const QString &filePath, qint64 containerSize)
{
    QFile media(filePath);
    char first = kNewestVersion;
    if (media.open(QIODevice::ReadOnly) && media.read(&first, 1) != 1)
        first = kNewestVersion;
    return containerSize + MediaHeaderLength(static_cast<unsigned char>(first));
}
