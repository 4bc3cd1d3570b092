/*
 * Edits are made in place in the record each channel item owns: an arm box writes through a
 * pointer to one byte, and the link panel is handed a pointer to the record's blocks. Nothing
 * reaches the library until save(), which first has the link panel store its policies and then
 * sends the records. Because of these pointers, a change of device must unbind the link panel
 * before the old items are removed, and only then build new ones. A single link panel serves all
 * items and is moved within the drawer's layout to sit below the pressed one.
 */
#include "gui/alarms/CAlarmDefinedPanel.h"

#include "gui/alarms/CAlarmLinkPanel.h"
#include "gui/app/GlobalLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cstring>

// ---- CAlarmDefinedUnit ----

CAlarmDefinedUnit::CAlarmDefinedUnit(int kind, QWidget* parent) : QFrame(parent), m_kind(kind)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_label = new QLabel(kindText(kind), this);
    layout->addWidget(m_label);
    m_combo = new CMyComboBox(this);
    // The order of the entries matters: index 0 stands for a cleared byte and index 1 for a set
    // one, in bindFlag() as well as in onCmbCurrentChanged().
    m_combo->addItem(tr("Disarm"));
    m_combo->addItem(tr("Arm"));
    m_combo->setMinimumWidth(60);
    layout->addWidget(m_combo);
    // Connected after the entries are added, so the change from index -1 to 0 made by the first
    // addItem() does not reach the slot.
    connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAlarmDefinedUnit::onCmbCurrentChanged);
}

QString CAlarmDefinedUnit::kindText(int kind)
{
    switch (kind) {
    case 0:
        return tr("Motion Detect");
    case 1:
        return tr("Camera Masking");
    case 2:
        return tr("Video Loss");
    case 3:
        return tr("IO Alarm");
    default:
        return QStringLiteral("%1:%2").arg(tr("Alarm")).arg(kind);
    }
}

// The pointer is kept, so the byte must stay valid while the unit can still be changed. Because it
// is stored before the index is set, a resulting index change writes straight back to the same
// byte: on a new unit, a byte of 5 selects "Arm" and becomes 1, while a byte of 0 leaves index 0
// and emits nothing.
void CAlarmDefinedUnit::bindFlag(unsigned char* flag)
{
    if (!flag)
        return;
    m_flag = flag;
    m_combo->setCurrentIndex(*flag != 0 ? 1 : 0);
}

// Index -1, which a combo box reports when nothing is selected, and a unit with no bound byte are
// both ignored.
void CAlarmDefinedUnit::onCmbCurrentChanged(int nIndex)
{
    if ((nIndex == 0 || nIndex == 1) && m_flag)
        *m_flag = nIndex == 1 ? 1 : 0;
}

// ---- CAlarmChnlDefinedUint ----

CAlarmChnlDefinedUint::CAlarmChnlDefinedUint(long deviceID, int type, int channel)
    : CDrawerBoxItem(QString(), nullptr), m_deviceID(deviceID), m_type(type), m_channel(channel)
{
    // Cleared before the read so that a failed read leaves defined contents. This needs
    // Pelko_AlarmArmConfig to remain a plain struct that may be filled bytewise.
    std::memset(&m_record, 0, sizeof m_record);
    if (CGlobalLogic::instance()->getAlarmArmConfig(deviceID, channel, type, &m_record) <= 0)
        return; // an empty header: the record stays zero-filled
    setFixedHeight(30);
    const QString kindName = type == 0 ? tr("Video") : type == 1 ? tr("IO Alarm") : QString();
    // Channels count from 0 in the code and from 1 on screen, so type 0, channel 0 reads "Video
    // Channel 1" when untranslated.
    setText(QStringLiteral("%1 %2 %3").arg(kindName, tr("Channel")).arg(channel + 1));
    auto* layout = new QHBoxLayout(this);
    // The left margin of 240 keeps the arm units clear of the caption, which paintEvent() draws by
    // hand from x = 60 to 241.
    layout->setContentsMargins(240, 0, 9, 0);
    layout->setAlignment(Qt::AlignLeft);
    // Blocks are matched by position in this list, not by kind number. A video channel uses blocks
    // 0, 1 and 2 for kinds 0, 1 and 2, but an alarm channel keeps kind 3 in block 0.
    const QList<int> kinds = type == 1 ? QList<int>{3} : QList<int>{0, 1, 2};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* unit = new CAlarmDefinedUnit(kinds[i], this);
        unit->bindFlag(&m_record.blocks[i].armed);
        layout->addWidget(unit);
        m_units << unit;
    }
    setStyleSheet(
        QStringLiteral("QComboBox{border-radius:0px;background:rgba(0,0,0,0)}QComboBox:hover{border:1px "
                       "solid rgb(0,183,238);background:white;}QComboBox QAbstractItemView{border:1px "
                       "solid rgb(176,176,176);}"));
}

// Policies still being edited in the link panel are not collected here; CAlarmDefinedPanel::save()
// does that through storePolicies().
bool CAlarmChnlDefinedUint::save()
{
    return CGlobalLogic::instance()->setAlarmArmConfig(m_deviceID, m_channel, m_type, &m_record) > 0;
}

// Replaces the base class's painting entirely, drawing just a bottom line and the caption. A QRect
// built from two corners includes both, so the text is 241 - 60 + 1 = 182 pixels wide, the same
// width used for eliding; the two must change together.
void CAlarmChnlDefinedUint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    const QRect r = option.rect;
    painter.setPen(QColor(180, 191, 193).lighter(130));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    const QRect textRect(QPoint(r.left() + 60, r.top()), QPoint(r.left() + 241, r.bottom()));
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideMiddle, 182);
    style()->drawItemText(&painter, textRect, textAlignment(), option.palette, true, shown, QPalette::NoRole);
}

// ---- CAlarmDefineDrawer ----

CAlarmDefineDrawer::CAlarmDefineDrawer(CAlarmLinkPanel* linkPanel, QWidget* parent)
    : CDrawerBox(parent), m_linkPanel(linkPanel)
{
    setAlignment(Qt::AlignTop);
    setItemAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (m_linkPanel) {
        // The drawer keeps the panel as its child from the start, so that it goes with the drawer
        // even when no item was ever pressed.
        m_linkPanel->setParent(this);
        m_linkPanel->hide();
    }
}

// Pressing the current item again only toggles the link panel, without binding it anew. Another
// item gets the panel bound to its record and placed right below it.
void CAlarmDefineDrawer::setCurrentItem(CDrawerBoxItem* pItem)
{
    if (!m_linkPanel || !pItem)
        return;
    if (pItem == currentItem()) {
        m_linkPanel->setVisible(!m_linkPanel->isVisible());
        return;
    }
    if (auto* item = qobject_cast<CAlarmChnlDefinedUint*>(pItem)) {
        m_linkPanel->setChannel(item->deviceID(), item->type(), item->channel(), item->record().blocks);
        // The panel leaves the layout before the item's index is looked up, since a panel above
        // the item would shift it. With A, panel, B, C and a press on C, removal makes C's index 2
        // and the panel goes in at 3.
        boxLayout()->removeWidget(m_linkPanel);
        m_linkPanel->hide();
        const int index = boxLayout()->indexOf(item);
        // An item that is not in the layout gives -1, and the panel then stays hidden.
        if (index >= 0) {
            boxLayout()->insertWidget(index + 1, m_linkPanel);
            m_linkPanel->show();
        }
    }
    // Called last because the test above must still compare with the previously current item.
    CDrawerBox::setCurrentItem(pItem);
}

// ---- CAlarmDefinedPanel ----

CAlarmDefinedPanel::CAlarmDefinedPanel(QWidget* parent) : QScrollArea(parent)
{
    // Created without a parent; the drawer's constructor adopts it on the next line.
    m_linkPanel = new CAlarmLinkPanel(nullptr);
    m_drawer = new CAlarmDefineDrawer(m_linkPanel, this);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("AlarmDefine"));
    m_frame->setStyleSheet(QStringLiteral("#AlarmDefine{background:rgba(0,0,0,0);}"));
    auto* column = new QVBoxLayout(m_frame);
    column->setAlignment(Qt::AlignTop);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(m_frame);
    header->setObjectName(QStringLiteral("AlarmHeader"));
    header->setFixedHeight(30);
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral(
        "#AlarmHeader{background:rgb(38,108,211);}QLabel{color:white;font-size:14px;font-weight:bold}"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(65, 0, 9, 0);
    auto* channel = new QLabel(tr("Channel"), header);
    channel->setFixedWidth(175);
    row->addWidget(channel);
    row->addWidget(new QLabel(tr("Arm Settings"), header));
    column->addWidget(header);
    column->addWidget(m_drawer);
    // The scroll area takes ownership of the frame, and with it of the header and the drawer in
    // its layout.
    setWidget(m_frame);
    setWidgetResizable(true);
}

void CAlarmDefinedPanel::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // maximumViewportSize() is the viewport's size as if no scroll bars were shown, so this width
    // does not depend on a vertical bar.
    m_frame->resize(maximumViewportSize().width(), m_frame->height());
}

// Repeating the current id returns at once, which keeps unsaved edits. m_hasDevice lets a first
// call with id 0 through, although m_device already starts at 0. The id is stored before the
// lookup, so after a failed lookup the list stays empty and the same id is not tried again until
// another one has been set.
void CAlarmDefinedPanel::setDevice(long deviceID)
{
    if (m_hasDevice && deviceID == m_device)
        return;
    m_hasDevice = true;
    m_device = deviceID;
    clearChannelItems();
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    if (CGlobalLogic::instance()->getDeviceInfo(deviceID, &device) <= 0)
        return;
    // Analog and digital channels share one numbering, digital ones following. With 4 analog, 2
    // digital and 3 alarm channels, the keys run from "0-0" to "0-5" and from "1-0" to "1-2".
    for (int c = 0; c < device.AnalogChan + device.DigitalChan; ++c)
        addChannelItem(0, c);
    for (int c = 0; c < device.AlarmChan; ++c)
        addChannelItem(1, c);
}

// Add each pair of type and channel once per device: a second insert would replace the map entry,
// and the first item would no longer be reached by save() or clearChannelItems(). The map sorts
// its keys as text, "0-10" before "0-2", so records are sent in that order while the drawer shows
// the order of adding.
void CAlarmDefinedPanel::addChannelItem(int type, int channel)
{
    auto* item = new CAlarmChnlDefinedUint(m_device, type, channel);
    m_drawer->addItem(item);
    m_items.insert(QStringLiteral("%1-%2").arg(type).arg(channel), item);
}

// m_device is left unchanged, so after a direct call setDevice() with the same id still returns
// early and does not refill the list.
void CAlarmDefinedPanel::clearChannelItems()
{
    // The link panel points into an item's record: unbound before the items go.
    m_linkPanel->setChannel(0, 0, 0, nullptr);
    for (CAlarmChnlDefinedUint* item : std::as_const(m_items))
        m_drawer->removeItem(item);
    m_items.clear();
    m_linkPanel->hide();
}

bool CAlarmDefinedPanel::save()
{
    // Must come before the loop: the policies go into the bound item's record, and that record
    // would otherwise be sent without the latest edits.
    m_linkPanel->storePolicies();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        CAlarmChnlDefinedUint* item = it.value();
        CGlobalLogic::instance()->setAlarmArmConfig(item->deviceID(), item->channel(), item->type(),
                                                    &item->record());
    }
    return true;
}
