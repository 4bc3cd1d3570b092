#pragma once
// What the program's frameless windows share: the rounded window mask and the drag by any spot
// that no child covers (the caption such a window lacks).
#include <QBitmap>
#include <QObject>
#include <QPoint>
#include <QSize>

class QMouseEvent;
class QWidget;

namespace kit {

// A mask over the whole of size with rounded corners of radius (antialiased path).
QBitmap roundedMask(const QSize& size, int radius);

// Moves a top-level window while the left button, pressed on an empty spot of it, is held: once
// the pointer has gone the drag distance with the button down, the window follows it. The program
// moves the window itself rather than handing the drag to the window manager: a manager handed a
// move after the button is already up (a quick click the program read late) keeps the window on
// the pointer until the next click, and the click meant for a button ends the move instead.
// The window follows from where the X server has it at the press (kit::placeOnServer), which a
// manager that stopped the last move at the screen's edge may not have told the program.
// Attached to the window once; it watches the mouse events that reach the window itself and takes
// only a press that may start a move.
class CaptionDrag : public QObject
{
    Q_OBJECT

public:
    static CaptionDrag* attach(QWidget* window);
    // The drag decision: a spot of the window that no child widget covers moves it.
    static bool movesAt(const QWidget* window, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CaptionDrag(QWidget* window);
    bool press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release() { m_pressed = m_moving = false; }

    QWidget* m_window;
    bool m_pressed = false;
    bool m_moving = false;
    QPoint m_pressAt;
    QPoint m_pressOffset;
};

} // namespace kit
