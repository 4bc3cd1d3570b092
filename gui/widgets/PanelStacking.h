#pragma once
// The panels a user opens for a window of the program (a video grid's colour and PTZ panels, the
// TV wall's decoder preview) stay in front of the window they serve, whatever the user clicks in
// that window, and have no taskbar entry of their own.
class QWidget;

namespace kit {

// Makes panel a frameless tool window of the window it serves: the top-level window of its parent
// as it is shown (the main window, or the window a page was torn off into), else the program's main
// window. Transient for that window, which every manager keeps it in front of (and minimises it
// with), and out of the taskbar and the pager; written on the server before each map, since a
// manager forgets a window's states when it is hidden. Call once, before it is first shown.
void keepPanelWithItsWindow(QWidget* panel);

// True for a window made a panel by keepPanelWithItsWindow.
bool isPanel(const QWidget* window);

} // namespace kit
