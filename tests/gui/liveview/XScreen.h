#pragma once
// What the X screen shows, the library's pictures in the native render frames included: the
// root window's pixels, as a screenshot would have them, read over a connection of our own.
#include <QRect>
#include <QSet>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace lvtest {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

class XScreen
{
public:
    XScreen()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(m_conn))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    }
    ~XScreen() { xcb_disconnect(m_conn); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool usable() const { return m_screen && m_screen->root_depth == 24; }

    // Pixels of a global rectangle, row by row; empty when the server does not answer.
    std::vector<Rgb> grab(const QRect& r) const
    {
        std::vector<Rgb> out;
        auto* image = xcb_get_image_reply(m_conn,
                                          xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root,
                                                        int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                                                        uint16_t(r.height()), ~0u),
                                          nullptr);
        if (image && xcb_get_image_data_length(image) >= r.width() * r.height() * 4) {
            const uint8_t* p = xcb_get_image_data(image);
            for (int i = 0; i < r.width() * r.height(); ++i)
                out.push_back(Rgb{p[i * 4 + 2], p[i * 4 + 1], p[i * 4]});
        }
        std::free(image);
        return out;
    }

    // How many different colours (3 bits a channel) a grid of samples over the rectangle finds. A
    // camera's picture has many; the idle picture and an unpainted window a few at most.
    int colours(const QRect& r) const
    {
        const std::vector<Rgb> pixels = grab(r);
        if (pixels.size() != size_t(r.width()) * size_t(r.height()))
            return -1;
        QSet<int> seen;
        for (int gy = 1; gy < 12; ++gy) {
            for (int gx = 1; gx < 12; ++gx) {
                const Rgb& s =
                    pixels[size_t(gy * r.height() / 12) * size_t(r.width()) + size_t(gx * r.width() / 12)];
                seen.insert((s.r >> 5) << 6 | (s.g >> 5) << 3 | (s.b >> 5));
            }
        }
        return int(seen.size());
    }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

} // namespace lvtest
