#include "gui/widgets/FramelessLook.h"

#include "gui/widgets/ServerWindow.h"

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

CaptionDrag::CaptionDrag(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

CaptionDrag* CaptionDrag::attach(QWidget* window)
{
    return new CaptionDrag(window);
}

bool CaptionDrag::movesAt(const QWidget* window, const QPoint& pos)
{
    return window->rect().contains(pos) && !window->childAt(pos);
}

bool CaptionDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return press(static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove:
            move(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            release();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CaptionDrag::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !movesAt(m_window, event->position().toPoint()))
        return false;
    m_pressed = true;
    m_moving = false;
    m_pressAt = event->globalPosition().toPoint();
    // From where the server has the window, not where the program last asked it to be: a manager
    // may have stopped the last drag at the screen's edge, or moved the window itself.
    m_pressOffset = m_pressAt - placeOnServer(m_window);
    return true;
}

void CaptionDrag::move(QMouseEvent* event)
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
    m_window->move(at - m_pressOffset);
}

} // namespace kit
