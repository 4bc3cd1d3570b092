/*
 * Draws numbered test pictures, encodes them with FFmpeg into a clip held in memory, and wraps the
 * result as a private framed stream or a plain Annex-B stream. encodeClip paints one reused frame
 * per index, sends it to the encoder and collects the finished packets as EncodedPicture values
 * with their key flag. The framing functions take those values and put a header before each
 * picture, or join them bare. Painting depends only on the index and size, so a test can predict
 * the colours from quadrantColour.
 */
#include "ClipMaker.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace pelko::test {

namespace {

struct ContextFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// BT.601 limited range, as decoders read it back for SD pictures.
void rgbToYuv(const Rgb& c, uint8_t& y, uint8_t& u, uint8_t& v)
{
    // The 0.5 rounds to nearest because the cast truncates: 235, 235, 235 gives 218.3 and so luma
    // 218, with both chroma values at 128.
    y = uint8_t(16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256.0 + 0.5);
    u = uint8_t(128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256.0 + 0.5);
    v = uint8_t(128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256.0 + 0.5);
}

void paint(AVFrame* f, int index)
{
    // A grey bar, 8 pixels wide, walks along the top edge: the pictures differ, the centres
    // of the quadrants keep their colours, and the bar tells which picture is shown.
    const int barX = (index * 8) % f->width;
    uint32_t noise = 0x9E3779B9u * uint32_t(index + 1);
    const int w = f->width, h = f->height;
    uint8_t yq[4], uq[4], vq[4];
    for (int q = 0; q < 4; ++q)
        rgbToYuv(quadrantColour(q), yq[q], uq[q], vq[q]);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Bit 1 marks the lower half and bit 0 the right half, the same numbering
            // quadrantColour uses.
            const int q = (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
            const bool bar = y < 16 && x >= barX && x < barX + 8;
            uint8_t luma = bar ? 128 : yq[q];
            // A band of noise below the bar costs what a camera's picture costs to code.
            if (y >= 16 && y < 48) {
                noise = noise * 1103515245u + 12345u;
                // The offset runs from -30 to 30 and the clamp keeps limited range: white's luma
                // of 218 plus 30 becomes 235, not 248.
                luma = uint8_t(std::clamp(int(luma) + int((noise >> 16) % 61) - 30, 16, 235));
            }
            // Rows are linesize bytes apart, which may be more than the width because of padding.
            f->data[0][y * f->linesize[0] + x] = luma;
        }
    }
    for (int y = 0; y < h / 2; ++y) {
        for (int x = 0; x < w / 2; ++x) {
            // Chroma planes have half the size each way, so the split and the bar are halved too;
            // 128 in both is neutral grey.
            const int q = (y >= h / 4 ? 2 : 0) + (x >= w / 4 ? 1 : 0);
            const bool bar = y < 8 && x >= barX / 2 && x < barX / 2 + 4;
            f->data[1][y * f->linesize[1] + x] = bar ? 128 : uq[q];
            f->data[2][y * f->linesize[2] + x] = bar ? 128 : vq[q];
        }
    }
}

// libx265 keeps a few blocks of every encoder it opens for good; they are its own, not ours,
// so the leak checker looks away while an encoder lives.
struct LeakCheckPause
{
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause()
    {
        __lsan_disable();
    }
    ~LeakCheckPause()
    {
        __lsan_enable();
    }
#else
    LeakCheckPause() {}
    ~LeakCheckPause() {}
#endif
};

const AVCodec* findEncoder(ClipCodec codec)
{
    return avcodec_find_encoder(codec == ClipCodec::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
}

} // namespace

Rgb quadrantColour(int quadrant)
{
    static const Rgb colours[4] = {{220, 30, 30}, {30, 200, 30}, {30, 30, 220}, {235, 235, 235}};
    // The mask wraps any index into the table: 4 gives the colour of 0.
    return colours[quadrant & 3];
}

bool encoderAvailable(ClipCodec codec)
{
    return findEncoder(codec) != nullptr;
}

// Returns an empty clip when setup fails, and also when a later picture fails, dropping those
// already encoded.
std::vector<EncodedPicture> encodeClip(ClipCodec codec, int width, int height, int frames, int gop)
{
    std::vector<EncodedPicture> out;
    // Declared before the context, so it is destroyed after it and covers the encoder's whole
    // life.
    const LeakCheckPause pause;
    const AVCodec* encoder = findEncoder(codec);
    if (!encoder)
        return out;
    // This level is process-wide and stays set after the return.
    av_log_set_level(AV_LOG_ERROR);
    std::unique_ptr<AVCodecContext, ContextFree> ctx(avcodec_alloc_context3(encoder));
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, 25};
    ctx->framerate = AVRational{25, 1};
    ctx->gop_size = gop;
    // Without B-frames pictures come out in the order they were painted, so the position in the
    // clip is the index.
    ctx->max_b_frames = 0;
    ctx->bit_rate = 400000;
    ctx->thread_count = 1;
    // Equal intervals with scene cuts off put key pictures at multiples of gop: with 25, at 0, 25
    // and 50.
    const std::string params =
        "keyint=" + std::to_string(gop) + ":min-keyint=" + std::to_string(gop) + ":scenecut=0";
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (codec == ClipCodec::H264) {
        av_opt_set(ctx->priv_data, "x264-params", params.c_str(), 0);
    } else {
        // Repeated headers put the parameter sets before each key picture, so decoding can start
        // at any of them.
        av_opt_set(ctx->priv_data, "x265-params", (params + ":log-level=error:repeat-headers=1").c_str(), 0);
    }
    if (avcodec_open2(ctx.get(), encoder, nullptr) < 0)
        return out;
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return out;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    const auto drain = [&] {
        while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
            EncodedPicture p;
            p.data.assign(packet->data, packet->data + packet->size);
            p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            out.push_back(std::move(p));
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; painting into it
        // unchecked could alter that picture.
        if (av_frame_make_writable(frame.get()) < 0)
            return {};
        paint(frame.get(), i);
        frame->pts = i;
        if (avcodec_send_frame(ctx.get(), frame.get()) < 0)
            return {};
        drain();
    }
    // A null frame ends the input, so the last drain gets whatever the encoder still holds.
    avcodec_send_frame(ctx.get(), nullptr);
    drain();
    return out;
}

// Each multiplication shifts the word to make room for the next field: 6 bits of year, then 4, 5,
// 5, 6 and 6. The default clock starts with 24 - 16 = 8 and ends as 0x214C7209. A field beyond its
// width would carry into the one above.
uint32_t packClock(const FrameClock& c)
{
    uint32_t word = uint32_t(c.year - 16);
    word = word * 16 + uint32_t(c.month);
    word = word * 32 + uint32_t(c.day);
    word = word * 32 + uint32_t(c.hour);
    word = word * 64 + uint32_t(c.minute);
    word = word * 64 + uint32_t(c.second);
    return word;
}

namespace {
void putLe32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
} // namespace

// The header is 16 bytes for a key picture and 8 for others, which carry no size, rate or clock.
// Dimensions are stored in units of 8 in one byte, so 704 by 576 becomes 88 and 72, and 2040 is
// the largest that fits.
std::vector<uint8_t> withPrivateHeader(const EncodedPicture& picture, int frameRate, int width, int height,
                                       const FrameClock& clock)
{
    std::vector<uint8_t> out = {0x00, 0x00, 0x01};
    if (picture.key) {
        out.push_back(0xFC);
        out.push_back(2);
        out.push_back(uint8_t(frameRate));
        out.push_back(uint8_t(width / 8));
        out.push_back(uint8_t(height / 8));
        putLe32(out, packClock(clock));
    } else {
        out.push_back(0xFD);
    }
    putLe32(out, uint32_t(picture.data.size()));
    out.insert(out.end(), picture.data.begin(), picture.data.end());
    return out;
}

std::vector<uint8_t> privateAudioFrame(const std::vector<uint8_t>& alaw, uint8_t codec)
{
    // The length is 16 bits, low byte first: 320 bytes are written as 0x40, 0x01.
    std::vector<uint8_t> out = {
        0x00, 0x00, 0x01, 0xFA, codec, 0x02, uint8_t(alaw.size()), uint8_t(alaw.size() >> 8)};
    out.insert(out.end(), alaw.begin(), alaw.end());
    return out;
}

std::vector<uint8_t> privateStream(const std::vector<EncodedPicture>& clip, int width, int height)
{
    std::vector<uint8_t> out;
    for (const auto& p : clip) {
        // The rate matches encodeClip's 25, and the default clock gives every key picture the same
        // time.
        const auto framed = withPrivateHeader(p, 25, width, height);
        out.insert(out.end(), framed.begin(), framed.end());
    }
    return out;
}

std::vector<uint8_t> annexBStream(const std::vector<EncodedPicture>& clip)
{
    std::vector<uint8_t> out;
    for (const auto& p : clip)
        out.insert(out.end(), p.data.begin(), p.data.end());
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state, so this is false then as well.
    return bool(f);
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes; a file that can't be opened gives an empty
    // vector, just as an empty file does.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace pelko::test
