#include "gui/widgets/FramelessLook.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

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
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
        return true;
    m_dragging = true;
    m_pressOffset = event->globalPosition().toPoint() - window->pos();
    return true;
}

void CaptionDrag::move(QWidget* window, QMouseEvent* event)
{
    if (m_dragging)
        window->move(event->globalPosition().toPoint() - m_pressOffset);
}

} // namespace kit
