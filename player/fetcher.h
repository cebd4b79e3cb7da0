#pragma once
#include <QString>
#include <QtGlobal>

// What the reader needs from whoever completes the playing item's media file: the delivery fetcher
// when the file comes from the network, a local source when it is all on disk. StartFile and StopFile
// run on the decoder thread; the getters may be called from any thread (plain single-word reads).
class Fetcher {
public:
    virtual ~Fetcher() = default;

    // Begins completing the file (the MediaFile the fetcher was made with, already open). Returns whether
    // its header can be read now; otherwise the reader polls HeaderReady. May end playback by throwing EX
    // (e.g. a version newer than the player, not enough free space).
    virtual bool StartFile(const QString &name, qint64 containerSize, int hostMask) = 0;
    // The course's path on the delivery hosts (decoder thread, before StartFile; the open carries it).
    virtual void SetPathPrefix(const QString &prefix) = 0;
    // Asks the transfer to end and returns once the fetcher no longer touches the file.
    virtual void StopFile() = 0;

    virtual qint64 Received() const = 0;   // bytes of the file on disk
    virtual bool HeaderReady() const = 0;
    virtual int Error() const = 0;         // 0, or the code that ended the transfer
    virtual bool Busy() const = 0;         // more bytes may still arrive
    virtual QString Message() const = 0;   // text for the loading progress, usually empty
};
