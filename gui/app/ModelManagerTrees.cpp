// The five device trees (models 0-4): groups at the top, their devices below, and for some
// models the channels of a device. Model 1 carries check boxes; models 2 and 3 (the TV-wall
// trees) take a device only once it has been online.
#include "gui/app/AppLog.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SkinIcon.h"

#include <QStandardItemModel>
#include <cstring>

namespace {

// The library's channel-name answer: 64 names of 64 bytes each.
constexpr int kChannelNameBytes = 64;
// With the 4096-byte buffer this is 4096 / 64 = 64 names.
constexpr int kChannelNameCount = PELKO_CHANNEL_NAMES_SIZE / kChannelNameBytes;

const char* const kGroupIcon = "/icons/Group.png";
const char* const kIpcOffline = "/icons/IPC_Disconnected.png";
const char* const kDvrOffline = "/icons/DVR_Disconnected.png";
const char* const kIpcOnline = "/icons/IPC_Connected.png";
const char* const kDvrOnline = "/icons/DVR_Connected.png";
const char* const kIpcPlaying = "/icons/IPC_RealPlayed.png";
const char* const kChannelIdle = "/icons/Channel_Disconnected.png";
const char* const kChannelPlaying = "/icons/Channel_Connected.png";

// A device of type 2 is its own channel: its row has no channel rows below it and carries the play
// state and stream itself. The methods below branch on this throughout.
constexpr int kSingleChannelType = 2;
constexpr int kStreamNone = 2;

bool isTvwallTree(int type)
{
    return type == MODEL_TVWALL_DIGITAL_TREE || type == MODEL_TVWALL_ANALOG_TREE;
}

// A negative count is taken as 0 so that it cannot eat into the other: -1 analog and 8 digital
// give 8, not 7.
int channelCount(const Pelko_DeviceInfo& device)
{
    return std::max(0, device.AnalogChan) + std::max(0, device.DigitalChan);
}

QString deviceName(const Pelko_DeviceInfo& device)
{
    return QString::fromLocal8Bit(device.Name, int(strnlen(device.Name, sizeof device.Name)));
}

// A device's row: its name, and while its last login failed, why, so the operator sees what to
// mend (a wrong password, say) without opening the device.
void setDeviceRowText(QStandardItem* item, const QString& name)
{
    // The name has to be the bare one, as kept in ModelRole::Name. Passing the item's own text
    // would add the reason again at each call, as in "Gate (reason) (reason)".
    const QString reason = item->data(ModelRole::OfflineReason).toString();
    item->setText(reason.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, reason));
    item->setToolTip(item->text());
}

void setIcon(QStandardItem* item, const char* name)
{
    item->setIcon(skinIcon(QLatin1String(name)));
}

// The device record as the library knows it now; false when it does not know the device.
bool readDevice(long deviceID, Pelko_DeviceInfo* out)
{
    // The record is initialised before the lookup, so *out has been set up even when the result is
    // false.
    initDeviceInfo(out);
    return CGlobalLogic::instance()->getDeviceInfo(deviceID, out) > 0;
}

} // namespace

// ---- groups --------------------------------------------------------------------------------

void CModelManager::onGroupAdded(Pelko_DeviceGroupInfo group)
{
    // Group 0 shows the translated default name whatever name its record carries.
    const QString text =
        group.ID == 0 ? tr("Default Group")
                      : QString::fromLocal8Bit(group.Name, int(strnlen(group.Name, sizeof group.Name)));
    // The loops over the trees rely on models 0 to 4 being numbered without a gap and on each of
    // them being a tree; a new Model_Type placed among them would be taken for one.
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        // A group read again keeps its one row, with the name it has now.
        if (QStandardItem* known = findGroupItem(type, group.ID)) {
            known->setText(text);
            known->setToolTip(text);
            known->setData(text, ModelRole::Name);
            continue;
        }
        auto* item = new QStandardItem(text);
        item->setToolTip(text);
        setIcon(item, kGroupIcon);
        item->setData(0, ModelRole::NodeKind);
        item->setData(qlonglong(group.ID), ModelRole::Id);
        item->setData(text, ModelRole::Name);
        // Rows of the two TV-wall trees carry their model number, so code holding just an item can
        // tell which of the two it came from.
        if (isTvwallTree(type))
            item->setData(type, ModelRole::ModelNumber);
        item->setEditable(false);
        if (type == MODEL_CHECK_TREE)
            item->setCheckable(true);
        getModel(type)->appendRow(item);
    }
}

// Removing the row also deletes the device and channel rows below it. Devices that are to stay
// must have been moved to another group before this runs.
void CModelManager::onGroupRemoved(long groupID)
{
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        if (QStandardItem* group = findGroupItem(type, groupID))
            getModel(type)->removeRow(group->row());
    }
}

// ---- devices -------------------------------------------------------------------------------

namespace {

// The roles mean something else on a channel: Id is the channel number from 0, and Online holds
// the id of the device. Code that searches by Id must therefore check NodeKind too, or channel 3
// would pass for device 3.
QStandardItem* newChannelItem(int type, long deviceID, int channel, const QString& text)
{
    auto* item = new QStandardItem(text);
    setIcon(item, kChannelIdle);
    item->setData(2, ModelRole::NodeKind);
    item->setData(channel, ModelRole::Id);
    item->setData(0, ModelRole::NoChannelRows);
    item->setData(qlonglong(deviceID), ModelRole::Online);
    if (isTvwallTree(type))
        item->setData(type, ModelRole::ModelNumber);
    item->setEditable(false);
    if (type == MODEL_CHECK_TREE)
        item->setCheckable(true);
    return item;
}

} // namespace

void CModelManager::addDeviceToTrees(const Pelko_DeviceInfo& device)
{
    const QString name = deviceName(device);
    const bool single = device.DeviceType == kSingleChannelType;
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        // The TV-wall trees take a device at its first connection.
        if (isTvwallTree(type))
            continue;
        // A device the tree holds already keeps its one row, placed as the record says.
        if (QStandardItem* known = findDeviceItem(type, device.ID)) {
            placeDeviceRow(type, known, device);
            continue;
        }
        // The group has to be in the tree before its devices; a device whose group is not found
        // gets no row in that tree.
        QStandardItem* group = findGroupItem(type, device.GroupID);
        if (!group)
            continue;
        auto* item = new QStandardItem(name);
        item->setToolTip(name);
        setIcon(item, single ? kIpcOffline : kDvrOffline);
        item->setData(1, ModelRole::NodeKind);
        item->setData(qlonglong(device.ID), ModelRole::Id);
        item->setData(name, ModelRole::Name);
        item->setData(single ? 1 : 0, ModelRole::NoChannelRows);
        // A new row starts offline. onDeviceConnected relies on this 0 to fill the live tree at
        // the first login.
        item->setData(0, ModelRole::Online);
        item->setData(device.Vendor, ModelRole::Vendor);
        item->setData(qlonglong(device.GroupID), ModelRole::GroupId);
        item->setEditable(false);
        if (type == MODEL_CHECK_TREE) {
            item->setCheckable(true);
            // The check tree gets its channel rows at once, so channels can be ticked before the
            // device has ever connected. They have numbered texts, channel 0 being "Channel1",
            // until a login rebuilds them and the names arrive.
            if (!single) {
                for (int channel = 0; channel < channelCount(device); ++channel) {
                    const QString text = QStringLiteral("%1%2").arg(tr("Channel")).arg(channel + 1);
                    QStandardItem* child = newChannelItem(type, device.ID, channel, text);
                    child->setToolTip(text);
                    item->appendRow(child);
                }
            }
        }
        group->appendRow(item);
    }
}

void CModelManager::removeDeviceFromTrees(const Pelko_DeviceInfo& device)
{
    // Every row of the device goes from whichever group holds it: the record's group may have
    // changed since the row was placed, or be unknown to the trees.
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        // Each pass deletes the row just found and searches afresh, so no pointer to a deleted
        // item is used and the loop ends when none is left. Device rows are only ever put below a
        // group, which is why parent() is used without a check.
        while (QStandardItem* item = findDeviceItem(type, device.ID))
            item->parent()->removeRow(item->row());
    }
}

// Refreshes the trees that hold the device, the TV-wall trees included, and adds it to none.
void CModelManager::updateDeviceInTrees(const Pelko_DeviceInfo& device)
{
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        if (QStandardItem* item = findDeviceItem(type, device.ID))
            placeDeviceRow(type, item, device);
    }
}

void CModelManager::placeDeviceRow(int type, QStandardItem* item, const Pelko_DeviceInfo& device)
{
    // The row moves to the record's group; a group the tree does not know leaves it where it is.
    if (item->data(ModelRole::GroupId).toLongLong() != device.GroupID) {
        QStandardItem* newGroup = findGroupItem(type, device.GroupID);
        QStandardItem* oldGroup = item->parent();
        if (newGroup && oldGroup) {
            // takeRow detaches the row with its channels without deleting it, so item stays valid
            // for the lines below; removeRow would destroy it. The taken row has no owner until
            // appendRow, so nothing may return in between.
            const QList<QStandardItem*> row = oldGroup->takeRow(item->row());
            newGroup->appendRow(row);
            // The role is written only after a real move. If the group was not known yet, the
            // difference remains and the next update tries again.
            item->setData(qlonglong(device.GroupID), ModelRole::GroupId);
        }
    }
    const QString name = deviceName(device);
    // Going through setDeviceRowText keeps a failure reason visible after a rename, while the Name
    // role below stores the name alone.
    setDeviceRowText(item, name);
    item->setData(1, ModelRole::NodeKind);
    item->setData(device.DeviceType == kSingleChannelType ? 1 : 0, ModelRole::NoChannelRows);
    item->setData(qlonglong(device.ID), ModelRole::Id);
    item->setData(name, ModelRole::Name);
    item->setData(device.Vendor, ModelRole::Vendor);
    item->setData(device.DeviceType, ModelRole::DeviceType);
}

// Gives a TV-wall tree its row for a device that has just connected. The row starts with Online 0
// and no channels; the loop in onDeviceConnected, which runs next, completes it.
void CModelManager::enterTvwallDevice(int type, const Pelko_DeviceInfo& device, const QString& icon)
{
    // The device may be known under another group: a login can be handled after the record
    // moved but before the move itself reached the trees.
    if (QStandardItem* known = findDeviceItem(type, device.ID)) {
        placeDeviceRow(type, known, device);
        return;
    }
    QStandardItem* group = findGroupItem(type, device.GroupID);
    if (!group)
        return;
    const QString name = deviceName(device);
    auto* item = new QStandardItem(name);
    item->setToolTip(name);
    item->setIcon(skinIcon(icon));
    item->setData(1, ModelRole::NodeKind);
    item->setData(device.DeviceType == kSingleChannelType ? 1 : 0, ModelRole::NoChannelRows);
    item->setData(qlonglong(device.ID), ModelRole::Id);
    item->setData(name, ModelRole::Name);
    item->setData(0, ModelRole::Online);
    item->setData(device.Vendor, ModelRole::Vendor);
    item->setData(qlonglong(device.GroupID), ModelRole::GroupId);
    item->setData(device.DeviceType, ModelRole::DeviceType);
    item->setData(type, ModelRole::ModelNumber);
    item->setEditable(false);
    group->appendRow(item);
}

// Enters the device in the TV-wall trees first and then walks all five trees, so that rows made a
// moment ago are filled in the same pass. A device that the library does not know changes nothing.
void CModelManager::onDeviceConnected(long deviceID)
{
    Pelko_DeviceInfo device;
    if (!readDevice(deviceID, &device))
        return;
    qCDebug(lcTarvo, "id = %ld ip = %s type = %d", deviceID, device.Address, device.DeviceType);

    const bool single = device.DeviceType == kSingleChannelType;
    // A device can enter both TV-wall trees: type 3 with 4 analog and 8 digital channels goes into
    // model 2 for the digital ones and into model 3 for the analog ones. The icon passed here is
    // replaced in the loop below according to the type.
    if (device.DeviceType == 3 && device.DigitalChan > 0)
        enterTvwallDevice(MODEL_TVWALL_DIGITAL_TREE, device, QLatin1String(kDvrOnline));
    if (single || device.AnalogChan > 0)
        enterTvwallDevice(MODEL_TVWALL_ANALOG_TREE, device, QLatin1String(kIpcOnline));

    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        // The live tree keeps the rows (and play states) of a device that was online already.
        if (type == MODEL_DEVICE_TREE && item->data(ModelRole::Online).toInt() > 0)
            continue;
        // Old channel rows go before new ones are added; otherwise the check tree, which has had
        // rows since addDeviceToTrees, would list each channel twice.
        item->removeRows(0, item->rowCount());
        item->setData(1, ModelRole::Online);
        item->setData(single ? 1 : 0, ModelRole::NoChannelRows);
        if (single) {
            setIcon(item, kIpcOnline);
            item->setData(kStreamNone, ModelRole::Stream);
            continue;
        }
        setIcon(item, kDvrOnline);
        // These two trees end at the device, so the stream is kept on the device row and no
        // channel rows are made.
        if (type == MODEL_TVWALL_DIGITAL_TREE || type == MODEL_ALARM_CONFIG_TREE) {
            item->setData(kStreamNone, ModelRole::Stream);
            continue;
        }
        // The analog TV-wall tree lists the analog channels alone. With 4 analog and 8 digital
        // channels it gets 4 rows, while models 0 and 1 get 12.
        const int count =
            type == MODEL_TVWALL_ANALOG_TREE ? std::max(0, device.AnalogChan) : channelCount(device);
        for (int channel = 0; channel < count; ++channel) {
            QStandardItem* child = newChannelItem(type, deviceID, channel,
                                                  QStringLiteral("%1%2").arg(tr("Channel")).arg(channel + 1));
            // A fresh channel row starts without a stream; onRealPlayStarted fills it in when a
            // preview begins.
            child->setData(kStreamNone, ModelRole::Stream);
            child->setData(device.Vendor, ModelRole::Vendor);
            item->appendRow(child);
        }
    }
    // The names are asked for last because the answer only renames rows that exist; an answer
    // handled before the loop would find nothing to rename.
    requestChannelNames(deviceID);
}

// A negative state brings its error text, and 0 or more gives an empty reason, which takes the
// bracketed part off the row again.
void CModelManager::showLoginResultInTrees(long deviceID, int state)
{
    const QString reason = state < 0 ? CGlobalLogic::errorString(state) : QString();
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        // Rows that already show this reason are skipped, so repeated failures of the same kind do
        // not send change signals to the views.
        if (!item || item->data(ModelRole::OfflineReason).toString() == reason)
            continue;
        item->setData(reason, ModelRole::OfflineReason);
        setDeviceRowText(item, item->data(ModelRole::Name).toString());
    }
}

void CModelManager::onDeviceDisconnected(long deviceID)
{
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_ALARM_CONFIG_TREE; ++type) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        item->setData(0, ModelRole::Online);
        // The icon is chosen from the row's own role and not from the device record, so this works
        // even when the library no longer knows the device.
        setIcon(item, item->data(ModelRole::NoChannelRows).toInt() == 1 ? kIpcOffline : kDvrOffline);
        // Only the live tree drops its channels. The others keep theirs, so the check tree can
        // still be ticked and channelName still finds its texts while the device is offline.
        // Online is 0 by now, which lets the next login rebuild the live tree.
        if (type == MODEL_DEVICE_TREE)
            item->removeRows(0, item->rowCount());
    }
}

// ---- live previews -------------------------------------------------------------------------

void CModelManager::onRealPlayStarted(long deviceID, int channel, int stream)
{
    // Play states are kept in the live tree and the check tree alone; the other trees do not
    // follow previews.
    for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE}) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        // A single-channel device shows the preview on its own row, whatever channel number came
        // with the signal.
        if (item->data(ModelRole::NoChannelRows).toInt() == 1) {
            item->setData(1, ModelRole::Playing);
            item->setData(stream, ModelRole::Stream);
            setIcon(item, kIpcPlaying);
        } else if (QStandardItem* child = channel >= 0 ? item->child(channel) : nullptr) {
            // The row position is the channel number, which holds because channel rows are
            // appended in order from 0. A negative channel, or one beyond the rows, finds no child
            // and is ignored.
            setIcon(child, kChannelPlaying);
            child->setData(1, ModelRole::Playing);
            child->setData(stream, ModelRole::Stream);
        }
    }
}

void CModelManager::onRealPlayStoped(long deviceID, int channel)
{
    for (int type : {MODEL_DEVICE_TREE, MODEL_CHECK_TREE}) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        // Undoes what onRealPlayStarted set, on the same row: the idle icon, the playing flag at 0
        // and the stream back at none. The two methods must keep choosing the row in the same way.
        if (item->data(ModelRole::NoChannelRows).toInt() == 1) {
            setIcon(item, kIpcOnline);
            item->setData(0, ModelRole::Playing);
            item->setData(kStreamNone, ModelRole::Stream);
        } else if (QStandardItem* child = channel >= 0 ? item->child(channel) : nullptr) {
            setIcon(child, kChannelIdle);
            child->setData(0, ModelRole::Playing);
            child->setData(kStreamNone, ModelRole::Stream);
        }
    }
}

// ---- channel names -------------------------------------------------------------------------

void CModelManager::requestChannelNames(long deviceID)
{
    // The buffer is zeroed, so a name the library leaves unwritten reads as an empty text and not
    // as leftover memory.
    auto buffer = std::make_unique<char[]>(PELKO_CHANNEL_NAMES_SIZE);
    std::memset(buffer.get(), 0, PELKO_CHANNEL_NAMES_SIZE);
    // The address is read before the move, which leaves buffer empty. Moving the unique_ptr does
    // not move the memory, so the address serves both as the map key and as the pointer handed
    // out.
    char* names = buffer.get();
    // The entry must exist before the signal goes out: an answer delivered from within it would
    // otherwise not be recognised, and the memory would have no owner while the library writes.
    m_channelNameBuffers.emplace(names, std::move(buffer));
    emit getChannelName(deviceID, names);
}

// The new value itself is not needed; a change of the output mode just leads to the names being
// read again.
void CModelManager::onOutputModeConfigChanged(long deviceID, int)
{
    requestChannelNames(deviceID);
}

void CModelManager::onUpdateChannelName(long deviceID, char* names, int result)
{
    // Only an answer to one of our requests is read; the buffer is released on every path.
    const auto it = m_channelNameBuffers.find(names);
    if (it == m_channelNameBuffers.end())
        return;
    // Ownership passes to a local before the entry is erased, so the names can still be read below
    // and the memory goes when the method returns.
    const std::unique_ptr<char[]> buffer = std::move(it->second);
    m_channelNameBuffers.erase(it);

    Pelko_DeviceInfo device;
    // After a failed request, or for a device that is unknown by now or has a single channel, the
    // rows keep the texts they have.
    if (result <= 0 || !readDevice(deviceID, &device) || device.DeviceType == kSingleChannelType)
        return;
    // The answer holds 64 names; channels beyond them keep their texts.
    const int count = std::min(channelCount(device), kChannelNameCount);
    if (count <= 0)
        return;
    QStringList texts;
    for (int j = 0; j < count; ++j) {
        // Name j starts at byte j * 64, so channel 2 is read from byte 128. A name may fill its 64
        // bytes without a terminator; the bound keeps it from running into the next one.
        const char* name = buffer.get() + j * kChannelNameBytes;
        texts << QString::fromLocal8Bit(name, int(strnlen(name, kChannelNameBytes)));
    }
    // Model 4 is left out because it has no channel rows. The row count limits the loop as well:
    // with 12 names and the 4 analog rows of model 3, only the first 4 names are used.
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_TVWALL_ANALOG_TREE; ++type) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        for (int j = 0; j < count && j < item->rowCount(); ++j) {
            if (QStandardItem* child = item->child(j)) {
                child->setText(texts.at(j));
                child->setToolTip(texts.at(j));
            }
        }
    }
}

// Reads the text from the check tree, whose channel rows survive a disconnect. An unknown or
// single-channel device, or a channel without a row, gets the numbered text: channel 0 gives
// "Channel1".
QString CModelManager::channelName(long deviceID, int channel)
{
    const QString fallback = QStringLiteral("%1%2").arg(tr("Channel")).arg(channel + 1);
    Pelko_DeviceInfo device;
    if (!readDevice(deviceID, &device) || device.DeviceType == kSingleChannelType)
        return fallback;
    for (int row = 0; row < m_checkTreeModel->rowCount(); ++row) {
        const QStandardItem* group = m_checkTreeModel->item(row);
        if (!group || group->data(ModelRole::NodeKind).toInt() != 0)
            continue;
        for (int child = 0; child < group->rowCount(); ++child) {
            const QStandardItem* item = group->child(child);
            if (!item || item->data(ModelRole::NodeKind).toInt() != 1 ||
                item->data(ModelRole::Id).toLongLong() != deviceID)
                continue;
            // The channel is checked against the record and against the rows, since the two can
            // differ when the record has changed after the rows were made. The first row of the
            // device decides; the search does not go on after it.
            if (channel >= 0 && channel < channelCount(device) && channel < item->rowCount() &&
                item->child(channel))
                return item->child(channel)->text();
            return fallback;
        }
    }
    return fallback;
}

void CModelManager::onUpdateFishEyeEnable(long deviceID, bool enabled, int value, int condition)
{
    Pelko_DeviceInfo device;
    if (!readDevice(deviceID, &device))
        return;
    // A condition of 0 or less switches the flag off whatever enabled says. The value is stored in
    // either case.
    const bool on = condition > 0 ? enabled : false;
    for (int type = MODEL_DEVICE_TREE; type <= MODEL_TVWALL_ANALOG_TREE; ++type) {
        QStandardItem* item = findDeviceItem(type, deviceID);
        if (!item)
            continue;
        item->setData(on, ModelRole::FishEye);
        item->setData(value, ModelRole::FishEyeValue);
        if (device.DeviceType == kSingleChannelType)
            continue;
        // The flag goes on the device and on its channel rows, so code holding a channel item need
        // not climb to its parent.
        for (int j = 0; j < channelCount(device) && j < item->rowCount(); ++j) {
            if (QStandardItem* child = item->child(j)) {
                child->setData(on, ModelRole::FishEye);
                child->setData(value, ModelRole::FishEyeValue);
            }
        }
    }
}

// ---- check boxes of model 1 ----------------------------------------------------------------

void CModelManager::onTreeItemChanged(QStandardItem* item)
{
    // A channel reports upward to its device, and a group or device passes its state down.
    // Connected to the model's itemChanged signal, this runs again for each box changed here; the
    // chain ends because QStandardItem sends no signal when a value stays the same.
    if (!item || !item->isCheckable())
        return;
    if (item->data(ModelRole::NodeKind).toInt() == 2)
        onTreeCheckChildChanged(item);
    else
        setChildrenCheckState(item, item->checkState() == Qt::Checked);
}

void CModelManager::onTreeCheckChildChanged(QStandardItem* item)
{
    if (!item)
        return;
    QStandardItem* parent = item->parent();
    Qt::CheckState state = item->checkState();
    if (parent) {
        bool anyChecked = false;
        bool anyUnchecked = false;
        bool partial = false;
        // The scan stops at the first mixture: with channel 0 ticked and channel 1 not, the result
        // is settled at row 1 and the rest is not read.
        for (int row = 0; row < parent->rowCount() && !partial; ++row) {
            const QStandardItem* child = parent->child(row);
            if (!child)
                continue;
            const Qt::CheckState s = child->checkState();
            if (s == Qt::PartiallyChecked)
                partial = true;
            else if (s == Qt::Checked)
                anyChecked = true;
            else
                anyUnchecked = true;
            if (anyChecked && anyUnchecked)
                partial = true;
        }
        state = partial ? Qt::PartiallyChecked : (anyUnchecked ? Qt::Unchecked : Qt::Checked);
    }
    if (!parent || !parent->isCheckable())
        return;
    // A mixed result leaves a parent that is not tristate as it is. This also protects the pass
    // downward: while a ticked device ticks its two channels, the first one makes a mixture and
    // must not alter the device. If the parent became partially checked, onTreeItemChanged would
    // read that as not checked and untick all its channels.
    if (state == Qt::PartiallyChecked && !parent->isAutoTristate() && !parent->isUserTristate())
        return;
    parent->setCheckState(state);
}

// Sets the whole branch, children before the item itself, so a group reaches its devices and their
// channels. The item's own box is set too, despite the name.
void CModelManager::setChildrenCheckState(QStandardItem* item, bool checked)
{
    if (!item)
        return;
    for (int row = 0; row < item->rowCount(); ++row) {
        QStandardItem* child = item->child(row);
        if (child)
            setChildrenCheckState(child, checked);
    }
    // An item without a check box is left alone, but its children have been visited all the same.
    if (item->isCheckable())
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
