#pragma once
// How the program's windows stand to one another under a window manager, which decides stacking,
// focus and "always on top" by what each window says it belongs to (its transient parent):
// - a dialog or message box belongs to a window of the program that is shown, so the manager
//   keeps it in front of that window and gives it the keyboard, and hands the keyboard back to
//   that window when it closes;
// - a floating window such as the desktop alarm tip is a window of its own, above the others, so
//   it floats over every window of the program, whatever that window's state, and no manager
//   hides it with the main window.
#include <QList>
#include <QRect>

class QWidget;

namespace kit {

// The window a dialog or message box belongs to: the window of preferred when that is shown,
// else the application's active window, else the program's main window (KitEnvironment.h); a
// hidden window is never chosen, nor dialog itself or a window of its own. Null when none of
// them is shown.
QWidget* ownerWindow(QWidget* preferred, const QWidget* dialog = nullptr);

// Watches every window of the application from now on (once; later calls change nothing): a
// dialog (any modal window, and every window of the dialog kind) that comes up without a shown
// window of the program as its transient parent, because it was made without a parent or before
// its parent was shown, is given its owner window before the window manager sees it. When a
// dialog that has the keyboard goes, the keyboard goes back to its owner; so it does when the
// program closes another window of its own that has it (to the main window when it has no owner).
void keepDialogsWithTheirWindows();

// Keeps Qt's idea of where each window of the program is in step with the server's (once; later
// calls change nothing). A window manager puts a new window into a frame of its own and then moves
// the frame to where the window asked to be; when Qt reads the window's place from the server in
// between, it holds the frame's first place (the screen's corner), and the manager, which moved
// nothing from the window's point of view, sends no word. Everything Qt then places from that
// window's position (a combo box's list, a menu, a tip) lands elsewhere on the screen. When a
// window is first exposed after it is shown, its place is read from the server, and a place Qt
// holds wrongly is told to it as the manager tells a moved window (a synthetic ConfigureNotify).
void keepWindowPlacesInStep();

// Keeps a floating top-level window over every window of the program: a window of its own (not a
// tool window, in no window's group, transient for none, its own client leader), which asks the
// manager to keep it above the others and out of the taskbar and the pager, as a notification (a
// utility window to a manager that knows none); while a window of the program is full screen (or
// its active window covers the screen), that window draws the floating window's picture where the
// floating window is, over all its own children, so a manager that stacks the full-screen window
// over every other cannot hide what it shows; raised again whenever another window of the program
// comes up (for a desktop without a window manager). It never takes the keyboard, and a manager is
// never asked to give it the keyboard (no WM_TAKE_FOCUS). Call before it is first shown.
void floatOverTheProgram(QWidget* floating);

// While a window of the program is full screen, keeps a floating window off its controls: when it
// covers one it is moved to the place freePlaceFor finds within the full-screen window (the highest
// free place in its own column, which may lie above it as well as below, else in a column to its
// left), and back to its own place once no window is full screen, unless the user has moved it
// since. Looked at again every half second while a window is full screen. Not while the user
// drags it, nor when there is no free place.
void keepClearOfFullScreenControls(QWidget* floating);

// The place of here's size within area that covers none of the controls' places. The columns are
// looked at from here's own (moved left as far as it reaches past the area's right edge) towards
// the area's left edge, half here's width apart; the first column that has a free place gives its
// highest one, whose top is the area's top or the line right under a control of that column, so
// it may lie above here as well as below. Null when no column has one (also when here begins left
// of the area or is wider or taller than it). Worked out from the controls' places, never by trying
// places row by row.
QRect freePlaceFor(const QRect& here, const QRect& area, const QList<QRect>& controls);

// How many controls' places the watches of keepClearOfFullScreenControls have read, and in how
// many looks, for tests.
int controlPlacesReadForTests();
int controlLooksForTests();

} // namespace kit
