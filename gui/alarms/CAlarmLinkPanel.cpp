/*
 * Edits which device channels are linked to an alarm, working directly on the caller's array of
 * AlarmArmBlock records, one block per alarm type. setChannel() binds the panel to such an array,
 * loadPolicies() turns the chosen block into table rows, and storePolicies() turns the rows back
 * into that block. Between the two, the table holds the only copy of the edits, and m_loadedKind
 * remembers which block they belong to, or -1 for none. Rows come from the block or from a
 * double-click in the device tree, and the delegate limits what can be typed into them.
 */
#include "gui/alarms/CAlarmLinkPanel.h"
#include "gui/app/AppLog.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/widgets/ColumnFit.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Set on the table itself, so its text colours win over the grey that the panel's own style sheet
// passes down to its children.
const char* const kLinkListStyle =
    "QHeaderView::section \n{\n  color:rgb(255,255,255);\n  height:22px;width:13;\n"
    "  background-color:rgb(136,136,136);\n  padding-left: 4px;\n}\n\n"
    "QTableWidget\n{\n\tcolor:rgb(39,107,212);\n\tborder:1px solid rgb(146,146,146);\n"
    "\tborder-bottom:0px;\n\tbackground:rgba(0,0,0,0);\n"
    "\tselection-color:rgb(39,107,212);\n\tselection-background-color:rgb(255,204,0);\n}\n";

const char* const kUnderlined = "QLabel{border:0px;border-bottom:1px solid rgb(208,208,208);}";

// The item has no owner until it is handed to setItem(), which gives it to the table.
QTableWidgetItem* centred(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

// ---- CAlarmLinkDelegate ----

CAlarmLinkDelegate::CAlarmLinkDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The column decides both whether a cell can be edited and its range. Values are in the form shown
// to the user, so windows run from 1 to 9 here while the block stores 0 to 8.
QWidget* CAlarmLinkDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const
{
    auto spin = [parent](int low, int high) {
        auto* box = new QSpinBox(parent);
        box->setRange(low, high);
        return box;
    };
    switch (index.column()) {
    case CAlarmLinkPanel::WindowColumn:
        return spin(1, 9);
    case CAlarmLinkPanel::PresetColumn:
        return spin(0, 255);
    case CAlarmLinkPanel::StayTimeColumn:
        return spin(10, 999);
    default:
        // Without an editor the cell stays read-only, which covers the device and channel columns:
        // their values identify the link and are kept in item roles, not in the text.
        return nullptr;
    }
}

// Fills the spin box from the cell's text. A text that is no number reads as 0, and the spin box
// pulls a value outside its range to the nearest end: a stay time of 5 opens as 10.
void CAlarmLinkDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QSpinBox*>(editor);
    if (!box) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // Preset 0 means no preset and is shown as a word, so it is mapped back to a number here and
    // to the word again in setModelData().
    if (index.column() == CAlarmLinkPanel::PresetColumn && text == tr("None"))
        box->setValue(0);
    else
        box->setValue(text.toInt());
}

void CAlarmLinkDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    auto* box = qobject_cast<QSpinBox*>(editor);
    if (!box) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Takes in digits typed but not yet accepted by the spin box; without it value() could still
    // return the number from before the typing.
    box->interpretText();
    const int value = box->value();
    if (index.column() == CAlarmLinkPanel::PresetColumn && value == 0)
        model->setData(index, tr("None"), Qt::DisplayRole);
    else
        model->setData(index, QStringLiteral("%1").arg(value), Qt::DisplayRole);
}

// ---- CAlarmLinkPanel ----

CAlarmLinkPanel::CAlarmLinkPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CAlarmLinkPanel"));
    setWindowTitle(QStringLiteral("CAlarmLinkPanel"));
    resize(772, 613);
    setMinimumHeight(285);
    setStyleSheet(QStringLiteral("color:rgb(135,135,135);"));

    // Grid row 0 holds the titles, and rows 1 and 2 the content below them: column 0 the alarm
    // type, columns 2 and 3 the link list, column 4 the device tree.
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* linkConfig = new QLabel(tr("Link Config"), this);
    linkConfig->setObjectName(QStringLiteral("label_3"));
    linkConfig->setMinimumHeight(25);
    linkConfig->setAlignment(Qt::AlignCenter);
    grid->addWidget(linkConfig, 0, 0);
    auto* gap = new QWidget(this);
    gap->setObjectName(QStringLiteral("widget"));
    grid->addWidget(gap, 0, 1);
    auto* linkListTitle = new QLabel(tr("Link List"), this);
    linkListTitle->setObjectName(QStringLiteral("label_4"));
    linkListTitle->setStyleSheet(QLatin1String(kUnderlined));
    linkListTitle->setAlignment(Qt::AlignCenter);
    grid->addWidget(linkListTitle, 0, 2);
    auto* linkDevice = new QLabel(tr("Link Device"), this);
    linkDevice->setObjectName(QStringLiteral("label"));
    linkDevice->setStyleSheet(QLatin1String(kUnderlined));
    linkDevice->setAlignment(Qt::AlignCenter);
    grid->addWidget(linkDevice, 0, 4);

    auto* typePanel = new QWidget(this);
    typePanel->setObjectName(QStringLiteral("m_widgetAlarmType"));
    typePanel->setMinimumHeight(28);
    typePanel->setStyleSheet(QStringLiteral("#m_widgetAlarmType{border-top:1px solid rgb(146,146,146);}"));
    auto* typeGrid = new QGridLayout(typePanel);
    typeGrid->setObjectName(QStringLiteral("gridLayout"));
    typeGrid->setSpacing(6);
    typeGrid->setContentsMargins(6, 6, 6, 6);
    auto* typeLabel = new QLabel(tr("Alarm Type"), typePanel);
    typeLabel->setObjectName(QStringLiteral("m_lbAlarmType"));
    typeGrid->addWidget(typeLabel, 0, 0);
    m_cmbAlarmType = new QComboBox(typePanel);
    m_cmbAlarmType->setObjectName(QStringLiteral("m_cmbAlarmType"));
    m_cmbAlarmType->setMinimumWidth(90);
    m_cmbAlarmType->setContextMenuPolicy(Qt::NoContextMenu);
    typeGrid->addWidget(m_cmbAlarmType, 0, 1, 1, 2);
    typeGrid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    grid->addWidget(typePanel, 1, 0, 2, 1);

    m_linkList = new QTableWidget(this);
    m_linkList->setObjectName(QStringLiteral("m_linkList"));
    m_linkList->setColumnCount(ColumnCount);
    m_linkList->setAlternatingRowColors(true);
    m_linkList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_linkList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_linkList->setShowGrid(false);
    m_linkList->horizontalHeader()->setDefaultSectionSize(100);
    m_linkList->horizontalHeader()->setStretchLastSection(true);
    m_linkList->horizontalHeader()->setHighlightSections(false);
    m_linkList->verticalHeader()->setVisible(false);
    m_linkList->verticalHeader()->setDefaultSectionSize(25);
    m_linkList->setStyleSheet(QLatin1String(kLinkListStyle));
    grid->addWidget(m_linkList, 1, 2, 2, 2);

    m_deviceTree = new QTreeView(this);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    m_deviceTree->setMinimumWidth(150);
    m_deviceTree->setMaximumWidth(150);
    m_deviceTree->setHeaderHidden(true);
    // A double-click in the tree adds a link, so it must not open an editor for the node's name.
    m_deviceTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceTree->setStyleSheet(
        QStringLiteral("border:0px;\nborder-top:1px solid rgb(146,146,146);\nbackground:rgba(0,0,0,0);"));
    grid->addWidget(m_deviceTree, 1, 4, 2, 1);

    auto* recordPanel = new QWidget(this);
    recordPanel->setObjectName(QStringLiteral("m_recordConfPanel_2"));
    auto* recordLayout = new QVBoxLayout(recordPanel);
    recordLayout->setSpacing(0);
    recordLayout->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(recordPanel, 2, 3);
    // The width the type panel and the device tree leave goes to the list: a table spanning two
    // columns would otherwise get no more of it than the empty cell beside the type panel.
    grid->setColumnStretch(2, 1);
    // The empty panel shares its cell with the table's lower right; shown, it would paint over it.
    recordPanel->hide();

    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // deleted with the table.
    m_linkList->setItemDelegate(new CAlarmLinkDelegate(m_linkList));
    m_deviceTree->setModel(CModelManager::instance()->getModel(MODEL_DEVICE_TREE));
    m_linkList->setHorizontalHeaderLabels(
        {tr("Device"), tr("Channel"), tr("Window"), tr("Preset Point"), tr("Stay Time"), QString()});
    m_linkList->setColumnWidth(DeviceColumn, 140);
    m_linkList->setColumnWidth(ChannelColumn, 180);
    // The table shares its row with the type panel and the device tree: every column as wide as
    // its title and texts, the spare width shared out, so the list does not scroll sideways for
    // widths its columns do not need. A long device name gives way, shown whole in its tip.
    new kit::ColumnFit(m_linkList, {DeviceColumn});

    // The combo box is still empty here; changeAlarmTypeCmb() fills it later. From now on, index
    // changes made by code run the slot just as the user's do, which setChannel() has to allow
    // for.
    connect(m_cmbAlarmType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CAlarmLinkPanel::onPolicyAlarmType);
    connect(m_deviceTree, &QTreeView::doubleClicked, this, &CAlarmLinkPanel::onTreeDoubleClicked);
}

// Binds the panel to another channel's blocks. The previous record is written once more on the way
// out, so it must stay valid until this call, and the new one for as long as it is bound. A null
// record leaves the list empty.
void CAlarmLinkPanel::setChannel(long deviceID, int type, int channel, AlarmArmBlock* record)
{
    // Has to come before m_record changes, or the rows on screen would go into the new channel's
    // block.
    if (m_record && m_loadedKind >= 0)
        storePolicies();
    // Switches storing off while the combo box is refilled. Its index signal runs storePolicies(),
    // which would otherwise copy the old channel's rows into the record just set.
    m_loadedKind = -1;
    m_record = record;
    m_deviceID = deviceID;
    m_type = type;
    m_channel = channel;
    changeAlarmTypeCmb(type);
    // Needed even though the combo box may have loaded already: if its index was 0 before,
    // setCurrentIndex(0) emits nothing and the old channel's rows would remain.
    loadPolicies();
}

// Type 1 offers the single IO alarm entry, any other type the three camera alarms. The number
// attached to each entry is the index of its block in the record, so IO Alarm and Motion Detect
// both use block 0, in different records.
void CAlarmLinkPanel::changeAlarmTypeCmb(int nType)
{
    // The entry count tells which of the two lists is present, so the box is refilled only when
    // the list has to change; going from one camera channel to another keeps it.
    if (nType == 1) {
        if (m_cmbAlarmType->count() != 1) {
            m_cmbAlarmType->clear();
            m_cmbAlarmType->addItem(tr("IO Alarm"), 0);
        }
    } else if (m_cmbAlarmType->count() != 3) {
        m_cmbAlarmType->clear();
        m_cmbAlarmType->addItem(tr("Motion Detect"), 0);
        m_cmbAlarmType->addItem(tr("Camera Masking"), 1);
        m_cmbAlarmType->addItem(tr("Video Loss"), 2);
    }
    m_cmbAlarmType->setCurrentIndex(0);
}

// The combo box already shows the new type when this runs. Storing still reaches the right block
// because it goes by m_loadedKind, which loadPolicies() moves on only afterwards.
void CAlarmLinkPanel::onPolicyAlarmType(int)
{
    storePolicies();
    loadPolicies();
}

// Writes the rows into the block they were loaded from. Edits reach the record only through this
// call; without a record or a loaded block it does nothing.
void CAlarmLinkPanel::storePolicies()
{
    if (!m_record || m_loadedKind < 0 || m_loadedKind >= Pelko_AlarmArmConfig::kBlocks)
        return;
    AlarmArmBlock& block = m_record[m_loadedKind];
    // A block holds nine entries; rows beyond them are never written.
    const int rows = std::min(m_linkList->rowCount(), int(AlarmArmBlock::kMaxPolicies));
    // Only entries below this count are rewritten; those above it keep their old contents and are
    // ignored through the count.
    block.policyCount = rows;
    for (int r = 0; r < rows; ++r) {
        AlarmLinkPolicy& entry = block.policies[r];
        // Device and channel come from the roles set in addPolicyRow(), as the texts show a name
        // and a channel number raised by one.
        if (QTableWidgetItem* cell = m_linkList->item(r, DeviceColumn)) {
            entry.deviceID = cell->data(DeviceRole).toInt();
            entry.channel = cell->data(ChannelRole).toInt();
            entry.reserved = 0;
        }
        // Shown from 1, stored from 0: the text "4" is stored as 3.
        if (QTableWidgetItem* cell = m_linkList->item(r, WindowColumn))
            entry.window = cell->text().toInt() - 1;
        if (QTableWidgetItem* cell = m_linkList->item(r, PresetColumn))
            entry.preset = cell->text().toInt(); // "None" reads as 0
        if (QTableWidgetItem* cell = m_linkList->item(r, StayTimeColumn))
            entry.stayTime = cell->text().toInt();
    }
}

// Replaces the rows with those of the block chosen in the combo box. It drops the rows without
// storing them, so callers that want to keep edits run storePolicies() first.
void CAlarmLinkPanel::loadPolicies()
{
    m_linkList->setRowCount(0);
    if (!m_record)
        return;
    // An empty combo box counts as block 0.
    const int kind =
        m_cmbAlarmType->count() > 0 ? int(m_cmbAlarmType->currentData(Qt::UserRole).toUInt()) : 0;
    if (kind < 0 || kind >= Pelko_AlarmArmConfig::kBlocks)
        return;
    // Set together with the rows, so that a later store goes back to this block even after the
    // combo box has moved on.
    m_loadedKind = kind;
    const AlarmArmBlock& block = m_record[kind];
    // A stored count outside 0-9 never reads past the block's nine entries.
    const int count = usablePolicyCount(block);
    for (int i = 0; i < count; ++i) {
        const AlarmLinkPolicy& entry = block.policies[i];
        addPolicyRow(entry.deviceID, entry.channel, entry.reserved, entry.window, entry.preset,
                     entry.stayTime);
    }
}

// Appends one row from values as they are stored, with channel and window counted from 0. The
// unnamed parameter takes the entry's reserved field, which the table does not keep;
// storePolicies() writes it as 0.
void CAlarmLinkPanel::addPolicyRow(long deviceID, int channel, int, int window, int preset, int stayTime)
{
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    // Checked before a row is inserted, so a device that cannot be looked up leaves no empty row
    // behind.
    if (CGlobalLogic::instance()->getDeviceInfo(deviceID, &device) <= 0)
        return;
    const int row = m_linkList->rowCount();
    m_linkList->insertRow(row);
    // The name is a fixed-size array that may be filled to the last byte with no terminator, so
    // its length is limited to the array's size.
    QTableWidgetItem* name =
        centred(QString::fromLocal8Bit(device.Name, int(qstrnlen(device.Name, sizeof device.Name))));
    name->setToolTip(name->text());
    // Identifies the link for the duplicate check in onTreeDoubleClicked(): device 12 with channel
    // 0 gives "12-0". Both places must build it in the same form.
    name->setData(KeyRole, QStringLiteral("%1-%2").arg(deviceID).arg(channel));
    name->setData(DeviceRole, qlonglong(deviceID));
    name->setData(ChannelRole, channel);
    m_linkList->setItem(row, DeviceColumn, name);
    m_linkList->setItem(row, ChannelColumn, centred(QStringLiteral("%1").arg(channel + 1)));
    m_linkList->setItem(row, WindowColumn, centred(QStringLiteral("%1").arg(window + 1)));
    // Both 0 and the -1 of a newly added link show as "None", and storePolicies() turns that text
    // into 0.
    m_linkList->setItem(row, PresetColumn,
                        centred(preset > 0 ? QStringLiteral("%1").arg(preset) : tr("None")));
    m_linkList->setItem(row, StayTimeColumn, centred(QStringLiteral("%1").arg(stayTime)));
    auto* remove = new QToolButton(m_linkList);
    remove->setStyleSheet(
        QStringLiteral("QToolButton{border:0px solid "
                       "white;color:#666666;background:rgba(0,0,0,0);}QToolButton:hover{color:blue;}"));
    remove->setIcon(QIcon(skinPath() + QStringLiteral("/buttons/tab_close.png")));
    connect(remove, &QToolButton::clicked, this, &CAlarmLinkPanel::onDeletePolicy);
    m_linkList->setCellWidget(row, DeleteColumn, remove);
}

// Adds a link for the node that was double-clicked, with default values the user can then edit.
// Nodes that stand for no single channel are ignored.
void CAlarmLinkPanel::onTreeDoubleClicked(QModelIndex index)
{
    long deviceID = 0;
    int channel = 0;
    const int kind = index.data(ModelRole::NodeKind).toInt();
    if (!index.isValid())
        return;
    // The roles mean different things by kind of node: here the device id is read from the Online
    // role and the channel from Id, while in the branch below Id is the device.
    if (kind == 2) {
        deviceID = index.data(ModelRole::Online).toLongLong();
        channel = index.data(ModelRole::Id).toInt();
    } else if (kind == 1 && index.data(ModelRole::NoChannelRows).toInt() == 1) {
        // A device without channel rows of its own is linked as its channel 0.
        deviceID = index.data(ModelRole::Id).toLongLong();
        channel = 0;
    } else {
        return;
    }
    const QString key = QStringLiteral("%1-%2").arg(deviceID).arg(channel);
    // A block has room for nine links, and storePolicies() would leave a tenth row out, so none is
    // added.
    if (m_linkList->rowCount() >= AlarmArmBlock::kMaxPolicies)
        return;
    int highest = 0;
    for (int r = 0; r < m_linkList->rowCount(); ++r) {
        QTableWidgetItem* cell = m_linkList->item(r, DeviceColumn);
        // The same channel can be linked only once per alarm type; a second double-click changes
        // nothing.
        if (cell && cell->data(KeyRole).toString() == key) {
            qCDebug(lcTarvo) << "Channel Has Linked!";
            return;
        }
        if (QTableWidgetItem* window = m_linkList->item(r, WindowColumn))
            highest = std::max(highest, window->text().toInt());
    }
    // The highest window is counted from 1 and the argument from 0, so passing it unchanged
    // selects the next window: 3 becomes the one shown as 4, and an empty list starts at 1. The
    // limit of 8 keeps further links on window 9. They start with no preset and a stay time of 20.
    addPolicyRow(deviceID, channel, 0, std::min(highest, 8), -1, 20);
}

// Serves the delete buttons of all rows and finds its row through sender(), so it does nothing
// when called directly.
void CAlarmLinkPanel::onDeletePolicy()
{
    auto* button = qobject_cast<QWidget*>(sender());
    if (!button)
        return;
    // The row is searched for at each click because every removal moves the rows below it up; a
    // number remembered when the button was made would soon point to another link.
    for (int r = 0; r < m_linkList->rowCount(); ++r) {
        if (m_linkList->cellWidget(r, DeleteColumn) == button) {
            m_linkList->removeRow(r);
            // Clears the current cell, so the row that moves up is not left as the current one.
            m_linkList->setCurrentCell(-1, -1);
            return;
        }
    }
}
