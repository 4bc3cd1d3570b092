#pragma once
// The sub clip's pictures as a live stream carries them, and what plain FFmpeg decoding of them
// costs the heap: the yardstick of the tests that count a live picture's allocations.
#include "PlayerFixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <vector>

namespace pelko::test {

// The clip's picture n, as the stream carries it (the clip repeated).
inline const EncodedPicture& clipPicture(size_t n)
{
    return subClip()[n % subClip().size()];
}

// An H.264 decoder opened as the player opens its own: one thread, the fast flag.
inline AVCodecContext* openPlainDecoder()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    context->flags2 |= AV_CODEC_FLAG2_FAST;
    EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
    return context;
}

// Plain FFmpeg decoding of pictures 0..pictures-1, set up as the player's decoders are and each
// picture's bytes referenced by its packet as the player does: the heap allocations, as
// `allocations()` counts them on this thread, of pictures from..from+span-1.
template <class Count> uint64_t plainAllocations(size_t pictures, size_t from, size_t span, Count allocations)
{
    AVCodecContext* context = openPlainDecoder();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<AVBufferRef*> buffers;
    for (size_t n = 0; n < pictures; ++n) {
        const std::vector<uint8_t>& data = clipPicture(n).data;
        AVBufferRef* buffer = av_buffer_allocz(data.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        std::copy(data.begin(), data.end(), buffer->data);
        buffers.push_back(buffer);
    }
    uint64_t counted = 0;
    for (size_t n = 0; n < pictures; ++n) {
        const uint64_t before = allocations();
        packet->buf = av_buffer_ref(buffers[n]);
        packet->data = buffers[n]->data;
        packet->size = int(clipPicture(n).data.size());
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0)
            av_frame_unref(frame);
        if (n >= from && n < from + span)
            counted += allocations() - before;
    }
    for (AVBufferRef*& buffer : buffers)
        av_buffer_unref(&buffer);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return counted;
}

} // namespace pelko::test
