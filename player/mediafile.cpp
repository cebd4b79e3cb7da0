/*
 * Shares one QFile between the reader and the fetcher behind a mutex. Each positioned read or
 * write seeks and transfers under a single lock, so another thread's seek cannot fall between the
 * two. Truncate and Length take the same lock.
 */
#include "player/mediafile.h"

bool MediaFile::Open(const QString &path)
{
    std::lock_guard<std::mutex> locker(lock);
    // Closing first lets Open switch an already open file to a new path.
    file.close();
    file.setFileName(path);
    // Unbuffered: bytes the fetcher rewrites (a restart from byte 0) must never come from a stale read buffer.
    return file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void MediaFile::Close()
{
    std::lock_guard<std::mutex> locker(lock);
    file.close();
}

bool MediaFile::IsOpen() const { return file.isOpen(); }

QString MediaFile::Path() const { return file.fileName(); }

qint64 MediaFile::ReadAt(qint64 position, char *data, qint64 size)
{
    std::lock_guard<std::mutex> locker(lock);
    if (!file.seek(position))
        return -1;
    // At the end of the file fewer bytes than asked come back; a failed read returns -1.
    return file.read(data, size);
}

bool MediaFile::WriteAt(qint64 position, const char *data, qint64 size)
{
    std::lock_guard<std::mutex> locker(lock);
    // A failed seek or a partial write both give false.
    return file.seek(position) && file.write(data, size) == size;
}

bool MediaFile::Truncate()
{
    std::lock_guard<std::mutex> locker(lock);
    // The truncation holds the lock, so no read or write lands in the middle of the resize.
    return file.resize(0);
}

qint64 MediaFile::Length()
{
    std::lock_guard<std::mutex> locker(lock);
    return file.size();
}

int MediaFile::Error()
{
    std::lock_guard<std::mutex> locker(lock);
    return file.error();
}
