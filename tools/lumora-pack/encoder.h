#pragma once
// libx264 (no B-frames, closed groups) and FFmpeg's AAC encoder, collecting packets for the writer.
#include "noltwriter.h"
#include "player/av.h"

#include <QString>

class VideoEncoder {
public:
    // Frames of any size and format come in with pts in timeBase; they leave scaled to width x height.
    bool Open(int width, int height, AVRational timeBase, AVRational fps, bool low, QString *error);
    // A null frame drains the encoder.
    bool Encode(const AVFrame *frame, VideoTrack &out, QString *error);

private:
    bool Drain(VideoTrack &out, QString *error);

    av::Codec ctx;
    av::Frame scaled;
    av::Packet packet;
    av::Scaler sws;
};

class AudioEncoder {
public:
    bool Open(int sampleRate, int channels, bool low, QString *error);
    // Frames of any sample format, rate and layout; a null frame drains the encoder.
    bool Encode(const AVFrame *frame, AudioTrack &out, QString *error);

private:
    bool Push(QString *error, AudioTrack &out, bool final);
    bool Drain(AudioTrack &out, QString *error);

    av::Codec ctx;
    av::Frame block;
    av::Packet packet;
    av::Resampler swr;
    av::AudioFifo fifo;
    int64_t samples = 0;
};

// FFmpeg's text for an error number.
QString AvError(int error);
