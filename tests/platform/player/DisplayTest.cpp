// Pictures drawn into native X windows: the engine's own connection puts each picture into a
// window made here, and the window's pixels are read back with GetImage. Draws on an Xvfb of
// the test program's own; without one the tests fail.
#include "PlainDecoding.h"
#include "PlayerFixture.h"
#include "platform/player/dunmo/Dunmo.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OwnXServer.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace pelko::test {
namespace {

constexpr int kDunmo = PELKO_PLAYER_FAMILY_DUNMO;
constexpr uint32_t kStreamBuffer = 4096000;

class DisplayTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(haveDisplay()) << "no X display, and Xvfb did not start";
        m_conn = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_conn));
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        if (m_screen->root_depth != 24)
            GTEST_SKIP() << "the test reads 24-bit pixels";
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        if (m_conn) {
            for (xcb_window_t w : m_windows)
                xcb_destroy_window(m_conn, w);
            xcb_flush(m_conn);
            xcb_disconnect(m_conn);
        }
    }

    xcb_window_t createWindow(int width, int height, bool map = true, int x = 10, int y = 10)
    {
        return createWindowAs(xcb_generate_id(m_conn), width, height, map, x, y);
    }
    // A window under an id taken before (a player may have been given it already).
    xcb_window_t createWindowAs(xcb_window_t w, int width, int height, bool map = true, int x = 10,
                                int y = 10)
    {
        const uint32_t values[] = {m_screen->black_pixel};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_screen->root, int16_t(x), int16_t(y),
                          uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        m_windows.push_back(w);
        if (map)
            mapWindow(w);
        xcb_flush(m_conn);
        return w;
    }
    void mapWindow(xcb_window_t w)
    {
        xcb_map_window(m_conn, w);
        xcb_flush(m_conn);
        ASSERT_TRUE(waitUntil([&] {
            auto* a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            return viewable;
        }));
    }
    // The player asks for the window's visibility changes on a connection of its own, and the
    // server takes that in its own time: a window covered before then has nothing to tell.
    void waitForVisibilityInterest(xcb_window_t w)
    {
        ASSERT_TRUE(waitUntil([&] {
            auto* a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
            const bool followed = a && (a->all_event_masks & XCB_EVENT_MASK_VISIBILITY_CHANGE);
            std::free(a);
            return followed;
        }));
    }
    // Pixel of the window as the server holds it.
    Rgb pixel(xcb_window_t w, int x, int y)
    {
        auto* image = xcb_get_image_reply(
            m_conn, xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), 1, 1, ~0u),
            nullptr);
        Rgb rgb{-1, -1, -1};
        if (image && xcb_get_image_data_length(image) >= 4) {
            const uint8_t* p = xcb_get_image_data(image);
            rgb = Rgb{p[2], p[1], p[0]}; // 32-bit pixels, blue in the low byte
        }
        std::free(image);
        return rgb;
    }
    Rgb quadrantPixel(xcb_window_t w, int width, int height, int q)
    {
        return pixel(w, (q & 1) ? width * 3 / 4 : width / 4, (q & 2) ? height * 3 / 4 : height / 4);
    }
    // The engine sends pictures without waiting for the server to take them, and the server
    // serves its clients in turn: a pixel is read until it holds, or the deadline passes.
    Rgb settledQuadrant(xcb_window_t w, int width, int height, int q,
                        const std::function<bool(const Rgb&)>& holds)
    {
        Rgb got{};
        waitUntil([&] {
            got = quadrantPixel(w, width, height, q);
            return holds(got);
        });
        return got;
    }
    static bool near(const Rgb& a, const Rgb& b, int tolerance = 16)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    int playInto(int port, xcb_window_t window)
    {
        use(kDunmo, port);
        EXPECT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
        EXPECT_EQ(Dunmo_Play(port, window), 1);
        return port;
    }
    // Feeds the clip and waits until every picture decoded so far (total) was handled.
    void feedClip(int port, uint64_t total = kClipFrames)
    {
        const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
        ASSERT_TRUE(waitUntil([&] {
            const auto d = diagnostics(kDunmo, port);
            return d.framesDrawn + d.framesNotDrawn == total;
        }));
    }
    void feedPicture(int port, size_t index)
    {
        const auto framed = withPrivateHeader(subClip()[index], 25, kSubWidth, kSubHeight);
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_screen_t* m_screen = nullptr;
    std::vector<xcb_window_t> m_windows;
};

struct WindowSize
{
    const char* name;
    int width, height;
};

class DisplaySizeTest : public DisplayTest, public ::testing::WithParamInterface<WindowSize>
{
};

TEST_P(DisplaySizeTest, ThePictureFillsTheWindow)
{
    const WindowSize s = GetParam();
    const xcb_window_t window = createWindow(s.width, s.height);
    const int port = playInto(60, window);
    feedClip(port);
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDrawn, uint64_t(kClipFrames));
    EXPECT_GT(d.firstDecodedAtUs, 0);
    EXPECT_GE(d.firstDrawnAtUs, d.firstDecodedAtUs);
    EXPECT_EQ(d.drawWidth, s.width);
    EXPECT_EQ(d.drawHeight, s.height);
    EXPECT_EQ(d.displayConnected, 1);
    for (int q = 0; q < 4; ++q) {
        const Rgb want = quadrantColour(q);
        const Rgb got =
            settledQuadrant(window, s.width, s.height, q, [&](const Rgb& c) { return near(c, want); });
        EXPECT_NEAR(got.r, want.r, 16) << "quadrant " << q;
        EXPECT_NEAR(got.g, want.g, 16) << "quadrant " << q;
        EXPECT_NEAR(got.b, want.b, 16) << "quadrant " << q;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplaySizeTest,
                         ::testing::Values(WindowSize{"Same", kSubWidth, kSubHeight},
                                           WindowSize{"Larger", 704, 576}, WindowSize{"Smaller", 176, 144},
                                           WindowSize{"Wide", 800, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, DisplayRegionShowsOnlyThatPartOfThePicture)
{
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(61, window);
    // The bottom-left quadrant (blue) alone, scaled to the whole window; the rectangle is in the
    // client's frame space of 8192 by 8192, not in picture pixels.
    const DunmoRect rect{0, DUNMO_REGION_SPACE / 2, DUNMO_REGION_SPACE / 2, DUNMO_REGION_SPACE};
    ASSERT_EQ(Dunmo_SetDisplayRegion(port, 0, &rect, 0, 1), 1);
    feedClip(port);
    for (int q = 0; q < 4; ++q) {
        const Rgb got = settledQuadrant(window, kSubWidth, kSubHeight, q,
                                        [&](const Rgb& c) { return near(c, quadrantColour(2)); });
        EXPECT_NEAR(got.b, quadrantColour(2).b, 16) << "quadrant " << q;
        EXPECT_LT(got.r, 70) << "quadrant " << q;
    }
}

struct ColourCase
{
    const char* name;
    int brightness, contrast, saturation, hue;
    bool (*holds)(const Rgb& red); // what the red quadrant looks like then
    const char* expectation;
};

class DisplayColourTest : public DisplayTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(DisplayColourTest, ColourSettingsChangeTheDrawnPicture)
{
    const ColourCase c = GetParam();
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(62, window);
    ASSERT_EQ(Dunmo_SetColor(port, 0, c.brightness, c.contrast, c.saturation, c.hue), 1);
    feedClip(port);
    const Rgb red = settledQuadrant(window, kSubWidth, kSubHeight, 0, c.holds);
    EXPECT_TRUE(c.holds(red)) << c.expectation << ": got " << red.r << "," << red.g << "," << red.b;
    // The capture keeps the picture as decoded.
    std::vector<uint8_t> rgb(size_t(kSubWidth) * kSubHeight * 3);
    ASSERT_EQ(PelkoPlayer_CopyLastFrameRgb(kDunmo, port, rgb.data(), rgb.size(), nullptr, nullptr), 1);
    const uint8_t* p = &rgb[(size_t(kSubHeight / 4) * kSubWidth + kSubWidth / 4) * 3];
    EXPECT_NEAR(p[0], quadrantColour(0).r, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DisplayColourTest,
    ::testing::Values(
        ColourCase{"Neutral", 64, 64, 64, 64, [](const Rgb& c) { return c.r > 190 && c.g < 60 && c.b < 60; },
                   "red"},
        ColourCase{"Bright", 128, 64, 64, 64,
                   [](const Rgb& c) { return c.r > 240 && c.g > 120 && c.b > 120; },
                   "red lifted towards white"},
        ColourCase{"Dark", 0, 64, 64, 64, [](const Rgb& c) { return c.r < 110 && c.g < 10; },
                   "red pushed down"},
        ColourCase{"Grey", 64, 64, 0, 64,
                   [](const Rgb& c) { return std::abs(c.r - c.g) < 12 && std::abs(c.r - c.b) < 12; },
                   "no colour"},
        ColourCase{"Flat", 64, 0, 64, 64,
                   [](const Rgb& c) { return std::abs(c.r - c.g) < 12 && std::abs(c.r - c.b) < 12; },
                   "no contrast, one grey"},
        ColourCase{"HueTurned", 64, 64, 64, 128, [](const Rgb& c) { return c.r < c.g && c.r < c.b; },
                   "red turned to cyan"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ports' scalers share their contexts, and a window that closes leaves its shared memory to
// the next one drawn through the same connection (port 71 after 63): windows of one size and of
// another, with colour settings of their own, drawn at the same time and one after another, each
// show their own picture at their own size in their own colours.
TEST_F(DisplayTest, WindowsDrawnAtOnceKeepTheirOwnSizeAndColours)
{
    struct Window
    {
        int port, width, height, brightness, saturation;
        bool (*holds)(const Rgb& red);
        const char* expectation;
        xcb_window_t id = 0;
    };
    const auto red = [](const Rgb& c) { return c.r > 190 && c.g < 60 && c.b < 60; };
    const auto dark = [](const Rgb& c) { return c.r < 110 && c.g < 10; };
    const auto grey = [](const Rgb& c) { return std::abs(c.r - c.g) < 12 && std::abs(c.r - c.b) < 12; };
    std::vector<Window> windows = {
        {63, 240, 135, 64, 64, red, "red"},       {64, 240, 135, 0, 64, dark, "red pushed down"},
        {65, 240, 135, 64, 64, red, "red"},       {66, 176, 144, 64, 64, red, "red"},
        {71, 240, 135, 64, 0, grey, "no colour"},
    };
    // Side by side, none covering another.
    const auto open = [&](Window& w, int slot) {
        w.id = createWindow(w.width, w.height, true, 10 + slot * 250, 10);
        playInto(w.port, w.id);
        ASSERT_EQ(Dunmo_SetColor(w.port, 0, w.brightness, 64, w.saturation, 64), 1);
    };
    const auto check = [&](const Window& w) {
        const auto d = diagnostics(kDunmo, w.port);
        EXPECT_EQ(d.framesDrawn, uint64_t(kClipFrames)) << "port " << w.port;
        EXPECT_EQ(d.drawWidth, w.width) << "port " << w.port;
        EXPECT_EQ(d.drawHeight, w.height) << "port " << w.port;
        EXPECT_EQ(d.sharedMemory, 1) << "port " << w.port;
        const Rgb got = settledQuadrant(w.id, w.width, w.height, 0, w.holds);
        EXPECT_TRUE(w.holds(got)) << "port " << w.port << ", " << w.expectation << ": got " << got.r << ","
                                  << got.g << "," << got.b;
        if (w.saturation == 64 && w.brightness == 64) {
            const Rgb blue = settledQuadrant(w.id, w.width, w.height, 2,
                                             [&](const Rgb& c) { return near(c, quadrantColour(2)); });
            EXPECT_TRUE(near(blue, quadrantColour(2))) << "port " << w.port;
        }
    };
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    // All but the last at once.
    for (size_t i = 0; i + 1 < windows.size(); ++i)
        open(windows[i], int(i));
    for (size_t i = 0; i + 1 < windows.size(); ++i)
        ASSERT_EQ(Dunmo_InputData(windows[i].port, framed.data(), uint32_t(framed.size())), 1);
    for (size_t i = 0; i + 1 < windows.size(); ++i) {
        ASSERT_TRUE(waitUntil([&] {
            return diagnostics(kDunmo, windows[i].port).framesDrawn >= kClipFrames;
        })) << "port "
            << windows[i].port;
        check(windows[i]);
    }
    // One closes; a window of the same size opens after it, with settings of its own.
    ASSERT_EQ(Dunmo_CloseStream(windows[0].port), 1);
    Window& last = windows.back();
    open(last, int(windows.size()) - 1);
    feedClip(last.port);
    check(last);
}

TEST_F(DisplayTest, HiddenWindowIsNotDrawnUntilShown)
{
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight, false);
    const int port = playInto(63, window);
    feedClip(port);
    auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDrawn, 0u);
    EXPECT_EQ(d.framesNotDrawn, uint64_t(kClipFrames));
    EXPECT_EQ(d.framesDecoded, uint64_t(kClipFrames));
    mapWindow(window);
    // The renderer looks at the window again within a fifth of a second; a refresh then draws
    // the last picture.
    ASSERT_TRUE(waitUntil([&] {
        Dunmo_RefreshPlay(port);
        return diagnostics(kDunmo, port).framesDrawn > 0;
    }));
    const Rgb got = settledQuadrant(window, kSubWidth, kSubHeight, 3,
                                    [&](const Rgb& c) { return near(c, quadrantColour(3)); });
    EXPECT_NEAR(got.g, quadrantColour(3).g, 16);
}

TEST_F(DisplayTest, CoveredWindowIsNotDrawnUntilUncovered)
{
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(66, window);
    size_t next = 0;
    feedPicture(port, next++);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDrawn == 1; }));
    // Live pictures go on, one every few polls, while another window is put over the whole of it;
    // the clip starts again from its key picture for as long as the server takes to tell.
    int polls = 0;
    const auto feedNow = [&] {
        if (++polls % 5 == 0)
            feedPicture(port, next++ % subClip().size());
    };
    waitForVisibilityInterest(window);
    createWindow(kSubWidth, kSubHeight);
    ASSERT_TRUE(waitUntil([&] {
        feedNow();
        return diagnostics(kDunmo, port).framesNotDrawn > 0;
    }));
    const uint64_t drawn = diagnostics(kDunmo, port).framesDrawn;
    for (int i = 0; i < 5; ++i)
        feedPicture(port, next++ % subClip().size());
    ASSERT_TRUE(waitUntil([&] {
        const auto d = diagnostics(kDunmo, port);
        return d.framesDrawn + d.framesNotDrawn == next;
    }));
    EXPECT_EQ(diagnostics(kDunmo, port).framesDrawn, drawn);

    xcb_unmap_window(m_conn, m_windows.back());
    xcb_flush(m_conn);
    EXPECT_TRUE(waitUntil([&] {
        feedNow();
        return diagnostics(kDunmo, port).framesDrawn > drawn;
    }));
}

// A window given to the player before its maker's request reached the server (the program makes
// it on a connection of its own) is looked for again, and drawn once it is there.
TEST_F(DisplayTest, AWindowNotYetOnTheServerIsDrawnOnceItIs)
{
    const xcb_window_t window = xcb_generate_id(m_conn); // not made yet
    const int port = playInto(62, window);
    feedPicture(port, 0);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesNotDrawn > 0; }));
    EXPECT_EQ(diagnostics(kDunmo, port).framesDrawn, 0u);
    createWindowAs(window, kSubWidth, kSubHeight);
    ASSERT_TRUE(waitUntil([&] {
        Dunmo_RefreshPlay(port);
        return diagnostics(kDunmo, port).framesDrawn > 0;
    }));
}

// Port 74 draws through port 66's connection (the tests before used it too) and keeps it busy:
// the first picture of 66's window waits there to be written with the next ones. The window,
// covered right after that picture, is still seen covered: its request for visibility changes
// did not wait with the picture.
TEST_F(DisplayTest, WindowCoveredWhileItsFirstPictureWaitsIsSeenCovered)
{
    const xcb_window_t busyWindow = createWindow(kSubWidth, kSubHeight, true, 400, 10);
    const int busy = playInto(74, busyWindow);
    size_t busyNext = 0;
    const auto keepBusy = [&] {
        for (int i = 0; i < 2; ++i)
            feedPicture(busy, busyNext++ % subClip().size());
    };
    keepBusy();
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, busy).framesDrawn >= 2; }));
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(66, window);
    size_t next = 0;
    keepBusy();
    feedPicture(port, next++);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDrawn == 1; }));
    waitForVisibilityInterest(window);
    createWindow(kSubWidth, kSubHeight); // over the whole of it
    int polls = 0;
    EXPECT_TRUE(waitUntil([&] {
        if (++polls % 5 == 0) {
            keepBusy();
            feedPicture(port, next++ % subClip().size());
        }
        return diagnostics(kDunmo, port).framesNotDrawn > 0;
    }));
}

TEST_F(DisplayTest, RenderOffStopsDrawingButNotDecoding)
{
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(64, window);
    const int32_t off = 0;
    ASSERT_EQ(Dunmo_SetRenderOption(port, DUNMO_RENDER_ENABLE, &off), 1);
    feedClip(port);
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.framesDrawn, 0u);
    EXPECT_EQ(d.framesDecoded, uint64_t(kClipFrames));
    EXPECT_EQ(pixel(window, kSubWidth / 4, kSubHeight / 4).r, 0); // still the black background
}

TEST_F(DisplayTest, AWindowThatGoesAwayOnlyStopsTheDrawing)
{
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(65, window);
    feedClip(port);
    ASSERT_EQ(diagnostics(kDunmo, port).framesDrawn, uint64_t(kClipFrames));
    xcb_destroy_window(m_conn, window);
    xcb_flush(m_conn);
    m_windows.clear();
    // Fed on: the engine notices within a fifth of a second that the window is gone, stops
    // drawing and goes on decoding.
    size_t next = 0;
    ASSERT_TRUE(waitUntil([&] {
        const auto framed =
            withPrivateHeader(subClip()[next++ % subClip().size()], 25, kSubWidth, kSubHeight);
        Dunmo_InputData(port, framed.data(), uint32_t(framed.size()));
        return diagnostics(kDunmo, port).framesNotDrawn >= 5;
    }));
    while (next % subClip().size() != 0)
        feedPicture(port, next++ % subClip().size());
    const uint64_t decodedBefore = uint64_t(kClipFrames) + next;
    // A picture is counted decoded before its drawing (or not) is: wait for both counts.
    ASSERT_TRUE(waitUntil([&] {
        const auto d = diagnostics(kDunmo, port);
        return d.framesDecoded == decodedBefore && d.framesDrawn + d.framesNotDrawn == d.framesDecoded;
    }));
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.decodeErrors, 0u);
    EXPECT_EQ(d.framesDrawn + d.framesNotDrawn, d.framesDecoded);
    // A new window takes over.
    const xcb_window_t other = createWindow(kSubWidth, kSubHeight);
    ASSERT_EQ(Dunmo_Play(port, other), 1);
    const uint64_t drawnBefore = d.framesDrawn;
    feedClip(port, decodedBefore + kClipFrames);
    EXPECT_EQ(diagnostics(kDunmo, port).framesDrawn, drawnBefore + kClipFrames);
    const Rgb got = settledQuadrant(other, kSubWidth, kSubHeight, 0,
                                    [&](const Rgb& c) { return near(c, quadrantColour(0)); });
    EXPECT_NEAR(got.r, quadrantColour(0).r, 16);
}

TEST_F(DisplayTest, TheFirstPictureShowsInAFreshWindow)
{
    // One picture only: the window's first is not held back for an answer of the server's, and is
    // not lost while its shared memory is being attached.
    const xcb_window_t window = createWindow(272, 153);
    const int port = playInto(67, window);
    feedPicture(port, 0);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDrawn == 1; }));
    EXPECT_EQ(diagnostics(kDunmo, port).sharedMemory, 1);
    for (int q = 0; q < 4; ++q) {
        const Rgb got =
            settledQuadrant(window, 272, 153, q, [&](const Rgb& c) { return near(c, quadrantColour(q)); });
        EXPECT_TRUE(near(got, quadrantColour(q)))
            << "quadrant " << q << ": got " << got.r << "," << got.g << "," << got.b;
    }
}

// Ports 68, 76 and 84 draw through one of the engine's connections, all opening at once.
TEST_F(DisplayTest, PortsSharingAConnectionAllDraw)
{
    struct Window
    {
        int port, width, height;
        xcb_window_t id = 0;
    };
    std::vector<Window> windows = {{68, 240, 135}, {76, 256, 144}, {84, 240, 135}};
    for (size_t i = 0; i < windows.size(); ++i) {
        windows[i].id = createWindow(windows[i].width, windows[i].height, true, 10 + int(i) * 270, 200);
        playInto(windows[i].port, windows[i].id);
    }
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    for (const Window& w : windows)
        ASSERT_EQ(Dunmo_InputData(w.port, framed.data(), uint32_t(framed.size())), 1);
    for (const Window& w : windows) {
        ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, w.port).framesDrawn >= kClipFrames; }))
            << "port " << w.port;
        EXPECT_EQ(diagnostics(kDunmo, w.port).sharedMemory, 1) << "port " << w.port;
        for (int q = 0; q < 4; ++q) {
            const Rgb got = settledQuadrant(w.id, w.width, w.height, q,
                                            [&](const Rgb& c) { return near(c, quadrantColour(q)); });
            EXPECT_TRUE(near(got, quadrantColour(q))) << "port " << w.port << ", quadrant " << q;
        }
    }
}

PelkoPlayerEngineCounters engineCounters()
{
    PelkoPlayerEngineCounters c{};
    EXPECT_EQ(PelkoPlayer_GetEngineCounters(&c), 1);
    return c;
}

// Ports 73, 81 and 89 draw through one of the engine's connections: pictures coming close after
// each other are written to the server together, and the last ones still reach the windows when
// no further picture follows.
TEST_F(DisplayTest, PicturesOfOneConnectionAreWrittenTogether)
{
    std::vector<std::pair<int, xcb_window_t>> windows;
    for (int i = 0; i < 3; ++i) {
        const xcb_window_t window = createWindow(211, 94, true, 10 + i * 230, 400);
        windows.emplace_back(playInto(73 + 8 * i, window), window);
    }
    const PelkoPlayerEngineCounters before = engineCounters();
    const auto framed = privateStream(subClip(), kSubWidth, kSubHeight);
    for (const auto& [port, window] : windows)
        ASSERT_EQ(Dunmo_InputData(port, framed.data(), uint32_t(framed.size())), 1);
    for (const auto& [port, window] : windows)
        ASSERT_TRUE(waitUntil([&, port = port] {
            return diagnostics(kDunmo, port).framesDrawn == kClipFrames;
        })) << "port "
            << port;
    ASSERT_TRUE(waitUntil([] { return engineCounters().unflushedPictures == 0; }));
    const PelkoPlayerEngineCounters after = engineCounters();
    const uint64_t puts = after.picturesPut - before.picturesPut;
    EXPECT_EQ(puts, uint64_t(3 * kClipFrames));
    EXPECT_LT(after.flushes - before.flushes, puts) << "every picture was written on its own";
    for (const auto& [port, window] : windows) {
        for (int q = 0; q < 4; ++q) {
            const Rgb got =
                settledQuadrant(window, 211, 94, q, [&](const Rgb& c) { return near(c, quadrantColour(q)); });
            EXPECT_TRUE(near(got, quadrantColour(q))) << "port " << port << ", quadrant " << q;
        }
    }
}

// Ports 72 and 80 draw through one of the engine's connections, their pictures coming together
// as a device's channels' do: the thread that draws the second writes both at once, instead of the
// first going alone and the second being left to the flusher.
TEST_F(DisplayTest, PicturesOfWindowsOfOneConnectionComingTogetherGoInOneWrite)
{
    // Every picture decoded and drawn by the thread that gives it, as a device's thread does.
    setenv("PELKO_PLAYER_INLINE_SHARE", "100", 1);
    struct Unset
    {
        ~Unset() { unsetenv("PELKO_PLAYER_INLINE_SHARE"); }
    } unset;
    std::vector<std::pair<int, xcb_window_t>> windows;
    for (int i = 0; i < 2; ++i) {
        const xcb_window_t window = createWindow(211, 94, true, 10 + i * 230, 520);
        const int port = use(kDunmo, 72 + 8 * i);
        ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
        ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
        ASSERT_EQ(Dunmo_Play(port, window), 1);
        windows.emplace_back(port, window);
    }
    constexpr size_t kRounds = 20;
    const auto feedRound = [&](size_t n) {
        for (const auto& [port, window] : windows)
            feedPicture(port, n);
        for (const auto& [port, window] : windows)
            ASSERT_TRUE(waitUntil([&, port = port] {
                return diagnostics(kDunmo, port).framesDrawn == n + 1;
            })) << "port "
                << port << ", picture " << n;
        ASSERT_TRUE(waitUntil([] { return engineCounters().unflushedPictures == 0; }));
    };
    feedRound(0);
    const PelkoPlayerEngineCounters before = engineCounters();
    for (size_t n = 1; n <= kRounds; ++n)
        feedRound(n);
    const PelkoPlayerEngineCounters after = engineCounters();
    EXPECT_EQ(after.picturesPut - before.picturesPut, 2 * kRounds);
    // One write a round (a round the machine held up long enough that the first window's picture
    // no longer expected the second's goes in two).
    EXPECT_LE(after.flushes - before.flushes, kRounds * 3 / 2)
        << "flusher woken " << after.flusherWakes - before.flusherWakes << " times";
    for (const auto& [port, window] : windows) {
        const Rgb got =
            settledQuadrant(window, 211, 94, 0, [&](const Rgb& c) { return near(c, quadrantColour(0)); });
        EXPECT_TRUE(near(got, quadrantColour(0))) << "port " << port;
    }
}

// A picture every now and then, as one camera sends them: each reaches the server on its own (at
// once, or by the flusher soon after), and the answer that says the server is done with a half of
// the shared memory is read from what came in already, not waited for.
TEST_F(DisplayTest, PicturesOneByOneAreEachWrittenAndTheirFencesAreNotWaitedFor)
{
    const xcb_window_t window = createWindow(240, 135);
    const int port = playInto(70, window);
    feedPicture(port, 0);
    ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDrawn == 1; }));
    constexpr size_t kPictures = 12;
    const PelkoPlayerEngineCounters before = engineCounters();
    for (size_t p = 1; p <= kPictures; ++p) {
        // The gap: the test's own round trip after the server has shown the picture before.
        const Rgb shown =
            settledQuadrant(window, 240, 135, 0, [&](const Rgb& c) { return near(c, quadrantColour(0)); });
        ASSERT_TRUE(near(shown, quadrantColour(0))) << "picture " << p - 1;
        ASSERT_TRUE(waitUntil([] { return engineCounters().unflushedPictures == 0; }));
        feedPicture(port, p);
        ASSERT_TRUE(waitUntil([&] { return diagnostics(kDunmo, port).framesDrawn == p + 1; }))
            << "picture " << p;
    }
    // The last picture's write may still be on its way (the flusher counts it once written).
    EXPECT_TRUE(waitUntil([&] { return engineCounters().flushes - before.flushes >= kPictures; }));
    const PelkoPlayerEngineCounters after = engineCounters();
    EXPECT_EQ(after.picturesPut - before.picturesPut, kPictures);
    // Most answers are in when asked for (a busy server may still owe one now and then).
    EXPECT_LT(after.repliesWaited - before.repliesWaited, kPictures / 2);
}

// A window's pictures one by one, each written before the next comes, as a camera sends them:
// what the window's way costs the heap beyond decoding. A fence goes with every other write and
// serves both pictures before it (xcb allocates twice for it), and the window's size and
// visibility are asked a few times a second: under two allocations a picture, where an answer
// read for every picture cost three or more.
TEST_F(DisplayTest, AWindowsPicturesCostTheHeapLittleBeyondTheirDecoding)
{
    if (!kAllocationsCounted)
        GTEST_SKIP() << "allocations are not counted under a sanitizer";
    // Every picture decoded and drawn by the thread that gives it.
    setenv("PELKO_PLAYER_INLINE_SHARE", "100", 1);
    struct Unset
    {
        ~Unset() { unsetenv("PELKO_PLAYER_INLINE_SHARE"); }
    } unset;
    // Two spans of the same 50 pictures past the decoder's set-up; the lower count is taken (what
    // the engine does once in a while falls in one, what it does per picture in both).
    constexpr size_t kSpan = kClipFrames;
    constexpr size_t kFrom[2] = {25, 25 + kSpan};
    constexpr size_t kPictures = 25 + 2 * kSpan;
    std::vector<std::vector<uint8_t>> framed;
    for (size_t n = 0; n < kPictures; ++n)
        framed.push_back(withPrivateHeader(clipPicture(n), 25, kSubWidth, kSubHeight));
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = use(kDunmo, 79);
    ASSERT_EQ(Dunmo_OpenStream(port, nullptr, 0, kStreamBuffer), 1);
    ASSERT_EQ(Dunmo_SetStreamOpenMode(port, DUNMO_STREAM_REALTIME), 1);
    ASSERT_EQ(Dunmo_Play(port, window), 1);
    uint64_t counted[2] = {};
    const PelkoPlayerEngineCounters before = engineCounters();
    for (size_t n = 0; n < kPictures; ++n) {
        const uint64_t start = processAllocations();
        ASSERT_EQ(Dunmo_InputData(port, framed[n].data(), uint32_t(framed[n].size())), 1);
        ASSERT_TRUE(waitUntil([&] {
            const PelkoPlayerEngineCounters c = engineCounters();
            return diagnostics(kDunmo, port).framesDrawn == n + 1 && c.pendingTurns == 0 &&
                   c.unflushedPictures == 0;
        })) << "picture "
            << n;
        for (size_t s = 0; s < 2; ++s)
            if (n >= kFrom[s] && n < kFrom[s] + kSpan)
                counted[s] += processAllocations() - start;
    }
    const PelkoPlayerEngineCounters after = engineCounters();
    EXPECT_EQ(after.picturesPut - before.picturesPut, kPictures);
    EXPECT_EQ(diagnostics(kDunmo, port).sharedMemory, 1);
    const uint64_t plain = plainAllocations(kPictures, kFrom[0], kSpan, threadAllocations);
    const uint64_t player = std::min(counted[0], counted[1]);
    EXPECT_LT(player, plain + 2 * kSpan)
        << "the window's " << counted[0] << " and " << counted[1] << " heap allocations for " << kSpan
        << " pictures against plain decoding's " << plain << "; fences " << after.fences - before.fences;
    const Rgb got = settledQuadrant(window, kSubWidth, kSubHeight, 0,
                                    [&](const Rgb& c) { return near(c, quadrantColour(0)); });
    EXPECT_TRUE(near(got, quadrantColour(0)));
}

struct RefusalCase
{
    const char* name;
    const char* refused; // what the server is made to refuse
    int sharedMemory;    // whether shared memory is still used after
};

class DisplayRefusalTest : public DisplayTest, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    void TearDown() override
    {
        unsetenv("PELKO_PLAYER_TEST_SHM_REFUSED");
        DisplayTest::TearDown();
    }
};

// The server is not asked whether it took a window's shared memory before the first picture goes
// out; when it did not, the pictures after it still show, through other memory or the plain pixels.
TEST_P(DisplayRefusalTest, AWindowWhoseSharedMemoryIsRefusedIsStillDrawn)
{
    const RefusalCase c = GetParam();
    setenv("PELKO_PLAYER_TEST_SHM_REFUSED", c.refused, 1);
    const xcb_window_t window = createWindow(304, 171);
    const int port = playInto(69, window);
    feedClip(port);
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.sharedMemory, c.sharedMemory);
    EXPECT_EQ(d.framesDrawn, uint64_t(kClipFrames));
    for (int q = 0; q < 4; ++q) {
        const Rgb got =
            settledQuadrant(window, 304, 171, q, [&](const Rgb& c) { return near(c, quadrantColour(q)); });
        EXPECT_TRUE(near(got, quadrantColour(q)))
            << "quadrant " << q << ": got " << got.r << "," << got.g << "," << got.b;
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, DisplayRefusalTest,
                         ::testing::Values(RefusalCase{"MemoryFiles", "fd", 1},
                                           RefusalCase{"AnyMemory", "all", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The switch holds for windows opened after it is set, on a connection made before it too (port
// 66 shares its connection with the colour tests when the program runs whole).
TEST_F(DisplayTest, DrawsInStripsWithoutSharedMemory)
{
    setenv("PELKO_PLAYER_NO_SHM", "1", 1);
    struct Unset
    {
        ~Unset() { unsetenv("PELKO_PLAYER_NO_SHM"); }
    } unset;
    const xcb_window_t window = createWindow(kSubWidth, kSubHeight);
    const int port = playInto(66, window);
    feedClip(port);
    const auto d = diagnostics(kDunmo, port);
    EXPECT_EQ(d.sharedMemory, 0);
    EXPECT_EQ(d.framesDrawn, uint64_t(kClipFrames));
    for (int q = 0; q < 4; ++q) {
        const Rgb got = settledQuadrant(window, kSubWidth, kSubHeight, q,
                                        [&](const Rgb& c) { return near(c, quadrantColour(q)); });
        EXPECT_NEAR(got.b, quadrantColour(q).b, 16) << "quadrant " << q;
    }
}

// Each test program draws on a server of its own, whatever DISPLAY named: a second one started
// while the first runs and DISPLAY names the first (as another program would be) gets a display
// of its own.
TEST(OwnXServerTest, ProgramsNeverShareADisplay)
{
    const char* displayBefore = std::getenv("DISPLAY");
    const std::string savedDisplay = displayBefore ? displayBefore : "";
    const char* ownBefore = std::getenv(kOwnDisplayVariable);
    const std::string savedOwn = ownBefore ? ownBefore : "";
    std::string first, second;
    {
        OwnXServer a, b;
        ASSERT_TRUE(a.start());
        first = std::getenv("DISPLAY");
        ASSERT_TRUE(b.start());
        second = std::getenv("DISPLAY");
        EXPECT_EQ(std::getenv(kOwnDisplayVariable), second);
    }
    setenv("DISPLAY", savedDisplay.c_str(), 1);
    setenv(kOwnDisplayVariable, savedOwn.c_str(), 1);
    EXPECT_NE(first, second);
}

} // namespace
} // namespace pelko::test
