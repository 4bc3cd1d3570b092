#include "gui/widgets/FramelessLook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace kit {

QBitmap roundedMask(const QSize& size, int radius)
{
    QBitmap mask(size);
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::color1);
    painter.setBrush(Qt::color1);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.drawPath(path);
    return mask;
}

bool CaptionDrag::movesAt(const QWidget* window, const QPoint& pos)
{
    return window->rect().contains(pos) && !window->childAt(pos);
}

bool CaptionDrag::press(QWidget* window, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !movesAt(window, event->position().toPoint()))
        return false;
    m_pressed = true;
    m_moving = false;
    m_pressAt = event->globalPosition().toPoint();
    m_pressOffset = m_pressAt - window->pos();
    return true;
}

void CaptionDrag::move(QWidget* window, QMouseEvent* event)
{
    if (!m_pressed)
        return;
    // A release the window never saw (it went to a popup, say) ends the drag here.
    if (!(event->buttons() & Qt::LeftButton)) {
        release();
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    if (!m_moving && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_moving = true;
    window->move(at - m_pressOffset);
}

} // namespace kit
