#include "gui/widgets/ServerWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kit {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // An atom stays what it is for the life of the connection: each name is asked once. The names
    // go with the application object whose connection asked (a test program may make several).
    static QPointer<QGuiApplication> owner;
    static xcb_connection_t* askedOn = nullptr;
    static QHash<QByteArray, xcb_atom_t> known;
    if (owner != qGuiApp || askedOn != connection) {
        known.clear();
        owner = qGuiApp;
        askedOn = connection;
    }
    const QByteArray key(name);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(key.size()), name),
                              nullptr),
        &std::free);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (atom != XCB_ATOM_NONE)
        known.insert(key, atom);
    return atom;
}

// A property of 32-bit values (CARDINAL, WINDOW), at most maxValues of them, from its reply; empty
// when the window has none.
std::vector<uint32_t> values32Of(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                                &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<uint32_t> values32(xcb_connection_t* connection, xcb_window_t window, const char* name,
                               xcb_atom_t type, uint32_t maxValues)
{
    const xcb_atom_t property = atomNamed(connection, name);
    if (property == XCB_ATOM_NONE)
        return {};
    return values32Of(connection, xcb_get_property(connection, 0, window, property, type, 0, maxValues));
}

// The screen less the struts of the mapped windows that reserve a band along an edge of the root
// (docks, panels, taskbars): the work area a manager that publishes none leaves to windows.
QRect lessTheStruts(xcb_connection_t* connection, xcb_window_t root, QRect area)
{
    const Reply<xcb_get_geometry_reply_t> rootSize(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr), &std::free);
    if (!rootSize)
        return area;
    std::vector<xcb_window_t> windows;
    for (const uint32_t client : values32(connection, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, 4096))
        windows.push_back(client);
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    // The program's own windows reserve no band: only the others are asked (on a bare server the
    // root's children are mostly the program's own, hundreds of them).
    QSet<xcb_window_t> own;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle())
            own.insert(xcb_window_t(window->winId()));
    }
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [&own](xcb_window_t window) { return own.contains(window); }),
                  windows.end());
    const int rootWidth = rootSize->width;
    const int rootHeight = rootSize->height;
    // A partial strut covers only its own stretch of the edge; a full one the whole edge.
    const auto spans = [](uint32_t start, uint32_t end, int low, int high) {
        return int(start) <= high && int(end) >= low;
    };
    // All the questions go out before the first answer is awaited: one wait for every window, not
    // three a window.
    const xcb_atom_t partialAtom = atomNamed(connection, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strutAtom = atomNamed(connection, "_NET_WM_STRUT");
    struct Asked
    {
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t full;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const xcb_window_t window : windows)
        asked.push_back({xcb_get_property(connection, 0, window, partialAtom, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(connection, 0, window, strutAtom, XCB_ATOM_CARDINAL, 0, 4),
                         xcb_get_window_attributes(connection, window)});
    for (const Asked& answer : asked) {
        std::vector<uint32_t> strut = values32Of(connection, answer.partial);
        const std::vector<uint32_t> full = values32Of(connection, answer.full);
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, answer.attributes, nullptr), &std::free);
        if (strut.size() < 12) {
            if (full.size() < 4)
                continue;
            strut.assign(full.begin(), full.begin() + 4);
            strut.insert(strut.end(), {0, uint32_t(rootHeight - 1), 0, uint32_t(rootHeight - 1), 0,
                                       uint32_t(rootWidth - 1), 0, uint32_t(rootWidth - 1)});
        }
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QRect before = area;
        if (strut[0] > 0 && spans(strut[4], strut[5], before.top(), before.bottom()))
            area.setLeft(std::max(area.left(), int(strut[0])));
        if (strut[1] > 0 && spans(strut[6], strut[7], before.top(), before.bottom()))
            area.setRight(std::min(area.right(), rootWidth - int(strut[1]) - 1));
        if (strut[2] > 0 && spans(strut[8], strut[9], before.left(), before.right()))
            area.setTop(std::max(area.top(), int(strut[2])));
        if (strut[3] > 0 && spans(strut[10], strut[11], before.left(), before.right()))
            area.setBottom(std::min(area.bottom(), rootHeight - int(strut[3]) - 1));
    }
    return area;
}

} // namespace

xcb_connection_t* xcbConnection()
{
    // Asked first by name: on another platform (offscreen among them) the native interface may
    // open a display of its own at each question, milliseconds a press.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QRect workAreaOnServer(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    xcb_connection_t* connection = xcbConnection();
    if (!screen || !connection)
        return QRect();
    // The root of the window's own screen: a display may have several.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (const QWidget* top = window ? window->window() : nullptr; top && top->internalWinId()) {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection,
                                   xcb_get_geometry(connection, xcb_window_t(top->internalWinId())), nullptr),
            &std::free);
        if (geometry)
            root = geometry->root;
    }
    const qreal ratio = screen->devicePixelRatio();
    const QRect screenArea = screen->geometry();
    const QRect native(QPoint(qRound(screenArea.x() * ratio), qRound(screenArea.y() * ratio)),
                       QSize(qRound(screenArea.width() * ratio), qRound(screenArea.height() * ratio)));
    QRect area;
    const xcb_get_property_cookie_t workArea = xcb_get_property(
        connection, 0, root, atomNamed(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4 * 64);
    const xcb_get_property_cookie_t current = xcb_get_property(
        connection, 0, root, atomNamed(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    const std::vector<uint32_t> published = values32Of(connection, workArea);
    const std::vector<uint32_t> desktop = values32Of(connection, current);
    const size_t index = desktop.empty() ? 0 : size_t(desktop.front());
    if (published.size() >= 4 * (index + 1)) {
        const uint32_t* a = published.data() + 4 * index;
        area = QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])).intersected(native);
    }
    if (area.isEmpty())
        area = lessTheStruts(connection, root, native);
    if (area.isEmpty())
        area = native;
    return QRect(QPoint(qRound(area.x() / ratio), qRound(area.y() / ratio)),
                 QSize(qRound(area.width() / ratio), qRound(area.height() / ratio)));
}

std::optional<QPoint> clientPlaceOnServer(QWindow* window)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !window || !window->handle() || !window->isTopLevel())
        return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!size)
        return std::nullopt;
    // The place on the window's own screen: a display may have several, each with its root, and
    // the program may run on any of them. Under a manager the window lies in its frame; the
    // server translates through it.
    const Reply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(connection,
                                        xcb_translate_coordinates(connection, id, size->root, 0, 0), nullptr),
        &std::free);
    if (!place || !place->same_screen)
        return std::nullopt;
    const QPoint native(place->dst_x, place->dst_y);
    const qreal ratio = window->devicePixelRatio();
    const QPoint held = (QPointF(window->position()) * ratio).toPoint();
    if (held != native) {
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = id;
        notice.window = id;
        notice.above_sibling = XCB_NONE;
        notice.x = int16_t(native.x());
        notice.y = int16_t(native.y());
        notice.width = size->width;
        notice.height = size->height;
        notice.border_width = size->border_width;
        // With no event mask the event goes to the window's own client alone, not to the manager,
        // which watches the window too.
        xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notice));
        xcb_flush(connection);
    }
    return (QPointF(native) / ratio).toPoint();
}

QPoint placeOnServer(QWidget* window)
{
    QWidget* top = window->window();
    if (!top->isVisible() || !top->internalWinId())
        return top->pos();
    const std::optional<QPoint> client = clientPlaceOnServer(top->windowHandle());
    if (!client)
        return top->pos();
    // The frame's top-left lies as far from the client area's as Qt has them apart.
    return *client - (top->geometry().topLeft() - top->pos());
}

void addStatesBeforeTheMap(QWindow* window, std::initializer_list<const char*> states)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = atomNamed(connection, "_NET_WM_STATE");
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, property, XCB_ATOM_ATOM, 0, 64), nullptr),
        &std::free);
    QList<xcb_atom_t> held;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            held << atoms[i];
    }
    const qsizetype before = held.size();
    for (const char* name : states) {
        const xcb_atom_t state = atomNamed(connection, name);
        if (state != XCB_ATOM_NONE && !held.contains(state))
            held << state;
    }
    if (held.size() == before)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        uint32_t(held.size()), held.constData());
    xcb_flush(connection);
}

bool compositorRuns()
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int i = 0; i < screens; ++i) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(i);
        const xcb_atom_t selection = atomNamed(connection, name.constData());
        if (selection == XCB_ATOM_NONE)
            continue;
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection),
                                          nullptr),
            &std::free);
        if (owner && owner->owner != XCB_NONE)
            return true;
    }
    return false;
}

} // namespace kit
