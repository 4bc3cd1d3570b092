#pragma once
// The list of a record's slots that a page edits one at a time (alarm centre, active
// registration): one item per slot the device offers, the item's data its slot number. Changing
// the item stores the form into the slot shown so far and shows the new one, so edits to several
// slots all reach the record a save sends.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QComboBox;

class NetSlotList
{
public:
    using SlotAction = std::function<void(int slot)>;
    NetSlotList(QComboBox* box, SlotAction show, SlotAction store);

    // Refills the list from the slots' names: a slot named exactly hidden is not listed, one named
    // exactly renamedFrom is listed as renamedTo. Selects the first item and shows its slot (slot
    // 0 for an empty list) without storing the form anywhere.
    void fill(const QList<QByteArray>& names, const QByteArray& hidden, const QByteArray& renamedFrom = {},
              const QString& renamedTo = {});
    // The selected item changed to position (-1: no selection, nothing happens).
    void changeTo(int position);
    // The slot of the selected item, 0 when nothing is selected.
    int currentSlot() const;
    int shownPosition() const { return m_shown; }

private:
    int slotAt(int position) const;

    QComboBox* m_box;
    SlotAction m_show;
    SlotAction m_store;
    int m_shown = 0;
};
