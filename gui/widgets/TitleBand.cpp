/*
 * Draws a dialog's title band, builds its rounded outline and drags it by the mouse, with press()
 * choosing who carries out the move and move() acting only on that choice.
 */
#include "gui/widgets/TitleBand.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

namespace kit {

void paintTitleBand(QPainter& painter, const QWidget& dialog)
{
    // QRect takes both corners as inside, so a width of 400 fills columns 1 to 398 and leaves one
    // free at each side.
    const int right = dialog.width() - 2;
    // The gradient runs past the band: at row 35 it is 35/65 through, about grey 193, not 158.
    QLinearGradient gradient(0, 0, 0, 65);
    gradient.setColorAt(0, QColor(0xe9, 0xe9, 0xe9));
    gradient.setColorAt(1, QColor(0x9e, 0x9e, 0x9e));
    painter.fillRect(QRect(QPoint(1, 1), QPoint(right, kTitleBandBottom)), gradient);
    painter.save();
    painter.setOpacity(0.6);
    painter.setPen(Qt::gray);
    painter.drawLine(QPoint(1, kTitleBandBottom), QPoint(right, kTitleBandBottom + 2));
    painter.restore();
    QFont font = painter.font();
    font.setPointSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(1, 1), QPoint(right, kTitleBandBottom)), Qt::AlignCenter,
                     dialog.windowTitle());
}

QRegion roundedMask(const QSize& size, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

bool WindowDrag::press(QWidget* window, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || window->childAt(event->position().toPoint()))
        return false;
    event->accept();
    // Once the window system takes the move, m_dragging stays unset and move() does nothing.
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
        return true;
    m_dragging = true;
    // Pressed at (500,300) with the window at (450,280), the offset is (50,20); a pointer at
    // (510,300) then puts the window at (460,280).
    m_pressOffset = event->globalPosition().toPoint() - window->pos();
    return true;
}

void WindowDrag::move(QWidget* window, QMouseEvent* event)
{
    if (m_dragging)
        window->move(event->globalPosition().toPoint() - m_pressOffset);
}

} // namespace kit
