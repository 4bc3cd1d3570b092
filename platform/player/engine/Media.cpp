/*
 * Expands G.711 bytes to 16-bit samples, turns decoded pictures into packed 24-bit pixels and
 * writes such pixels as a BMP. Sound decoding calls the expanders byte by byte; a capture runs
 * frameToPacked24 with BGR and hands the result to writeBmp24, which counts on rows without
 * padding, top row first. No state is kept between calls.
 */
#include "platform/player/engine/Media.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pelko::player {

int16_t alawToLinear(uint8_t a)
{
    // ITU-T G.711: even bits inverted, then sign, 3-bit segment, 4-bit mantissa.
    a ^= 0x55;
    // Byte 0xAA has become 0xFF here: 240 + 0x108 = 504, shifted left by 6, gives 32256. The 8 is
    // half a step, so the value lands in the middle of its range.
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    switch (segment) {
    case 0:
        t += 8;
        break;
    case 1:
        t += 0x108;
        break;
    default:
        t += 0x108;
        t <<= segment - 1;
        break;
    }
    return int16_t((a & 0x80) ? t : -t);
}

int16_t mulawToLinear(uint8_t u)
{
    u = uint8_t(~u);
    // The bias 0x84 goes in before the shift and comes off after it: byte 0xFF gives 132 - 132 =
    // 0, byte 0x00 gives 132 - 32256 = -32124.
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return int16_t((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

bool frameToPacked24(const AVFrame* frame, AVPixelFormat format, std::vector<uint8_t>& out)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return false;
    AVPixelFormat src = AVPixelFormat(frame->format);
    int srcRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // The J format is 4:2:0 with the full range built into its name; split in two, the range can
    // be passed on below.
    if (src == AV_PIX_FMT_YUVJ420P) {
        src = AV_PIX_FMT_YUV420P;
        srcRange = 1;
    }
    SwsPtr sws(sws_getContext(frame->width, frame->height, src, frame->width, frame->height, format,
                              SWS_POINT, nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    // The frame's own matrix tag is not read: 720 rows and up count as BT.709, fewer as BT.601.
    const int* coefficients = sws_getCoefficients(frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(sws.get(), coefficients, srcRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    const int stride = frame->width * 3;
    out.resize(size_t(stride) * size_t(frame->height));
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {stride, 0, 0, 0};
    return sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
}

namespace {
void putLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

bool writeBmp24(const std::string& path, int width, int height, const std::vector<uint8_t>& bgr)
{
    if (width <= 0 || height <= 0 || bgr.size() < size_t(width) * size_t(height) * 3)
        return false;
    // A row of 5 pixels has 15 bytes, and (15 + 3) & ~3 gives 16; the extra byte stays zero in the
    // row buffer.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLe32(header + 2, 54 + imageBytes);
    putLe32(header + 10, 54);
    putLe32(header + 14, 40);
    putLe32(header + 18, uint32_t(width));
    putLe32(header + 22, uint32_t(height)); // positive: rows bottom-up
    putLe16(header + 26, 1);
    putLe16(header + 28, 24);
    putLe32(header + 34, imageBytes);
    putLe32(header + 38, 2835); // 72 dpi
    putLe32(header + 42, 2835);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    if (std::fwrite(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::copy_n(bgr.data() + size_t(y) * size_t(width) * 3, size_t(width) * 3, row.data());
        if (std::fwrite(row.data(), 1, rowBytes, file.get()) != rowBytes)
            return false;
    }
    return std::fflush(file.get()) == 0;
}

} // namespace pelko::player
