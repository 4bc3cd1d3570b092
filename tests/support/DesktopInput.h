#pragma once
// A user's presses on the program's widgets, through the program's own desktop (OwnDesktop.h):
// each press goes to a point of the screen once the server shows the widget's window there, so it
// reaches what a user sees at that point, not the widget the test names.
#include "tests/support/GuiTestTools.h"
#include "tests/support/OwnDesktop.h"

#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace pelko::test {

// Waits until the server shows the widget's top-level window at the widget's point.
inline bool seenOnServer(QWidget* widget, QPoint local, int deadlineMs = 10000)
{
    const bool seen = waitRunningEvents(
        [&] {
            if (!widget->isVisible())
                return false;
            QWidget* window = widget->window();
            const quint32 top = topLevelOf(quint32(window->winId()));
            // The window is where the program believes it is: a window manager places and sizes
            // windows, and the program learns of it only later.
            if (screenGeometry(top) != QRect(window->mapToGlobal(QPoint(0, 0)), window->size()))
                return false;
            const QPoint at = widget->mapToGlobal(local);
            // A point off the screen is not one a user can press.
            return widget->screen()->geometry().contains(at) && windowSeenAt(at) == top;
        },
        deadlineMs);
    if (!seen) {
        const QPoint at = widget->mapToGlobal(local);
        const QRect screen = widget->screen()->geometry();
        qWarning("%s (window %x) not seen at %d,%d (screen %dx%d); seen there: %x",
                 widget->metaObject()->className(), unsigned(topLevelOf(quint32(widget->window()->winId()))),
                 at.x(), at.y(), screen.width(), screen.height(), unsigned(windowSeenAt(at)));
    }
    return seen;
}

// A click at the widget's point (its middle when none is given); false when the server does not
// show the widget there.
inline bool clickOnScreen(QWidget* widget, QPoint local = QPoint(-1, -1), int deadlineMs = 10000)
{
    if (local == QPoint(-1, -1))
        local = widget->rect().center();
    if (!seenOnServer(widget, local, deadlineMs))
        return false;
    pressAndRelease(widget->mapToGlobal(local));
    return true;
}

// A double click at the widget's point.
inline bool doubleClickOnScreen(QWidget* widget, QPoint local, int deadlineMs = 10000)
{
    if (!seenOnServer(widget, local, deadlineMs))
        return false;
    doubleClick(widget->mapToGlobal(local));
    return true;
}

} // namespace pelko::test
