// A picture enlarged several times to a window whose size is no multiple of it: every window
// pixel written (the last row and column too, nothing past a row's end), the colour settings
// applied, and the rows and columns in between blended as bilinear does, not repeated as nearest
// does. The
// scaler is built into this program from the engine's source: no X server is needed.
#include "platform/player/engine/XDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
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
    explicit Window(int w) : width(w), stride(w * 4 + kPastRow), bytes(size_t(stride) * kWindowH, kUnwritten)
    {
    }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &bytes[size_t(y) * size_t(stride) + size_t(x) * 4];
        return Rgb{p[2], p[1], p[0]};
    }
    uint8_t alpha(int x, int y) const { return bytes[size_t(y) * size_t(stride) + size_t(x) * 4 + 3]; }
    int width, stride;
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

} // namespace
} // namespace pelko::player
