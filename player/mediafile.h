#pragma once
#include <QFile>
#include <QString>
#include <mutex>

// The media file of the playing item, shared by the reader (decoder thread) and the fetcher (its own
// thread). The lock orders every (position, read) and (position, write) pair and the truncation;
// Open and Close run on the decoder thread while the fetcher is idle.
class MediaFile {
public:
    // Read and write, created when missing. False leaves the reason in Error().
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const;
    QString Path() const;

    // -1 on failure; fewer bytes than asked at the end of the file.
    qint64 ReadAt(qint64 position, char *data, qint64 size);
    bool WriteAt(qint64 position, const char *data, qint64 size);
    bool Truncate();
    qint64 Length();

    // The file's error number (QFileDevice::FileError) of the last failed operation.
    int Error();

private:
    std::mutex lock;  // standard, so the race detector sees it
    QFile file;
};
