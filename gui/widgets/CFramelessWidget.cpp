/*
 * Lets the mouse move and resize a widget within a fixed area. While no button is down, each mouse
 * move picks a zone and stores it as an edge and a cursor. A press records the geometry and the
 * mouse position, and the moves that follow apply the whole distance since then to that record, so
 * limits met on the way leave no drift. The cursor chosen last decides between moving and
 * resizing, the edge which sides follow.
 */
#include "gui/widgets/CFramelessWidget.h"

#include "gui/widgets/KitEnvironment.h"

#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int kBorder = 3;   // how close to an edge the mouse must be to resize
constexpr int kMinimum = 25; // smallest width and height

// Plain labels, not bits to combine: BottomLeft is 6, while Left and Bottom together would give 5.
enum Edge
{
    None = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    BottomLeft = 6,
    BottomRight = 7,
    TopRight = 8
};
} // namespace

// QRect counts its last pixel as the edge, so a rectangle of 800 by 600 at (0, 0) gives the limits
// 799 and 599. The other constructor takes its limits as they are given.
CFramelessWidget::CFramelessWidget(QRect area, QWidget* parent, bool closeButton)
    : QWidget(parent), m_areaLeft(area.left()), m_areaTop(area.top()), m_areaRight(area.right()),
      m_areaBottom(area.bottom())
{
    setUp(closeButton);
}

CFramelessWidget::CFramelessWidget(int x1, int y1, int x2, int y2, QWidget* parent, bool closeButton)
    : QWidget(parent), m_areaLeft(x1), m_areaTop(y1), m_areaRight(x2), m_areaBottom(y2)
{
    setUp(closeButton);
}

CFramelessWidget::~CFramelessWidget()
{
    // The button is also a child. Deleted here, it leaves the list of children, so QWidget does
    // not delete it again.
    delete m_closeButton;
}

void CFramelessWidget::setUp(bool closeButton)
{
    // Without tracking, moves arrive only while a button is held, and no zone would be chosen
    // before a press.
    setAttribute(Qt::WA_MouseTracking);
    if (closeButton) {
        m_closeButton = new QToolButton(this);
        m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_closeButton->setFixedSize(20, 20);
        m_closeButton->setStyleSheet(
            QString("QToolButton{border:0px;border-image:url(%1/buttons/sys_cls.png)}").arg(kit::skinPath()));
        connect(m_closeButton, &QToolButton::clicked, this, &CFramelessWidget::onClose);
    }
    // The starting size is 100 by 100, whatever the size of the area.
    setGeometry(m_areaLeft, m_areaTop, 100, 100);
}

void CFramelessWidget::onClose()
{
    close();
}

// Sets the edge and the cursor together, as a drag relies on both. It runs only between drags, so
// a drag keeps its zone even when the mouse gets ahead of the edge.
void CFramelessWidget::chooseZone(const QPoint& pos)
{
    const int x = pos.x(), y = pos.y(), w = width(), h = height();
    Qt::CursorShape shape = Qt::SizeAllCursor;
    // The sides come first and leave out the corners. In a widget of 100 by 100, (1, 50) is Left
    // and (98, 50) is Right, while (98, 99) fails both side tests and becomes BottomRight.
    if ((x <= kBorder || x >= w - kBorder) && y >= kBorder && y <= h - kBorder) {
        m_edge = x <= kBorder ? Left : Right;
        shape = Qt::SizeHorCursor;
    } else if ((y <= kBorder || y >= h - kBorder) && x >= kBorder && x <= w - kBorder) {
        m_edge = y <= kBorder ? Top : Bottom;
        shape = Qt::SizeVerCursor;
    } else if (x >= w - kBorder && y >= h - kBorder) {
        m_edge = BottomRight;
        shape = Qt::SizeFDiagCursor;
    } else if (x <= kBorder && y >= h - kBorder) {
        m_edge = BottomLeft;
        shape = Qt::SizeBDiagCursor;
    } else if (x >= w - kBorder && y <= kBorder) {
        m_edge = TopRight;
        shape = Qt::SizeBDiagCursor;
    } else {
        // The inside, and the top-left corner, which holds the close button.
        m_edge = None;
        shape = Qt::SizeAllCursor;
    }
    m_hoverCursor = shape;
    setCursor(shape);
}

void CFramelessWidget::mousePressEvent(QMouseEvent* event)
{
    // Tests the buttons held, not the one just pressed: another button pressed while the left one
    // is down records the start anew.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_pressed = true;
    m_pressX = x();
    m_pressY = y();
    const QPoint global = event->globalPosition().toPoint();
    m_pressGlobalX = global.x();
    m_pressGlobalY = global.y();
    const QRect g = geometry();
    m_left = g.left();
    m_top = g.top();
    m_right = g.right();
    m_bottom = g.bottom();
    QWidget::mousePressEvent(event);
}

void CFramelessWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        chooseZone(event->position().toPoint());
    } else {
        // Global positions are needed because the widget moves under the mouse, which shifts its
        // local ones.
        const QPoint global = event->globalPosition().toPoint();
        const int dx = global.x() - m_pressGlobalX;
        const int dy = global.y() - m_pressGlobalY;
        if (m_hoverCursor == Qt::SizeAllCursor)
            moveBy(dx, dy);
        else
            resizeBy(dx, dy);
    }
    QWidget::mouseMoveEvent(event);
}

void CFramelessWidget::moveBy(int dx, int dy)
{
    int nx = m_pressX + dx;
    int ny = m_pressY + dy;
    nx = std::max(nx, m_areaLeft);
    ny = std::max(ny, m_areaTop);
    // The right and bottom limits are applied last and win: a widget 100 wide in an area from 0 to
    // 80 goes to -20.
    if (nx + width() > m_areaRight)
        nx = m_areaRight - width();
    if (ny + height() > m_areaBottom)
        ny = m_areaBottom - height();
    move(nx, ny);
}

void CFramelessWidget::resizeBy(int dx, int dy)
{
    const int pressWidth = m_right - m_left + 1;
    const int pressHeight = m_bottom - m_top + 1;
    int left = m_left, top = m_top, w = pressWidth, h = pressHeight;

    auto fromLeft = [&] {
        // The right edge stays put and the width follows from it. With edges at 100 and 199, a
        // drag by 90 would reach 190, but is held at 175, which leaves the minimum of 25. The
        // inner maximum keeps the bounds in the order std::clamp requires when the right edge is
        // close to the area's left.
        left = std::clamp(m_left + dx, m_areaLeft, std::max(m_areaLeft, m_right - (kMinimum - 1)));
        w = m_right - left + 1;
    };
    // The minimum is applied last and wins over the area: at left 700 with a limit of 800 the
    // width ends at 100, but at left 790 it is still 25.
    auto fromRight = [&] { w = std::max(kMinimum, std::min(pressWidth + dx, m_areaRight - left)); };
    auto fromTop = [&] {
        top = std::clamp(m_top + dy, m_areaTop, std::max(m_areaTop, m_bottom - (kMinimum - 1)));
        h = m_bottom - top + 1;
    };
    auto fromBottom = [&] { h = std::max(kMinimum, std::min(pressHeight + dy, m_areaBottom - top)); };

    switch (m_edge) {
    case Left:
        fromLeft();
        break;
    case Right:
        fromRight();
        break;
    case Top:
        fromTop();
        break;
    case Bottom:
        fromBottom();
        break;
    // A corner joins one horizontal and one vertical step. They share no variable, so their order
    // does not matter.
    case BottomLeft:
        fromLeft();
        fromBottom();
        break;
    case BottomRight:
        fromRight();
        fromBottom();
        break;
    case TopRight:
        fromRight();
        fromTop();
        break;
    default:
        return;
    }
    setGeometry(left, top, w, h);
}

void CFramelessWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of any button ends the drag, and the next move chooses a zone again.
    m_pressed = false;
    setCursor(Qt::ArrowCursor);
    m_hoverCursor = Qt::ArrowCursor;
    const QRect g = geometry();
    m_left = g.left();
    m_top = g.top();
    m_right = g.right();
    m_bottom = g.bottom();
    QWidget::mouseReleaseEvent(event);
}

void CFramelessWidget::leaveEvent(QEvent* event)
{
    // Only the visible cursor is reset. The stored zone stays, so a drag that leaves the widget
    // goes on.
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void CFramelessWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button stays in the top-left corner, the one corner where chooseZone offers no resizing.
    if (m_closeButton)
        m_closeButton->move(0, 0);
}
