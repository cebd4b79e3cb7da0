/*
 * Treats the file on disk as complete: its length when the item starts is all that will ever be
 * received.
 */
#include "player/localfetcher.h"

#include "player/mediafile.h"

LocalFetcher::LocalFetcher(MediaFile &file) : file(file) {}

bool LocalFetcher::StartFile(const QString &, qint64, int)
{
    received = file.Length();
    return true;
}
