/*
 * Pairs a tree used as a flat list with the delegate that paints its rows. The list tells the
 * delegate which close cell is held down, and the delegate reads that back while painting hovered
 * rows. Both remember rows by persistent index, so removing a row makes its stored index invalid
 * instead of leaving it on a neighbour.
 */
#pragma once
// A one-level list with a close cell on every row, keyboard activation and close keys.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class CListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CListDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setPressedIndex(const QModelIndex& index) { m_pressedIndex = index; }
    QModelIndex pressedIndex() const { return m_pressedIndex; }

private:
    QPersistentModelIndex m_pressedIndex;
    int m_flag = 1;
};

class CListWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CListWidget(QWidget* parent = nullptr);

    QTreeWidgetItem* addRow(const QString& text, int value);
    void removeRow(int row);
    int currentRow() const;

signals:
    void activted(QModelIndex index);
    void closed(QModelIndex index);
    void itemCreate();
    // The two overloads are emitted as a pair, indexes first, then row numbers with -1 for none.
    void currentRowChanged(QModelIndex current, QModelIndex previous);
    void currentRowChanged(int current, int previous);

public slots:
    void setCurrentItemText(QString text);
    void setCurrentRow(int row);
    void handleClicked(QModelIndex index);
    void handlePressed(QModelIndex index);
    void handleDoubleClicked(QModelIndex index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Mouse and keyboard both come through these two, so an override changes both.
    virtual void activateIndex(const QModelIndex& index);
    virtual void closeIndex(const QModelIndex& index);

private:
    QPersistentModelIndex m_currentIndex;
    CListDelegate* m_delegate = nullptr;
};
