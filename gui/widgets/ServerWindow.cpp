/*
 * Asks the X server itself, over the xcb connection Qt already holds, for what Qt may not know or
 * may hold out of date: the usable screen area, where a window really lies, its state list and
 * whether a compositor runs. Each public function has a neutral answer for when there is no X11
 * connection, such as an empty rectangle, false or Qt's own position. Requests with a reply wait
 * for the server, so these calls cost round trips. The server counts in native pixels; places and
 * areas are converted with the device pixel ratio on the way in and out.
 */
#include "gui/widgets/ServerWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kit {
namespace {

// xcb hands over replies allocated with malloc, which the caller must free; this does so on every
// return path. A failed request gives a null reply.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Null when there is no application object yet or Qt runs on another platform than X11.
xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The 0 asks the server to create the atom if it is new, so NONE comes back only when the request
// itself fails.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A property of 32-bit values (CARDINAL, WINDOW), at most maxValues of them; empty when the window
// has none.
std::vector<uint32_t> values32(xcb_connection_t* connection, xcb_window_t window, const char* name,
                               xcb_atom_t type, uint32_t maxValues)
{
    const xcb_atom_t property = atomNamed(connection, name);
    if (property == XCB_ATOM_NONE)
        return {};
    // The length limit is counted in 32-bit units, so it equals maxValues. A property of another
    // type than the one asked for comes back without its data.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, maxValues), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The reply gives its length in bytes, four to each value.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

// Viewable means that the window and all its ancestors are mapped.
bool isViewable(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The screen less the struts of the mapped windows that reserve a band along an edge of the root
// (docks, panels, taskbars): the work area a manager that publishes none leaves to windows.
QRect lessTheStruts(xcb_connection_t* connection, xcb_window_t root, QRect area)
{
    // Right and bottom struts are measured from the far edges of the root, so its size is needed
    // to turn them into coordinates.
    const Reply<xcb_get_geometry_reply_t> rootSize(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr), &std::free);
    if (!rootSize)
        return area;
    // Two sources: managers usually put clients into frames, so the root's children alone would
    // miss docks, while the client list misses unmanaged ones. A window found twice does no harm,
    // as its strut only sets the same limit again.
    std::vector<xcb_window_t> windows;
    for (const uint32_t client : values32(connection, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, 4096))
        windows.push_back(client);
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    const int rootWidth = rootSize->width;
    const int rootHeight = rootSize->height;
    // A partial strut covers only its own stretch of the edge; a full one the whole edge.
    const auto spans = [](uint32_t start, uint32_t end, int low, int high) {
        return int(start) <= high && int(end) >= low;
    };
    for (const xcb_window_t window : windows) {
        // The first four values are the widths reserved at the left, right, top and bottom; then
        // follow start and end along the edge for each, in that order.
        std::vector<uint32_t> strut =
            values32(connection, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, 12);
        if (strut.size() < 12) {
            strut = values32(connection, window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, 4);
            if (strut.size() < 4)
                continue;
            strut.resize(4);
            // Brings the short form to twelve values. On a root 1080 high the left and right
            // stretches become 0 to 1079.
            strut.insert(strut.end(), {0, uint32_t(rootHeight - 1), 0, uint32_t(rootHeight - 1), 0,
                                       uint32_t(rootWidth - 1), 0, uint32_t(rootWidth - 1)});
        }
        if (!isViewable(connection, window))
            continue;
        // All four tests use the area as it was before this window, so its left strut cannot
        // change the outcome for its top one.
        const QRect before = area;
        if (strut[0] > 0 && spans(strut[4], strut[5], before.top(), before.bottom()))
            area.setLeft(std::max(area.left(), int(strut[0])));
        // QRect's right and bottom are the last pixel inside, hence the - 1: a bottom strut of 40
        // on a root 1080 high leaves 1039 as the last row. min and max let an area only shrink.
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

// Tries three sources in turn, each only when the one before gave nothing: the area the manager
// publishes, the screen less the struts, the bare screen. An empty result means there is no screen
// or no X11 connection.
QRect workAreaOnServer(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    xcb_connection_t* connection = xcbConnection();
    if (!screen || !connection)
        return QRect();
    // The root of the window's own screen: a display may have several.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // internalWinId does not create a native window as winId would; without one, the root of the
    // first screen stands.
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
    // Four values, x, y, width and height, for each desktop, read for up to 64 desktops.
    const std::vector<uint32_t> published =
        values32(connection, root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4 * 64);
    const std::vector<uint32_t> desktop =
        values32(connection, root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, 1);
    // Without a current desktop the first entry is taken. Desktop 2 needs at least 12 values; a
    // shorter list counts as not published.
    const size_t index = desktop.empty() ? 0 : size_t(desktop.front());
    if (published.size() >= 4 * (index + 1)) {
        const uint32_t* a = published.data() + 4 * index;
        // The published area may cover several monitors, so it is cut down to this screen.
        area = QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])).intersected(native);
    }
    if (area.isEmpty())
        area = lessTheStruts(connection, root, native);
    if (area.isEmpty())
        area = native;
    return QRect(QPoint(qRound(area.x() / ratio), qRound(area.y() / ratio)),
                 QSize(qRound(area.width() / ratio), qRound(area.height() / ratio)));
}

// Gives the top-left of the client area in Qt's coordinates. When Qt holds another position, the
// window is also sent a notice with the true one, so that Qt catches up once it handles its
// events.
std::optional<QPoint> clientPlaceOnServer(QWindow* window)
{
    xcb_connection_t* connection = xcbConnection();
    // The handle() test comes before winId(), which would otherwise create the native window.
    if (!connection || !window || !window->handle() || !window->isTopLevel())
        return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    // Besides the root, this reply supplies the size and border the notice below has to repeat.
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
    // Compared in native pixels, the unit the server answers in, so no notice goes out when both
    // agree.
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

// Gives the frame's top-left, the point QWidget::move takes. window must not be null; a child
// stands for its top-level window. Hidden windows, and those the server gives no answer for, get
// Qt's own position.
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

// Adds to the window's state list without removing anything. It is meant for the time between
// creating the native window and mapping it: once the window is mapped, the manager looks after
// this property. Without a native window nothing happens.
void addStatesBeforeTheMap(QWindow* window, std::initializer_list<const char*> states)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !window || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = atomNamed(connection, "_NET_WM_STATE");
    // The states already there are read first, because the write below replaces the whole
    // property.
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
    // Nothing new was added, so the write is spared.
    if (held.size() == before)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        uint32_t(held.size()), held.constData());
    xcb_flush(connection);
}

// A compositor announces itself by owning a selection named after the number of the X screen it
// serves; one owner on any screen is enough for true.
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
