/*
 * Header presses come in through the items' signal and are decided in setCurrentItem, which either
 * moves a single current item or, in multi-open mode, toggles the pressed one alone. The list of
 * items, the map of pages and the layout are filled together in addItem and emptied together in
 * removeItem. The pages sit in the layout all the time and are shown or hidden. An item paints
 * itself from its palette and leaves its checked state to the box.
 */
#include "gui/widgets/CDrawerBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

// The item starts without a parent. The box's layout gives it one when addItem puts it there, and
// the box owns it from then on.
CDrawerBoxItem::CDrawerBoxItem(const QString& text, QWidget* page) : CMyToolButton(text, nullptr)
{
    setBindWidget(page);
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setFixedHeight(25);
    setObjectName("DrawerBoxItem");
    setStyleSheet("border-radius:0px;");
    m_textAlignment = Qt::AlignCenter;
}

CDrawerBoxItem::CDrawerBoxItem(QWidget* parent) : CMyToolButton(QString(), parent)
{
    m_textAlignment = Qt::AlignCenter;
}

void CDrawerBoxItem::mousePressEvent(QMouseEvent* event)
{
    // The box decides what a press means; the button itself neither clicks nor toggles.
    if (event->button() == Qt::LeftButton)
        emit pressed(this);
}

void CDrawerBoxItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);

    painter.save();
    QColor base(230, 230, 230);
    // Only a plain colour can be shaded, so a palette brush with a gradient or a texture leaves
    // the gray of 230 in place.
    const QBrush button = palette().brush(QPalette::Current, QPalette::Button);
    if (!button.gradient() && button.texture().isNull())
        base = button.color();
    QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
    // From the gray of 230 this runs from about 235 at the top to about 217 at the bottom. The
    // line above it comes out white, since 130 percent of 230 passes 255, and the one below it
    // about 153.
    gradient.setColorAt(0, base.lighter(102));
    gradient.setColorAt(1, base.darker(106));
    painter.setPen(Qt::NoPen);
    painter.fillRect(option.rect, gradient);
    painter.setPen(base.lighter(130));
    painter.drawLine(option.rect.topLeft(), option.rect.topRight());
    painter.setPen(base.darker(150));
    painter.drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter.restore();

    // The unequal margins shift centred text: in an item 200 wide the room runs from 18 to 195, so
    // its middle lies 7 pixels right of the item's own.
    const QRect textRect(QPoint(option.rect.left() + 18, option.rect.top()),
                         QPoint(option.rect.right() - 4, option.rect.bottom()));
    style()->drawItemText(&painter, textRect, m_textAlignment, palette(), isEnabled(), text());
}

CDrawerBox::CDrawerBox(QWidget* parent) : QFrame(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void CDrawerBox::addItem(const QString& text, QWidget* page)
{
    auto* item = new CDrawerBoxItem(text, page);
    addItem(item);
}

// Takes the item over with its bound page, which may be null. A null item is ignored.
void CDrawerBox::addItem(CDrawerBoxItem* item)
{
    if (!item)
        return;
    // The box's alignment replaces the item's own, so setItemAlignment must be called before the
    // items are added.
    item->m_textAlignment = m_itemAlignment;
    QWidget* page = item->bindWidget();
    m_layout->addWidget(item);
    m_items.append(item);
    if (page) {
        // The item is already in the list, so the first one gets key 1. An item without a page
        // leaves a gap: with pages on the first and third item only, the keys are 1 and 3.
        m_pages.insert(m_items.size(), page);
        m_layout->addWidget(page);
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        page->hide();
    }
    // The slot is virtual, so an override in a derived box receives the presses too.
    connect(item, &CDrawerBoxItem::pressed, this, qOverload<CDrawerBoxItem*>(&CDrawerBox::setCurrentItem));
}

// Deletes the item at once, so pointers to it taken from items() or currentItem() must not be used
// afterwards. No signal tells of the change, even when the current item goes.
void CDrawerBox::removeItem(CDrawerBoxItem* item)
{
    if (!item)
        return;
    m_layout->removeWidget(item);
    m_items.removeAll(item);
    if (QWidget* page = item->bindWidget()) {
        // Keys start at 1, so 0 can mean that the page is not in the map.
        const int key = m_pages.key(page, 0);
        m_layout->removeWidget(page);
        if (key != 0)
            m_pages.remove(key);
        // The page stays the box's child and the caller's to use; out of the layout it must not
        // linger on screen.
        page->hide();
    }
    // Both pointers are cleared before the delete, or the next setCurrentItem would uncheck a
    // deleted item.
    if (item == m_currentItem) {
        m_currentItem = nullptr;
        m_currentPage = nullptr;
    }
    delete item;
}

int CDrawerBox::currentIndex() const
{
    return m_currentItem ? int(m_items.indexOf(m_currentItem)) : -1;
}

void CDrawerBox::setSizeConstraint(int constraint)
{
    m_layout->setSizeConstraint(static_cast<QLayout::SizeConstraint>(constraint));
}

void CDrawerBox::setAlignment(int alignment)
{
    m_layout->setAlignment(Qt::Alignment(alignment));
}

// With a null item this closes the open page and leaves nothing current. Choosing the item that is
// already current closes and reopens it, so it ends open, and the signals are sent all the same.
void CDrawerBox::setCurrentItem(CDrawerBoxItem* item)
{
    // In multi-open mode the current item, the current page and the four signals stay out of it:
    // the item's check mark alone says whether its page is open.
    if (m_multiOpen) {
        if (item) {
            item->setChecked(!item->isChecked());
            if (QWidget* page = item->bindWidget())
                page->setVisible(item->isChecked());
        }
        return;
    }
    // Sent before anything changes, so the receivers still see the old item as current.
    emit currentItemChanging(m_currentItem);
    emit currentItemChanging(currentIndex());
    if (m_currentItem)
        m_currentItem->setChecked(false);
    if (m_currentPage)
        m_currentPage->hide();

    m_currentItem = item;
    const int index = item ? int(m_items.indexOf(item)) : -1;
    // Without an item the index is -1 and the key 0, which no page has, so the page becomes null.
    // The same happens for an item added without a page.
    m_currentPage = m_pages.value(index + 1, nullptr);

    if (m_currentItem)
        m_currentItem->setChecked(true);
    if (m_currentPage)
        m_currentPage->show();
    emit currentItemChanged(item);
    emit currentItemChanged(index);
}

void CDrawerBox::setCurrentItem(int index)
{
    if (index < 0) {
        if (!m_multiOpen && m_currentItem)
            m_currentItem->setChecked(false);
        return;
    }
    // An index past the end is ignored.
    if (index < m_items.size())
        setCurrentItem(m_items.at(index));
}
