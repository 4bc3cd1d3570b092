#include "platform/player/engine/VideoDecoder.h"

namespace pelko::player {

namespace {
AVCodecID codecId(Codec codec)
{
    return codec == Codec::H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
}
} // namespace

bool VideoDecoder::open(Codec codec)
{
    close();
    if (codec == Codec::Unknown)
        return false;
    const AVCodec* decoder = avcodec_find_decoder(codecId(codec));
    if (!decoder)
        return false;
    CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context)
        return false;
    // One thread per port: the ports themselves run in parallel, and frame threading would
    // hold pictures back by a frame per thread, which live video cannot afford.
    context->thread_count = 1;
    context->flags2 |= AV_CODEC_FLAG2_FAST;
    if (avcodec_open2(context.get(), decoder, nullptr) < 0)
        return false;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    m_codec = codec;
    m_context = std::move(context);
    m_parser.reset(); // made when the first bytes that are not whole pictures come
    m_packet = std::move(packet);
    m_frame = std::move(frame);
    m_waitKey = true;
    return true;
}

void VideoDecoder::close()
{
    m_parser.reset();
    m_context.reset();
    m_packet.reset();
    m_frame.reset();
    m_codec = Codec::Unknown;
}

void VideoDecoder::reset()
{
    if (!m_context)
        return;
    avcodec_flush_buffers(m_context.get());
    // A parser keeps partial pictures and has no flush of its own: the next bytes get a new one.
    m_parser.reset();
    m_waitKey = true;
}

double VideoDecoder::declaredFrameRate() const
{
    if (!m_context || m_context->framerate.num <= 0 || m_context->framerate.den <= 0)
        return 0.0;
    return av_q2d(m_context->framerate);
}

void VideoDecoder::decode(const uint8_t* data, size_t size, bool wholeFrame, bool key, int64_t pts,
                          const std::function<void(AVFrame*)>& onFrame)
{
    if (!m_context || size == 0)
        return;
    if (wholeFrame) {
        // One picture as the source framed it goes to the decoder as it is: the parser would
        // only pass it through, at the cost of reading its headers and a buffer per picture.
        const int length = int(std::min<size_t>(size, size_t(INT32_MAX) - AV_INPUT_BUFFER_PADDING_SIZE));
        const bool isKey = m_waitKey && (key || containsKeyPicture(m_codec, data, size_t(length)));
        sendPacket(data, length, isKey, pts, onFrame);
        return;
    }
    if (!m_parser)
        m_parser.reset(av_parser_init(codecId(m_codec)));
    AVCodecParserContext* parser = m_parser.get();
    if (!parser)
        return;
    while (size > 0) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const int chunk = int(std::min<size_t>(size, size_t(1) << 30));
        const int used =
            av_parser_parse2(parser, m_context.get(), &out, &outSize, data, chunk, pts, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        data += used;
        size -= size_t(used);
        if (outSize > 0) {
            // Whether it is a key picture only matters while waiting for one.
            const bool isKey =
                m_waitKey && (parser->key_frame == 1 || containsKeyPicture(m_codec, out, size_t(outSize)));
            sendPacket(out, outSize, isKey, parser->pts, onFrame);
        }
        if (used == 0 && outSize == 0)
            break;
    }
}

void VideoDecoder::flush(const std::function<void(AVFrame*)>& onFrame)
{
    if (!m_context)
        return;
    if (m_parser) {
        uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(m_parser.get(), m_context.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (outSize > 0)
            sendPacket(out, outSize, m_parser->key_frame == 1, m_parser->pts, onFrame);
    }
    if (avcodec_send_packet(m_context.get(), nullptr) >= 0)
        receiveFrames(onFrame);
    // The decoder is at its end now; make it usable again for what comes after a seek.
    avcodec_flush_buffers(m_context.get());
}

void VideoDecoder::sendPacket(const uint8_t* data, int size, bool key, int64_t pts,
                              const std::function<void(AVFrame*)>& onFrame)
{
    if (m_waitKey) {
        if (!key) {
            ++m_stats.gated;
            return;
        }
        m_waitKey = false;
    }
    av_packet_unref(m_packet.get());
    m_packet->data = const_cast<uint8_t*>(data);
    m_packet->size = size;
    m_packet->pts = pts;
    if (key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(m_context.get(), m_packet.get());
    if (rc == AVERROR(EAGAIN)) {
        receiveFrames(onFrame);
        rc = avcodec_send_packet(m_context.get(), m_packet.get());
    }
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (rc < 0 && rc != AVERROR(EAGAIN))
        ++m_stats.errors;
    receiveFrames(onFrame);
}

void VideoDecoder::receiveFrames(const std::function<void(AVFrame*)>& onFrame)
{
    for (;;) {
        const int rc = avcodec_receive_frame(m_context.get(), m_frame.get());
        if (rc < 0)
            return;
        onFrame(m_frame.get());
        av_frame_unref(m_frame.get());
    }
}

} // namespace pelko::player
