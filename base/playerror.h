#pragma once
#include <QString>

// The kinds of the error triple (kind, value, text) that the error overlay turns into a message: what ends
// playback of an item, and the few reports from outside playback that share the overlay's table.
enum PlayError : int {
    ErrStopped = 0,            // playback was stopped: never shown
    ErrUpdateAvailable = 1,    // the version check found a newer build (a notice)
    ErrAudio = 4,              // value: the output's error code
    ErrExamGate = 5,           // the item's gate exam is not passed
    ErrFileOpen = 11,          // value: the file's error number
    ErrFileRead = 12,          // value: the file's error number, or ShortHeaderValue
    ErrFileWrite = 13,         // value: the file's error number
    ErrFileSpace = 14,         // value: the shortfall in MiB; text: the volume
    ErrUpdateRequired = 550,   // the version check found this build too old
    ErrNoHost = 580,           // no delivery host has the file
    ErrNewerFile = 581,        // the file's format version is newer than the player's
    ErrIncomplete = 582,       // the file is not completely uploaded yet
    // From here up the overlay shows "App Play" with the kind and the negated FFmpeg error.
    ErrPlayFirst = 600,
    ErrNoFormatContext = 600,
    ErrNoByteReader = 601,
    ErrOpenInput = 602,
    ErrStreamInfo = 603,
    ErrVideoNoDecoder = 610,
    ErrVideoNoContext = 611,
    ErrVideoParameters = 612,
    ErrVideoOpen = 613,
    ErrVideoGraph = 614,
    ErrVinAlloc = 615,
    ErrVinInit = 616,
    ErrVoinAlloc = 617,
    ErrVoinInit = 618,
    ErrVoverInit = 620,
    ErrLinkVinVover = 621,
    ErrLinkVoinVover = 622,
    ErrVoutAlloc = 623,
    ErrVoutInit = 624,
    ErrVscaleInit = 626,
    ErrVformatInit = 627,
    ErrLinkVoverVscale = 628,
    ErrLinkVscaleVformat = 629,
    ErrLinkVformatVout = 630,
    ErrLinkVoverVout = 631,
    ErrVideoGraphConfig = 632,
    ErrAudioNoDecoder = 640,
    ErrAudioNoContext = 641,
    ErrAudioParameters = 642,
    ErrAudioOpen = 643,
    ErrAudioGraph = 644,
    ErrAinAlloc = 645,
    ErrAinInit = 646,
    ErrAtempoAlloc = 647,
    ErrAtempoInit = 648,
    ErrAvolumeAlloc = 649,
    ErrAvolumeInit = 650,
    ErrAformatAlloc = 651,
    ErrAformatInit = 652,
    ErrAoutAlloc = 653,
    ErrAoutInit = 654,
    ErrLinkAinAtempo = 655,
    ErrLinkAtempoAvolume = 656,
    ErrLinkAvolumeAformat = 657,
    ErrLinkAformatAout = 658,
    ErrAudioGraphConfig = 659,
    ErrScaleWidth = 702,
    ErrScaleHeight = 703,
    ErrTempo = 704,
    ErrVolume = 705,
    ErrReadPacket = 706,
    ErrOverlayX = 710,
    ErrOverlayY = 711,
    ErrOverlayFrame = 712,
    ErrVideoFrame = 713,
    ErrVformatAlloc = 716,
};

// The value of ErrFileRead when the file holds fewer bytes than the shortest header.
constexpr int ShortHeaderValue = 99;

// Ends playback of one item: thrown on the decoder thread and caught by the pipeline, which hands it to its
// caller; Decoder reports it through Error unless the stop was asked for. Code 0 means "stopped".
// Never thrown through FFmpeg: its callbacks keep the triple and return an AVERROR instead.
struct EX {
    int code = ErrStopped;
    int value = 0;    // an FFmpeg error, a file error number or a count
    QString message;  // often empty
};
