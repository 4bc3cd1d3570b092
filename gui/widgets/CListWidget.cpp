/*
 * Drives a two-column tree as a flat list: text in column 0, a close cell in column 1. A press on
 * the text selects the row and emits activted; the completed click then updates m_currentIndex and
 * emits both currentRowChanged signals. A click on the close cell emits closed and does not delete
 * the row itself, which is left to removeRow. m_currentIndex is kept apart from the view's own
 * current index: currentRow() reads the former, the key filter and setCurrentItemText the latter.
 */
#include "gui/widgets/CListWidget.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CListDelegate::CListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    // The pressed row is forgotten at the first paint after the left button is up, so no release
    // handler is needed; the cast is there because paint is const.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        const_cast<CListDelegate*>(this)->m_pressedIndex = QModelIndex();
    if (option.state & QStyle::State_MouseOver) {
        // Rows are compared, not cells, so the hovered text cell of a row darkens as well while
        // its close cell is held.
        const bool pressed = m_pressedIndex.isValid() && m_pressedIndex.row() == index.row();
        painter->fillRect(option.rect, option.palette.brush(pressed ? QPalette::Dark : QPalette::Highlight));
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize CListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // One fixed height keeps the rows equal, which setUniformRowHeights(true) in CListWidget
    // relies on.
    size.setHeight(18);
    return size;
}

CListWidget::CListWidget(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    viewport()->setAttribute(Qt::WA_Hover);
    m_delegate = new CListDelegate(this);
    setItemDelegate(m_delegate);
    setIndentation(0);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->hide();
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::Fixed);
    header()->resizeSection(1, 16);
    setContextMenuPolicy(Qt::CustomContextMenu);
    installEventFilter(this);
    setUniformRowHeights(true);
    connect(this, &QTreeView::clicked, this, &CListWidget::handleClicked);
    connect(this, &QTreeView::pressed, this, &CListWidget::handlePressed);
    connect(this, &QTreeView::doubleClicked, this, &CListWidget::handleDoubleClicked);
}

// Appends at the end; the tree owns the returned item, and removeRow deletes it.
QTreeWidgetItem* CListWidget::addRow(const QString& text, int value)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setData(0, Qt::UserRole + 1, value);
    emit itemCreate();
    return item;
}

// Makes the row that moved into the gap current, or else the new last one: removing row 2 of 3
// leaves two rows and picks min(2, 1) = 1. An unknown row changes nothing and emits nothing.
void CListWidget::removeRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    delete item;
    const int count = topLevelItemCount();
    setCurrentRow(count == 0 ? -1 : std::min(row, count - 1));
}

int CListWidget::currentRow() const
{
    return m_currentIndex.isValid() ? m_currentIndex.row() : -1;
}

void CListWidget::setCurrentItemText(QString text)
{
    if (QTreeWidgetItem* item = currentItem())
        item->setText(0, text);
}

// Emits on each call, even for the row that is already current. A negative or unknown row clears
// m_currentIndex and reports -1.
void CListWidget::setCurrentRow(int row)
{
    // Copied before m_currentIndex is overwritten below. It is invalid, and previousRow is -1,
    // when the old current row was just deleted.
    const QModelIndex previous = m_currentIndex;
    const int previousRow = previous.isValid() ? previous.row() : -1;
    QTreeWidgetItem* item = row >= 0 ? topLevelItem(row) : nullptr;
    if (!item) {
        m_currentIndex = QModelIndex();
        emit currentRowChanged(QModelIndex(), previous);
        emit currentRowChanged(-1, previousRow);
        return;
    }
    const QModelIndex index = indexFromItem(item, 0);
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    m_currentIndex = index;
    emit currentRowChanged(index, previous);
    emit currentRowChanged(row, previousRow);
}

void CListWidget::activateIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    emit activted(index);
}

void CListWidget::closeIndex(const QModelIndex& index)
{
    if (index.isValid())
        emit closed(index);
}

void CListWidget::handlePressed(QModelIndex index)
{
    if (index.column() == 0)
        activateIndex(index);
    else if (index.column() == 1)
        m_delegate->setPressedIndex(index);
}

void CListWidget::handleClicked(QModelIndex index)
{
    if (!index.isValid())
        return;
    if (index.column() == 1) {
        closeIndex(index);
        // Let the hover look follow the row that now lies under the cursor.
        const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
        QMouseEvent move(QEvent::MouseMove, pos, viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        return;
    }
    const QModelIndex row0 = index.siblingAtColumn(0);
    // A non-zero value under Qt::UserRole + 50 in column 0 keeps the row from becoming current; an
    // unset value converts to 0 and permits it.
    if (row0.row() != currentRow() && row0.data(Qt::UserRole + 50).toInt() == 0) {
        const QModelIndex previous = m_currentIndex;
        m_currentIndex = row0;
        emit currentRowChanged(row0, previous);
        emit currentRowChanged(row0.row(), previous.isValid() ? previous.row() : -1);
    }
}

void CListWidget::handleDoubleClicked(QModelIndex) {}

// The widget filters its own events, so these keys are taken before QTreeWidget's key handling,
// and returning true ends them there. Keys with a modifier pass on.
bool CListWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = currentIndex().siblingAtColumn(0);
        if (current.isValid() && key->modifiers() == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                activateIndex(current);
                return true;
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
                closeIndex(current);
                return true;
            default:
                break;
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}
