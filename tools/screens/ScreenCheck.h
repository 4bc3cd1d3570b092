#pragma once
// Is a screen whole? Looks through a shown widget and everything visible inside it for two faults a
// person sees at once: a label's or button's text that does not fit the room its widget gives it,
// and two sibling widgets of one layout lying over each other. Widgets laid over others on purpose
// (outside any layout, or shaped by a mask) are not compared.
#include <QStringList>

class QWidget;

namespace screencheck {

// What a window manager's caption takes beside a window's title: its icon, its three buttons and
// their paddings (openbox's default theme needs about this much at its 8-point bold title font).
constexpr int kCaptionRoom = 110;

// One line per fault, naming the widget by its path from root (class and object names). When root
// is a window, also a title its caption does not show whole: a dialog title bar of the program
// whose painted title leaves the bar or runs under its buttons, or a window framed by the window
// manager that is narrower than its title, in the application's bold font, and kCaptionRoom.
QStringList faults(const QWidget* root);

// A window as its user sees it: the faults above and, on the window's picture as grab() takes it,
// - a label's or a text button's text below 3:1 against what lies behind it (WCAG's measure for
//   large text);
// - a field without focus that shows the tail of its text rather than its start;
// - a cell or a header section of an item view that cuts its text, unless the cell keeps its
//   whole text as a tool tip (a column meant to be narrow);
// - an item view that scrolls sideways although its viewport could hold every column with its
//   title whole (the window has the room; its columns are laid out wider than it);
// - a floating window of the application (a tool window, or one kept on top) over one of the
//   window's controls.
QStringList screenFaults(QWidget* window);

} // namespace screencheck
