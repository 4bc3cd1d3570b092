#pragma once
// What the X server holds of a window of the program: where it is, and the states a window manager
// reads as it takes the window on.
//
// Where the X server has a window of the program. Qt keeps the place it last asked for or last
// heard of; a window manager that stops a move at the screen's edge, or puts a new window into a
// frame of its own and then moves the frame, moves nothing from the window's point of view and
// sends it no word, so what Qt holds may lie far from where the window is on the screen. Whatever
// goes by the window's place (a drag that follows the pointer, a list or menu opened from it)
// reads it here.
#include <QPoint>
#include <QRect>
#include <initializer_list>
#include <optional>

class QWidget;
class QWindow;

namespace kit {

// The top-left of a top-level window's client area on its screen as the server has it, in Qt's
// pixels; none off X11 or before the window is on the server. When Qt holds the window elsewhere,
// Qt is told the server's place as a manager tells a moved window (a ConfigureNotify sent to the
// window alone), so that Qt's next request for a place is never taken for no move.
std::optional<QPoint> clientPlaceOnServer(QWindow* window);

// Where a top-level widget is (its QWidget::pos(), the top-left of its frame when it has one) as
// the server has it, Qt told as above; the place Qt holds off X11 and before the window is shown.
QPoint placeOnServer(QWidget* window);

// The work area of the screen a window is on, as the window manager publishes it on the server:
// _NET_WORKAREA of the current desktop, or, from a manager that publishes none, the screen less
// the struts its docks and panels reserve (_NET_WM_STRUT_PARTIAL, _NET_WM_STRUT); the whole screen
// on a bare server. In Qt's pixels, within the screen. Read afresh at each call, since a manager may
// publish it late or change it as its panels come and go. Empty off X11, where no such manager is.
QRect workAreaOnServer(const QWidget* window);

// Adds EWMH states (e.g. "_NET_WM_STATE_SKIP_TASKBAR") to a window that is not mapped yet, for the
// manager to meet as it maps the window (a manager drops the states of a window it withdraws; Qt
// adds its own to these as it maps the window). Nothing off X11 or before the window exists.
void addStatesBeforeTheMap(QWindow* window, std::initializer_list<const char*> states);

// True when a compositing manager runs on the display (it owns a screen's _NET_WM_CM_S<n>
// selection): the screen then shows windows blended by their opacity, and a see-through window
// shows what lies beneath it live. False off X11.
bool compositorRuns();

} // namespace kit
