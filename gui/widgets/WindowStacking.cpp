#include "gui/widgets/WindowStacking.h"

#include "gui/widgets/KitEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kit {
namespace {

// Windows that never own a dialog: menus, tool tips and the floating windows of the program.
bool mayOwn(const QWidget* w)
{
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Tool:
    case Qt::Drawer:
        return false;
    default:
        return !(w->windowFlags() & Qt::WindowStaysOnTopHint);
    }
}

// True when w is window or one of window's own windows (a message box's box).
bool within(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == window)
            return true;
    }
    return false;
}

bool isDialog(const QWidget* w)
{
    return w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet || w->isModal());
}

QWidget* widgetOf(const QWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window)
            return w;
    }
    return nullptr;
}

xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// True when the window manager names an active window that is still on the screen, and when no
// manager says (a bare server, or off X11).
bool managerNamesALiveWindow()
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(sizeof name - 1), name), nullptr);
    const xcb_atom_t activeAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (activeAtom == XCB_ATOM_NONE)
        return true;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property || property->type == XCB_ATOM_NONE) {
        std::free(property);
        return true;
    }
    xcb_window_t active = XCB_NONE;
    if (xcb_get_property_value_length(property) >= int(sizeof active))
        std::memcpy(&active, xcb_get_property_value(property), sizeof active);
    std::free(property);
    if (active == XCB_NONE)
        return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, active), nullptr);
    const bool live = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return live;
}

// Gives a dialog that comes up its owner as transient parent, and the keyboard back to the owner
// when a dialog that has it goes.
class DialogWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (isDialog(w))
                event->type() == QEvent::Show ? own(w) : handBack(w);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The show event comes before the window is mapped, so the manager meets it with its owner.
    static void own(QWidget* dialog)
    {
        QWindow* handle = dialog->windowHandle();
        if (!handle)
            return;
        const QWindow* current = handle->transientParent();
        if (current && current->isVisible() && current->visibility() != QWindow::Minimized)
            return;
        QWidget* owner = ownerWindow(dialog->parentWidget(), dialog);
        if (owner && owner->windowHandle() && owner->windowHandle() != handle)
            handle->setTransientParent(owner->windowHandle());
    }

    static void handBack(QWidget* dialog)
    {
        // Whether it had the keyboard: as it hides, the widgets' active window is already none.
        if (!dialog->windowHandle() || QGuiApplication::focusWindow() != dialog->windowHandle())
            return;
        // The windows it belongs to, nearest first (a message box's box belongs to its backdrop,
        // which goes right after it); the first of them still shown once the hide is through
        // gets the keyboard.
        QList<QPointer<QWidget>> owners;
        for (const QWindow* up = dialog->windowHandle()->transientParent(); up; up = up->transientParent()) {
            if (QWidget* w = widgetOf(up); w && !within(w, dialog))
                owners << w;
        }
        QPointer<QWidget> gone = dialog;
        QTimer::singleShot(0, qApp, [owners, gone] {
            // A dialog that follows at once (a question after the dialog it asks about) keeps the
            // keyboard.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != gone)
                return;
            QWidget* active = QApplication::activeWindow();
            if (active && active != gone && active->isVisible())
                return;
            for (const QPointer<QWidget>& owner : owners) {
                if (owner && owner->isVisible() && !owner->isMinimized()) {
                    owner->activateWindow();
                    makeSureItTook(owner);
                    return;
                }
            }
        });
    }

    // A window manager may drop the request as the dialog's windows go (openbox, now and then,
    // goes on naming a window that is gone as the active one and gives the keyboard to nobody):
    // while no window of the program has the keyboard and the manager names no live window as
    // active (none has it then, the user's or another program's), it is asked once more.
    static void makeSureItTook(const QPointer<QWidget>& owner)
    {
        QTimer::singleShot(kSettleMs, qApp, [owner] {
            if (!owner || !owner->isVisible() || owner->isMinimized() || QApplication::activeWindow() ||
                QApplication::activeModalWidget() || managerNamesALiveWindow())
                return;
            owner->activateWindow();
        });
    }

    static constexpr int kSettleMs = 300;
};

// Reads a window's place from the server when it is first exposed after being shown, and tells
// Qt the place it holds wrongly.
class PlaceWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Expose || type == QEvent::Hide) && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (type == QEvent::Hide)
                window->setProperty(kChecked, false);
            else if (window->isTopLevel() && window->isExposed() && managed(window) &&
                     !window->property(kChecked).toBool()) {
                window->setProperty(kChecked, true);
                tellThePlace(window);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Menus, lists and tips are placed by Qt itself, never framed by the manager.
    static bool managed(const QWindow* window)
    {
        const Qt::WindowType type = window->type();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop &&
               !(window->flags() & Qt::BypassWindowManagerHint) && window->handle();
    }

    static void tellThePlace(QWindow* window)
    {
        xcb_connection_t* connection = xcbConnection();
        if (!connection)
            return;
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
        if (size && place) {
            const qreal ratio = window->devicePixelRatio();
            const QPoint held = (QPointF(window->position()) * ratio).toPoint();
            if (held != QPoint(place->dst_x, place->dst_y)) {
                xcb_configure_notify_event_t notice{};
                notice.response_type = XCB_CONFIGURE_NOTIFY;
                notice.event = id;
                notice.window = id;
                notice.above_sibling = XCB_NONE;
                notice.x = place->dst_x;
                notice.y = place->dst_y;
                notice.width = size->width;
                notice.height = size->height;
                notice.border_width = size->border_width;
                // With no event mask the event goes to the window's own client alone, not to the
                // manager, which watches the window too.
                xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notice));
                xcb_flush(connection);
            }
        }
        std::free(size);
        std::free(place);
    }

    // Set on a window once its place has been read, until it hides.
    static constexpr const char* kChecked = "kitPlaceRead";
};

// The root window of the display, as a window the program's windows can be transient for: the
// convention by which a window belongs to its program's whole window group. Null off X11.
QWindow* groupWindow()
{
    static QPointer<QWindow> root;
    if (root)
        return root;
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    root = QWindow::fromWinId(WId(screen->root));
    // Goes with the application.
    static_cast<QObject*>(root.data())->setParent(qGuiApp);
    return root;
}

// Keeps one floating window transient for the group, and raised over windows of the program that
// come up after it.
class FloatWatch : public QObject
{
public:
    explicit FloatWatch(QWidget* floating) : QObject(floating), m_floating(floating) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* w = static_cast<QWidget*>(watched);
        if (w == m_floating) {
            if (event->type() == QEvent::Show)
                belongToTheGroup();
        } else if ((event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) &&
                   w->isWindow() && w->windowType() == Qt::Window) {
            QTimer::singleShot(0, m_floating, [floating = m_floating] {
                if (floating->isVisible())
                    floating->raise();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void belongToTheGroup()
    {
        QWindow* handle = m_floating->windowHandle();
        QWindow* group = groupWindow();
        if (handle && group && handle->transientParent() != group)
            handle->setTransientParent(group);
    }

    QWidget* m_floating;
};

} // namespace

QWidget* ownerWindow(QWidget* preferred, const QWidget* dialog)
{
    for (QWidget* candidate : {preferred, QApplication::activeWindow(), mainWindow()}) {
        if (!candidate)
            continue;
        QWidget* window = candidate->window();
        if (window->isVisible() && !window->isMinimized() && mayOwn(window) &&
            !(dialog && within(window, dialog)))
            return window;
    }
    return nullptr;
}

void keepDialogsWithTheirWindows()
{
    static QPointer<DialogWatch> watch;
    if (watch || !qApp)
        return;
    watch = new DialogWatch(qApp);
    qApp->installEventFilter(watch);
}

void keepWindowPlacesInStep()
{
    static QPointer<PlaceWatch> watch;
    if (watch || !qApp)
        return;
    watch = new PlaceWatch(qApp);
    qApp->installEventFilter(watch);
}

void floatOverTheProgram(QWidget* floating)
{
    if (!floating || !qApp)
        return;
    // It shows and is clicked, but never takes the keyboard from the window the user works in,
    // neither as it comes up nor when the manager looks for a window to give the keyboard to.
    floating->setAttribute(Qt::WA_ShowWithoutActivating);
    floating->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    qApp->installEventFilter(new FloatWatch(floating));
}

} // namespace kit
