#pragma once
// The panels a user opens for a window of the program (a video grid's colour and PTZ panels, the
// TV wall's decoder preview) stay in front of the window they serve, whatever the user clicks in
// that window, have no taskbar entry of their own, and belong to the page that opened them: they
// go when that page is left and come back, where they were, when it is shown again.
#include <QRect>

class QWidget;

namespace kit {

// Makes panel a frameless tool window of the window it serves: the top-level window of its parent
// as it is shown (the main window, or the window a page was torn off into), else the program's main
// window. Transient for that window, which every manager keeps it in front of (and minimises it
// with), and out of the taskbar and the pager; written on the server before each map, since a
// manager forgets a window's states when it is hidden. A manager may keep only one of a window's
// several transients in front when it raises the window (JWM drops every second one of them behind
// it): whenever the served window is pressed or activated, its shown panels are raised again, in
// the order they were last brought forward. The panel hides when its parent is hidden (its page
// left) and shows again where it was when the parent is shown. Call once, before it is first shown.
void keepPanelWithItsWindow(QWidget* panel);

// Shows a panel made by keepPanelWithItsWindow (again) and brings it in front of the other panels.
void showPanel(QWidget* panel);

// True for a window made a panel by keepPanelWithItsWindow.
bool isPanel(const QWidget* window);

// wanted, or when it covers another shown panel of the same window, a place of the same size
// beside that panel (right of it, else left, else below, else above) on the screen and clear of
// every such panel; wanted when there is none. Where the other panels are is read from the server.
QRect besideOtherPanels(const QWidget* panel, const QRect& wanted);

} // namespace kit
