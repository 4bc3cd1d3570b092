// The flat device tables: the LAN search results not yet managed (model 5), the managed devices
// (model 6) and the managed devices as the batch upgrade page lists them (model 11).
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"

#include <QStandardItemModel>
#include <cstring>

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

// N is deduced from the array, so the read stops at the field's end even when the text fills it
// without a terminator. A plain pointer does not compile here, which keeps the bound honest.
template <size_t N> QString text8(const char (&field)[N])
{
    return QString::fromLocal8Bit(field, int(strnlen(field, N)));
}

// A cell of the flat lists. A table may give its column less room than the cell's text (the
// device manager's at the window's default size): the cell's tool tip then shows the text whole.
class TextCell : public QStandardItem
{
public:
    using QStandardItem::QStandardItem;

    // A tool tip set on the cell wins; otherwise the display text is returned at the moment of
    // asking, so a later setText needs no matching setToolTip.
    QVariant data(int role) const override
    {
        if (role == Qt::ToolTipRole) {
            const QVariant own = QStandardItem::data(role);
            return own.isValid() ? own : QStandardItem::data(Qt::DisplayRole);
        }
        return QStandardItem::data(role);
    }

    // The base class would return a plain QStandardItem, and the copy would lose the tool tip rule
    // above.
    QStandardItem* clone() const override { return new TextCell(*this); }
};

QStandardItem* cell(const QString& text, bool editable)
{
    auto* item = new TextCell(text);
    item->setTextAlignment(kCentred);
    item->setEditable(editable);
    return item;
}

QString addressAndPort(const QString& address, int port)
{
    return QStringLiteral("%1:%2").arg(address).arg(port);
}

// The text by which a managed device and a LAN result can be matched.
QString deviceKey(const Pelko_DeviceInfo& device)
{
    return QStringLiteral("%1_%2").arg(text8(device.CloudID), text8(device.MAC));
}

// Built in the same form as deviceKey, so the two can be compared as text. With serial A1 and MAC
// M2, vendor 0 gives A1_M2; vendors 1 and 5 put the serial in both places, A1_A1. Any other vendor
// gets an empty key, which identifies nothing.
QString lanKey(const Pelko_LanDeviceInfo& info)
{
    const QString serial = text8(info.Serial);
    switch (info.Vendor) {
    case 0:
        return QStringLiteral("%1_%2").arg(serial, text8(info.MAC));
    case 1:
    case 5:
        return QStringLiteral("%1_%2").arg(serial, serial);
    default:
        return {};
    }
}

// Several types share one text (0, 4 and 5 are all DVR), so the type cannot be read back from it;
// code that needs the number takes it from ListDeviceType. An unknown type gives an empty text.
QString deviceTypeText(int type)
{
    switch (type) {
    case 0:
    case 4:
    case 5:
        return QStringLiteral("DVR");
    case 1:
    case 3:
        return QStringLiteral("NVR");
    case 2:
        return QStringLiteral("IPC");
    default:
        return {};
    }
}

// These values sit on the first cell of a device list row. onDeviceSearched compares Address and
// CloudId from here, and the row searches compare Id, so a changed record must pass through here
// again. The long ids are stored as qlonglong because QVariant has no constructor for long, and
// readers use toLongLong.
void setDeviceRoles(QStandardItem* item, const Pelko_DeviceInfo& device)
{
    item->setData(qlonglong(device.ID), ModelRole::Id);
    item->setData(text8(device.Name), ModelRole::DeviceName);
    item->setData(text8(device.Address), ModelRole::Address);
    item->setData(device.Port, ModelRole::Port);
    item->setData(text8(device.CloudID), ModelRole::CloudId);
    item->setData(device.DeviceType, ModelRole::ListDeviceType);
    item->setData(device.Vendor, ModelRole::Vendor);
    item->setData(deviceKey(device), ModelRole::Name);
    item->setData(qlonglong(device.GroupID), ModelRole::GroupId);
    item->setData(text8(device.UserName), ModelRole::UserName);
    item->setData(text8(device.Password), ModelRole::Password);
}

} // namespace

// Falls back to the default group both for id 0, which is not looked up at all, and for a group
// the lookup does not find, so the group cell is not left blank for an unknown id.
QString CModelManager::groupText(long groupID)
{
    Pelko_DeviceGroupInfo group;
    std::memset(&group, 0, sizeof group);
    if (groupID != 0 && CGlobalLogic::instance()->getGroupInfo(groupID, &group) > 0)
        return text8(group.Name);
    return tr("Default Group");
}

// ---- managed devices -----------------------------------------------------------------------

void CModelManager::addDeviceToLists(const Pelko_DeviceInfo& device)
{
    // Both tables get a new row without a search for an old one, so the caller must not pass a
    // device that is already listed.
    const QString name = text8(device.Name);
    const QString group = groupText(device.GroupID);

    // Column order matters to the other methods: updateDeviceInLists rewrites columns 1 to 4
    // (name, id, address and port, group) and onDeviceStatusChanged writes column 5. Column 0
    // holds the check box and the roles.
    auto* first = cell(QString(), true);
    setDeviceRoles(first, device);
    first->setText(QString());
    first->setCheckable(true);
    m_deviceListModel->appendRow(
        {first, cell(name, true),
         cell(device.Vendor == 0 ? text8(device.CloudID) : tr("Not Available"), false),
         cell(addressAndPort(text8(device.Address), device.Port), false), cell(group, false),
         cell(tr("Not Connnected"), false)});

    // This table has its own order: the connection text is in column 2 and the group in column 4.
    // Its first cell carries just the id and the status, so other details of the device have to
    // come from elsewhere. The null entry leaves column 5 without an item.
    auto* check = cell(QString(), false);
    check->setCheckable(true);
    check->setData(qlonglong(device.ID), ModelRole::Id);
    check->setData(0, ModelRole::Status);
    m_batchUpgradeModel->appendRow({check, cell(name, false), cell(tr("Not Connected"), true),
                                    cell(deviceTypeText(device.DeviceType), false), cell(group, false),
                                    nullptr, cell(QString(), false)});
}

void CModelManager::removeDeviceFromLists(long deviceID)
{
    for (QStandardItemModel* model : {m_deviceListModel, m_batchUpgradeModel}) {
        // The row number advances only when nothing was removed, because the next row moves up
        // into the gap: if rows 2 and 3 both match, row 2 is removed twice.
        for (int row = 0; row < model->rowCount();) {
            const QStandardItem* item = model->item(row, 0);
            if (item && item->data(ModelRole::Id).toLongLong() == deviceID)
                model->removeRow(row);
            else
                ++row;
        }
    }
}

// Changes rows that exist and adds none; a device missing from one table is simply passed over
// there.
void CModelManager::updateDeviceInLists(const Pelko_DeviceInfo& device)
{
    const QString name = text8(device.Name);
    const QString group = groupText(device.GroupID);
    if (QStandardItem* first = findDeviceItem(MODEL_DEVICE_LIST, device.ID)) {
        const int row = first->row();
        const QString cloudId = text8(device.CloudID);
        const QString idText = device.Vendor == 0 && !cloudId.isEmpty() ? cloudId : tr("Not Available");
        const QString texts[] = {name, idText, addressAndPort(text8(device.Address), device.Port), group};
        // texts starts at column 1, hence column - 1: the group, column 4, is texts[3]. Column 5
        // is left out because the connection text belongs to onDeviceStatusChanged. A missing cell
        // is made on the spot, and only the name is editable.
        for (int column = 1; column <= 4; ++column) {
            if (QStandardItem* item = m_deviceListModel->item(row, column))
                item->setText(texts[column - 1]);
            else
                m_deviceListModel->setItem(row, column, cell(texts[column - 1], column == 1));
        }
        setDeviceRoles(first, device);
    }
    if (QStandardItem* check = findDeviceItem(MODEL_BATCH_UPGRADE, device.ID)) {
        const int row = check->row();
        // The empty second entry is a placeholder for column 2, the connection text, so the same
        // column - 1 index works here: column 3 takes texts[2], the type. The loop skips column 2
        // and leaves the last known state standing.
        const QString texts[] = {name, QString(), deviceTypeText(device.DeviceType), group};
        for (int column : {1, 3, 4}) {
            if (QStandardItem* item = m_batchUpgradeModel->item(row, column))
                item->setText(texts[column - 1]);
            else
                m_batchUpgradeModel->setItem(row, column, cell(texts[column - 1], false));
        }
        check->setData(qlonglong(device.ID), ModelRole::Id);
    }
}

void CModelManager::onUpdateDeviceInfo(Pelko_DeviceInfo device)
{
    updateDeviceInTrees(device);
    updateDeviceInLists(device);
}

// A state of 1 or more is connected, 0 is offline and a negative one is an error code shown as its
// text. The trees get the state as well, where 0 or more clears an earlier failure reason.
void CModelManager::onDeviceStatusChanged(long deviceID, int state)
{
    showLoginResultInTrees(deviceID, state);
    const QString text = state >= 1   ? tr("Connected")
                         : state == 0 ? tr("Offline")
                                      : CGlobalLogic::errorString(state);
    for (int row = 0; row < m_deviceListModel->rowCount(); ++row) {
        const QStandardItem* first = m_deviceListModel->item(row, 0);
        if (!first || first->data(ModelRole::Id).toLongLong() != deviceID)
            continue;
        if (QStandardItem* item = m_deviceListModel->item(row, 5))
            item->setText(text);
        else
            m_deviceListModel->setItem(row, 5, cell(text, false));
    }
    for (int row = 0; row < m_batchUpgradeModel->rowCount(); ++row) {
        QStandardItem* first = m_batchUpgradeModel->item(row, 0);
        if (!first || first->data(ModelRole::Id).toLongLong() != deviceID)
            continue;
        // The number is kept beside the text so that readers of the row need not interpret a
        // translated word.
        first->setData(state, ModelRole::Status);
        if (QStandardItem* item = m_batchUpgradeModel->item(row, 2))
            item->setText(text);
        else
            m_batchUpgradeModel->setItem(row, 2, cell(text, true));
    }
}

// ---- LAN search results --------------------------------------------------------------------

void CModelManager::onStartSearchDevice()
{
    // onDeviceSearched does not compare a result with those already listed, so old results must go
    // before a new search or they would appear twice.
    m_lanSearchModel->removeRows(0, m_lanSearchModel->rowCount());
}

void CModelManager::onDeviceSearched(Pelko_LanDeviceInfo info, int ipv6)
{
    // Already managed? Only values that are there can match: an empty serial or address on
    // either side says nothing about the other device.
    const QString ipv4 = text8(info.Address);
    const QString serial = text8(info.Serial);
    for (int row = 0; row < m_deviceListModel->rowCount(); ++row) {
        const QStandardItem* first = m_deviceListModel->item(row, 0);
        if (!first)
            continue;
        const QString address = first->data(ModelRole::Address).toString();
        const QString cloudId = first->data(ModelRole::CloudId).toString();
        if ((!ipv4.isEmpty() && address == ipv4) || (!serial.isEmpty() && cloudId == serial))
            return;
    }

    // A nonzero ipv6 takes address, mask and gateway together from the IPv6 fields, with the
    // prefix in the mask's place. The check above uses the IPv4 address and the serial in either
    // case.
    const QString address = ipv6 ? text8(info.IPv6Address) : ipv4;
    const QString mask = ipv6 ? text8(info.IPv6Prefix) : text8(info.Mask);
    const QString gateway = ipv6 ? text8(info.IPv6Gateway) : text8(info.Gateway);
    const QString mac = text8(info.MAC);
    Pelko_DeviceInfo defaults;
    // The record serves only to supply the user name that initDeviceInfo sets; the result row
    // offers it as the login to start with.
    initDeviceInfo(&defaults);

    // Cells are created only after the early return above, since nothing owns them before
    // appendRow.
    auto* first = cell(QString(), false);
    first->setCheckable(true);
    QList<QStandardItem*> row{
        first, cell(address, true),
        cell(info.Vendor == 0 || info.Vendor == 5 ? serial : tr("Not Available"), false)};
    auto* where = cell(addressAndPort(address, info.Port), info.Vendor == 0);
    // Both cells carry the connection values, so code that starts from the check box or from the
    // address and port cell finds them without going to the other.
    for (QStandardItem* item : {first, where}) {
        item->setData(address, ModelRole::Address);
        item->setData(info.Port, ModelRole::Port);
        item->setData(mask, ModelRole::Mask);
        item->setData(gateway, ModelRole::Gateway);
        item->setData(mac, ModelRole::Mac);
        item->setData(serial, ModelRole::CloudId);
    }
    row << where;
    // The optional column moves the group cell: it is column 4 without the vendor and column 5
    // with it. A vendor without a name here shows an empty text but keeps its number in the role.
    if (m_hasVendorColumn) {
        QString vendor;
        switch (info.Vendor) {
        case 0:
            vendor = getDefaultVendor();
            break;
        case 1:
            vendor = tr("Onvif");
            break;
        case 3:
            vendor = tr("DH");
            break;
        case 5:
            vendor = tr("JC");
            break;
        default:
            break;
        }
        QStandardItem* item = cell(vendor, false);
        item->setData(info.Vendor, ModelRole::Vendor);
        row << item;
    }
    QStandardItem* group = cell(tr("Default Group"), true);
    // Group 0 is the default group, as in groupText, so the text and the id agree from the start.
    group->setData(0, ModelRole::GroupId);
    row << group;

    first->setData(address, ModelRole::DeviceName);
    first->setData(info.DeviceType, ModelRole::ListDeviceType);
    first->setData(info.Vendor, ModelRole::Vendor);
    first->setData(lanKey(info), ModelRole::Name);
    first->setData(0, ModelRole::GroupId);
    first->setData(text8(defaults.UserName), ModelRole::UserName);
    first->setData(QString(), ModelRole::Password);
    first->setData(0, ModelRole::Status);
    first->setData(-1, ModelRole::LanReserved);
    first->setData(0, ModelRole::Playing);
    // Appending comes last, so views are told of the row when its roles are complete; from here on
    // the model owns the cells.
    m_lanSearchModel->appendRow(row);
}
