/*
 * Gathers a Decoder's Playing, Error, Started and Paint reports into public vectors that a test
 * reads after letting events run. Reported and Seconds only search the Playing reports. Each
 * painted frame is reduced to its pts, its width and the corner pixel, and then freed here.
 */
#pragma once
// Collects what the engine reports, on the test's thread (every signal arrives queued), and frees painted frames.
#include "player/decoder.h"

#include <QObject>
#include <QVector>
#include <atomic>

struct EngineWatch : QObject {
    struct Report {
        int second;
        bool seeked;
    };
    struct Failure {
        int code;
        int value;
        QString message;
    };

    explicit EngineWatch(Decoder &decoder)
    {
        // Each Playing report keeps the second and the seek flag in the order they arrived.
        connect(&decoder, &Decoder::Playing, this, [this](int s, bool k) { playing.append({s, k}); });
        connect(&decoder, &Decoder::Error, this, [this](int c, int v, const QString &m) { errors.append({c, v, m}); });
        connect(&decoder, &Decoder::Started, this, [this](WMedia *, int w, int h) { started.append({w, h}); });
        connect(&decoder, &Decoder::Paint, this, [this](AVFrame *frame) {
            painted.append(frame->pts);
            width = frame->width;
            widths.append(frame->width);
            // The corner is read only from RGB32 pictures that have data, so any other picture
            // leaves the previous value in place.
            if (frame->format == AV_PIX_FMT_RGB32 && frame->data[0])
                corner = *reinterpret_cast<const uint32_t *>(frame->data[0]);
            // This slot owns the painted frame, so it frees it once its fields are copied.
            av_frame_free(&frame);
        });
    }
    bool Reported(int second) const
    {
        for (const Report &r : playing)
            if (r.second == second)
                return true;
        return false;
    }
    QVector<int> Seconds() const
    {
        QVector<int> out;
        for (const Report &r : playing)
            out.append(r.second);
        return out;
    }

    QVector<Report> playing;
    QVector<Failure> errors;
    QVector<QPair<int, int>> started;
    QVector<int64_t> painted;
    int width = 0;
    QVector<int> widths;  // of every painted picture
    uint32_t corner = 0;  // the top-left pixel of the last painted picture (0xAARRGGBB)
};
