#include "tests/support/OwnDesktop.h"

#include "tests/support/OwnXServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

extern char** environ;

namespace pelko::test {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r)
{
    return Reply<T>(r, &std::free);
}

xcb_connection_t* connection()
{
    static xcb_connection_t* c = [] {
        xcb_connection_t* opened = xcb_connect(nullptr, nullptr);
        return opened;
    }();
    return c;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_atom_t atom(const char* name)
{
    auto r = reply(xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<quint32> windowProperty(xcb_window_t window, const char* name, xcb_atom_t type)
{
    auto r = reply(xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 1024), nullptr));
    std::vector<quint32> values;
    if (!r || r->format != 32)
        return values;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    values.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
    return values;
}

bool hasProperty(xcb_window_t window, const char* name)
{
    auto r = reply(xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window, atom(name), XCB_ATOM_ANY, 0, 1), nullptr));
    return r && r->type != XCB_ATOM_NONE;
}

std::vector<xcb_window_t> childrenOf(xcb_window_t window, xcb_window_t* parent = nullptr)
{
    auto r = reply(xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr));
    std::vector<xcb_window_t> children;
    if (!r)
        return children;
    if (parent)
        *parent = r->parent;
    const xcb_window_t* first = xcb_query_tree_children(r.get());
    children.assign(first, first + xcb_query_tree_children_length(r.get()));
    return children;
}

bool viewable(xcb_window_t window)
{
    auto r = reply(xcb_get_window_attributes_reply(connection(),
                                                   xcb_get_window_attributes(connection(), window), nullptr));
    return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The client window inside a child of the root: under a window manager the child is its frame,
// and the client is the window in it that carries WM_STATE; a bare server's child (and a window
// the manager does not manage, such as a tool tip) is its own client.
xcb_window_t clientIn(xcb_window_t top)
{
    if (hasProperty(top, "WM_STATE"))
        return top;
    std::vector<xcb_window_t> pending = childrenOf(top);
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        if (hasProperty(w, "WM_STATE"))
            return w;
        const std::vector<xcb_window_t> more = childrenOf(w);
        pending.insert(pending.end(), more.begin(), more.end());
    }
    return top;
}

QRect rootGeometry(xcb_window_t window)
{
    auto g = reply(xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr));
    if (!g)
        return {};
    auto t = reply(xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr));
    if (!t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

// The window manager of the program's desktop, ended at the program's end. It runs in a process
// group of its own (the manager and, for metacity, the session bus it was started with), which is
// ended whole by the group's id.
struct WindowManager
{
    pid_t pid = -1;
    // The settings folder made for the manager (icewm's), removed after it ended.
    std::string settingsFolder;
    ~WindowManager()
    {
        if (pid > 0) {
            kill(-pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!settingsFolder.empty())
            std::filesystem::remove_all(settingsFolder);
    }
};

WindowManager& windowManager()
{
    static WindowManager manager;
    return manager;
}

// The manager names its check window on the root (EWMH) before it takes the requests to map
// windows: it is ready once it has framed a window of ours, which is then taken away again. A map
// made before it took them is not its to frame, so the probe is mapped again. running() says
// whether the manager may still come.
bool probeUntilFramed(std::chrono::milliseconds deadline, const std::function<bool()>& running)
{
    const xcb_window_t probe = xcb_generate_id(connection());
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, probe, root(), 0, 0, 16, 16, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    bool ready = false;
    int turns = 0;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!ready && std::chrono::steady_clock::now() < end && running()) {
        if (turns++ % 25 == 0) {
            xcb_unmap_window(connection(), probe);
            xcb_map_window(connection(), probe);
            xcb_flush(connection());
        }
        xcb_window_t parent = XCB_NONE;
        childrenOf(probe, &parent);
        ready = parent != XCB_NONE && parent != root() && hasProperty(probe, "WM_STATE");
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    xcb_destroy_window(connection(), probe);
    xcb_flush(connection());
    return ready;
}

// How a manager is started: openbox alone; metacity, a GNOME program, and marco, MATE's (with its
// compositor on), inside a session bus of their own (dbus-run-session), as a desktop session gives
// them one; icewm with its taskbar, as it starts by default; JWM with its tray of tasks; kwin_x11
// (by hand only) in a session bus too. Each takes its settings from the package's
// defaults: the user's home holds none here, and a test never reads a developer's own (metacity's
// and marco's settings are held in memory, not in the user's dconf database; icewm, JWM and kwin
// read a folder of the test's own). None starts the accessibility bus.
struct ManagerCommand
{
    std::vector<std::string> argv;
    std::vector<std::string> environment;
};

// An empty settings folder of the manager's own, removed after it ended.
std::string managerSettingsFolder(const std::string& name)
{
    std::string folder = (std::filesystem::temp_directory_path() / ("pelko-" + name + "-XXXXXX")).string();
    if (!mkdtemp(folder.data()))
        return std::string();
    windowManager().settingsFolder = folder;
    return folder;
}

// icewm's own settings folder: the package's defaults, with the taskbar a user of it has.
std::string icewmSettingsFolder()
{
    const std::string folder = managerSettingsFolder("icewm");
    if (!folder.empty())
        std::ofstream(folder + "/preferences") << "ShowTaskBar=1\n";
    return folder;
}

// JWM's own settings file: its package's look and a tray along the bottom of the screen with the
// task list, as a user of it has, without the programs the package's file starts in its tray.
std::string jwmSettingsFile()
{
    const std::string folder = managerSettingsFolder("jwm");
    if (folder.empty())
        return std::string();
    const std::string file = folder + "/jwmrc";
    std::ofstream(file) << R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="-1" height="25" autohide="off">
        <Pager labeled="true"/>
        <TaskList maxwidth="256"/>
        <Dock/>
    </Tray>
    <WindowStyle decorations="motif">
        <Width>4</Width>
        <Foreground>#FFFFFF</Foreground>
        <Background>#555555</Background>
        <Active>
            <Foreground>#FFFFFF</Foreground>
            <Background>#0077CC</Background>
        </Active>
    </WindowStyle>
    <FocusModel>click</FocusModel>
    <Desktops width="1" height="1"/>
</JWM>
)";
    return file;
}

ManagerCommand managerCommand(const std::string& name)
{
    ManagerCommand command;
    if (name == "metacity") {
        command.argv = {"dbus-run-session", "--", "metacity", "--sm-disable"};
        command.environment = {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1", "GTK_A11Y=none"};
    } else if (name == "marco") {
        // MATE's manager with its compositor on: it draws every window's picture onto the screen
        // itself, honouring each window's opacity.
        command.argv = {"dbus-run-session", "--", "marco", "--sm-disable", "--composite"};
        command.environment = {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1", "GTK_A11Y=none"};
    } else if (name == "jwm") {
        // JWM takes no session options; it reads the settings file it is given, never the user's.
        command.argv = {"jwm", "-f", jwmSettingsFile()};
    } else if (name == "icewm") {
        command.argv = {"icewm"};
        command.environment = {"ICEWM_PRIVCFG=" + icewmSettingsFolder()};
    } else if (name == "kwin_x11") {
        // Not installed by the build (it brings several hundred packages); run by hand where it is.
        // KDE's manager with its defaults, in a session bus of its own, without compositing (the
        // test's server has no GL).
        command.argv = {"dbus-run-session", "--", "kwin_x11"};
        command.environment = {"XDG_CONFIG_HOME=" + managerSettingsFolder("kwin"), "KWIN_COMPOSE=N"};
    } else {
        command.argv = {name, "--sm-disable"};
    }
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : command.environment)
            replaced = replaced || own.compare(0, key.size(), key) == 0;
        if (!replaced)
            command.environment.push_back(entry);
    }
    return command;
}

bool startWindowManager(const std::string& name)
{
    const ManagerCommand command = managerCommand(name);
    std::vector<char*> argv;
    for (const std::string& a : command.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : command.environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return false;
    windowManager().pid = pid;
    return probeUntilFramed(std::chrono::seconds(20), [pid] {
        if (waitpid(pid, nullptr, WNOHANG) != pid)
            return true;
        windowManager().pid = -1;
        return false;
    });
}

xcb_keycode_t keycodeOf(quint32 keysym, bool* shifted)
{
    const xcb_setup_t* setup = xcb_get_setup(connection());
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto r = reply(xcb_get_keyboard_mapping_reply(
        connection(), xcb_get_keyboard_mapping(connection(), setup->min_keycode, uint8_t(count)), nullptr));
    if (!r)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r.get());
    const int per = r->keysyms_per_keycode;
    for (int column = 0; column < std::min(per, 2); ++column) {
        for (int i = 0; i < count; ++i) {
            if (syms[i * per + column] == keysym) {
                *shifted = column == 1;
                return xcb_keycode_t(setup->min_keycode + i);
            }
        }
    }
    return 0;
}

void fake(uint8_t type, uint8_t detail, QPoint at = {})
{
    xcb_test_fake_input(connection(), type, detail, XCB_CURRENT_TIME, root(), int16_t(at.x()),
                        int16_t(at.y()), 0);
    // A round trip: the server has taken the input before the test goes on.
    std::free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
}

} // namespace

bool startOwnDesktop()
{
    if (!haveDisplay())
        return false;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!connection() || xcb_connection_has_error(connection()))
        return false;
    const char* wanted = std::getenv(kWindowManagerVariable);
    if (!wanted || !*wanted)
        return true;
    return windowManagerRuns() || startWindowManager(wanted);
}

bool awaitWindowManager(int deadlineMs)
{
    if (!connection() || xcb_connection_has_error(connection()))
        return false;
    return probeUntilFramed(std::chrono::milliseconds(deadlineMs), [] { return true; });
}

bool windowManagerRuns()
{
    return !windowProperty(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

quint32 inputFocusWindow()
{
    auto r = reply(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    if (!r || r->focus == XCB_NONE || r->focus == XCB_INPUT_FOCUS_POINTER_ROOT || r->focus == root())
        return 0;
    return topLevelOf(r->focus);
}

quint32 activeWindow()
{
    if (windowManagerRuns()) {
        const std::vector<quint32> active = windowProperty(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return active.empty() ? 0 : active.front();
    }
    return inputFocusWindow();
}

std::vector<quint32> stackingOrder()
{
    std::vector<quint32> order;
    for (xcb_window_t top : childrenOf(root())) {
        if (viewable(top))
            order.push_back(clientIn(top));
    }
    return order;
}

// True for a window that shows something: not an input-only window, which a manager lays over
// parts of the screen to catch the pointer (icewm along the screen's edges).
bool drawn(xcb_window_t window)
{
    auto r = reply(xcb_get_window_attributes_reply(connection(),
                                                   xcb_get_window_attributes(connection(), window), nullptr));
    return r && r->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

quint32 windowSeenAt(QPoint global)
{
    const std::vector<xcb_window_t> tops = childrenOf(root());
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (viewable(*it) && drawn(*it) && rootGeometry(*it).contains(global))
            return clientIn(*it);
    }
    return 0;
}

QRect screenGeometry(quint32 window)
{
    return rootGeometry(window);
}

QString describeWindow(quint32 window)
{
    auto a = reply(xcb_get_window_attributes_reply(connection(),
                                                   xcb_get_window_attributes(connection(), window), nullptr));
    if (!a)
        return QStringLiteral("window %1 is not on the server").arg(window, 0, 16);
    static const char* const states[] = {"unmapped", "mapped under an unmapped window", "viewable"};
    const QRect at = rootGeometry(window);
    QString text = QStringLiteral("window %1 %2 at %3,%4 %5x%6")
                       .arg(window, 0, 16)
                       .arg(QLatin1String(a->map_state <= 2 ? states[a->map_state] : "?"))
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height());
    const std::vector<quint32> state = windowProperty(window, "WM_STATE", atom("WM_STATE"));
    text +=
        state.empty() ? QStringLiteral(", no WM_STATE") : QStringLiteral(", WM_STATE %1").arg(state.front());
    xcb_window_t parent = XCB_NONE;
    childrenOf(window, &parent);
    if (parent != XCB_NONE && parent != root()) {
        xcb_window_t frame = parent;
        for (xcb_window_t up = parent; up != XCB_NONE && up != root();) {
            frame = up;
            childrenOf(up, &up);
        }
        const QRect f = rootGeometry(frame);
        text += QStringLiteral(", in frame %1 (%2) at %3,%4 %5x%6")
                    .arg(frame, 0, 16)
                    .arg(QLatin1String(viewable(frame) ? "viewable" : "not viewable"))
                    .arg(f.x())
                    .arg(f.y())
                    .arg(f.width())
                    .arg(f.height());
    }
    return text;
}

std::vector<quint32> property32(quint32 window, const char* name)
{
    return windowProperty(window, name, XCB_ATOM_ANY);
}

quint32 atomNamed(const char* name)
{
    return atom(name);
}

QRect workArea()
{
    const QRect screen = rootGeometry(root());
    const std::vector<quint32> area = windowProperty(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    const std::vector<quint32> desktop = windowProperty(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    const size_t index = desktop.empty() ? 0 : desktop.front();
    if (area.size() < 4 * (index + 1))
        return screen;
    const quint32* a = area.data() + 4 * index;
    return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])).intersected(screen);
}

bool isViewable(quint32 window)
{
    return viewable(window);
}

quint32 topLevelOf(quint32 window)
{
    xcb_window_t w = window;
    xcb_window_t last = window;
    while (w != XCB_NONE && w != root()) {
        if (hasProperty(w, "WM_STATE"))
            return w;
        xcb_window_t parent = XCB_NONE;
        childrenOf(w, &parent);
        last = w;
        w = parent;
    }
    return clientIn(last);
}

bool holds(quint32 a, quint32 b)
{
    xcb_window_t w = b;
    while (w != XCB_NONE) {
        if (w == a)
            return true;
        if (w == root())
            return false;
        xcb_window_t parent = XCB_NONE;
        childrenOf(w, &parent);
        w = parent;
    }
    return false;
}

quint32 openOtherProgramWindow(QRect place)
{
    const xcb_window_t window = xcb_generate_id(connection());
    const uint32_t background = 0x303030;
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, root(), int16_t(place.x()),
                      int16_t(place.y()), uint16_t(place.width()), uint16_t(place.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
    const char title[] = "another program";
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(sizeof title - 1), title);
    // Where it asked to be, not where the manager would place a new window.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2 | 4 | 8; // user and program position and size
    hints[1] = uint32_t(place.x());
    hints[2] = uint32_t(place.y());
    hints[3] = uint32_t(place.width());
    hints[4] = uint32_t(place.height());
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection(), window);
    xcb_flush(connection());
    return window;
}

void closeOtherProgramWindow(quint32 window)
{
    xcb_destroy_window(connection(), window);
    xcb_flush(connection());
}

void moveTo(QPoint global)
{
    fake(XCB_MOTION_NOTIFY, 0, global);
}

namespace {

// A user's hand takes a moment between moving, pressing and letting go: the program sees the
// pointer arrive (and the window manager its own part of the press) before the next step.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

void pressAndRelease(QPoint global, int button)
{
    moveTo(global);
    settle(40);
    fake(XCB_BUTTON_PRESS, uint8_t(button));
    settle(20);
    fake(XCB_BUTTON_RELEASE, uint8_t(button));
    settle(20);
}

void dragAndDrop(QPoint from, QPoint to, int button)
{
    moveTo(from);
    settle(40);
    fake(XCB_BUTTON_PRESS, uint8_t(button));
    settle(40);
    std::atomic<bool> letGo{false};
    std::thread hand([&] {
        constexpr int kSteps = 24;
        for (int i = 1; i <= kSteps; ++i) {
            fake(XCB_MOTION_NOTIFY, 0, from + (to - from) * i / kSteps);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // The hand rests over the target before it lets go, as a user's does.
        for (int i = 0; i < 6; ++i) {
            fake(XCB_MOTION_NOTIFY, 0, to + QPoint(i % 2, 0));
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        fake(XCB_BUTTON_RELEASE, uint8_t(button));
        letGo = true;
    });
    while (!letGo)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    hand.join();
    settle(40);
}

void quickClick(QPoint global, QPoint slip)
{
    moveTo(global);
    settle(40);
    fake(XCB_BUTTON_PRESS, 1);
    if (!slip.isNull())
        moveTo(global + slip);
    fake(XCB_BUTTON_RELEASE, 1);
    settle(20);
}

void doubleClick(QPoint global)
{
    pressAndRelease(global);
    pressAndRelease(global);
}

void typeKey(quint32 keysym, const std::vector<quint32>& modifiers)
{
    std::vector<xcb_keycode_t> held;
    for (quint32 modifier : modifiers) {
        bool unused = false;
        if (const xcb_keycode_t code = keycodeOf(modifier, &unused)) {
            fake(XCB_KEY_PRESS, code);
            held.push_back(code);
        }
    }
    bool shifted = false;
    const xcb_keycode_t code = keycodeOf(keysym, &shifted);
    bool shiftUnused = false;
    const xcb_keycode_t shift = shifted ? keycodeOf(0xffe1, &shiftUnused) : 0;
    if (shift)
        fake(XCB_KEY_PRESS, shift);
    if (code) {
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
    }
    if (shift)
        fake(XCB_KEY_RELEASE, shift);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        fake(XCB_KEY_RELEASE, *it);
}

void typeText(const QString& latin1Text)
{
    for (QChar c : latin1Text)
        typeKey(c.unicode());
}

void requestMaximised(quint32 window, bool maximised)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = maximised ? 1 : 0; // add or remove
    event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    event.data.data32[3] = 1; // asked for by the user's tools
    xcb_send_event(connection(), 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection());
}

bool isMaximisedByManager(quint32 window)
{
    const std::vector<quint32> state = windowProperty(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const quint32 vert = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const quint32 horz = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    bool v = false, h = false;
    for (quint32 s : state) {
        v = v || s == vert;
        h = h || s == horz;
    }
    return v && h;
}

int taskbarEntries()
{
    std::vector<xcb_window_t> pending = childrenOf(root());
    while (!pending.empty()) {
        const xcb_window_t w = pending.back();
        pending.pop_back();
        auto name = reply(xcb_get_property_reply(
            connection(), xcb_get_property(connection(), 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 64),
            nullptr));
        const std::string text =
            name ? std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                               size_t(xcb_get_property_value_length(name.get())))
                 : std::string();
        if (text == "TaskPane") {
            const std::vector<xcb_window_t> entries = childrenOf(w);
            return int(std::count_if(entries.begin(), entries.end(), viewable));
        }
        const std::vector<xcb_window_t> more = childrenOf(w);
        pending.insert(pending.end(), more.begin(), more.end());
    }
    return -1;
}

ScreenPixels grabScreen()
{
    ScreenPixels pixels;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    auto r = reply(xcb_get_image_reply(connection(),
                                       xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0,
                                                     screen->width_in_pixels, screen->height_in_pixels, ~0u),
                                       nullptr));
    if (!r || r->depth < 24)
        return pixels;
    pixels.width = screen->width_in_pixels;
    pixels.height = screen->height_in_pixels;
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r.get()));
    const size_t count = size_t(pixels.width) * size_t(pixels.height);
    if (size_t(xcb_get_image_data_length(r.get())) < count * 4)
        return ScreenPixels{};
    pixels.rgb.assign(data, data + count);
    for (quint32& p : pixels.rgb)
        p &= 0x00ffffffu;
    return pixels;
}

} // namespace pelko::test
