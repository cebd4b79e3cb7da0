/*
 * Converts 4:2:0 frames to RGB32 at the same size with a cached swscale context and a buffer pool.
 * Prepare rebuilds both only when the size, format or colour space changes. Convert takes one
 * pooled buffer per frame, copies the source frame's properties and scales into that buffer.
 */
#include "player/pictureconverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

PictureConverter::~PictureConverter()
{
    sws_freeContext(scaler);
    av_buffer_pool_uninit(&pool);  // buffers still out are freed when their last picture goes
}

bool PictureConverter::Prepare(int w, int h, int f, int space)
{
    // Unchanged input reuses the scaler and pool; a failed earlier Prepare leaves the scaler null,
    // so the next call retries the rebuild.
    if (scaler && w == width && h == height && f == format && space == colorspace)
        return true;
    sws_freeContext(scaler);
    av_buffer_pool_uninit(&pool);
    width = w;
    height = h;
    format = f;
    colorspace = space;
    // Rows are padded to a multiple of 64 bytes; for example, width 100 gives 400 bytes, rounded
    // up to 448.
    lineSize = FFALIGN(w * 4, 64);
    scaler = sws_getContext(w, h, AVPixelFormat(f), w, h, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    pool = av_buffer_pool_init(size_t(lineSize) * size_t(h), nullptr);
    if (!scaler || !pool) {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_buffer_pool_uninit(&pool);
        return false;
    }
    // The picture's own matrix, as the graph's scaler honoured when it made the RGB itself (an HD lecture is
    // usually BT.709); untagged pictures are BT.601, swscale's default. The ranges stay swscale's own.
    const bool known = space >= AVCOL_SPC_BT709 && space <= AVCOL_SPC_BT2020_CL && space != AVCOL_SPC_YCGCO;
    int *inverse = nullptr, *table = nullptr;
    int sourceFull = 0, destinationFull = 0, brightness = 0, contrast = 0, saturation = 0;
    // Only the source coefficients change; the ranges, destination table and adjustments are read
    // back and passed on unchanged.
    if (known && sws_getColorspaceDetails(scaler, &inverse, &sourceFull, &table, &destinationFull, &brightness,
                                          &contrast, &saturation) >= 0)
        sws_setColorspaceDetails(scaler, sws_getCoefficients(space), sourceFull, table, destinationFull, brightness,
                                 contrast, saturation);
    return true;
}

av::Frame PictureConverter::Convert(av::Frame frame)
{
    if (!frame || (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) ||
        frame->width <= 0 || frame->height <= 0)
        return frame;
    // A failed rebuild yields null rather than the unconverted frame.
    if (!Prepare(frame->width, frame->height, frame->format, frame->colorspace))
        return nullptr;
    av::Frame out = av::NewFrame();
    if (!out)
        return nullptr;
    out->buf[0] = av_buffer_pool_get(pool);
    if (!out->buf[0])
        return nullptr;
    out->format = AV_PIX_FMT_RGB32;
    out->width = frame->width;
    out->height = frame->height;
    out->data[0] = out->buf[0]->data;
    out->linesize[0] = lineSize;
    // Copies the timestamps and other properties; time_base is set separately afterwards.
    if (av_frame_copy_props(out.get(), frame.get()) < 0)
        return nullptr;
    out->time_base = frame->time_base;
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    return out;
}
