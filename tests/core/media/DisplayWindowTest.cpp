// A pool channel bound to a native window: the decoded camera picture must be on the screen.
// The window is made the way the GUI makes its video surfaces, a native child window inside a
// top-level window; the screen is read back from the root window (a screenshot) and sampled
// against the picture the player decoded. Draws on an Xvfb of the test program's own, so no other
// program's windows lie over the one sampled.
#include "MediaFixture.h"
#include "core/media/DecodeChannelPool.h"
#include "tests/support/OwnXServer.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>

namespace pelko::test {
namespace {

struct Rgb
{
    int r = 0, g = 0, b = 0;
};

class DisplayWindowTest : public MediaTest
{
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(haveDisplay()) << "no X display, and Xvfb did not start";
        m_conn = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_conn));
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        if (m_screen->root_depth != 24)
            GTEST_SKIP() << "the test reads 24-bit pixels";
        CDecodeChannelPool::instance()->init(CDecodeChannelPool::kMaxChannels);
    }
    void TearDown() override
    {
        if (m_channel) {
            m_channel->Stop();
            m_channel->CloseStream();
        }
        if (m_conn) {
            if (m_top)
                xcb_destroy_window(m_conn, m_top);
            xcb_flush(m_conn);
            xcb_disconnect(m_conn);
        }
        MediaTest::TearDown();
    }

    xcb_window_t makeWindow(xcb_window_t parent, int x, int y, int width, int height)
    {
        const xcb_window_t w = xcb_generate_id(m_conn);
        // Override-redirect keeps a window manager, if any, from moving or decorating it.
        const uint32_t values[] = {m_screen->black_pixel, 1};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, parent, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_conn, w);
        xcb_flush(m_conn);
        return w;
    }
    bool viewable(xcb_window_t w)
    {
        auto* a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return yes;
    }
    // The screen under a window, as a screenshot sees it: 32-bit pixels, blue in the low byte.
    std::vector<Rgb> screenshot(xcb_window_t w, int width, int height)
    {
        std::vector<Rgb> pixels;
        auto* where = xcb_translate_coordinates_reply(
            m_conn, xcb_translate_coordinates(m_conn, w, m_screen->root, 0, 0), nullptr);
        if (!where)
            return pixels;
        const int16_t x = where->dst_x, y = where->dst_y;
        std::free(where);
        for (int top = 0; top < height; top += 64) {
            const int rows = std::min(64, height - top);
            auto* image =
                xcb_get_image_reply(m_conn,
                                    xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, x,
                                                  int16_t(y + top), uint16_t(width), uint16_t(rows), ~0u),
                                    nullptr);
            if (!image || xcb_get_image_data_length(image) < width * rows * 4) {
                std::free(image);
                return {};
            }
            const uint8_t* p = xcb_get_image_data(image);
            for (int i = 0; i < width * rows; ++i)
                pixels.push_back(Rgb{p[i * 4 + 2], p[i * 4 + 1], p[i * 4]});
            std::free(image);
        }
        return pixels;
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_top = 0;
    CDecodeChannel* m_channel = nullptr;
};

struct WindowCase
{
    const char* name;
    int kind;
    int port;
    int width, height;
    int tolerance; // mean difference per colour channel allowed after scaling
};

class DisplayKindTest : public DisplayWindowTest, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(DisplayKindTest, TheWindowShowsTheDecodedPicture)
{
    const WindowCase c = GetParam();
    const int family = familyOf(c.kind);
    m_top = makeWindow(m_screen->root, 30, 40, c.width + 20, c.height + 20);
    const xcb_window_t surface = makeWindow(m_top, 10, 10, c.width, c.height);
    ASSERT_TRUE(waitUntil([&] { return viewable(surface); }));

    m_channel = CDecodeChannelPool::instance()->channel(c.port);
    ASSERT_NE(m_channel, nullptr);
    m_channel->SetWnd(surface);
    ASSERT_TRUE(m_channel->open(c.kind, kStreamModeRealTime));
    ASSERT_TRUE(m_channel->StartPreview());
    ASSERT_TRUE(feed(*m_channel, packetsFor(c.kind, subClip(), 50)));
    // Every packet decoded (an Annex-B stream keeps its last picture until the next one
    // starts) and every picture drawn: the last one stays on the screen.
    const uint64_t expected = c.kind == kPlayerHikvision ? 49 : 50;
    ASSERT_TRUE(waitUntil([&] {
        const PelkoPlayerDiagnostics d = diagnostics(family, c.port);
        return d.framesDecoded == expected && d.framesDrawn == expected;
    })) << "decoded "
        << diagnostics(family, c.port).framesDecoded << ", drawn " << diagnostics(family, c.port).framesDrawn;
    const PelkoPlayerDiagnostics d = diagnostics(family, c.port);
    EXPECT_EQ(d.displayConnected, 1);
    EXPECT_EQ(d.drawWidth, c.width);
    EXPECT_EQ(d.drawHeight, c.height);

    std::vector<uint8_t> picture(size_t(kSubWidth) * kSubHeight * 3);
    ASSERT_TRUE(
        PelkoPlayer_CopyLastFrameRgb(family, c.port, picture.data(), picture.size(), nullptr, nullptr));

    // A grid of samples away from the edges: the screen against the picture at the same place.
    // The player's connection and ours reach the server independently, so the screen is read
    // until the last picture has arrived there.
    double difference = 1e9;
    std::set<int> colours; // 3 bits a channel
    const bool matched = waitUntil(
        [&] {
            const std::vector<Rgb> screen = screenshot(surface, c.width, c.height);
            if (screen.size() != size_t(c.width) * size_t(c.height))
                return false;
            double sum = 0;
            int samples = 0;
            colours.clear();
            for (int gy = 1; gy < 16; ++gy) {
                for (int gx = 1; gx < 20; ++gx) {
                    const int x = gx * c.width / 20, y = gy * c.height / 16;
                    const Rgb s = screen[size_t(y) * size_t(c.width) + size_t(x)];
                    const int px = x * kSubWidth / c.width, py = y * kSubHeight / c.height;
                    const uint8_t* p = &picture[(size_t(py) * kSubWidth + size_t(px)) * 3];
                    sum += std::abs(s.r - p[0]) + std::abs(s.g - p[1]) + std::abs(s.b - p[2]);
                    samples += 3;
                    colours.insert((s.r >> 5) << 6 | (s.g >> 5) << 3 | (s.b >> 5));
                }
            }
            difference = sum / samples;
            return difference < c.tolerance;
        },
        std::chrono::seconds(3));
    EXPECT_TRUE(matched) << "mean difference per colour channel " << difference;
    // The camera's test pattern: many colours, not one flat fill.
    EXPECT_GE(colours.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DisplayKindTest,
    ::testing::Values(WindowCase{"OwnProtocol", kPlayerOwnProtocol, 0, kSubWidth, kSubHeight, 12},
                      WindowCase{"OwnProtocolLarger", kPlayerOwnProtocol, 1, 704, 576, 24},
                      WindowCase{"Hikvision", kPlayerHikvision, 256, kSubWidth, kSubHeight, 12},
                      WindowCase{"Dahua", kPlayerDahua, 319, kSubWidth, kSubHeight, 12}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelko::test
