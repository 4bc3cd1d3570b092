#include "gui/widgets/WindowStacking.h"

#include "gui/widgets/KitEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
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

// The root window of the screen a window is on (a display may have several screens); the first
// screen's when the server does not say.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        window != XCB_NONE ? xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)
                           : nullptr;
    const xcb_window_t root =
        geometry ? geometry->root : xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::free(geometry);
    return root;
}

xcb_atom_t internedAtom(xcb_connection_t* connection, const char* name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// True when the window manager still names as the active window one that is no longer on the
// screen: it dropped the request that handed the keyboard on. A manager that names no window (the
// user clicked the bare desktop, and the keyboard is nobody's by the user's choice), a live
// window, or says nothing (a bare server, or off X11) has not.
bool managerNamesAWindowGone(const QWidget* owner)
{
    xcb_connection_t* connection = xcbConnection();
    if (!connection || !owner->internalWinId())
        return false;
    const xcb_window_t root = rootOf(connection, xcb_window_t(owner->internalWinId()));
    const xcb_atom_t activeAtom = internedAtom(connection, "_NET_ACTIVE_WINDOW", true);
    if (activeAtom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t active = XCB_NONE;
    if (property && property->type != XCB_ATOM_NONE &&
        xcb_get_property_value_length(property) >= int(sizeof active))
        std::memcpy(&active, xcb_get_property_value(property), sizeof active);
    std::free(property);
    if (active == XCB_NONE)
        return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, active), nullptr);
    const bool live = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return !live;
}

// Takes WM_TAKE_FOCUS out of a window's protocols. Qt offers it on every window, also on one that
// never accepts the keyboard (whose input hint says so); a manager looking for a window to hand the
// keyboard to (metacity, as a window of the program or another program's window goes) then picks
// such a window that lies on top, asks it to take the keyboard, is not answered, and leaves the
// keyboard to nobody.
void refuseTheKeyboard(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t protocolsAtom = internedAtom(connection, "WM_PROTOCOLS", false);
    const xcb_atom_t takeFocus = internedAtom(connection, "WM_TAKE_FOCUS", false);
    if (protocolsAtom == XCB_ATOM_NONE || takeFocus == XCB_ATOM_NONE)
        return;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, protocolsAtom, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!property)
        return;
    QList<xcb_atom_t> kept;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
    const int count = property->format == 32 ? xcb_get_property_value_length(property) / 4 : 0;
    for (int i = 0; i < count; ++i) {
        if (atoms[i] != takeFocus)
            kept << atoms[i];
    }
    std::free(property);
    if (kept.size() == count)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocolsAtom, XCB_ATOM_ATOM, 32,
                        uint32_t(kept.size()), kept.constData());
    xcb_flush(connection);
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
                event->type() == QEvent::Show ? own(w) : handBack(w, false);
            // A window of its own that the program closes (full-screen video left, a panel closed)
            // hands the keyboard on as a dialog does; one the manager hides (minimised) does not.
            else if (event->type() == QEvent::Hide && !event->spontaneous() && w->isWindow() &&
                     w->windowType() == Qt::Window && mayOwn(w))
                handBack(w, true);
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

    // A dialog goes back to the windows it belongs to; a window of its own (main: true) to the
    // program's main window when it belongs to none.
    static void handBack(QWidget* dialog, bool main)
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
        if (QWidget* w = main ? mainWindow() : nullptr; w && w->window() != dialog)
            owners << w->window();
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
    // while no window of the program has the keyboard and the manager still names a window that
    // is gone, it is asked once more. A manager that names a live window (the user's choice or
    // another program's) or none (the user clicked the bare desktop) is left as it is.
    static void makeSureItTook(const QPointer<QWidget>& owner)
    {
        QTimer::singleShot(kSettleMs, qApp, [owner] {
            if (!owner || !owner->isVisible() || owner->isMinimized() || QApplication::activeWindow() ||
                QApplication::activeModalWidget() || !managerNamesAWindowGone(owner))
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
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        // The place on the window's own screen: a display may have several, each with its root,
        // and the program may run on any of them.
        xcb_translate_coordinates_reply_t* place =
            size ? xcb_translate_coordinates_reply(
                       connection, xcb_translate_coordinates(connection, id, size->root, 0, 0), nullptr)
                 : nullptr;
        if (size && place && place->same_screen) {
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

// The root window of a window's screen, as a window the program's windows can be transient for:
// the convention by which a window belongs to its program's whole window group. Null off X11.
QWindow* groupWindow(const QWidget* member)
{
    static QHash<xcb_window_t, QPointer<QWindow>> roots;
    xcb_connection_t* connection = xcbConnection();
    if (!connection)
        return nullptr;
    const xcb_window_t root = rootOf(connection, xcb_window_t(member->internalWinId()));
    QPointer<QWindow>& window = roots[root];
    if (!window) {
        window = QWindow::fromWinId(WId(root));
        // Goes with the application.
        static_cast<QObject*>(window.data())->setParent(qGuiApp);
    }
    return window;
}

// The window of the program shown full screen (the active one first), other than except; null
// when there is none.
QWidget* fullScreenWindow(const QWidget* except)
{
    QWidget* active = QApplication::activeWindow();
    if (active && active != except && active->isVisible() && active->isFullScreen())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != except && w->isVisible() && w->isFullScreen())
            return w;
    }
    return nullptr;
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
        const QEvent::Type type = event->type();
        if (w == m_floating) {
            if (type == QEvent::Show) {
                belongToTheGroup();
                QTimer::singleShot(0, this, &FloatWatch::followTheFullScreenWindow);
            }
        } else if ((type == QEvent::Show || type == QEvent::WindowStateChange || type == QEvent::Hide) &&
                   w->isWindow() && w->windowType() == Qt::Window) {
            QTimer::singleShot(0, this, [this, type] {
                followTheFullScreenWindow();
                if (type != QEvent::Hide && m_floating->isVisible())
                    m_floating->raise();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // On its show event, before the window is mapped: the manager meets it as it is to be.
    void belongToTheGroup()
    {
        QWindow* handle = m_floating->windowHandle();
        QWindow* group = groupWindow(m_floating);
        if (handle && group && handle->transientParent() != group)
            handle->setTransientParent(group);
        // Qt names the transient parent as it maps the window.
        m_owner = XCB_NONE;
        if (xcb_connection_t* connection = xcbConnection(); connection && m_floating->internalWinId())
            refuseTheKeyboard(connection, xcb_window_t(m_floating->internalWinId()));
    }

    // While a window of the program is full screen, the floating window is transient for that
    // window itself, and for the group again once none is. A manager keeps a full-screen window
    // that has the keyboard in a layer above "always on top" windows, and a window transient for
    // the whole group in the layer of a window of the group, which openbox reckons from each of
    // them in turn: the last one reckoned, the main window as often as the full-screen video, had
    // its say, and the tip and the toast went under the video now and then (with cameras playing,
    // most times). A window transient for the full-screen window itself stays over it.
    void followTheFullScreenWindow()
    {
        xcb_connection_t* connection = xcbConnection();
        if (!connection || !m_floating->internalWinId() || !m_floating->isVisible())
            return;
        const auto id = xcb_window_t(m_floating->internalWinId());
        QWidget* full = fullScreenWindow(m_floating);
        const xcb_window_t owner =
            full && full->internalWinId() ? xcb_window_t(full->internalWinId()) : rootOf(connection, id);
        if (owner == m_owner)
            return;
        m_owner = owner;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &owner);
        xcb_flush(connection);
    }

    QWidget* m_floating;
    // The window it was last made transient for; none when Qt has named it since.
    xcb_window_t m_owner = XCB_NONE;
};

// True when w is a control a user works with or reads: a button, a list to choose from, a field,
// a slider, a tab or header, a label with text.
bool isControl(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QHeaderView*>(w) || (label && !label->text().trimmed().isEmpty());
}

bool coversAControl(const QWidget* window, const QRect& area)
{
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(), [&](const QWidget* w) {
        return w->isVisible() && w->window() == window && isControl(w) &&
               QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).intersects(area);
    });
}

// Moves a floating window off the controls of a full-screen window of the program (the live video's
// cells carry their tool strips at the top, where the alarm tip stands) and back to where it was
// once no window of the program is full screen any more. Cells start playing, and show their
// strips, at any time: while a window is full screen the place is looked at again now and then.
class ClearWatch : public QObject
{
public:
    explicit ClearWatch(QWidget* floating) : QObject(floating), m_floating(floating)
    {
        m_timer.setInterval(kLookAgainMs);
        connect(&m_timer, &QTimer::timeout, this, &ClearWatch::look);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowStateChange || type == QEvent::Show || type == QEvent::Hide) &&
            watched != m_floating && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, this, &ClearWatch::look);
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        QWidget* full = fullScreenWindow(m_floating);
        if (!full) {
            m_timer.stop();
            // Back where it stood, unless the user has moved it since.
            if (m_moved && m_floating->pos() == m_placedAt)
                m_floating->move(m_ownPlace);
            m_moved = false;
            return;
        }
        if (!m_timer.isActive())
            m_timer.start();
        // Not while the user drags it.
        if (!m_floating->isVisible() || QApplication::mouseButtons() != Qt::NoButton)
            return;
        const QRect here = m_floating->frameGeometry();
        if (!coversAControl(full, here))
            return;
        // The nearest free place below, in its own column first, then in the columns to its left.
        const QRect screen = full->frameGeometry();
        const int step = std::max(1, here.width() / 2);
        for (int x = std::min(here.x(), screen.right() + 1 - here.width()); x >= screen.x(); x -= step) {
            for (int y = screen.y(); y + here.height() <= screen.bottom() + 1; y += kRowStep) {
                const QRect place(QPoint(x, y), here.size());
                if (coversAControl(full, place))
                    continue;
                if (!m_moved)
                    m_ownPlace = m_floating->pos();
                m_moved = true;
                m_placedAt = m_floating->pos() + (place.topLeft() - here.topLeft());
                m_floating->move(m_placedAt);
                return;
            }
        }
    }

    static constexpr int kLookAgainMs = 500;
    static constexpr int kRowStep = 4;
    QWidget* m_floating;
    QTimer m_timer;
    bool m_moved = false;
    QPoint m_ownPlace;
    QPoint m_placedAt;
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

void keepClearOfFullScreenControls(QWidget* floating)
{
    if (!floating || !qApp)
        return;
    qApp->installEventFilter(new ClearWatch(floating));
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
