#pragma once
// What a frameless dialog needs to look and move like a window: the painted title band, the
// rounded window mask, and dragging by any point its children do not cover.
#include <QPoint>
#include <QRegion>
#include <QSize>

class QMouseEvent;
class QPainter;
class QWidget;

namespace kit {

// Height of the painted title band; the dialog's contents start below it.
constexpr int kTitleBandBottom = 35;

// The band from (1,1) to (width-2, 35) in a grey gradient, a faint strip under it and the window
// title centred in 11-point bold black.
void paintTitleBand(QPainter& painter, const QWidget& dialog);

// The widget's rectangle with its four corners rounded at the radius.
QRegion roundedMask(const QSize& size, int radius = 15);

// Moves a window while the left button drags a spot of it that no child covers: the window
// system moves it where it can, else the window follows the mouse.
class WindowDrag
{
public:
    // True when the press starts a drag (the event is then taken).
    bool press(QWidget* window, QMouseEvent* event);
    void move(QWidget* window, QMouseEvent* event);
    void release() { m_dragging = false; }
    bool dragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    QPoint m_pressOffset;
};

} // namespace kit
