#pragma once
// A desktop as users have it, for the tests of stacking, focus and input: the test program's own
// X server (OwnXServer.h), with a window manager on it when PELKO_TEST_WINDOW_MANAGER names one
// ("openbox", "metacity", "icewm", "jwm" or "marco", the last with its compositor on; CTest sets it
// for the tests named "desktop"), and without one otherwise. What the tests read is what the X
// server holds, not what Qt believes: which window is active and has the keyboard, the stacking
// order, which window is seen at a point of the screen. Input goes through the server too (the
// XTEST extension), so it reaches the window the server and the window manager give it to, as a
// user's presses do.
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace pelko::test {

// Names the window manager to run; unset or empty runs the bare server.
constexpr const char* kWindowManagerVariable = "PELKO_TEST_WINDOW_MANAGER";

// Starts the program's own X server and, when asked for, the window manager on it, and waits
// until the manager has taken the screen. Sets DISPLAY; the program must then use the xcb
// platform (call before QApplication is made). False when either did not start.
bool startOwnDesktop();

// Waits until a window manager that another process started on the display in DISPLAY (the
// screens tool's script starts one) has taken the screen; false on the deadline.
bool awaitWindowManager(int deadlineMs);

// True when a window manager runs on the display.
bool windowManagerRuns();

// Reads the server: the active window (the window manager's _NET_ACTIVE_WINDOW, or the
// window with the input focus on a bare server); top-level windows from the bottom up.
quint32 activeWindow();
quint32 inputFocusWindow();
std::vector<quint32> stackingOrder();

// The top-level client window that is seen at a point of the screen: the highest mapped one in
// the stacking order whose frame holds the point, input-only windows passed over. 0 for the root.
quint32 windowSeenAt(QPoint global);

// The window's place on the screen as the server has it (client area, without the frame).
QRect screenGeometry(quint32 window);

// What the server holds of a window, for a test's failure message: whether it is mapped and
// viewable, its place, its WM_STATE and the frame the window manager put it in.
QString describeWindow(quint32 window);

// A window's property as the server holds it, as 32-bit values (atoms, windows, numbers, the
// fields of WM_HINTS); empty when the window has none. What the window managers act on.
std::vector<quint32> property32(quint32 window, const char* name);
// The server's atom of a name.
quint32 atomNamed(const char* name);
// The work area the window manager publishes (_NET_WORKAREA of the current desktop): the screen less
// its panels and taskbars; the whole screen where none is published (a bare server).
QRect workArea();
// True when the window is mapped and so is every window that holds it.
bool isViewable(quint32 window);

// The top-level window (client window) that holds a window, e.g. a widget's native child.
quint32 topLevelOf(quint32 window);

// True when window a holds window b or is b.
bool holds(quint32 a, quint32 b);

// A plain window of another program (the helper's own X connection, a client of its own to the
// window manager), mapped at a place of the screen; and taken away again.
quint32 openOtherProgramWindow(QRect place);
void closeOtherProgramWindow(quint32 window);

// Real input, through the server.
void pressAndRelease(QPoint global, int button = 1);
void doubleClick(QPoint global);
// A click the program reads only once the button is up again, as a busy program reads a quick
// click: the press, the hand's slip by a few pixels (none by default) and the release reach the
// server before the program sees any of them.
void quickClick(QPoint global, QPoint slip = QPoint());
void moveTo(QPoint global);
// A drag by a user's hand: pressed at from, moved there in steps, let go. The program may run
// a loop of its own for the drag (a drag's exec() from inside a move): the hand moves on a thread
// of its own meanwhile, and this runs the program's events until the hand has let go.
void dragAndDrop(QPoint from, QPoint to, int button = 1);
// A key by its X keysym (e.g. 0xff0d Return, 0xff1b Escape, 'a'), with Shift when needed;
// optional modifier keysyms are held around it (e.g. 0xffe9 Alt_L).
void typeKey(quint32 keysym, const std::vector<quint32>& modifiers = {});
void typeText(const QString& latin1Text);

// Maximises or restores a window as a user does through the window manager (the EWMH request),
// or as the program itself does on a bare server.
void requestMaximised(quint32 window, bool maximised);
bool isMaximisedByManager(quint32 window);

// How many entries the window manager's taskbar shows, read from the server: icewm's taskbar
// has an X window of its own for each entry (the children of its "TaskPane"). -1 when no such
// taskbar is on the screen.
int taskbarEntries();

// The server's idea of the screen's pixels (the root window), as a user sees them.
struct ScreenPixels
{
    int width = 0;
    int height = 0;
    std::vector<quint32> rgb; // 0x00RRGGBB, row by row
    quint32 at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};
ScreenPixels grabScreen();

} // namespace pelko::test
