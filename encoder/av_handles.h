// Owning smart pointers for the FFmpeg handles the encoder and the test-clip generator use.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <string>

namespace zarvo {

// An input context reads through the file OpenMediaInput opened for it, which goes with it
// (media_input.cpp).
struct CInputFormatDeleter {
    void operator()(AVFormatContext* ctx) const;
};

// An output context writes through the file OpenOutput opened for it, which goes with it
// (output_file.cpp).
struct COutputFormatDeleter {
    void operator()(AVFormatContext* ctx) const;
};

struct CCodecContextDeleter {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};

struct CFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

struct CPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

struct CFilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};

struct CFilterInOutDeleter {
    void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); }
};

using InputFormatPtr = std::unique_ptr<AVFormatContext, CInputFormatDeleter>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, COutputFormatDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CCodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, CFrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, CPacketDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, CFilterGraphDeleter>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, CFilterInOutDeleter>;

inline FramePtr MakeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr MakePacket() {
    return PacketPtr(av_packet_alloc());
}

// An I/O context over `opaque` with a buffer of `size` bytes, writing when `write` is given and
// reading otherwise; null, with nothing of it left allocated, when memory runs out.
inline AVIOContext* NewIoContext(int size, void* opaque, int (*read)(void*, uint8_t*, int),
                                 int (*write)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(size));
    AVIOContext* pb = buffer ? avio_alloc_context(buffer, size, write ? 1 : 0, opaque, read, write, seek) : nullptr;
    if (!pb) av_free(buffer);
    return pb;
}

// The text of an FFmpeg error code.
inline std::string ErrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

} // namespace zarvo
