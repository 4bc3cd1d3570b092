// The facade's devices, groups and LAN search: the wrappers, the device events (edited, login,
// lost, reboot answer) and the slots that turn a device's state into its signals.
#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/GlobalLogicParts.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UserFolder.h"

#include <algorithm>
#include <vector>

using namespace logicparts;

namespace {

constexpr int kGroupListStart = 128;
// Serves as the size of the vector, as the capacity told to the library and as the limit for the
// count that comes back. The three have to agree, or searchDevice could index past its records.
constexpr int kLanRecordCount = 1024;

// The caller gets a list of its own, so removeGroup can walk through it while removeDevice takes
// the same devices out of the library.
std::vector<Pelko_DeviceInfo> groupDevices(long group)
{
    return readAll<Pelko_DeviceInfo>(
        kLibraryDeviceLimit,
        [group](Pelko_DeviceInfo* out, int* count) {
            return Pelko_Client_GetLocalDeviceList(group, out, count);
        },
        [](Pelko_DeviceInfo* r) { initDeviceInfo(r); });
}

} // namespace

// ---- devices, groups and the LAN ---------------------------------------------------------------

int CGlobalLogic::getVendorCap()
{
    return Pelko_Client_GetVendorCap();
}

int CGlobalLogic::getPlatformCap()
{
    return Pelko_Client_GetPlatformCap();
}

int CGlobalLogic::addGroup(const QString& name)
{
    // The converted bytes need a name: constData points into them during the library call, and the
    // same bytes fill the record afterwards.
    const QByteArray name8 = local8(name);
    const int result = Pelko_Client_AddGroup(name8.constData());
    if (result >= 1) {
        // A positive result is the new group's ID, so the record is put together here from ID and
        // name instead of being read back. Zeroing it first leaves defined values in the fields
        // that are not set.
        Pelko_DeviceGroupInfo group;
        std::memset(&group, 0, sizeof group);
        group.ID = result;
        copyField(group.Name, name8);
        emit groupAdded(group);
    }
    return result;
}

int CGlobalLogic::removeGroup(long group)
{
    const int result = Pelko_Client_RemoveGroup(group);
    // A refused removal ends here, with the devices untouched and no signal sent.
    if (result <= 0)
        return result;
    // Going through removeDevice stops each device's channels and emits its deviceRemoved, so
    // receivers hear of the devices before groupRemoved. A device that cannot be removed neither
    // ends the loop nor changes the result.
    for (const Pelko_DeviceInfo& device : groupDevices(group))
        removeDevice(device.ID);
    emit groupRemoved(group);
    return result;
}

int CGlobalLogic::getGroupList(Pelko_DeviceGroupInfo* buffer, int* count)
{
    // This -1 is the facade's own answer to a null pointer; the library is not called.
    if (!buffer || !count)
        return -1;
    return Pelko_Client_GetGroupList(buffer, count);
}

int CGlobalLogic::getGroupInfo(long group, Pelko_DeviceGroupInfo* out)
{
    if (!out)
        return -1;
    return Pelko_Client_GetGroupInfo(group, out);
}

int CGlobalLogic::getDeviceInfo(long device, Pelko_DeviceInfo* out)
{
    if (!out)
        return -1;
    return Pelko_Client_GetDeviceInfo(device, out);
}

int CGlobalLogic::getFirstDevice(Pelko_DeviceInfo* out, int reserved)
{
    return Pelko_Client_GetFirstDevice(out, reserved);
}

int CGlobalLogic::getNextDevice(Pelko_DeviceInfo* out, int reserved)
{
    return Pelko_Client_GetNextDevice(out, reserved);
}

int CGlobalLogic::addDevice(long group, int loginType, const QString& address, int port,
                            const QString& cloudId, const QString& user, const QString& password,
                            const QString& name, int vendor)
{
    // These locals own the bytes behind the constData pointers and must live until the library
    // call has returned.
    const QByteArray address8 = local8(address), cloud8 = local8(cloudId), user8 = local8(user),
                     password8 = local8(password), name8 = local8(name);
    int result;
    // A vendor other than 0 outranks the login type. With vendor 0, type 4 goes by UUID and type 1
    // by ID; with vendor 2 both go by address. Only the address branch uses address, port and
    // vendor, and only the other two use the cloud ID.
    if (loginType == 0 || loginType == 5 || vendor != 0)
        result = Pelko_Client_AddDeviceByIP(address8.constData(), port, user8.constData(),
                                            password8.constData(), vendor, name8.constData(), group);
    else if (loginType == 4)
        result = Pelko_Client_AddDeviceByUUID(cloud8.constData(), user8.constData(), password8.constData(), 0,
                                              name8.constData(), group);
    else
        result = Pelko_Client_AddDeviceByID(cloud8.constData(), user8.constData(), password8.constData(), 0,
                                            name8.constData(), group);
    if (result <= 0)
        return result;
    // The positive result is the new device's id. The record is read back so that deviceAdded
    // carries what the library holds and not what the caller typed. If the read fails, its code is
    // returned in place of the id and no signal goes out.
    Pelko_DeviceInfo device;
    initDeviceInfo(&device);
    const int read = Pelko_Client_GetDeviceInfo(result, &device);
    if (read <= 0)
        return read;
    emit deviceAdded(device);
    return result;
}

int CGlobalLogic::editDevice(long device, const Pelko_DeviceInfo* info)
{
    // The device is stopped before the edit and stays stopped whatever the edit returns. No signal
    // is sent from here; deviceEvent emits updateDeviceInfo when the library reports the edit.
    stopDevice(device);
    return Pelko_Client_EditDevice(device, info);
}

int CGlobalLogic::removeDevice(long device)
{
    // The record is read first because deviceRemoved carries all of it. A device the library
    // cannot describe is left alone: its read code is returned and nothing is stopped or removed.
    Pelko_DeviceInfo info;
    initDeviceInfo(&info);
    const int read = Pelko_Client_GetDeviceInfo(device, &info);
    if (read <= 0)
        return read;
    // Its channels close wherever they play (windows of pages not made yet included) while the
    // library still knows the device, and no window waits for it any more: a device that is gone
    // leaves no stream behind, and no window is reopened for it.
    stopDevice(device);
    const int result = Pelko_Client_RemoveDevice(device);
    // Zero counts as success for the removal, whereas the read above needs a positive result.
    if (result >= 0)
        emit deviceRemoved(info);
    return result;
}

int CGlobalLogic::loadDevices()
{
    // Receivers empty their lists first, so loading again does not show devices twice. Each group
    // is announced before its devices, which lets a receiver hang them under an existing entry.
    // The signals are those of addGroup and addDevice, so the same receivers serve both.
    emit clearAddedDevice();
    const std::vector<Pelko_DeviceGroupInfo> groups = readAll<Pelko_DeviceGroupInfo>(
        kGroupListStart,
        [](Pelko_DeviceGroupInfo* out, int* count) { return Pelko_Client_GetGroupList(out, count); },
        [](Pelko_DeviceGroupInfo* r) { std::memset(r, 0, sizeof *r); });
    for (const Pelko_DeviceGroupInfo& group : groups) {
        emit groupAdded(group);
        for (const Pelko_DeviceInfo& device : groupDevices(group.ID))
            emit deviceAdded(device);
    }
    return 0;
}

int CGlobalLogic::exportDevicesDB(QString path)
{
    return Pelko_Client_ExportDevicesDB(path);
}

int CGlobalLogic::importDevicesDB(QString path)
{
    return Pelko_Client_ImportDevicesDB(path);
}

int CGlobalLogic::searchDevice(int timeoutMs, int includeAdded, int mode)
{
    std::vector<Pelko_LanDeviceInfo> records(kLanRecordCount);
    for (Pelko_LanDeviceInfo& r : records)
        initLanDeviceInfo(&r);
    // Goes in as the capacity and is read afterwards as the number of records found.
    int count = kLanRecordCount;
    const int result = Pelko_Client_SearchDevice(records.data(), &count, includeAdded, timeoutMs, mode);
    // Runs on the search thread; the fence only after the wait, which it must never cover.
    CCrossThreadFence::Guard fence;
    emit searchDeviceStarted();
    // A refused search found nothing, whatever the count still says.
    count = result < 0 ? 0 : std::max(0, std::min(count, kLanRecordCount));
    // The limits keep the index inside the vector: a reported 2000 becomes 1024, a negative count
    // 0. Started and ended are emitted even when nothing was found, so a receiver can rely on the
    // pair. Queued receivers get copies of the records, so the vector may end with this call.
    for (int i = 0; i < count; ++i)
        emit searchedOneDevice(records[size_t(i)], mode);
    emit searchDeviceEnded();
    return result;
}

int CGlobalLogic::modifyIPWithoutLogin(const char* key, const char* address, int port, const char* mask,
                                       const char* gateway, const char* user, const char* password)
{
    return Pelko_Client_ModifyIPWithoutLogin(key, address, port, mask, gateway, user, password);
}

int CGlobalLogic::enableAutoModDeviceIP(int enable)
{
    return Pelko_Client_EnableAutoModDeviceIP(enable);
}

int CGlobalLogic::setAutoModifyIp(bool on)
{
    // A failed save only raises a notice: the switch is still passed to the library for this
    // session. autoModifyIpChanged reports the wanted state, whatever the library answered.
    const QString user = loggedInUserName();
    if (!setUserSettings(user, {{QStringLiteral("System/automodifyip"), on}}))
        CStoreNotice::settingsNotSaved(userSettingsPath(user));
    const int result = enableAutoModDeviceIP(on ? 1 : 0);
    emit autoModifyIpChanged(on);
    return result;
}

int CGlobalLogic::rebootDevice(long device)
{
    return Pelko_Client_RebootDevice(device);
}

int CGlobalLogic::sycDeviceTime(long device)
{
    return Pelko_Client_SycDeviceTime(device);
}

int CGlobalLogic::searchWifiDevices(long device, int channel, void* buffer)
{
    return Pelko_Client_SearchWifiDevices(device, channel, buffer);
}

// ---- device events (library threads) -----------------------------------------------------------

bool CGlobalLogic::deviceEvent(const LibraryEvent& e)
{
    if (e.kind != PELKO_EVENT_KIND_DEVICE)
        return false;
    switch (e.code) {
    case PELKO_EVENT_DEVICE_LOGIN:
        // A positive p2 is folded into 1, the one value onUpdateDeviceStatus takes as connected;
        // zero and negative values keep their number. So 7 becomes 1, while -3 stays -3. The
        // fall-through then refreshes the device's record, as an edit does.
        emit updateDeviceStatus(e.dev, e.p2 > 0 ? 1 : e.p2);
        [[fallthrough]];
    case PELKO_EVENT_DEVICE_EDITED: {
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        if (getDeviceInfo(e.dev, &device) >= 1)
            emit updateDeviceInfo(device);
        return true;
    }
    case PELKO_EVENT_DEVICE_LOST:
        emit updateDeviceStatus(e.dev, 0);
        return true;
    case PELKO_EVENT_DEVICE_REBOOTED:
        emit notifyRebootResult(e.dev, e.p2);
        return true;
    // Both texts are needed for a log entry; if one is missing nothing is written, yet the event
    // still counts as handled.
    case PELKO_EVENT_DEVICE_ADDRESS_MOVED:
        // The texts are the library's only during the call.
        if (e.d1 && e.d2)
            logAddressMoved(e.dev, QString::fromLatin1(static_cast<const char*>(e.d1)),
                            QString::fromLatin1(static_cast<const char*>(e.d2)));
        return true;
    default:
        return false;
    }
}

// ---- slots (GUI thread) ------------------------------------------------------------------------

void CGlobalLogic::onUpdateDeviceStatus(long device, int status)
{
    // deviceConnected is emitted before the preview is resumed, so directly connected receivers
    // know of the connection by then. Each status other than 1 counts as disconnected, failed
    // logins included. The last signal goes out in both cases with the status unchanged, which
    // lets its receivers tell a lost device (0) from a negative login result.
    if (status == 1) {
        emit deviceConnected(device);
        if (m_hooks.resumeDevicePreview)
            m_hooks.resumeDevicePreview(device);
    } else {
        emit deviceDisconected(device);
    }
    emit updateDeviceDisconnectStatus(device, status);
}

void CGlobalLogic::onNotifyRebootResult(long, int result)
{
    // Only a positive result means success; for 0 and below, errorString adds the reason after the
    // comma.
    if (result <= 0)
        postMessage(tr("Reboot error") + QStringLiteral(",") + errorString(result));
    else
        postMessage(tr("Reboot device success"));
}
