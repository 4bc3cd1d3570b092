#pragma once
// Owning pointers for FFmpeg objects: every context, frame, packet and scaler is released by
// its own deleter, whatever path leaves the scope.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace pelko::player {

struct CodecContextDeleter
{
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct ParserDeleter
{
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct FrameDeleter
{
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketDeleter
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter
{
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// A new reference to the same picture buffers; null when src is null or on failure.
inline FramePtr referenceFrame(const AVFrame* src)
{
    if (!src)
        return {};
    FramePtr copy(av_frame_alloc());
    if (!copy || av_frame_ref(copy.get(), src) < 0)
        return {};
    return copy;
}

} // namespace pelko::player
