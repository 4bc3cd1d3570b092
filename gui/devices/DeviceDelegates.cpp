/*
 * Provides the in-place editors of the device tables. Qt calls createEditor, then setEditorData to
 * load the cell, and setModelData when the edit is committed. The group editor writes two roles,
 * the visible name and the group's id, while the name editor writes the text alone.
 */
#include "gui/devices/DeviceDelegates.h"

#include "gui/app/ModelManager.h"
#include "gui/devices/DeviceTexts.h"

#include <QComboBox>
#include <QLineEdit>

QWidget* CItemCBGroupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex&) const
{
    auto* combo = new QComboBox(parent);
    // The list is read from the library for each new editor, so groups added since the last edit
    // appear. The id travels as item data, as a qlonglong that QVariant can hold.
    for (const CDeviceTexts::Group& group : CDeviceTexts::groups())
        combo->addItem(group.name, qlonglong(group.id));
    return combo;
}

void CItemCBGroupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // findText returns -1 for a name not in the list, and that index leaves the combo with nothing
    // selected.
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
}

void CItemCBGroupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // The name is written before the id, so code that runs on the first change still reads the old
    // group id.
    model->setData(index, combo->currentText(), Qt::EditRole);
    model->setData(index, combo->currentData(), ModelRole::GroupId);
}

void CItemCBGroupDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

QWidget* CItemDeviceNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(QString::number(index.row()));
    // Holds the name to the 63 bytes a device record can store.
    kit::limitBytes(edit, CDeviceTexts::kTextBytes, 0,
                    QCoreApplication::translate("CDeviceManagerWidget", "Device name"));
    return edit;
}

void CItemDeviceNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void CItemDeviceNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                           const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void CItemDeviceNameDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
