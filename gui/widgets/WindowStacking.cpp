#include "gui/widgets/WindowStacking.h"

#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/PanelStacking.h"
#include "gui/widgets/ServerWindow.h"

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
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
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
            // A window of its own or a panel that the program closes (full-screen video left, a
            // panel closed) hands the keyboard on as a dialog does; one the manager hides
            // (minimised) does not.
            else if (event->type() == QEvent::Hide && !event->spontaneous() && w->isWindow() &&
                     ((w->windowType() == Qt::Window && mayOwn(w)) || isPanel(w)))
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
                clientPlaceOnServer(window);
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

    // Set on a window once its place has been read, until it hides.
    static constexpr const char* kChecked = "kitPlaceRead";
};

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    return internedAtom(connection, name, false);
}

QList<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    QList<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            atoms << data[i];
    }
    std::free(reply);
    return atoms;
}

// Gives a window its own opacity, whole unless it fades, where the server holds another. A manager
// gives a window that names none, or one it does not frame, an opacity of its own choosing (JWM
// writes 0.75 on a notification window that is not active as it maps it, over the window's own),
// through which a compositing manager shows what lies beneath.
void keepOwnOpacity(xcb_connection_t* connection, xcb_window_t id, double level)
{
    const xcb_atom_t opacityAtom = atomNamed(connection, "_NET_WM_WINDOW_OPACITY");
    const auto own = uint32_t(std::lround(std::clamp(level, 0.0, 1.0) * double(0xffffffffu)));
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, opacityAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool held = reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4 &&
                      *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == own;
    std::free(reply);
    if (held)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, opacityAtom, XCB_ATOM_CARDINAL, 32, 1, &own);
    xcb_flush(connection);
}

// Makes a floating window a window of its own for the window manager, before it is mapped (the
// manager reads all of it as it takes the window on): in no window's group and transient for no
// window, so that no manager treats it as a part of the main window (kwin hides and iconifies the
// utility windows of a group whose leader is not active, and those of a minimised window); a
// notification (a utility window to a manager that knows no notifications), above the others,
// out of the taskbar and the pager, never modal and never asking for attention, at its own opacity.
void standAlone(xcb_connection_t* connection, xcb_window_t id, double opacityLevel)
{
    // Its own client leader and its own group: Qt names its hidden leader for both.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atomNamed(connection, "WM_CLIENT_LEADER"),
                        XCB_ATOM_WINDOW, 32, 1, &id);
    // WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon x, y, icon mask, group.
    uint32_t hints[9] = {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (reply && reply->format == 32)
        std::memcpy(hints, xcb_get_property_value(reply),
                    std::min<size_t>(sizeof hints, size_t(xcb_get_property_value_length(reply))));
    std::free(reply);
    constexpr uint32_t kGroupHint = 1u << 6;
    constexpr uint32_t kUrgencyHint = 1u << 8;
    hints[0] = (hints[0] | kGroupHint) & ~kUrgencyHint;
    hints[8] = id;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        hints);
    xcb_delete_property(connection, id, XCB_ATOM_WM_TRANSIENT_FOR);
    const xcb_atom_t types[] = {atomNamed(connection, "_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                                atomNamed(connection, "_NET_WM_WINDOW_TYPE_UTILITY")};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atomNamed(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 2, types);
    // Qt adds its own states to these as it maps the window.
    const xcb_atom_t stateAtom = atomNamed(connection, "_NET_WM_STATE");
    QList<xcb_atom_t> states = atomList(connection, id, stateAtom);
    states.removeAll(atomNamed(connection, "_NET_WM_STATE_MODAL"));
    states.removeAll(atomNamed(connection, "_NET_WM_STATE_DEMANDS_ATTENTION"));
    states.removeAll(atomNamed(connection, "_NET_WM_STATE_HIDDEN"));
    for (const char* wanted :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        if (!states.contains(atomNamed(connection, wanted)))
            states << atomNamed(connection, wanted);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
    keepOwnOpacity(connection, id, opacityLevel);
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

// The window a window of the program belongs to: its transient parent's, else its parent's.
QWidget* ownerOf(const QWidget* w)
{
    if (const QWindow* handle = w->windowHandle(); handle && handle->transientParent()) {
        if (QWidget* owner = widgetOf(handle->transientParent()))
            return owner;
    }
    return w->parentWidget() ? w->parentWidget()->window() : nullptr;
}

// True when a shown window covers its whole screen.
bool coversItsScreen(const QWidget* w)
{
    return w->isVisible() && !w->isMinimized() && w->screen() &&
           w->frameGeometry().contains(w->screen()->geometry());
}

// The windows of the program that a manager may stack over "always on top" windows, the lowest
// first: a full-screen one, else one that covers its whole screen while it or a window that belongs
// to it is active (openbox, metacity and marco take a frameless window the size of the screen, the
// main window maximised by its caption's button, for a full-screen one while it or one of its
// dialogs has the keyboard), followed by the windows from it up to the active one (its dialogs and
// message boxes, which the manager keeps over it in the same layer). Empty when there is none.
QList<QWidget*> windowsOverTheTop(const QWidget* except)
{
    // The active window and the windows it belongs to, the active one first.
    QList<QWidget*> chain;
    for (QWidget* w = QApplication::activeWindow(); w && w != except && !chain.contains(w); w = ownerOf(w)) {
        if (!w->isVisible() || w->isMinimized() || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip)
            break;
        chain << w;
    }
    // The lowest of them that is full screen or covers its screen (a message box's backdrop covers
    // the window it belongs to as that does) carries the others.
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        QWidget* w = chain.at(i);
        if (mayOwn(w) && (w->isFullScreen() || coversItsScreen(w))) {
            QList<QWidget*> over = chain.mid(0, i + 1);
            std::reverse(over.begin(), over.end());
            return over;
        }
    }
    if (QWidget* full = fullScreenWindow(except); full && mayOwn(full))
        return {full};
    return {};
}

// True when a window manager runs on the display (it names its check window on the root).
bool managerRuns(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t check = internedAtom(connection, "_NET_SUPPORTING_WM_CHECK", true);
    if (check == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, rootOf(connection, window), check, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = reply && reply->type != XCB_ATOM_NONE && xcb_get_property_value_length(reply) > 0;
    std::free(reply);
    return runs;
}

// The picture of a floating window, drawn by the window a manager may stack over it (its child,
// above every other child of it, the video's native cells too): where the floating window is on
// the screen, the same pixels, so that what the floating window shows is on the screen whatever
// the manager stacks. Presses on the picture go to the floating window, as if it had been pressed.
class FloatPicture : public QWidget
{
public:
    FloatPicture(QWidget* floating, QWidget* host) : QWidget(host), m_floating(floating)
    {
        setObjectName(QStringLiteral("FloatingWindowPicture"));
        // A window of the server's, so that the host's native children (the video's cells, drawn
        // into by the library) do not cover it.
        setAttribute(Qt::WA_NativeWindow);
        setFocusPolicy(Qt::NoFocus);
    }

    // Takes the floating window's pixels, outline and place anew.
    void refresh(const QPixmap& picture)
    {
        m_picture = picture;
        place();
        update();
    }

    // Where the floating window is, in the host.
    void place()
    {
        const QRect at(m_floating->mapToGlobal(QPoint(0, 0)), m_floating->size());
        setGeometry(QRect(parentWidget()->mapFromGlobal(at.topLeft()), at.size()));
        if (m_floating->mask().isEmpty())
            clearMask();
        else
            setMask(m_floating->mask());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_floating->windowOpacity());
        painter.drawPixmap(0, 0, m_picture);
    }
    // Qt makes no double click of two presses on the picture (a child window that the window
    // system is asked to give the keyboard at each press): the picture tells a second press of the
    // same button, soon and near enough, as the double click it is, once.
    void mousePressEvent(QMouseEvent* event) override
    {
        forward(event, event->type());
        const QStyleHints* hints = QGuiApplication::styleHints();
        const QPointF moved = event->globalPosition() - m_pressAt;
        const bool second = m_pressButton == event->button() && m_pressTime != 0 &&
                            event->timestamp() - m_pressTime < ulong(hints->mouseDoubleClickInterval()) &&
                            qAbs(moved.x()) <= hints->mouseDoubleClickDistance() &&
                            qAbs(moved.y()) <= hints->mouseDoubleClickDistance();
        if (second) {
            m_pressTime = 0;
            m_pressButton = Qt::NoButton;
            m_doubleClickTold = true;
            forward(event, QEvent::MouseButtonDblClick);
            return;
        }
        m_pressTime = event->timestamp();
        m_pressAt = event->globalPosition();
        m_pressButton = event->button();
        m_doubleClickTold = false;
    }
    void mouseReleaseEvent(QMouseEvent* event) override { forward(event, event->type()); }
    void mouseMoveEvent(QMouseEvent* event) override { forward(event, event->type()); }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // One Qt made after all: told already.
        if (m_doubleClickTold) {
            m_doubleClickTold = false;
            event->accept();
            return;
        }
        forward(event, event->type());
    }

private:
    void forward(QMouseEvent* event, QEvent::Type type)
    {
        const QPointF global = event->globalPosition();
        const QPointF local = m_floating->mapFromGlobal(global);
        QMouseEvent copy(type, local, local, global, event->button(), event->buttons(), event->modifiers(),
                         event->pointingDevice());
        QCoreApplication::sendEvent(m_floating, &copy);
        event->setAccepted(copy.isAccepted());
    }

    QWidget* m_floating;
    QPixmap m_picture;
    // The last press that may begin a double click: when, where and with which button.
    ulong m_pressTime = 0;
    QPointF m_pressAt;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_doubleClickTold = false;
};

// Keeps one floating window a window of its own, transient for no window, and its picture drawn by
// the windows that a manager may stack over the others while one is up; raised over windows of the
// program that come up after it on a desktop without a window manager.
class FloatWatch : public QObject
{
public:
    explicit FloatWatch(QWidget* floating) : QObject(floating), m_floating(floating) {}
    // The pictures go with the floating window.
    ~FloatWatch() override
    {
        for (const QPointer<FloatPicture>& picture : std::as_const(m_pictures))
            delete picture.data();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType()) {
            // Shown on the screen: the manager has taken it on, and may have given it an opacity.
            if (type == QEvent::Expose && watched == m_floating->windowHandle() &&
                m_floating->windowHandle()->isExposed())
                if (xcb_connection_t* connection = xcbConnection(); connection && m_floating->internalWinId())
                    keepOwnOpacity(connection, xcb_window_t(m_floating->internalWinId()),
                                   m_floating->windowOpacity());
            return QObject::eventFilter(watched, event);
        }
        auto* w = static_cast<QWidget*>(watched);
        if (w == m_floating) {
            if (type == QEvent::Show) {
                standAloneBeforeTheMap();
                QTimer::singleShot(0, this, &FloatWatch::followTheWindowsOverTheTop);
            } else if (type == QEvent::Hide) {
                QTimer::singleShot(0, this, &FloatWatch::followTheWindowsOverTheTop);
            } else if (type == QEvent::Move || type == QEvent::Resize) {
                placePictures();
            } else if (type == QEvent::UpdateRequest || type == QEvent::Paint) {
                pictureChanged();
            }
            return QObject::eventFilter(watched, event);
        }
        if (m_pictures.isEmpty() && !isWindowOfTheProgram(w))
            return QObject::eventFilter(watched, event);
        FloatPicture* picture = pictureIn(w->parentWidget());
        if (type == QEvent::Paint && !m_grabbing && w->window() == m_floating) {
            pictureChanged();
        } else if (picture && w != picture && type == QEvent::ZOrderChange) {
            // A child of a host raised over the picture.
            raiseLater(picture);
        } else if (FloatPicture* own = pictureIn(w); own && type == QEvent::ChildAdded) {
            // A new child of a host (the grid moved in).
            raiseLater(own);
        } else if (isWindowOfTheProgram(w) &&
                   (type == QEvent::Show || type == QEvent::WindowStateChange || type == QEvent::Hide ||
                    type == QEvent::ActivationChange || type == QEvent::Resize || type == QEvent::Move)) {
            if (type == QEvent::Move) {
                // A dialog carrying a picture dragged: the picture stays where the floating window is.
                if (FloatPicture* own = pictureIn(w))
                    own->place();
                return QObject::eventFilter(watched, event);
            }
            const bool ownKind = w->windowType() == Qt::Window && mayOwn(w);
            QTimer::singleShot(0, this, [this, type, ownKind] {
                followTheWindowsOverTheTop();
                // A manager keeps it above by itself; one asked to raise it takes that for a wish
                // for the keyboard (icewm then has it ask for attention).
                if (ownKind && (type == QEvent::Show || type == QEvent::WindowStateChange) &&
                    m_floating->isVisible() && !managerRunsHere())
                    m_floating->raise();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A window of the program that may carry the picture, or whose coming and going changes which
    // windows do: a main window, a dialog or message box, a panel; not a menu, a tip, the floating
    // windows or a picture.
    bool isWindowOfTheProgram(const QWidget* w) const
    {
        if (!w->isWindow() || w == m_floating)
            return false;
        switch (w->windowType()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Tool:
            return !(w->windowFlags() & Qt::WindowStaysOnTopHint);
        default:
            return false;
        }
    }

    // The picture a window carries, or null.
    FloatPicture* pictureIn(const QWidget* host) const
    {
        if (!host)
            return nullptr;
        for (const QPointer<FloatPicture>& picture : m_pictures) {
            if (picture && picture->parentWidget() == host)
                return picture;
        }
        return nullptr;
    }

    void raiseLater(FloatPicture* picture)
    {
        QPointer<FloatPicture> later(picture);
        QTimer::singleShot(0, this, [later] {
            if (later)
                later->raise();
        });
    }

    void placePictures()
    {
        for (const QPointer<FloatPicture>& picture : std::as_const(m_pictures)) {
            if (picture)
                picture->place();
        }
    }

    // On its show event, before the window is mapped: the manager meets it as it is to be.
    void standAloneBeforeTheMap()
    {
        xcb_connection_t* connection = xcbConnection();
        if (!connection || !m_floating->internalWinId())
            return;
        const auto id = xcb_window_t(m_floating->internalWinId());
        standAlone(connection, id, m_floating->windowOpacity());
        refuseTheKeyboard(connection, id);
    }

    bool managerRunsHere() const
    {
        xcb_connection_t* connection = xcbConnection();
        return connection && m_floating->internalWinId() &&
               managerRuns(connection, xcb_window_t(m_floating->internalWinId()));
    }

    // The floating window painted something new: its picture is taken again once the paint is
    // through.
    void pictureChanged()
    {
        if (m_pictures.isEmpty() || m_grabbing || m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshQueued = false;
            refreshPictures();
        });
    }

    // Every picture anew from one grab of the floating window.
    void refreshPictures()
    {
        if (m_pictures.isEmpty())
            return;
        m_grabbing = true;
        const QPixmap pixels = m_floating->grab();
        m_grabbing = false;
        for (const QPointer<FloatPicture>& picture : std::as_const(m_pictures)) {
            if (picture)
                picture->refresh(pixels);
        }
    }

    // While a window of the program is full screen (or taken for one: a window covering its
    // screen that is active or whose dialog is), that window and the windows of it that lie over
    // it up to the active one (a dialog, a message box and its box) draw the floating window's
    // picture. A manager keeps such a window, with its dialogs, in a layer above "always on top"
    // windows (openbox, metacity, marco, kwin with the keyboard; JWM always, over windows
    // transient for it too), where the floating window itself may lie beneath them: a toast
    // raised by a dialog is then seen over the dialog, and the alarm count over the window and
    // its message box's backdrop alike. The floating window stays transient for no window: a
    // manager iconifies a window transient for another with it (marco, kwin).
    void followTheWindowsOverTheTop()
    {
        const QList<QWidget*> hosts =
            m_floating->isVisible() ? windowsOverTheTop(m_floating) : QList<QWidget*>();
        for (QPointer<FloatPicture>& picture : m_pictures) {
            if (picture && !hosts.contains(picture->parentWidget())) {
                picture->hide();
                picture->deleteLater();
                picture = nullptr;
            }
        }
        m_pictures.removeAll(QPointer<FloatPicture>());
        for (QWidget* host : hosts) {
            if (!pictureIn(host))
                m_pictures << new FloatPicture(m_floating, host);
        }
        refreshPictures();
        for (const QPointer<FloatPicture>& picture : std::as_const(m_pictures)) {
            picture->show();
            picture->raise();
        }
    }

    QWidget* m_floating;
    QList<QPointer<FloatPicture>> m_pictures;
    bool m_grabbing = false;
    bool m_refreshQueued = false;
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

int g_controlPlacesRead = 0;
int g_controlLooks = 0;

// The places on the screen of a window's shown controls, read once for a look.
QList<QRect> controlPlaces(const QWidget* window)
{
    QList<QRect> places;
    ++g_controlLooks;
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (const QWidget* w : children) {
        if (w->isVisible() && w->window() == window && isControl(w)) {
            places << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            ++g_controlPlacesRead;
        }
    }
    return places;
}

bool coversAny(const QList<QRect>& places, const QRect& area)
{
    return std::any_of(places.begin(), places.end(), [&](const QRect& r) { return r.intersects(area); });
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
        // The controls' places are read once; the free place is worked out from them.
        const QList<QRect> controls = controlPlaces(full);
        if (!coversAny(controls, here))
            return;
        const QRect place = freePlaceFor(here, full->frameGeometry(), controls);
        if (place.isNull())
            return;
        if (!m_moved)
            m_ownPlace = m_floating->pos();
        m_moved = true;
        m_placedAt = m_floating->pos() + (place.topLeft() - here.topLeft());
        m_floating->move(m_placedAt);
    }

    static constexpr int kLookAgainMs = 500;
    QWidget* m_floating;
    QTimer m_timer;
    bool m_moved = false;
    QPoint m_ownPlace;
    QPoint m_placedAt;
};

} // namespace

QRect freePlaceFor(const QRect& here, const QRect& area, const QList<QRect>& controls)
{
    // The highest free place in its own column first, then in the columns to its left. In a column
    // the highest free place lies at the area's top or right under a control there.
    const int step = std::max(1, here.width() / 2);
    for (int x = std::min(here.x(), area.right() + 1 - here.width()); x >= area.x(); x -= step) {
        QList<QRect> column;
        QList<int> tops = {area.y()};
        for (const QRect& r : controls) {
            if (r.right() >= x && r.left() < x + here.width()) {
                column << r;
                tops << r.bottom() + 1;
            }
        }
        std::sort(tops.begin(), tops.end());
        for (int y : tops) {
            const QRect place(QPoint(x, y), here.size());
            if (y >= area.y() && place.bottom() <= area.bottom() && !coversAny(column, place))
                return place;
        }
    }
    return QRect();
}

int controlPlacesReadForTests()
{
    return g_controlPlacesRead;
}

int controlLooksForTests()
{
    return g_controlLooks;
}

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
    // A window of its own, not a tool window: Qt makes a tool window transient for its hidden
    // client leader, which a manager takes for a window of the main window's group.
    floating->setWindowFlags((floating->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window |
                             Qt::WindowDoesNotAcceptFocus);
    floating->setAttribute(Qt::WA_ShowWithoutActivating);
    // It keeps the program running no more than a tool window does.
    floating->setAttribute(Qt::WA_QuitOnClose, false);
    qApp->installEventFilter(new FloatWatch(floating));
}

} // namespace kit
