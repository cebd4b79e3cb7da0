#pragma once
#include "player/av.h"

struct SwsContext;
struct AVBufferPool;

// Turns the video graph's planar pictures into the 32-bit RGB that the CPU surface paints, as a picture leaves
// the player's queue: queued pictures then take 1.5 bytes a pixel instead of 4. The conversion keeps the size
// (the graph has scaled already), so swscale's vector converter does it. Used on one thread at a time.
class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter &) = delete;
    PictureConverter &operator=(const PictureConverter &) = delete;

    // A planar 8-bit YUV 4:2:0 picture as a new RGB32 frame of the same size and times; any other frame as it
    // is. Null when the conversion cannot be made (no memory).
    av::Frame Convert(av::Frame frame);

private:
    bool Prepare(int width, int height, int format, int colorspace);

    SwsContext *scaler = nullptr;
    AVBufferPool *pool = nullptr;  // RGB buffers, reused once the surface lets go of a picture
    int width = 0, height = 0, format = -1, colorspace = -1, lineSize = 0;
};
