#pragma once
// Owning handles for FFmpeg objects, so every exit path frees them without a cleanup label.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <memory>

namespace av {

struct PacketFree { void operator()(AVPacket *p) const { av_packet_free(&p); } };
struct FrameFree { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct CodecFree { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct GraphFree { void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); } };

// An input that was opened is closed; one that never was is only freed (avformat_close_input handles both).
struct InputFree { void operator()(AVFormatContext *f) const { avformat_close_input(&f); } };

// A muxing context: the caller closes its own I/O before the context goes.
struct OutputFree { void operator()(AVFormatContext *f) const { avformat_free_context(f); } };

// A custom I/O context owns a buffer that FFmpeg may have replaced: free the current one first.
struct IOFree {
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

struct ResamplerFree { void operator()(SwrContext *s) const { swr_free(&s); } };
struct ScalerFree { void operator()(SwsContext *s) const { sws_freeContext(s); } };
struct AudioFifoFree { void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); } };

// Plain av_malloc memory (e.g. an I/O buffer before its context exists).
struct MemFree { void operator()(void *p) const { av_free(p); } };

using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Graph = std::unique_ptr<AVFilterGraph, GraphFree>;
using Input = std::unique_ptr<AVFormatContext, InputFree>;
using Output = std::unique_ptr<AVFormatContext, OutputFree>;
using IO = std::unique_ptr<AVIOContext, IOFree>;
using Buffer = std::unique_ptr<uint8_t, MemFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoFree>;

inline Packet NewPacket() { return Packet(av_packet_alloc()); }
inline Frame NewFrame() { return Frame(av_frame_alloc()); }

}  // namespace av
