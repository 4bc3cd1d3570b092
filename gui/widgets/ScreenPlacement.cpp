/*
 * Works out places from the screens' available geometry and picks the window a message is shown
 * over. The functions only compute and return; moving a window is left to the caller.
 */
#include "gui/widgets/ScreenPlacement.h"

#include "gui/widgets/KitEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kit {

QRect screenAreaAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, callers still get an area they can divide and clamp in.
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QPoint centredIn(const QRect& area, const QSize& size)
{
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

QRect fitOnScreen(const QRect& wanted)
{
    const QRect area = screenAreaAt(wanted.topLeft());
    // Shrinking comes first: std::clamp needs a lower limit no greater than the upper one. In an
    // area 1920 wide from 0, a 400 wide box may start at 1520 at most.
    QRect placed(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() - placed.height() + 1));
    return placed;
}

QWidget* messageAnchorWindow(const QWidget* except)
{
    // Tool windows are ruled out by type, so panels never anchor a message.
    const auto usable = [except](QWidget* w) {
        return w && w != except && w->isVisible() && !w->isMinimized() &&
               !(w->windowType() == Qt::Tool || w->windowType() == Qt::Popup ||
                 w->windowType() == Qt::ToolTip);
    };
    if (QWidget* active = QApplication::activeWindow(); usable(active))
        return active;
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal))
        return modal;
    if (QWidget* main = mainWindow(); main && usable(main->window()))
        return main->window();
    return nullptr;
}

} // namespace kit
