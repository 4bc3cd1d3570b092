/*
 * Gives live view a surface to draw on and reports what the player did. The window command asks
 * the shared NativeWindows for an X window, falls back to a made-up handle when that gives 0, and
 * binds the result to a play window of the library. The X connection is opened by the first window
 * that needs it and reused by later ones. The other two commands print the player's counters for a
 * port and set a simulated device online or offline.
 */
#include "tools/pelkoctl/LiveView.h"

#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "platform/devsim/DevSim.h"
#include "tools/pelkoctl/Output.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <xcb/xcb.h>

namespace pelkoctl {

namespace {

// The X connection of the windows pelkoctl opens; it lives until the process ends, so the
// windows stay on screen while the library draws into them.
class NativeWindows
{
public:
    ~NativeWindows()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // A new shown window, or 0 when there is no display.
    uintptr_t create(int width, int height)
    {
        // Held across connect as well, so two callers can't each open a connection.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!connect())
            return 0;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_screen->black_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, window);
        // xcb only queues requests; without the flush the server might not know the window yet
        // when its id is handed to the library.
        xcb_flush(m_connection);
        return window;
    }

private:
    bool connect()
    {
        // A failed attempt leaves both members null, so the next window command tries again.
        if (m_connection)
            return true;
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, and that object has to be released with
        // xcb_disconnect too.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        m_connection = connection;
        // Takes the first screen, whatever screen DISPLAY names. The pointer leads into the
        // connection's own data and must not be used after a disconnect.
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        return true;
    }

    std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

NativeWindows& nativeWindows()
{
    static NativeWindows windows;
    return windows;
}

// Stand-in handles when there is no display: distinct per window, never an X id in use.
constexpr uintptr_t kDummyHandleBase = 0x7f000000;

} // namespace

const std::vector<CommandDef>& liveViewCommands()
{
    static const std::vector<CommandDef> commands = {
        {"window", "<window> [width height]",
         [](const Args& a) {
             const int window = a.i(0);
             uintptr_t handle = nativeWindows().create(a.iOr(1, 352), a.iOr(2, 288));
             const bool native = handle != 0;
             // Window 3, for example, gets 0x7f000003, printed below as 2130706435.
             if (!native)
                 handle = kDummyHandleBase + uintptr_t(window);
             Output::instance().line("WINDOW " + std::to_string(window) + (native ? " native " : " dummy ") +
                                     std::to_string(handle));
             return Pelko_Client_CreatePlayWindow(window, handle, 0);
         }},
        {"portstats", "<port>",
         [](const Args& a) {
             PelkoPlayerDiagnostics d{};
             const int result = PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, a.i(0), &d);
             // The PORT line appears for a result of 1; otherwise the script gets the result
             // alone.
             if (result == 1)
                 Output::instance().line(
                     "PORT " + std::to_string(a.i(0)) +
                     " source=" + std::to_string(PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, a.i(0))) +
                     " decoded=" + std::to_string(d.framesDecoded) + " drawn=" +
                     std::to_string(d.framesDrawn) + " dropped=" + std::to_string(d.framesDropped) +
                     " size=" + std::to_string(d.width) + "x" + std::to_string(d.height));
             return result;
         }},
        {"devonline", "<deviceId> <0|1>",
         [](const Args& a) {
             devsim::World::instance().setOnline(a.i(0), a.i(1) != 0);
             return 1;
         }},
    };
    return commands;
}

} // namespace pelkoctl
