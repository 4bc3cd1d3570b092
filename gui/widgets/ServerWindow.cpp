#include "gui/widgets/ServerWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kit {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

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
