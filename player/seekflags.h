#pragma once

// How a seek picks the seek point around its target (the flags of Decoder::Seek and of the container's
// read_seek): the nearest one for an absolute position, else the one in the direction of a jump.
enum SeekFlag : int {
    SeekNearest = 0,    // the position slider
    SeekBackward = 1,   // a jump back (AVSEEK_FLAG_BACKWARD)
    SeekForward = 16,   // a jump forward
};
