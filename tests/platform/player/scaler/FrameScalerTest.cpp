// A picture enlarged several times to a window whose size is no multiple of it: every window
// pixel written (the last row and column too, nothing past a row's end), the colour settings
// applied, and the rows and columns in between blended as bilinear does, not repeated as nearest
// does. A picture shrunk: every window pixel written, colours kept, fine detail averaged rather
// than skipped, the cropped part shown; the halving of planes gives the same bytes whichever
// instructions do it. The scaler is built into this program from the engine's source: no X
// server is needed.
#include "platform/player/engine/PlaneHalving.h"
#include "platform/player/engine/XDisplay.h"
#include "platform/player/engine/YuvRows.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace pelko::player {
namespace {

constexpr int kWidth = 96, kHeight = 64;      // the picture
constexpr int kWindowW = 481, kWindowH = 317; // about 5x, odd
constexpr int kPastRow = 12;                  // a row's end is followed by bytes nobody may write
constexpr uint8_t kUnwritten = 0x5A;

// Left half: grey, darkest at the top and lightest at the bottom. Third quarter: red above and
// light blue below. Last quarter: dark grey above and light grey below. Both with a sharp edge
// in the middle.
FramePtr testPicture(AVPixelFormat format, AVColorSpace space)
{
    FramePtr frame(av_frame_alloc());
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = format;
    frame->colorspace = space;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    for (int y = 0; y < kHeight; ++y) {
        const bool top = y < kHeight / 2;
        uint8_t* luma = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        for (int x = 0; x < kWidth; ++x) {
            if (x < kWidth / 2)
                luma[x] = uint8_t(16 + y * 219 / (kHeight - 1));
            else if (x < kWidth * 3 / 4)
                luma[x] = top ? 60 : 200;
            else
                luma[x] = top ? 90 : 200;
        }
    }
    for (int y = 0; y < kHeight / 2; ++y) {
        const bool top = y < kHeight / 4;
        uint8_t* u = frame->data[1] + ptrdiff_t(y) * frame->linesize[1];
        uint8_t* v = frame->data[2] + ptrdiff_t(y) * frame->linesize[2];
        for (int x = 0; x < kWidth / 2; ++x) {
            const bool coloured = x >= kWidth / 4 && x < kWidth * 3 / 8;
            u[x] = uint8_t(!coloured ? 128 : (top ? 90 : 240));
            v[x] = uint8_t(!coloured ? 128 : (top ? 240 : 110));
        }
    }
    return frame;
}

struct Rgb
{
    int r, g, b;
};

struct Window
{
    explicit Window(int w, int h = kWindowH)
        : width(w), height(h), stride(w * 4 + kPastRow), bytes(size_t(stride) * size_t(h), kUnwritten)
    {
    }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &bytes[size_t(y) * size_t(stride) + size_t(x) * 4];
        return Rgb{p[2], p[1], p[0]};
    }
    uint8_t alpha(int x, int y) const { return bytes[size_t(y) * size_t(stride) + size_t(x) * 4 + 3]; }
    // Every pixel written (the converter's alpha is opaque), and nothing after a row's end.
    void expectAllWrittenAndNoMore() const
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(alpha(x, y), 255) << "pixel " << x << "," << y;
            for (int i = width * 4; i < stride; ++i)
                ASSERT_EQ(bytes[size_t(y) * size_t(stride) + size_t(i)], kUnwritten) << "row " << y;
        }
    }
    int width, height, stride;
    std::vector<uint8_t> bytes;
};

struct EnlargeCase
{
    const char* name;
    ColourSettings colour;
    AVPixelFormat format;
    AVColorSpace space;
    bool (*red)(const Rgb&);  // the top right quadrant
    bool (*blue)(const Rgb&); // the bottom right quadrant
    int topGrey;              // the top row's grey on the left, within 6
    int windowW = kWindowW;   // less than half as wide again: widened another way, edges not spread
};

class EnlargeTest : public ::testing::TestWithParam<EnlargeCase>
{
};

TEST_P(EnlargeTest, EveryWindowPixelIsBlendedFromThePictureInItsColours)
{
    const EnlargeCase c = GetParam();
    const FramePtr picture = testPicture(c.format, c.space);
    ASSERT_TRUE(picture);
    FrameScaler scaler;
    Window window(c.windowW);
    const int windowW = c.windowW;
    // Twice: the second picture goes through what the first one set up.
    for (int round = 0; round < 2; ++round)
        ASSERT_TRUE(scaler.scale(picture.get(), CropSettings{}, c.colour, windowW, kWindowH, AV_PIX_FMT_BGRA,
                                 window.bytes.data(), window.stride));

    // Every pixel written, to the last row and column (the converter's alpha is opaque), and
    // nothing after a row's end.
    for (int y = 0; y < kWindowH; ++y) {
        for (int x = 0; x < windowW; ++x)
            ASSERT_EQ(window.alpha(x, y), 255) << "pixel " << x << "," << y;
        for (int i = windowW * 4; i < window.stride; ++i)
            ASSERT_EQ(window.bytes[size_t(y) * size_t(window.stride) + size_t(i)], kUnwritten) << "row " << y;
    }

    const int colouredX = windowW * 5 / 8, greyX = windowW * 15 / 16;
    const Rgb red = window.at(colouredX, kWindowH / 4);
    const Rgb blue = window.at(colouredX, kWindowH * 3 / 4);
    EXPECT_TRUE(c.red(red)) << "top right " << red.r << "," << red.g << "," << red.b;
    EXPECT_TRUE(c.blue(blue)) << "bottom right " << blue.r << "," << blue.g << "," << blue.b;

    // The left half is a grey ramp from top to bottom: 219 luma levels over 63 rows come to 3.5
    // levels a picture row, less than one a window row when blended; rows repeated as nearest
    // does would step by 3 or more.
    const int x = windowW / 8;
    EXPECT_NEAR(window.at(x, 0).g, c.topGrey, 6);
    int steepest = 0;
    for (int y = 1; y < kWindowH; ++y) {
        const Rgb above = window.at(x, y - 1), here = window.at(x, y);
        EXPECT_GE(here.g, above.g) << "row " << y;
        steepest = std::max(steepest, here.g - above.g);
        EXPECT_LE(std::abs(here.r - here.g) + std::abs(here.b - here.g), 6) << "row " << y;
    }
    EXPECT_LE(steepest, 2);
    EXPECT_GT(window.at(x, kWindowH - 1).g, window.at(x, kWindowH / 2).g);
    // The last rows come from the picture's last row: they match, and so does the left edge.
    EXPECT_NEAR(window.at(x, kWindowH - 1).g, window.at(x, kWindowH - 2).g, 1);
    EXPECT_NEAR(window.at(0, kWindowH - 1).g, window.at(x, kWindowH - 1).g, 2);
    EXPECT_NEAR(window.at(windowW - 1, kWindowH - 1).g, window.at(greyX, kWindowH - 1).g, 2);
    EXPECT_NEAR(window.at(windowW - 1, 0).g, window.at(greyX, 0).g, 2);

    // The edges between the halves are spread over several window rows, each a part of the
    // way, not crossed in one.
    const auto apart = [](const Rgb& a, const Rgb& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    const int rise = apart(window.at(colouredX, 0), window.at(colouredX, kWindowH - 1));
    int biggest = 0, rows = 0;
    for (int y = 1; y < kWindowH; ++y) {
        const int step = apart(window.at(colouredX, y), window.at(colouredX, y - 1));
        biggest = std::max(biggest, step);
        rows += step > 3 ? 1 : 0;
    }
    ASSERT_GT(rise, 60);
    EXPECT_LE(biggest, rise / 3);
    EXPECT_GE(rows, 4);
    // The grey edge is centred where the picture's halves meet, in the window's middle: each
    // window row's centre is placed in the picture, not its top (which would draw it about two
    // rows higher).
    double moved = 0, at = 0;
    for (int y = 1; y < kWindowH; ++y) {
        const int step = window.at(greyX, y).g - window.at(greyX, y - 1).g;
        EXPECT_GE(step, 0) << "row " << y;
        moved += step;
        at += step * (y - 0.5);
    }
    ASSERT_GT(moved, 60);
    EXPECT_NEAR(at / moved, (kWindowH - 1) / 2.0, 0.75);

    // Across, the same: along a row of the top half, from the coloured quarter into the grey one,
    // each column a part of the way further from the first colour, centred where the picture's
    // quarters meet.
    if (windowW < 3 * kWidth)
        return;
    const int row = kWindowH / 4;
    const Rgb first = window.at(colouredX, row);
    int before = 0, widest = 0;
    double away = 0, where = 0;
    for (int x = colouredX + 1; x <= greyX; ++x) {
        const int now = apart(window.at(x, row), first);
        EXPECT_GE(now, before) << "column " << x;
        widest = std::max(widest, now - before);
        away += now - before;
        where += (now - before) * double(x);
        before = now;
    }
    ASSERT_GT(away, 60);
    EXPECT_LE(widest, away / 3);
    EXPECT_NEAR(where / away, kWidth * 3 / 4 * double(windowW) / kWidth, 0.75);
}

ColourSettings settings(int brightness, int contrast, int saturation, int hue)
{
    ColourSettings s;
    s.brightness = brightness;
    s.contrast = contrast;
    s.saturation = saturation;
    s.hue = hue;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EnlargeTest,
    ::testing::Values(
        EnlargeCase{"Neutral", ColourSettings{}, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return c.r > 222 && c.r < 240 && c.g < 20 && c.b < 20; },
                    [](const Rgb& c) { return c.b > 240 && c.r > 160 && c.r < 210; }, 0},
        EnlargeCase{"Bt709", ColourSettings{}, AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709,
                    [](const Rgb& c) { return c.r > 245 && c.g < 20 && c.b < 20; },
                    [](const Rgb& c) { return c.b > 240 && c.r > 160; }, 0},
        EnlargeCase{"FullRange", ColourSettings{}, AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return c.r > 205 && c.r < 225 && c.g < 20; },
                    [](const Rgb& c) { return c.b > 240 && c.r > 150; }, 16},
        EnlargeCase{"Dark", settings(0, 64, 64, 64), AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return c.r < 190 && c.g < 10; },
                    [](const Rgb& c) { return c.r < 150 && c.g < 150; }, 0},
        EnlargeCase{"Grey", settings(64, 64, 0, 64), AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return std::abs(c.r - c.g) < 6 && std::abs(c.r - c.b) < 6; },
                    [](const Rgb& c) { return std::abs(c.r - c.g) < 6 && std::abs(c.r - c.b) < 6; }, 0},
        EnlargeCase{"HueTurned", settings(64, 64, 64, 128), AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return c.r < c.g && c.r < c.b; },
                    [](const Rgb& c) { return c.r > c.b; }, 0},
        EnlargeCase{"DarkMuchTallerOnly", settings(0, 64, 64, 64), AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    [](const Rgb& c) { return c.r < 190 && c.g < 10; },
                    [](const Rgb& c) { return c.r < 150 && c.g < 150; }, 0, kWidth * 4 / 3 + 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Shrinking ---------------------------------------------------------------------------------

// A picture of any planar format whose samples come from (x, y) -> value per plane; chroma
// functions get chroma sample positions.
using Samples = std::function<int(int x, int y)>;

FramePtr planarPicture(AVPixelFormat format, int width, int height, const Samples& luma, const Samples& u,
                       const Samples& v)
{
    FramePtr frame(av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const Samples* fill[3] = {&luma, &u, &v};
    for (int p = 0; p < 3; ++p) {
        const int pw = p ? AV_CEIL_RSHIFT(width, desc->log2_chroma_w) : width;
        const int ph = p ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                frame->data[p][ptrdiff_t(y) * frame->linesize[p] + x] = uint8_t((*fill[p])(x, y));
    }
    return frame;
}

Samples flat(int value)
{
    return [value](int, int) { return value; };
}

struct ShrinkCase
{
    const char* name;
    int pictureW, pictureH, windowW, windowH;
    AVPixelFormat format = AV_PIX_FMT_YUV420P;
    ColourSettings colour = {};
};

class ShrinkTest : public ::testing::TestWithParam<ShrinkCase>
{
protected:
    // The window made from the picture, after a first picture set everything up.
    static Window shrink(const FramePtr& picture, const CropSettings& crop = {})
    {
        const ShrinkCase c = GetParam();
        FrameScaler scaler;
        Window window(c.windowW, c.windowH);
        for (int round = 0; round < 2; ++round)
            EXPECT_TRUE(scaler.scale(picture.get(), crop, c.colour, c.windowW, c.windowH, AV_PIX_FMT_BGRA,
                                     window.bytes.data(), window.stride));
        return window;
    }

    // What a flat picture of this colour comes to converted at its own size (the plain
    // conversion, with the case's format and colour settings); scaled, within 3 of it.
    static Rgb flatColour(int y, int u, int v)
    {
        const ShrinkCase c = GetParam();
        // As tall as the picture when that makes it a high-definition one (BT.709 colours).
        const int width = 32, height = c.pictureH >= 720 ? 720 : 32;
        const FramePtr picture = planarPicture(c.format, width, height, flat(y), flat(u), flat(v));
        FrameScaler scaler;
        Window window(width, height);
        EXPECT_TRUE(scaler.scale(picture.get(), CropSettings{}, c.colour, width, height, AV_PIX_FMT_BGRA,
                                 window.bytes.data(), window.stride));
        return window.at(width / 2, height / 2);
    }

    static void expectEverywhere(const Window& window, const Rgb& expected)
    {
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x) {
                const Rgb got = window.at(x, y);
                ASSERT_LE(std::max({std::abs(got.r - expected.r), std::abs(got.g - expected.g),
                                    std::abs(got.b - expected.b)}),
                          3)
                    << "pixel " << x << "," << y << ": " << got.r << "," << got.g << "," << got.b << " for "
                    << expected.r << "," << expected.g << "," << expected.b;
            }
    }
};

TEST_P(ShrinkTest, AFlatColourStaysThatColourInEveryWindowPixel)
{
    const ShrinkCase c = GetParam();
    const FramePtr picture = planarPicture(c.format, c.pictureW, c.pictureH, flat(150), flat(80), flat(190));
    ASSERT_TRUE(picture);
    const Window window = shrink(picture);
    window.expectAllWrittenAndNoMore();
    expectEverywhere(window, flatColour(150, 80, 190));
}

TEST_P(ShrinkTest, RampsStayMonotonic)
{
    const ShrinkCase c = GetParam();
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.format);
    const int chromaW = AV_CEIL_RSHIFT(c.pictureW, desc->log2_chroma_w);
    const int chromaH = AV_CEIL_RSHIFT(c.pictureH, desc->log2_chroma_h);
    const auto ramp = [](int low, int high, int along) {
        return [=](int i) { return low + (high - low) * i / std::max(1, along - 1); };
    };
    for (const bool across : {true, false}) {
        const auto luma = ramp(16, 235, across ? c.pictureW : c.pictureH);
        const auto chroma = ramp(40, 215, across ? chromaW : chromaH);
        const Samples lumaRamp = [&](int x, int y) { return luma(across ? x : y); };
        const Samples chromaRamp = [&](int x, int y) { return chroma(across ? x : y); };
        // A grey ramp, in which every channel rises; then a ramp of blue difference alone, in
        // which blue moves one way (which way depends on the hue).
        for (const bool grey : {true, false}) {
            SCOPED_TRACE(std::string(across ? "across, " : "down, ") + (grey ? "grey" : "blue"));
            const FramePtr picture =
                grey ? planarPicture(c.format, c.pictureW, c.pictureH, lumaRamp, flat(128), flat(128))
                     : planarPicture(c.format, c.pictureW, c.pictureH, flat(128), chromaRamp, flat(128));
            ASSERT_TRUE(picture);
            const Window window = shrink(picture);
            window.expectAllWrittenAndNoMore();
            const int lines = across ? c.windowH : c.windowW, along = across ? c.windowW : c.windowH;
            const auto at = [&](int line, int i) { return across ? window.at(i, line) : window.at(line, i); };
            const int rise = grey ? at(0, along - 1).g - at(0, 0).g : at(0, along - 1).b - at(0, 0).b;
            EXPECT_GT(std::abs(rise), grey ? 100 : 40);
            // swscale makes a window's last two rows with its plain C code, which rounds a level
            // differently now and then.
            const int way = rise < 0 ? -1 : 1;
            for (int line = 0; line < lines; ++line) {
                for (int i = 1; i < along; ++i) {
                    const Rgb here = at(line, i), before = at(line, i - 1);
                    if (grey) {
                        ASSERT_GE(here.r + 1, before.r) << "line " << line << " at " << i;
                        ASSERT_GE(here.g + 1, before.g) << "line " << line << " at " << i;
                    }
                    ASSERT_GE(way * here.b + 1, way * before.b) << "line " << line << " at " << i;
                }
                // Across the lines nothing changes.
                ASSERT_NEAR(at(line, along / 2).g, at(0, along / 2).g, 4) << "line " << line;
                ASSERT_NEAR(at(line, along / 2).b, at(0, along / 2).b, 4) << "line " << line;
            }
        }
    }
}

TEST_P(ShrinkTest, CroppingShowsTheCroppedQuarter)
{
    const ShrinkCase c = GetParam();
    // Four quarters of their own colours, meeting on even samples. Each cropped quarter fills
    // the window with its colour; the neighbours' colours bleed in nowhere.
    const int splitX = c.pictureW / 2 & ~1, splitY = c.pictureH / 2 & ~1;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.format);
    const int chromaSplitX = splitX >> desc->log2_chroma_w, chromaSplitY = splitY >> desc->log2_chroma_h;
    struct Quarter
    {
        int y, u, v;
    };
    const Quarter quarters[4] = {{40, 90, 200}, {100, 200, 60}, {160, 60, 110}, {220, 150, 150}};
    const auto pick = [&](int x, int y, int sx, int sy) {
        return quarters[(y >= sy ? 2 : 0) + (x >= sx ? 1 : 0)];
    };
    const FramePtr picture = planarPicture(
        c.format, c.pictureW, c.pictureH, [&](int x, int y) { return pick(x, y, splitX, splitY).y; },
        [&](int x, int y) { return pick(x, y, chromaSplitX, chromaSplitY).u; },
        [&](int x, int y) { return pick(x, y, chromaSplitX, chromaSplitY).v; });
    ASSERT_TRUE(picture);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE("quarter " + std::to_string(q));
        CropSettings crop;
        crop.enabled = true;
        crop.left = q % 2 ? splitX : 0;
        crop.right = q % 2 ? c.pictureW : splitX;
        crop.top = q / 2 ? splitY : 0;
        crop.bottom = q / 2 ? c.pictureH : splitY;
        const Window window = shrink(picture, crop);
        window.expectAllWrittenAndNoMore();
        expectEverywhere(window, flatColour(quarters[q].y, quarters[q].u, quarters[q].v));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkTest,
    ::testing::Values(
        ShrinkCase{"Half", 192, 128, 96, 64}, ShrinkCase{"Quarter", 384, 256, 96, 64},
        ShrinkCase{"FullHdTile", 1920, 1080, 480, 270}, ShrinkCase{"CifTile", 352, 288, 240, 135},
        ShrinkCase{"D1Tile", 704, 576, 480, 270}, ShrinkCase{"OddByNoWholeFactor", 333, 251, 100, 70},
        ShrinkCase{"OddJustOverHalf", 385, 257, 192, 128}, ShrinkCase{"AcrossOnly", 402, 90, 100, 80},
        ShrinkCase{"DownOnly", 90, 402, 80, 100},
        // The live view's cells at 1920 x 1080: 4-, 16- and 64-split, some made wider while shorter.
        ShrinkCase{"CifFourSplitCell", 352, 288, 848, 282},
        ShrinkCase{"CifSixteenSplitCell", 352, 288, 424, 210},
        ShrinkCase{"CifSixtyFourSplitCell", 352, 288, 211, 94},
        ShrinkCase{"FullHdFourSplitCell", 1920, 1080, 847, 421},
        ShrinkCase{"OddHeightOwnSize", 240, 135, 240, 135},
        ShrinkCase{"FullRangeBrightened", 333, 251, 100, 70, AV_PIX_FMT_YUVJ420P, settings(100, 64, 64, 64)},
        ShrinkCase{"FullHdLessContrast", 1920, 1080, 480, 270, AV_PIX_FMT_YUV420P, settings(64, 40, 64, 64)},
        ShrinkCase{"HueTurnedSaturated", 333, 251, 100, 70, AV_PIX_FMT_YUV420P, settings(64, 64, 100, 100)},
        ShrinkCase{"Planar422", 333, 251, 100, 70, AV_PIX_FMT_YUV422P},
        ShrinkCase{"Planar444", 333, 251, 61, 41, AV_PIX_FMT_YUV444P}),
    [](const auto& info) { return std::string(info.param.name); });

// Each window pixel shows the picture where its centre falls: along a straight grey ramp that is
// the ramp's own level there, whatever halving and resampling happen on the way.
TEST(ShrinkPlacesTest, RampsShowTheLevelAtEachWindowPixelsCentre)
{
    const ShrinkCase cases[] = {
        {"CifSixtyFourSplitCell", 352, 288, 211, 94},
        {"CifSixteenSplitCell", 352, 288, 424, 210},
        {"FullHdFourSplitCell", 1920, 1080, 847, 421},
        {"OddByNoWholeFactor", 333, 251, 100, 70},
        {"Planar422", 333, 251, 100, 70, AV_PIX_FMT_YUV422P},
        {"Planar444", 333, 251, 61, 41, AV_PIX_FMT_YUV444P},
    };
    for (const ShrinkCase& c : cases)
        for (const bool across : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (across ? ", across" : ", down"));
            const int picture = across ? c.pictureW : c.pictureH, window = across ? c.windowW : c.windowH;
            // 16 to 235 over the picture, limited range.
            const auto level = [&](double at) {
                return 16.0 + 219.0 * std::clamp(at, 0.0, picture - 1.0) / (picture - 1);
            };
            const Samples ramp = [&](int x, int y) { return int(std::lround(level(across ? x : y))); };
            const FramePtr frame =
                planarPicture(c.format, c.pictureW, c.pictureH, ramp, flat(128), flat(128));
            ASSERT_TRUE(frame);
            FrameScaler scaler;
            Window shown(c.windowW, c.windowH);
            ASSERT_TRUE(scaler.scale(frame.get(), CropSettings{}, ColourSettings{}, c.windowW, c.windowH,
                                     AV_PIX_FMT_BGRA, shown.bytes.data(), shown.stride));
            shown.expectAllWrittenAndNoMore();
            const int line = (across ? c.windowH : c.windowW) / 2;
            for (int i = 0; i < window; ++i) {
                const double centre = (i + 0.5) * picture / window - 0.5;
                const int expected = int(std::lround((level(centre) - 16.0) * 255.0 / 219.0));
                const Rgb got = across ? shown.at(i, line) : shown.at(line, i);
                ASSERT_NEAR(got.g, expected, 4) << "window pixel " << i;
            }
        }
}

// Black and white lines one sample wide, shrunk four times or more: each window pixel stands for
// as much black as white, so it comes out mid-grey. A filter that reads two of every four samples
// shows the lines it happened to hit instead: black, white or stripes.
struct FinePatternCase
{
    const char* name;
    int pictureW, pictureH, windowW, windowH;
    bool (*white)(int x, int y);
};

class FinePatternTest : public ::testing::TestWithParam<FinePatternCase>
{
};

TEST_P(FinePatternTest, ComesOutMidGrey)
{
    const FinePatternCase c = GetParam();
    const FramePtr picture = planarPicture(
        AV_PIX_FMT_YUV420P, c.pictureW, c.pictureH, [&](int x, int y) { return c.white(x, y) ? 235 : 16; },
        flat(128), flat(128));
    ASSERT_TRUE(picture);
    FrameScaler scaler;
    Window window(c.windowW, c.windowH);
    ASSERT_TRUE(scaler.scale(picture.get(), CropSettings{}, ColourSettings{}, c.windowW, c.windowH,
                             AV_PIX_FMT_BGRA, window.bytes.data(), window.stride));
    window.expectAllWrittenAndNoMore();
    // A picture's last odd line has no twin to be averaged with: the window's last line may show
    // it alone.
    const int rows = c.windowH - c.pictureH % 2, columns = c.windowW - c.pictureW % 2;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const Rgb got = window.at(x, y);
            ASSERT_NEAR(got.g, 128, 12) << "pixel " << x << "," << y;
            ASSERT_LE(std::abs(got.r - got.g) + std::abs(got.b - got.g), 4) << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FinePatternTest,
    ::testing::Values(
        FinePatternCase{"Columns", 384, 256, 96, 64, [](int x, int) { return x % 2 == 1; }},
        FinePatternCase{"ColumnsFullHdTile", 1920, 1080, 480, 270, [](int x, int) { return x % 2 == 1; }},
        FinePatternCase{"RowsNoWholeFactor", 408, 300, 97, 71, [](int, int y) { return y % 2 == 1; }},
        FinePatternCase{"ChecksNoWholeFactor", 408, 300, 97, 71,
                        [](int x, int y) { return (x + y) % 2 == 1; }},
        FinePatternCase{"RowsDownOnly", 100, 400, 90, 100, [](int, int y) { return y % 2 == 1; }},
        FinePatternCase{"RowsOdd", 405, 303, 97, 71, [](int, int y) { return y % 2 == 0; }},
        FinePatternCase{"ChecksOdd", 405, 303, 97, 71, [](int x, int y) { return (x + y) % 2 == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Halving forms -----------------------------------------------------------------------------

// A row placed so that its last byte is the last readable one: a read past it faults.
class GuardedRow
{
public:
    GuardedRow()
    {
        m_page = size_t(sysconf(_SC_PAGESIZE));
        void* base = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        m_base = static_cast<uint8_t*>(base);
        if (mprotect(m_base + m_page, m_page, PROT_NONE) != 0) {
            munmap(m_base, 2 * m_page);
            m_base = nullptr;
        }
    }
    ~GuardedRow()
    {
        if (m_base)
            munmap(m_base, 2 * m_page);
    }
    GuardedRow(const GuardedRow&) = delete;
    GuardedRow& operator=(const GuardedRow&) = delete;
    bool usable() const { return m_base != nullptr; }
    uint8_t* row(int width) const { return m_base + m_page - size_t(width); }

private:
    size_t m_page = 0;
    uint8_t* m_base = nullptr;
};

TEST(HalvingFormsTest, EveryFormGivesThePlainFormsBytes)
{
    // Both source rows end where unreadable memory starts.
    GuardedRow upperRows, lowerRows;
    ASSERT_TRUE(upperRows.usable() && lowerRows.usable());
    std::mt19937 random(14);
    std::uniform_int_distribution<int> byte(0, 255);
    const HalvingForm forms[] = {HalvingForm::Sse2, HalvingForm::Avx2};
    int compared = 0;
    for (int width = 1; width <= 300; width += width < 80 ? 1 : 7) {
        uint8_t* upper = upperRows.row(width);
        uint8_t* lower = lowerRows.row(width);
        for (int i = 0; i < width; ++i) {
            upper[i] = uint8_t(byte(random));
            lower[i] = uint8_t(byte(random));
        }
        for (const bool across : {true, false}) {
            const size_t written = across ? size_t(width + 1) / 2 : size_t(width);
            std::vector<uint8_t> plain(written + kPastRow, kUnwritten);
            halveRow(upper, lower, width, across, plain.data(), HalvingForm::Plain);
            for (const HalvingForm form : forms) {
                if (!haveHalvingForm(form))
                    continue;
                std::vector<uint8_t> out(written + kPastRow, kUnwritten);
                halveRow(upper, lower, width, across, out.data(), form);
                ASSERT_EQ(out, plain)
                    << "width " << width << (across ? " across" : " down") << ", form " << int(form);
                ++compared;
            }
            // Nothing written past the result.
            for (size_t i = written; i < plain.size(); ++i)
                ASSERT_EQ(plain[i], kUnwritten) << "width " << width;
        }
    }
    // At least the SSE2 form runs on any x86-64 processor.
#if defined(__x86_64__)
    EXPECT_GT(compared, 0);
#endif
}

TEST(HalvingFormsTest, ThePlainFormAveragesAndRounds)
{
    // Across: each sample the rounded mean of 2x2, the odd last column paired with itself; down:
    // the rounded mean of the two above each other.
    const uint8_t upper[] = {0, 255, 10, 7, 1, 200, 9};
    const uint8_t lower[] = {255, 0, 20, 8, 2, 201, 4};
    std::vector<uint8_t> across(4), down(7);
    halveRow(upper, lower, 7, true, across.data(), HalvingForm::Plain);
    halveRow(upper, lower, 7, false, down.data(), HalvingForm::Plain);
    EXPECT_EQ(across, (std::vector<uint8_t>{128, 11, 101, 7}));
    EXPECT_EQ(down, (std::vector<uint8_t>{128, 128, 15, 8, 2, 201, 7}));

    // A plane of odd height: its last row is taken with itself.
    const uint8_t plane[] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    uint8_t out[4] = {};
    halvePlane(plane, 3, 3, 3, true, true, out, 2, HalvingForm::Plain);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{30, 45, 75, 90}));
}

// ---- Conversion of rows and one-pass resampling --------------------------------------------------

TEST(ConvertFormsTest, EveryFormGivesThePlainFormsBytes)
{
    // The three source rows end where unreadable memory starts; the window row is followed by
    // bytes nobody may write.
    GuardedRow lumaRows, uRows, vRows;
    ASSERT_TRUE(lumaRows.usable() && uRows.usable() && vRows.usable());
    std::mt19937 random(69);
    std::uniform_int_distribution<int> byte(0, 255);
    struct Setting
    {
        int space;
        bool fullRange;
        int brightness;
        double contrast, saturation;
        AVPixelFormat window;
    };
    // Extreme gains too: terms that overflow 16 bits must saturate alike in every form.
    const Setting settings[] = {{SWS_CS_ITU601, false, 0, 1.0, 1.0, AV_PIX_FMT_BGRA},
                                {SWS_CS_ITU709, true, 72, 1.0, 1.0, AV_PIX_FMT_RGB0},
                                {SWS_CS_ITU601, false, -128, 2.0, 2.0, AV_PIX_FMT_0RGB},
                                {SWS_CS_BT2020, false, 128, 2.0, 0.0, AV_PIX_FMT_ABGR}};
    int compared = 0;
    for (const Setting& setting : settings) {
        YuvToRgb conversion;
        ASSERT_TRUE(makeYuvToRgb(&conversion, setting.space, setting.fullRange, setting.brightness,
                                 setting.contrast, setting.saturation, setting.window));
        for (int width = 1; width <= 200; width += width < 40 ? 1 : 13) {
            for (const bool half : {true, false}) {
                const int chromaW = half ? (width + 1) / 2 : width;
                uint8_t* y = lumaRows.row(width);
                uint8_t* u = uRows.row(chromaW);
                uint8_t* v = vRows.row(chromaW);
                for (int i = 0; i < width; ++i)
                    y[i] = uint8_t(byte(random));
                for (int i = 0; i < chromaW; ++i) {
                    u[i] = uint8_t(byte(random));
                    v[i] = uint8_t(byte(random));
                }
                const size_t bytes = size_t(width) * 4;
                std::vector<uint8_t> plain(bytes + kPastRow, kUnwritten);
                convertRow(conversion, y, u, v, width, half, plain.data(), ConvertForm::Plain);
                for (size_t i = bytes; i < plain.size(); ++i)
                    ASSERT_EQ(plain[i], kUnwritten) << "width " << width;
                for (const ConvertForm form : {ConvertForm::Sse2, ConvertForm::Avx2}) {
                    if (!haveConvertForm(form))
                        continue;
                    std::vector<uint8_t> out(bytes + kPastRow, kUnwritten);
                    convertRow(conversion, y, u, v, width, half, out.data(), form);
                    ASSERT_EQ(out, plain)
                        << "width " << width << (half ? " half chroma" : "") << ", form " << int(form);
                    ++compared;
                }
            }
        }
    }
#if defined(__x86_64__)
    EXPECT_GT(compared, 0);
#endif
}

// swscale's colours: a flat picture of each of a grid of YUV colours, shown in a cell it is
// resampled into (converted by the scaler's own rows), against the same picture converted by
// swscale at its own size, for each colour setting, range and colour space. swscale's vector
// converter runs up to 3 levels low where chroma is strong; with neutral settings, the cell is
// within a level of the exact BT.601 values.
TEST(ConvertColoursTest, CellsShowSwscalesColoursForEverySetting)
{
    struct Setting
    {
        const char* name;
        AVPixelFormat format;
        AVColorSpace space;
        int height; // 720 and more: BT.709 when the picture does not say
        ColourSettings colour;
    };
    const Setting settingsTable[] = {
        {"neutral", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, 64, settings(64, 64, 64, 64)},
        {"tall", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, 720, settings(64, 64, 64, 64)},
        {"bt709", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, 64, settings(64, 64, 64, 64)},
        {"full range", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, 64, settings(64, 64, 64, 64)},
        {"brighter", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, 64, settings(100, 64, 64, 64)},
        {"darker full range", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, 64, settings(20, 64, 64, 64)},
        {"contrast", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, 64, settings(64, 100, 64, 64)},
        {"flat", AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED, 64, settings(64, 30, 64, 64)},
        {"saturated", AV_PIX_FMT_YUV420P, AVCOL_SPC_BT709, 64, settings(64, 64, 110, 64)},
        {"grey", AV_PIX_FMT_YUVJ420P, AVCOL_SPC_UNSPECIFIED, 64, settings(64, 64, 0, 64)},
        {"all at once", AV_PIX_FMT_YUV422P, AVCOL_SPC_UNSPECIFIED, 64, settings(80, 90, 40, 64)},
    };
    const int levels[] = {16, 60, 128, 180, 235};
    for (const Setting& setting : settingsTable) {
        for (const int y : levels)
            for (const int u : {16, 128, 240})
                for (const int v : {16, 128, 240}) {
                    SCOPED_TRACE(std::string(setting.name) + " " + std::to_string(y) + "," +
                                 std::to_string(u) + "," + std::to_string(v));
                    FramePtr picture =
                        planarPicture(setting.format, 64, setting.height, flat(y), flat(u), flat(v));
                    ASSERT_TRUE(picture);
                    picture->colorspace = setting.space;
                    // swscale alone: the picture at its own size.
                    FrameScaler own;
                    Window reference(64, setting.height);
                    ASSERT_TRUE(own.scale(picture.get(), CropSettings{}, setting.colour, 64, setting.height,
                                          AV_PIX_FMT_BGRA, reference.bytes.data(), reference.stride));
                    // Resampled into an odd cell, converted row by row.
                    FrameScaler cellScaler;
                    Window cell(53, 41);
                    ASSERT_TRUE(cellScaler.scale(picture.get(), CropSettings{}, setting.colour, 53, 41,
                                                 AV_PIX_FMT_BGRA, cell.bytes.data(), cell.stride));
                    cell.expectAllWrittenAndNoMore();
                    const Rgb want = reference.at(32, setting.height / 2);
                    if (std::string(setting.name) == "neutral") {
                        const auto level = [](double v) {
                            return int(std::lround(std::clamp(v, 0.0, 255.0)));
                        };
                        const double luma = 1.164 * (y - 16), cu = u - 128, cv = v - 128;
                        const Rgb exact{level(luma + 1.596 * cv), level(luma - 0.392 * cu - 0.813 * cv),
                                        level(luma + 2.017 * cu)};
                        const Rgb got = cell.at(0, 0);
                        EXPECT_LE(std::max({std::abs(got.r - exact.r), std::abs(got.g - exact.g),
                                            std::abs(got.b - exact.b)}),
                                  1)
                            << got.r << "," << got.g << "," << got.b << " for " << exact.r << "," << exact.g
                            << "," << exact.b;
                    }
                    for (int py = 0; py < cell.height; ++py)
                        for (int px = 0; px < cell.width; ++px) {
                            const Rgb got = cell.at(px, py);
                            ASSERT_LE(std::max({std::abs(got.r - want.r), std::abs(got.g - want.g),
                                                std::abs(got.b - want.b)}),
                                      3)
                                << "pixel " << px << "," << py << ": " << got.r << "," << got.g << ","
                                << got.b << " for " << want.r << "," << want.g << "," << want.b;
                        }
                }
    }
}

// Every 4-byte window layout an X server may have: each colour lands in its own byte as swscale
// puts it there (a red, a green and a blue picture, so a swapped pair shows).
TEST(ConvertColoursTest, EveryWindowByteOrderIsSwscales)
{
    const AVPixelFormat layouts[] = {AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR0, AV_PIX_FMT_RGBA, AV_PIX_FMT_RGB0,
                                     AV_PIX_FMT_ARGB, AV_PIX_FMT_0RGB, AV_PIX_FMT_ABGR, AV_PIX_FMT_0BGR};
    struct Colour
    {
        int y, u, v;
    };
    const Colour colours[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
    for (const AVPixelFormat layout : layouts) {
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(layout);
        for (const Colour& colour : colours) {
            SCOPED_TRACE(std::string(desc->name) + " " + std::to_string(colour.y));
            const FramePtr picture =
                planarPicture(AV_PIX_FMT_YUV420P, 64, 64, flat(colour.y), flat(colour.u), flat(colour.v));
            ASSERT_TRUE(picture);
            std::vector<uint8_t> reference(64 * 64 * 4), cell(53 * 41 * 4);
            FrameScaler own, cellScaler;
            ASSERT_TRUE(own.scale(picture.get(), CropSettings{}, ColourSettings{}, 64, 64, layout,
                                  reference.data(), 64 * 4));
            ASSERT_TRUE(cellScaler.scale(picture.get(), CropSettings{}, ColourSettings{}, 53, 41, layout,
                                         cell.data(), 53 * 4));
            // The colour bytes only: what goes in the fourth byte of a layout without alpha is free.
            for (int c = 0; c < 3; ++c) {
                const int at = desc->comp[c].offset;
                const int want = reference[size_t(32 * 64 + 32) * 4 + size_t(at)];
                for (size_t i = 0; i < cell.size() / 4; ++i)
                    ASSERT_NEAR(cell[i * 4 + size_t(at)], want, 3) << "component " << c << " pixel " << i;
            }
        }
    }
}

// Where the centre of sample `i` of `to` falls among `from` samples, in 1/64: the sample before
// it and the weight of the one after (the edges repeat).
void centreOf(int i, int from, int to, int* before, int* weight)
{
    const int64_t at = (int64_t(2 * i + 1) * from * 64 + to) / (2 * int64_t(to)) - 32;
    *before = at > 0 ? int(at / 64) : 0;
    *weight = at > 0 ? int(at % 64) : 0;
    if (*before >= from - 1) {
        *before = from - 1;
        *weight = 0;
    }
}

uint8_t mix(int a, int b, int weight)
{
    return uint8_t((a * (64 - weight) + b * weight + 32) >> 6);
}

// One plane resampled the straightforward way: each window sample from the two rows around its
// centre blended first, then the two samples of that row around it.
std::vector<uint8_t> resamplePlane(const uint8_t* plane, int stride, int fromW, int fromH, int toW, int toH)
{
    std::vector<uint8_t> out(size_t(toW) * size_t(toH));
    std::vector<uint8_t> row(static_cast<size_t>(fromW));
    for (int y = 0; y < toH; ++y) {
        int above = 0, down = 0;
        centreOf(y, fromH, toH, &above, &down);
        for (int x = 0; x < fromW; ++x) {
            const uint8_t* at = plane + ptrdiff_t(above) * stride + x;
            row[size_t(x)] = down ? mix(at[0], at[stride], down) : at[0];
        }
        for (int x = 0; x < toW; ++x) {
            int left = 0, across = 0;
            centreOf(x, fromW, toW, &left, &across);
            out[size_t(y) * size_t(toW) + size_t(x)] =
                across ? mix(row[size_t(left)], row[size_t(left) + 1], across) : row[size_t(left)];
        }
    }
    return out;
}

TEST(OnePassCellsTest, EveryWindowRowIsTheResampledPlanesConverted)
{
    struct CellCase
    {
        int pictureW, pictureH, windowW, windowH;
        AVPixelFormat format;
        bool crop;
    };
    // Cells of the live view's splits (wider and shorter, odd), planar 4:2:2 and 4:4:4, a cropped
    // part, same width, same height.
    const CellCase cases[] = {
        {352, 288, 424, 210, AV_PIX_FMT_YUV420P, false}, {704, 576, 849, 421, AV_PIX_FMT_YUV420P, false},
        {333, 251, 301, 199, AV_PIX_FMT_YUV420P, false}, {352, 288, 352, 211, AV_PIX_FMT_YUV420P, false},
        {352, 288, 211, 288, AV_PIX_FMT_YUV420P, false}, {352, 287, 352, 287, AV_PIX_FMT_YUV420P, false},
        {333, 251, 200, 133, AV_PIX_FMT_YUV422P, false}, {333, 251, 231, 177, AV_PIX_FMT_YUV444P, false},
        {352, 288, 171, 113, AV_PIX_FMT_YUV420P, true}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const Samples noise = [&](int, int) { return byte(random); };
    ColourSettings colour = settings(70, 60, 80, 64);
    for (const CellCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.pictureW) + "x" + std::to_string(c.pictureH) + " in " +
                     std::to_string(c.windowW) + "x" + std::to_string(c.windowH) +
                     (c.crop ? " cropped" : ""));
        const FramePtr picture = planarPicture(c.format, c.pictureW, c.pictureH, noise, noise, noise);
        ASSERT_TRUE(picture);
        CropSettings crop;
        int left = 0, top = 0, width = c.pictureW, height = c.pictureH;
        if (c.crop) {
            crop.enabled = true;
            crop.left = left = 40;
            crop.top = top = 22;
            crop.right = 40 + 201;
            crop.bottom = 22 + 155;
            width = 201;
            height = 155;
        }
        FrameScaler scaler;
        Window window(c.windowW, c.windowH);
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE(scaler.scale(picture.get(), crop, colour, c.windowW, c.windowH, AV_PIX_FMT_BGRA,
                                     window.bytes.data(), window.stride));
        window.expectAllWrittenAndNoMore();

        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(c.format);
        std::vector<uint8_t> planes[3];
        int planeW[3];
        for (int p = 0; p < 3; ++p) {
            const int shiftW = p ? desc->log2_chroma_w : 0, shiftH = p ? desc->log2_chroma_h : 0;
            planeW[p] = AV_CEIL_RSHIFT(c.windowW, shiftW);
            const uint8_t* from =
                picture->data[p] + ptrdiff_t(top >> shiftH) * picture->linesize[p] + (left >> shiftW);
            planes[p] =
                resamplePlane(from, picture->linesize[p], AV_CEIL_RSHIFT(width, shiftW),
                              AV_CEIL_RSHIFT(height, shiftH), planeW[p], AV_CEIL_RSHIFT(c.windowH, shiftH));
        }
        YuvToRgb conversion;
        ASSERT_TRUE(makeYuvToRgb(&conversion, SWS_CS_ITU601, false, (70 - 64) * 2, 60 / 64.0, 80 / 64.0,
                                 AV_PIX_FMT_BGRA));
        std::vector<uint8_t> row(size_t(c.windowW) * 4);
        for (int y = 0; y < c.windowH; ++y) {
            const size_t chromaRow = size_t(y >> desc->log2_chroma_h);
            convertRow(conversion, planes[0].data() + size_t(y) * size_t(planeW[0]),
                       planes[1].data() + chromaRow * size_t(planeW[1]),
                       planes[2].data() + chromaRow * size_t(planeW[2]), c.windowW, desc->log2_chroma_w == 1,
                       row.data(), ConvertForm::Plain);
            ASSERT_TRUE(
                std::equal(row.begin(), row.end(), window.bytes.begin() + ptrdiff_t(y) * window.stride))
                << "row " << y;
        }
    }
}

// A picture much smaller than its window, as one camera full screen: converted at its own size,
// each of its rows widened and each window row blended from the two around it, as the
// straightforward two-pass reference does it with the whole widened picture at hand.
TEST(OnePassEnlargeTest, EveryWindowRowIsTheWidenedRowsBlended)
{
    struct EnlargeSize
    {
        int pictureW, pictureH, windowW, windowH;
    };
    const EnlargeSize sizes[] = {
        {352, 288, 1920, 1080}, {96, 64, 481, 317}, {176, 144, 643, 1001}, {64, 2, 100, 7}};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    const Samples noise = [&](int, int) { return byte(random); };
    for (const EnlargeSize& e : sizes) {
        SCOPED_TRACE(std::to_string(e.pictureW) + "x" + std::to_string(e.pictureH) + " in " +
                     std::to_string(e.windowW) + "x" + std::to_string(e.windowH));
        const FramePtr picture =
            planarPicture(AV_PIX_FMT_YUV420P, e.pictureW, e.pictureH, noise, noise, noise);
        ASSERT_TRUE(picture);
        // The picture at its own size: what is widened and blended.
        FrameScaler own;
        Window small(e.pictureW, e.pictureH);
        ASSERT_TRUE(own.scale(picture.get(), CropSettings{}, ColourSettings{}, e.pictureW, e.pictureH,
                              AV_PIX_FMT_BGRA, small.bytes.data(), small.stride));
        FrameScaler scaler;
        Window window(e.windowW, e.windowH);
        for (int round = 0; round < 2; ++round)
            ASSERT_TRUE(scaler.scale(picture.get(), CropSettings{}, ColourSettings{}, e.windowW, e.windowH,
                                     AV_PIX_FMT_BGRA, window.bytes.data(), window.stride));
        window.expectAllWrittenAndNoMore();

        const size_t wideBytes = size_t(e.windowW) * 4;
        std::vector<uint8_t> wide(wideBytes * size_t(e.pictureH));
        for (int y = 0; y < e.pictureH; ++y)
            for (int x = 0; x < e.windowW; ++x) {
                int left = 0, weight = 0;
                centreOf(x, e.pictureW, e.windowW, &left, &weight);
                const int right = std::min(left + 1, e.pictureW - 1);
                const uint8_t* row = small.bytes.data() + size_t(y) * size_t(small.stride);
                for (int k = 0; k < 4; ++k)
                    wide[size_t(y) * wideBytes + size_t(x) * 4 + size_t(k)] =
                        mix(row[left * 4 + k], row[right * 4 + k], weight);
            }
        for (int y = 0; y < e.windowH; ++y) {
            int above = 0, weight = 0;
            centreOf(y, e.pictureH, e.windowH, &above, &weight);
            const uint8_t* upper = wide.data() + size_t(above) * wideBytes;
            const uint8_t* got = window.bytes.data() + size_t(y) * size_t(window.stride);
            for (size_t i = 0; i < wideBytes; ++i) {
                const uint8_t want = weight ? mix(upper[i], upper[i + wideBytes], weight) : upper[i];
                ASSERT_EQ(got[i], want) << "row " << y << " byte " << i;
            }
        }
    }
}

// The scaler of a window that closed is kept for the next window, which takes that very one, and
// what it draws there is what a fresh scaler draws: nothing made for the window before (buffers,
// tables for other sizes, a hue) shows. The kept ones are bounded and all go when asked.
TEST(KeptScalersTest, TheNextWindowTakesTheKeptScalerAndDrawsAsAFreshOneDoes)
{
    FrameScaler::dropShared();
    ASSERT_EQ(FrameScaler::keptCount(), 0u);
    const FramePtr picture = testPicture(AV_PIX_FMT_YUV420P, AVCOL_SPC_BT470BG);
    ASSERT_TRUE(picture);
    struct Draw
    {
        int w, h;
        ColourSettings colour;
    };
    ColourSettings turned;
    turned.hue = 20;
    turned.brightness = 90;
    // Enlarged, then shrunk below half, then just under the picture's size: each path's buffers.
    const Draw draws[] = {{kWindowW, kWindowH, turned},
                          {37, 23, ColourSettings{}},
                          {90, 61, ColourSettings{}},
                          {kWindowW, kWindowH, ColourSettings{}}};
    const auto drawWith = [&](FrameScaler& scaler, const Draw& d) {
        const int stride = d.w * 4;
        std::vector<uint8_t> out(size_t(stride) * size_t(d.h), kUnwritten);
        EXPECT_TRUE(scaler.scale(picture.get(), CropSettings{}, d.colour, d.w, d.h, AV_PIX_FMT_BGRA,
                                 out.data(), stride));
        return out;
    };

    std::unique_ptr<FrameScaler> first = FrameScaler::takeKept();
    ASSERT_TRUE(first);
    const FrameScaler* const firstAddress = first.get();
    for (const Draw& d : draws) {
        drawWith(*first, d);
        FrameScaler::keep(std::move(first));
        EXPECT_EQ(FrameScaler::keptCount(), 1u);
        first = FrameScaler::takeKept();
        EXPECT_EQ(first.get(), firstAddress) << "the kept scaler is the one taken";
        EXPECT_EQ(FrameScaler::keptCount(), 0u);
    }
    for (const Draw& d : draws) {
        FrameScaler fresh;
        EXPECT_EQ(drawWith(*first, d), drawWith(fresh, d)) << d.w << "x" << d.h;
    }

    for (int i = 0; i < 70; ++i)
        FrameScaler::keep(std::make_unique<FrameScaler>());
    EXPECT_EQ(FrameScaler::keptCount(), 64u);
    FrameScaler::dropShared();
    EXPECT_EQ(FrameScaler::keptCount(), 0u);
}

} // namespace
} // namespace pelko::player
