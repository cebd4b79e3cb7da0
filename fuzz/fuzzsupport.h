#pragma once
// What the fuzz targets share: one application object for the whole run, a scratch folder, and a media
// file opened the way the decoder opens one. Single-threaded: libFuzzer calls the target on its main thread.
#include "player/av.h"
#include "player/bytereader.h"
#include "player/localfetcher.h"
#include "player/mediafile.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Fuzz {

// Makes the application (QApplication on the offscreen platform when widgets are needed), quiets
// FFmpeg and Qt's messages. Call from LLVMFuzzerInitialize.
void Start(int *argc, char ***argv, bool widgets);

// A folder that lives as long as the process (on tmpfs when there is one).
QString Scratch();

// Opens a fresh store in the scratch folder and loads the settings, as the program does at start.
bool OpenStore();

// Reads a little-endian number off the front of the input, or 0 when it ran out.
uint32_t Take(const uint8_t *&data, size_t &size, int bytes);

// A media file as the player opens it: the input on disk, a header whose size the first byte (the
// format version) decides, then the container, read through the real byte reader and the nolt format.
class Media {
public:
    // False when the input cannot be a media file at all (shorter than a header, a newer version).
    bool Open(const uint8_t *data, size_t size);
    // The container, opened through the nolt format; null when it does not open.
    AVFormatContext *Input() const { return input.get(); }
    ~Media();

private:
    MediaFile file;
    LocalFetcher fetcher{file};
    std::atomic<bool> stop{false};
    std::atomic<bool> seekPending{false};
    ByteReader reader{file, stop, seekPending};
    av::Input input;  // closed before the reader's I/O context goes
};

}  // namespace Fuzz
