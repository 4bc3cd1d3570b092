// PTZ commands, the fish-eye mode, the device blocks, firmware upgrade and the LAN search of the
// configuration module.
#include "core/engine/ConfigureMdl.h"

#include "core/base/BusMessages.h"
#include "core/base/DebugLog.h"
#include "core/base/MessageCodes.h"
#include "core/connectors/SocketInterFace.h"
#include "core/engine/DeviceRuntime.h"
#include "core/stores/DeviceInfoManager.h"
#include "core/stores/UserSettings.h"
#include "platform/brenix/Brenix.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace pelko;

namespace {

// Builds the record that ptz() files after a set and also hands to the removals, so both sides
// agree on the layout. Both values are cut to one byte, so 256 would be kept as 0.
PtzPresetRecord presetOf(int channel, int number)
{
    PtzPresetRecord preset;
    preset.bytes[0] = uint8_t(channel);
    preset.bytes[1] = uint8_t(number);
    return preset;
}

// The device's stored record and its connector, or null when the device or its connector is not
// there.
ISocketInterFace* deviceConnector(int deviceId, Pelko_DeviceInfo* device)
{
    return CDeviceInfoManager::instance()->copyDevice(deviceId, device) ? getConnector(0, device->Vendor)
                                                                        : nullptr;
}

} // namespace

// Works in three steps: the switch on the type builds params and the extra block, the connector
// sends them, and a second switch brings the preset and cruise tables in line with what the device
// accepted. A return of 0 means the message was answered here or is held for a login; -1 means it
// was not answered here.
int CConfigureMdl::ptz(BusMessage& message, bool afterLogin)
{
    const int type = message.msg.type;
    // Every PTZ type shares one layout.
    const auto m = bus::unpack<bus::PtzRequest>(message.msg);
    const int deviceId = m.deviceId;
    const int channel = m.channel;
    const int command = m.command;
    Pelko_DeviceInfo device;
    if (!copyDevice(deviceId, &device))
        return -1;
    // Type 262 is the one type that waits for a login; the others fail at the handle check below.
    // A held message gets no reply at this point. On the pass with afterLogin set it is not held
    // again, even if the device is still logged out.
    if (type == 262 && !afterLogin) {
        DeviceRuntime* tables = deviceRuntime();
        if (tables && tables->getDeviceLoginState(deviceId) == kLoginStateLoggedOut) {
            holdForLogin(message);
            return 0;
        }
    }
    ISocketInterFace* connector = getConnector(0, device.Vendor);
    if (device.LoginHandle <= 0 || !connector) {
        // A type 260 start is reported even when nothing could be sent, so listeners see result -1
        // instead of silence. A stop posts nothing.
        if (type == 260 && m.stop == 0) {
            notifyPtzStarted(deviceId, channel, command, -1);
        }
        return -1;
    }
    const QString key = CPtzTables::channelKey(deviceId, channel);
    CPtzTables* tables = CPtzTables::instance();
    PtzParams params{0, 0, 0, 0};
    std::vector<uint8_t> extra;
    PtzCruisePointRecord point;
    switch (type) {
    case 253:
    case 254:
    case 255:
        // The preset number travels in params; the extra block is 68 zero bytes with just the
        // channel in byte 0.
        params = PtzParams{int32_t(m.number), 2, 3, 0};
        extra.assign(68, 0);
        extra[0] = uint8_t(channel);
        break;
    case 257:
    case 258: {
        const int cruise = m.value;
        const int preset = m.preset;
        // Adding a point (257) passes the request's number as the third value; removing one (258)
        // passes the fixed 3.
        params = PtzParams{cruise, preset, type == 257 ? int32_t(m.number) : 3, 0};
        point.cruise = uint8_t(cruise);
        // A preset the local table does not know still gives a usable point: a default record with
        // the preset number in byte 1. The command can therefore go out for presets that were
        // never set through this module.
        if (!tables->findPtzPreset(key, preset, &point.point)) {
            point.point = PtzPresetRecord{};
            point.point.bytes[1] = uint8_t(preset);
        }
        // The device gets the raw bytes of the same point record that is added to or removed from
        // the cruise table after success, so a change to the record's layout changes what is sent
        // too.
        extra.resize(sizeof point);
        std::memcpy(extra.data(), &point, sizeof point);
        break;
    }
    case 259: {
        params = PtzParams{int32_t(m.value), 2, 3, 0};
        // Two 16-bit words, channel first and then the cruise, make up the 4 bytes of the extra
        // block.
        const uint16_t words[2] = {uint16_t(channel), uint16_t(m.value)};
        extra.resize(4);
        std::memcpy(extra.data(), words, 4);
        break;
    }
    case 260:
        // Any non-zero stop becomes 1. A value of 5 with stop 7 gives {5, 5, 0, 1}; type 261 below
        // puts the value in the second place only and gives {0, 5, 0, 1}.
        params = PtzParams{int32_t(m.value), int32_t(m.value), 0, uint8_t(m.stop != 0 ? 1 : 0)};
        break;
    case 261:
        params = PtzParams{0, int32_t(m.value), 0, uint8_t(m.stop != 0 ? 1 : 0)};
        break;
    case 262:
        params = PtzParams{int32_t(m.value), 1, 3, 0};
        break;
    default:
        return -1;
    }
    // The final flag tells the connector whether an extra block comes with the command. Types 260
    // to 262 have none and pass null, length 0 and flag 0.
    const int32_t result = connector->PtzControl(device.LoginHandle, command, channel, &params,
                                                 extra.empty() ? nullptr : extra.data(),
                                                 int32_t(extra.size()), extra.empty() ? 0 : 1);
    // Connectors answer 1 (or a handle) for a command sent.
    const bool ok = result > 0;
    if (type == 260 && m.stop == 0) {
        notifyPtzStarted(deviceId, channel, command, ok ? 0 : -1);
    }
    // Leaving here keeps the tables untouched, so they do not record a change the device refused.
    if (!ok)
        return -1;
    switch (type) {
    case 253: {
        // The stored preset keeps the channel in byte 0 and its number in byte 1.
        tables->setPtzPreset(key, presetOf(channel, m.number));
        break;
    }
    case 254:
    case 255: {
        // The preset is removed from the cruises as well as from the preset table; otherwise
        // cruise points could go on naming a preset that is gone.
        const PtzPresetRecord preset = presetOf(channel, m.number);
        tables->removePtzPreset(key, preset);
        tables->removePresetFromCruises(key, preset);
        break;
    }
    case 257:
        tables->addCruisePoint(key, point);
        break;
    case 258:
        tables->removeCruisePoint(key, point, -1);
        break;
    case 259:
        tables->clearCruise(key, m.value);
        break;
    case 262: {
        // The stored state is read first and written back whole, so that only values[2] changes.
        PtzCruiseState state;
        tables->getCruiseState(key, &state);
        state.values[2] = deviceId;
        tables->setCruiseState(key, state);
        break;
    }
    default:
        break;
    }
    reply(message, 0);
    return 0;
}

// Changes one value of the device's configuration block 224: it reads the 16 words, sets word 1
// from the requested mode and writes the whole block back. The read has to come first because the
// write also carries the 15 words this method does not mean to change.
int CConfigureMdl::fishEye(BusMessage& message)
{
    const int deviceId = int(message.msg.lDeviceID);
    Pelko_DeviceInfo device;
    ISocketInterFace* connector = nullptr;
    if (copyDevice(deviceId, &device) && device.LoginHandle > 0 && device.Vendor == 0)
        connector = getConnector(0, 0);
    // An unknown device, one without a login and one of a vendor other than 0 all get reply 0 with
    // nothing sent, which the caller cannot tell from a completed write.
    if (!connector) {
        reply(message, 0);
        return 0;
    }
    int32_t record[16] = {};
    int32_t got = 0;
    connector->GetDevConfig(device.LoginHandle, deviceId, 224, -1, record, sizeof record, &got, 0);
    switch (bus::unpack<bus::FishEyeMode>(message.msg).mode) {
    case 0:
        // Mode 0 depends on word 0 as read from the device: 2 there gives 2, anything else gives
        // 9. The other modes have fixed values, and a mode outside 0 to 4 writes word 1 back as it
        // was read.
        record[1] = record[0] == 2 ? 2 : 9;
        break;
    case 1:
        record[1] = 10;
        break;
    case 2:
        record[1] = 6;
        break;
    case 3:
        record[1] = 0;
        break;
    case 4:
        record[1] = 3;
        break;
    default:
        break;
    }
    if (connector->SetDevConfig(device.LoginHandle, deviceId, 224, -1, record, sizeof record, 0) < 1)
        return -1;
    reply(message, 0);
    return 0;
}

int CConfigureMdl::infoBlock(BusMessage& message)
{
    const int deviceId = int(message.msg.lDeviceID);
    Pelko_DeviceInfo device;
    ISocketInterFace* connector = deviceConnector(deviceId, &device);
    if (!connector)
        return -1;
    // 2304 bytes make 576 words. The connector is given the size in bytes, while
    // setDeviceInfoBlock below gets block.size(), the number of words.
    std::vector<int32_t> block(2304 / 4, 0);
    int32_t got = 0;
    if (connector->GetDevConfig(device.LoginHandle, deviceId, 0, -1, block.data(), 2304, &got, 0) <= 0)
        return -1;
    // Without a runtime the block is dropped and the request is still answered with 0.
    if (DeviceRuntime* tables = deviceRuntime())
        tables->setDeviceInfoBlock(deviceId, block.data(), block.size());
    reply(message, 0);
    return 0;
}

// Moves the 214660-byte settings block straight between the device and the caller's buffer,
// without a copy in between. The buffer must be at least that large and stay valid until this
// returns, as its size is not part of the check.
int CConfigureMdl::tourSettings(BusMessage& message, bool save)
{
    // Both types share one layout.
    const auto request = bus::unpack<bus::GetTourSettings>(message.msg);
    const int deviceId = request.deviceId;
    void* buffer = request.buffer;
    Pelko_DeviceInfo device;
    // A null buffer skips the device lookup and leaves the connector null, so one test covers a
    // missing buffer, device and connector.
    ISocketInterFace* connector = buffer ? deviceConnector(deviceId, &device) : nullptr;
    if (!connector)
        return -1;
    const int channel = request.channel;
    int32_t result;
    if (save) {
        result = connector->SetDevConfig(device.LoginHandle, deviceId, 97, channel, buffer, 214660, 0);
    } else {
        int32_t got = 0;
        result = connector->GetDevConfig(device.LoginHandle, deviceId, 97, channel, buffer, 214660, &got, 0);
    }
    if (result <= 0)
        return -1;
    reply(message, 1);
    return 0;
}

int CConfigureMdl::decoderState(BusMessage& message)
{
    const int deviceId = int(message.msg.lDeviceID);
    Pelko_DeviceInfo device;
    ISocketInterFace* connector = deviceConnector(deviceId, &device);
    if (!connector)
        return -1;
    std::vector<int32_t> block(2624 / 4, 0);
    int32_t got = 0;
    if (connector->GetDevConfig(device.LoginHandle, deviceId, 98, -1, block.data(), 2624, &got, 0) <= 0)
        return -1;
    // The answer carries a payload, so it is made and filled before it is sent, unlike the plain
    // reply() elsewhere. Of the 656 words read, just word 1 goes back.
    BusMessage answer;
    makeReply(message, &answer, 1);
    bus::packInto(bus::DivisionAnswer{block[1]}, answer.msg);
    sendMessage(&answer);
    return 0;
}

int CConfigureMdl::parameterBlock(BusMessage& message, bool afterLogin)
{
    const int deviceId = int(message.msg.lDeviceID);
    Pelko_DeviceInfo device;
    if (!copyDevice(deviceId, &device))
        return -1;
    DeviceRuntime* tables = deviceRuntime();
    // Parks the request while the device is logged out. The pass with afterLogin set skips this
    // test, so a request cannot be held over and over.
    if (!afterLogin && tables && tables->getDeviceLoginState(deviceId) == kLoginStateLoggedOut) {
        holdForLogin(message);
        return 0;
    }
    if (ISocketInterFace* connector = getConnector(0, device.Vendor)) {
        uint8_t block[52] = {};
        int32_t got = 0;
        connector->GetDevConfig(device.LoginHandle, deviceId, int32_t(0x8000019B),
                                int32_t(bus::unpack<bus::ParameterBlock>(message.msg).channel), block,
                                sizeof block, &got, 0);
    }
    return -1;
}

void CConfigureMdl::notifyPtzStarted(int deviceId, int channel, int command, int result)
{
    pelko::bus::PtzStarted started;
    started.deviceId = deviceId;
    started.channel = channel;
    started.value = command;
    started.result = result;
    BusMessage n = pelko::bus::packBus(started);
    notify(n);
}

// ---- Firmware upgrade ----

void CConfigureMdl::postUpgrade(int deviceId, int kind, int progress, int state, int error, int handle)
{
    pelko::bus::UpgradeProgress upgrade;
    upgrade.deviceId = deviceId;
    upgrade.kind = kind;
    upgrade.progress = progress;
    upgrade.state = state;
    upgrade.error = error;
    upgrade.handle = handle;
    BusMessage n = pelko::bus::packBus(upgrade);
    notify(n);
}

// Closes the stored handle if it is positive. Both 0, which stands for none, and the -1 that a
// running transfer puts there are left alone and never reach the SDK.
void CConfigureMdl::closeStoredUpgrade()
{
    const int32_t handle = m_upgradeHandle.load();
    if (handle > 0) {
        Brenix_CloseUpgrade(handle);
        m_upgradeHandle.store(0);
    }
}

// Returns 0 on every path, because the outcome travels in upgrade events and not in the return
// value. The upgrade runs over a login of its own, opened here with the device's stored address
// and account, and needs the normal login to be up first.
int CConfigureMdl::upgrade(BusMessage& message)
{
    const auto m = bus::unpack<bus::UpgradeRequest>(message.msg);
    const int deviceId = m.deviceId;
    const int kind = m.kind;
    // The progress callback receives just the module pointer, so it reads the kind from this
    // member. It has to be stored before the start, as progress may arrive right after it.
    m_upgradeKind.store(kind);
    Pelko_DeviceInfo device;
    if (!copyDevice(deviceId, &device)) {
        // An unknown device is reported with kind 100 in place of the requested kind.
        postUpgrade(deviceId, 100, 0, 0, 0, -1);
        return 0;
    }
    if (device.LoginHandle <= 0) {
        postUpgrade(deviceId, kind, 0, 0, -1, -1);
        return 0;
    }
    BrenixDeviceInfo info{};
    int32_t error = 0;
    // The port is cut to 16 bits, so 70000 would become 4464.
    const int32_t login = Brenix_LoginEx(device.Address, uint16_t(device.Port & 0xFFFF), device.UserName,
                                         device.Password, &info, BRENIX_CONNECT_UPGRADE, &error);
    if (login == 0) {
        postUpgrade(deviceId, kind, 0, 0, -1, -1);
        return 0;
    }
    // Must come before the start: onUpgradeProgress finds the device by this login handle and
    // drops calls that match none.
    CDeviceInfoManager::instance()->setUpgradeHandle(deviceId, login);
    const char* path = m.path.c_str();
    int32_t started = 0;
    // Kinds 0 and 2 share the normal start. A kind other than 0, 1 or 2 starts nothing, leaves
    // started at 0 and ends in the failure event below.
    if (kind == 0 || kind == 2)
        started = Brenix_StartUpgrade(login, path, 0, &CConfigureMdl::onUpgradeProgress, this);
    else if (kind == 1)
        started = Brenix_StartOnlineUpgrade(login, path, 0, &CConfigureMdl::onUpgradeProgress, this);
    if (started <= 0) {
        postUpgrade(deviceId, kind, 0, 0, Brenix_GetLastError(), -1);
        return 0;
    }
    {
        // The inner scope frees the mutex before the event is posted, so the notification does not
        // run under the lock.
        QMutexLocker lock(&m_upgradeMutex);
        m_startedUpgrades.push_back(started);
    }
    postUpgrade(deviceId, kind, 0, 2, -1, -1);
    return 0;
}

// Turns the SDK's progress calls into upgrade events. The state fetched for the handle decides how
// the two sizes are read: they are byte counts in an ordinary transfer, but special values such as
// -1, -2 or a total of 0 make them codes. The module passed as user must outlive the calls.
void CConfigureMdl::onUpgradeProgress(int32_t loginHandle, int32_t upgradeHandle, int32_t totalSize,
                                      int32_t sendSize, void* user)
{
    auto* self = static_cast<CConfigureMdl*>(user);
    if (!self || loginHandle <= 0)
        return;
    Pelko_DeviceInfo device;
    if (!CDeviceInfoManager::instance()->copyDeviceByUpgradeHandle(loginHandle, &device))
        return;
    const int status = Brenix_GetUpgradeState(upgradeHandle);
    qCDebug(lcPelkoEngine, "Upgrade  nStatus:%d   lUpgradechannel:%d  nTotalSize:%d  nSendSize:%d", status,
            upgradeHandle, totalSize, sendSize);
    const int kind = self->m_upgradeKind.load();
    auto post = [&](int progress, int state, int error) {
        self->postUpgrade(device.ID, kind, progress, state, error, upgradeHandle);
    };
    // The event is the callback's last touch of the module: once it is queued, the application may
    // end the library and the module goes, while this device thread is still on its way out.
    auto failed = [&](int error) {
        self->closeStoredUpgrade();
        qCDebug(lcPelkoEngine, "Upgrade Failed :%d", sendSize);
        post(0, 0, error);
    };
    switch (status) {
    case BRENIX_UPGRADE_DONE:
        // Stored just so that closeStoredUpgrade() closes it; whatever the member held before, 0
        // or the -1 mark, is replaced.
        self->m_upgradeHandle.store(upgradeHandle);
        self->closeStoredUpgrade();
        post(100, 1, 0);
        break;
    case BRENIX_UPGRADE_FAILED:
        // The -2 test comes first, so it wins over a total of 0 and reports error 0. With a total
        // of 0 the send size is itself the error code.
        if (sendSize == -2) {
            post(0, 0, 0);
        } else if (totalSize == 0) {
            failed(sendSize);
        } else {
            self->closeStoredUpgrade();
            post(0, 0, 0);
        }
        break;
    case BRENIX_UPGRADE_RUNNING:
        // The special send sizes are tested before the totals: a send size of -1 with a total of 0
        // is reported as 100 with state 6, not as a failure. With a total of -1 or -2 the send
        // size already is the progress value and goes out unchanged.
        if (sendSize == -1) {
            post(100, 6, 0);
        } else if (sendSize == -2) {
            post(0, 0, 0);
        } else if (totalSize == -1) {
            post(sendSize, 5, 0);
        } else if (totalSize == -2) {
            post(sendSize, 3, 0);
        } else if (totalSize == 0) {
            failed(sendSize);
        } else if (totalSize > 0) {
            int32_t expected = 0;
            // Puts the -1 mark in place only if the member holds 0, so a real handle is not
            // overwritten. The mark is cleared once everything has been sent.
            self->m_upgradeHandle.compare_exchange_strong(expected, -1);
            if (sendSize >= totalSize)
                self->m_upgradeHandle.store(0);
            // The product is taken in 64 bits because it outgrows 32 for files above about 21 MB:
            // 30,000,000 of 40,000,000 bytes gives 3,000,000,000 before the division and 75 after
            // it.
            post(int(int64_t(sendSize) * 100 / totalSize), 4, 0);
        }
        break;
    default:
        break;
    }
}

// ---- LAN search on request of the application ----

void CConfigureMdl::lanSearch()
{
    // Stays -1 unless the search succeeds. The closing notification is posted either way, so
    // whoever asked learns that the search has ended.
    int result = -1;
    if (ISocketInterFace* connector = getConnector(0, 0)) {
        std::vector<Pelko_LanDeviceInfo> found(100);
        for (auto& r : found)
            initLanDeviceInfo(&r);
        int32_t count = int32_t(found.size());
        // The count goes in as the capacity, 100, and comes back as the number found; the search
        // is given 3000 ms.
        if (connector->SearchDevice(found.data(), count, &count, 3000)) {
            result = 0;
            if (DeviceRuntime* tables = deviceRuntime()) {
                // The reported count is held to the buffer's size, so a connector that reports
                // more devices than it had room for cannot push the loop past the end.
                for (int32_t i = 0; i < std::min<int32_t>(count, int32_t(found.size())); ++i)
                    tables->appendSearchedDevice(found[size_t(i)]);
            }
        }
    }
    BusMessage n = bus::packBus(bus::LanSearchDone{result});
    notify(n);
}
