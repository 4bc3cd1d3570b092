#pragma once
// What the program's frameless windows share: the rounded window mask and the drag by any spot
// that no child covers (the caption such a window lacks).
#include <QBitmap>
#include <QPoint>
#include <QSize>

class QMouseEvent;
class QWidget;

namespace kit {

// A mask over the whole of size with rounded corners of radius (antialiased path).
QBitmap roundedMask(const QSize& size, int radius);

// Moves a top-level window while the left button, pressed on an empty spot of it, is held. The
// window manager takes the move where it can (QWindow::startSystemMove); where it refuses
// (offscreen, no manager) the window follows the pointer by hand. The window forwards its three
// mouse events.
class CaptionDrag
{
public:
    // True when the press starts a move (left button, no child under the point); the window then
    // leaves the event alone.
    bool press(QWidget* window, QMouseEvent* event);
    // The drag decision: a spot of the window that no child widget covers moves it.
    static bool movesAt(const QWidget* window, const QPoint& pos);
    void move(QWidget* window, QMouseEvent* event);
    void release() { m_dragging = false; }

private:
    bool m_dragging = false;
    QPoint m_pressOffset;
};

} // namespace kit
