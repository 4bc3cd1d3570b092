/*
 * Moves a form between the numbered slots of a record as a combo box changes. fill lists the slots
 * and shows the first; changeTo then stores the old slot and shows the new one through the page's
 * two callbacks. Hidden slots are skipped, so a position in the box is not a slot number, and
 * slotAt translates between them.
 */
#include "gui/remoteconfig/network/NetSlotList.h"

#include <QComboBox>
#include <QSignalBlocker>

NetSlotList::NetSlotList(QComboBox* box, SlotAction show, SlotAction store)
    : m_box(box), m_show(std::move(show)), m_store(std::move(store))
{
}

void NetSlotList::fill(const QList<QByteArray>& names, const QByteArray& hidden,
                       const QByteArray& renamedFrom, const QString& renamedTo)
{
    {
        // Refilling is no change of the operator's: nothing of the form is stored meanwhile.
        const QSignalBlocker quiet(m_box);
        m_box->clear();
        for (int slot = 0; slot < names.size(); ++slot) {
            const QByteArray& name = names[slot];
            if (name == hidden)
                continue;
            const QString text =
                !renamedFrom.isEmpty() && name == renamedFrom ? renamedTo : QString::fromLocal8Bit(name);
            // If slots 0 and 2 of four are hidden, position 1 carries slot 3.
            m_box->addItem(text, slot);
        }
        m_box->setCurrentIndex(m_box->count() > 0 ? 0 : -1);
    }
    m_shown = 0;
    m_show(slotAt(0));
}

void NetSlotList::changeTo(int position)
{
    if (position < 0)
        return;
    // Storing comes first because showing overwrites the form. The position already shown is only
    // reloaded from the record.
    if (position != m_shown)
        m_store(slotAt(m_shown));
    m_show(slotAt(position));
    m_shown = position;
}

int NetSlotList::currentSlot() const
{
    return slotAt(m_box->currentIndex());
}

int NetSlotList::slotAt(int position) const
{
    if (position < 0 || position >= m_box->count())
        return 0;
    bool ok = false;
    const int slot = m_box->itemData(position).toInt(&ok);
    return ok ? slot : 0;
}
