#include "gui/widgets/FramelessLook.h"

#include "gui/widgets/ServerWindow.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <algorithm>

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

QPoint reachablePlace(const QPoint& place, const QRect& caption, const QRect& workArea)
{
    if (caption.isEmpty() || workArea.isEmpty())
        return place;
    // The nearest place at which at least the strip's width and height of the caption overlap
    // the work area: low and high bounds of the window's x and y. Where the work area is too small
    // for both, the left and top bounds win.
    const auto within = [](int at, int captionLow, int captionHigh, int reach, int areaLow, int areaHigh) {
        const int strip = std::min(reach, captionHigh - captionLow + 1);
        const int low = areaLow - captionHigh + strip - 1;
        const int high = areaHigh - captionLow - strip + 1;
        return std::max(low, std::min(at, high));
    };
    return QPoint(within(place.x(), caption.left(), caption.right(), kReachableCaptionWidth, workArea.left(),
                         workArea.right()),
                  within(place.y(), caption.top(), caption.bottom(), kReachableCaptionHeight, workArea.top(),
                         workArea.bottom()));
}

namespace {

class CaptionKeeper;

QHash<const QWidget*, CaptionKeeper*>& keepers()
{
    static QHash<const QWidget*, CaptionKeeper*> all;
    return all;
}

// At each press the program gets, the kept windows that lie wholly out of reach come back. One for
// the application, made with the first keeper.
class PressWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            // A press goes on to the parents of the widget that did not take it: one look per press.
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->timestamp() != m_lastPress) {
                m_lastPress = press->timestamp();
                const QList<const QWidget*> windows = keepers().keys();
                for (const QWidget* window : windows) {
                    if (keepers().contains(window))
                        bringCaptionIntoReach(const_cast<QWidget*>(window));
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    quint64 m_lastPress = 0;
};

class CaptionKeeper : public QObject
{
public:
    CaptionKeeper(QWidget* window, CaptionArea caption)
        : QObject(window), m_window(window), m_caption(std::move(caption))
    {
        // One for each application object (a test program may make several, one after another).
        static QPointer<PressWatch> presses;
        if (!presses && qApp) {
            presses = new PressWatch(qApp);
            qApp->installEventFilter(presses);
        }
        keepers().insert(window, this);
        window->installEventFilter(this);
    }
    ~CaptionKeeper() override { keepers().remove(m_window); }

    QRect caption() const
    {
        const QRect area = m_caption ? m_caption() : QRect();
        if (!area.isEmpty())
            return area;
        // A caption with no free spot left (a window made too narrow for it): its top rows.
        return QRect(0, 0, m_window->width(), std::min(m_window->height(), kReachableCaptionHeight));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window shown again where it was left, or first shown at a place kept from before,
        // comes up with its caption in reach: moved before the server maps it.
        if (watched == m_window && event->type() == QEvent::Show && m_window->isWindow())
            bringCaptionIntoReach(m_window, false);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    CaptionArea m_caption;
};

} // namespace

void keepCaptionReachable(QWidget* window, CaptionArea caption)
{
    if (!window || keepers().contains(window))
        return;
    new CaptionKeeper(window, std::move(caption));
}

QRect captionAreaOf(const QWidget* window)
{
    const CaptionKeeper* keeper = keepers().value(window);
    return keeper ? keeper->caption() : QRect();
}

bool bringCaptionIntoReach(QWidget* window, bool onlyWhenWhollyOutside)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMinimized() ||
        window->isMaximized() || window->isFullScreen())
        return false;
    const QRect caption = captionAreaOf(window);
    if (caption.isEmpty())
        return false;
    // At a show Qt's place is the one the window is mapped at; a shown window is where the server
    // has it.
    const bool mapped = window->testAttribute(Qt::WA_Mapped);
    const QPoint place = mapped ? placeOnServer(window) : window->pos();
    const QRect work = workAreaOnServer(window);
    if (work.isEmpty())
        return false;
    // The caption is given in the client area's coordinates; the window is placed by its frame.
    const QRect inFrame = caption.translated(window->geometry().topLeft() - window->pos());
    if (onlyWhenWhollyOutside && work.intersects(inFrame.translated(place)))
        return false;
    const QPoint reachable = reachablePlace(place, inFrame, work);
    if (reachable == place)
        return false;
    window->move(reachable);
    return true;
}

CaptionDrag::CaptionDrag(QWidget* window, int captionHeight) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
    keepCaptionReachable(window, [window, captionHeight] {
        return QRect(0, 0, window->width(), std::min(captionHeight, window->height()));
    });
}

CaptionDrag* CaptionDrag::attach(QWidget* window, int captionHeight)
{
    return new CaptionDrag(window, captionHeight);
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
    m_workArea = workAreaOnServer(m_window);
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
    // Wherever the hand goes, a strip of the caption stays within the work area, where a press
    // reaches it: a manager's panel over it, or the screen's edge, would leave nothing to take.
    const QRect caption =
        captionAreaOf(m_window).translated(m_window->geometry().topLeft() - m_window->pos());
    m_window->move(reachablePlace(at - m_pressOffset, caption, m_workArea));
}

} // namespace kit
