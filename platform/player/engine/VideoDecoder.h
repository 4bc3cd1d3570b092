#pragma once
// One port's H.264/H.265 decoder: whole pictures go straight to the decoder, other bytes are
// cut into pictures by FFmpeg's parser first; the decoder turns them into frames. Several frames may come out
// of one packet, and none out of another.
#include "platform/player/engine/Bitstream.h"
#include "platform/player/engine/FfmpegPtr.h"

#include <functional>

namespace pelko::player {

class VideoDecoder
{
public:
    struct Stats
    {
        uint64_t gated = 0;  // packets dropped before the first key picture
        uint64_t errors = 0; // packets the decoder refused
    };

    VideoDecoder() = default;
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // A decoder of a port closed a moment ago is taken over when there is one (flushed, so it
    // starts at the next key picture like a new one); closing hands this one on the same way.
    bool open(Codec codec);
    bool isOpen() const { return bool(m_context); }
    Codec codec() const { return m_codec; }
    void close();
    // Forgets every buffered byte and picture; decoding restarts at the next key picture.
    void reset();
    // Waits for a key picture again (after data was dropped) without dropping buffered pictures.
    void requireKey() { m_waitKey = true; }

    // Decodes one unit. wholeFrame: the bytes are one complete picture (skip the parser's
    // look-ahead); key: the source already knows this is a key picture. pts travels with the
    // picture to frame->pts. owner, when given, is the reference-counted buffer that holds the
    // bytes (with FFmpeg's padding after them): the decoder then references it instead of copying
    // the picture. onFrame gets every frame that comes out.
    void decode(const uint8_t* data, size_t size, bool wholeFrame, bool key, int64_t pts,
                const std::function<void(AVFrame*)>& onFrame, AVBufferRef* owner = nullptr);
    // Drains the parser and decoder at the end of a file.
    void flush(const std::function<void(AVFrame*)>& onFrame);

    // The decoders kept for ports to come are freed: all of them (when no port is left), or
    // those kept longer than a few seconds.
    static void dropWarmDecoders();
    static void pruneWarmDecoders();
    // A decode thread ends: what decoders set up on it left in its heap goes back to the system.
    static void threadEnding();
    // After a decode turn: heaps' free tops go back again once decoders have not been set up for
    // a second (also when every turn runs on the threads feeding the ports).
    static void settleHeaps();

    const Stats& stats() const { return m_stats; }
    // Frame rate the stream declares (its timing information), 0 when it declares none.
    double declaredFrameRate() const;

private:
    void sendPacket(const uint8_t* data, int size, bool key, int64_t pts,
                    const std::function<void(AVFrame*)>& onFrame, AVBufferRef* owner = nullptr);
    void receiveFrames(const std::function<void(AVFrame*)>& onFrame);

    Codec m_codec = Codec::Unknown;
    CodecContextPtr m_context;
    ParserPtr m_parser; // cuts bytes that are not whole pictures; made on first need
    PacketPtr m_packet;
    FramePtr m_frame;
    bool m_waitKey = true;
    Stats m_stats;
};

} // namespace pelko::player
