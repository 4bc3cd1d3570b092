#pragma once
// The device tables' editors: a group combo for the search table's group column and a line
// editor for device names, which carries the edited row in its placeholder so that the page can
// find the device when the editor closes.
#include <QStyledItemDelegate>

class CItemCBGroupDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CItemCBGroupDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

class CItemDeviceNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CItemDeviceNameDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
