/*
 * Arranges child items in wrapping rows inside a Qt layout. A single routine, place, walks the
 * items for both jobs: heightForWidth runs it without moving anything to learn the height a width
 * needs, and setGeometry runs it again to position the items. Since both share the same
 * arithmetic, the height promised to the parent matches the rows laid out. Negative spacings stand
 * for "not set" and are resolved through the style at each pass.
 */
#include "gui/widgets/FlowLayout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing) : m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; one handed out by takeAt has left the list and belongs to the
    // caller.
    qDeleteAll(m_items);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    // Null past the end is how callers walking a QLayout by index know to stop.
    return m_items.value(index, nullptr);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

int FlowLayout::horizontalSpacing() const
{
    return m_hSpacing >= 0 ? m_hSpacing : styleSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpacing >= 0 ? m_vSpacing : styleSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::styleSpacing(QStyle::PixelMetric metric) const
{
    QObject* owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // The parent of a layout is either a widget or another layout, which makes this cast valid; a
    // nested layout takes over the outer one's spacing.
    return static_cast<QLayout*>(owner)->spacing();
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The largest single item, not the sum: at this width items can still stack one per row, and
    // heightForWidth supplies the extra height.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::place(const QRect& rect, bool move) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        // A hidden widget takes no place in the flow.
        if (item->isEmpty())
            continue;
        const QWidget* widget = item->widget();
        int gapX = horizontalSpacing();
        if (gapX == -1 && widget)
            gapX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                  Qt::Horizontal);
        int gapY = verticalSpacing();
        if (gapY == -1 && widget)
            gapY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                  Qt::Vertical);
        // A spacing still negative after both style queries would make items overlap.
        gapX = std::max(gapX, 0);
        gapY = std::max(gapY, 0);

        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the -1. With width 100, no margins, gaps of 10
        // and three 40x20 items, the third starts at x 100, ends at 139 > 99 and wraps to y 30;
        // the total height is 50. The rowHeight test keeps an item wider than the area on the
        // current empty row.
        if (x + hint.width() - 1 > area.right() && rowHeight > 0) {
            x = area.x();
            y += rowHeight + gapY;
            rowHeight = 0;
        }
        if (move)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gapX;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y() + m.bottom();
}
