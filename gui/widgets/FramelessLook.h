#pragma once
// What the program's frameless windows share: the rounded window mask and the drag by any spot
// that no child covers (the caption such a window lacks).
#include <QBitmap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QMouseEvent;
class QWidget;

namespace kit {

// A mask over the whole of size with rounded corners of radius (antialiased path).
QBitmap roundedMask(const QSize& size, int radius);

// How much of a window's caption stays within the work area, whatever a drag or a window manager
// does: a strip this many pixels wide and high (or the whole caption, where it is smaller), enough
// for a hand to take it by.
constexpr int kReachableCaptionWidth = 60;
constexpr int kReachableCaptionHeight = 20;

// The place nearest to place (a top-level window's top-left, QWidget::pos()) at which a strip of
// caption (the part of the window a press drags it by, in the same coordinates as place, relative
// to the window's top-left) lies within workArea.
QPoint reachablePlace(const QPoint& place, const QRect& caption, const QRect& workArea);

// Where a window is taken by: the part of it a press drags it by, in its own coordinates (relative
// to QWidget::pos(), its frame's top-left when it has one).
using CaptionArea = std::function<QRect()>;

// Keeps the caption of a window the program drags itself within reach of the hand: each time the
// window is shown, and at each press the program gets, a window whose caption lies wholly outside
// the work area the manager publishes (kit::workAreaOnServer) is moved back in, a strip of it
// inside. The drags themselves stop there (CaptionDrag, CTitleBar), so this catches only what
// else took the window out: a manager, a work area that shrank, a place kept from before.
void keepCaptionReachable(QWidget* window, CaptionArea caption);
// The window's caption area as the keeper above knows it; empty when none is kept.
QRect captionAreaOf(const QWidget* window);
// Moves the window back in reach at once when its caption lies wholly outside the work area (every
// strip short of reach when wholly is false); true when it was moved.
bool bringCaptionIntoReach(QWidget* window, bool onlyWhenWhollyOutside = true);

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
    // The caption area is the band along the window's top, captionHeight pixels high, that a
    // frameless dialog paints its title in; a drag keeps a strip of it within the work area.
    static constexpr int kCaptionHeight = 36;
    static CaptionDrag* attach(QWidget* window, int captionHeight = kCaptionHeight);
    // The drag decision: a spot of the window that no child widget covers moves it.
    static bool movesAt(const QWidget* window, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CaptionDrag(QWidget* window, int captionHeight);
    bool press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void release() { m_pressed = m_moving = false; }

    QWidget* m_window;
    bool m_pressed = false;
    bool m_moving = false;
    QPoint m_pressAt;
    QPoint m_pressOffset;
    QRect m_workArea; // read at the press
};

} // namespace kit
