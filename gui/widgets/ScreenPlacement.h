#pragma once
// Where the program's own windows go on screen: frameless windows, toasts and dialogs place
// themselves, so they share these few rules instead of each doing its own arithmetic.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kit {

// The work area of the screen holding point, or of the primary screen when no screen holds it.
QRect screenAreaAt(const QPoint& point);

// The top-left corner that centres a box of size on area (integer division, as the dialogs do).
QPoint centredIn(const QRect& area, const QSize& size);

// wanted moved (and, when it is larger than the work area, shrunk) so that all of it lies on the
// screen that holds its top-left corner.
QRect fitOnScreen(const QRect& wanted);

// The window a passing message belongs to: the active window, else the active modal dialog,
// else the main window, else none. A toast window itself never counts.
QWidget* messageAnchorWindow(const QWidget* except = nullptr);

} // namespace kit
