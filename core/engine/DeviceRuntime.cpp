/*
 * Keeps the run-time state of devices in memory and answers lookups from it, while stored device
 * records are read from the device store. Setters create a device's entry on first use; getters go
 * through find(), which creates nothing and leaves an unknown device with a 0 or false answer.
 * Calls that touch the device, LAN, search or removal tables take m_mutex for their whole access
 * and copy data in or out, so no caller keeps a pointer into the tables. The store is called
 * without that lock, and the LAN hook runs under a lock of its own.
 */
#include "core/engine/DeviceRuntime.h"

#include "core/base/CodePage.h"
#include "core/base/MessageCodes.h"
#include "core/stores/DeviceInfoManager.h"

#include <algorithm>
#include <cstring>

namespace {
CDeviceInfoManager* store()
{
    return CDeviceInfoManager::instance();
}
} // namespace

DeviceRuntime::~DeviceRuntime()
{
    // A removal still waiting sees a broken promise rather than waiting for ever.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_removals.clear();
}

// The hook set by setLanResultHook stays in place and the device store is not touched. Both walk
// cursors are reset together with the data they point into.
void DeviceRuntime::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.clear();
    m_lanDevices.clear();
    m_searchedDevices.clear();
    m_searchedCursor = 0;
    m_recordingCursor.reset();
    m_removals.clear();
}

// ---- Stored records ----------------------------------------------------------------------------------

bool DeviceRuntime::copyDevice(int deviceId, Pelko_DeviceInfo* out)
{
    return store()->copyDevice(deviceId, out);
}

std::vector<Pelko_DeviceInfo> DeviceRuntime::devices()
{
    return store()->devices();
}

// The record is copied out of the store, so the id is read from a private copy. A handle of 0 or
// below gives 0 without a search.
int DeviceRuntime::deviceOfLogin(int vendor, int32_t loginHandle)
{
    if (loginHandle <= 0)
        return 0;
    Pelko_DeviceInfo device;
    if (!store()->copyDeviceByLoginHandle(vendor, loginHandle, &device))
        return 0;
    return device.ID;
}

// The store is asked first, before m_mutex is taken, so its code does not run under this lock.
void DeviceRuntime::purgeDevice(int deviceId)
{
    store()->removeDevice(deviceId);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return;
    DeviceState& state = it->second;
    state.loginState = 0;
    state.infoBlock.reset();
    state.auxRecord.reset();
    // A channel that ever had a recording flag set stays, even when the flag is now false. With
    // channel 1 holding only a stream and channel 2 a stream and a flag, 1 is erased and 2 remains
    // without its stream. erase() returns the next element, so the iterator advances in one branch
    // only.
    for (auto channel = state.channels.begin(); channel != state.channels.end();) {
        channel->second.hasStream = false;
        channel->second.open = channel->second.stream = 0;
        if (!channel->second.hasRecording)
            channel = state.channels.erase(channel);
        else
            ++channel;
    }
    // A remembered division also keeps the entry alive, as do channels left for their recording
    // flags.
    if (state.channels.empty() && state.division == 0)
        m_devices.erase(it);
}

// ---- Per-device state ----------------------------------------------------------------------------------

const DeviceRuntime::DeviceState* DeviceRuntime::find(int deviceId) const
{
    auto it = m_devices.find(deviceId);
    return it == m_devices.end() ? nullptr : &it->second;
}

int DeviceRuntime::getDeviceLoginState(int deviceId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    return state ? state->loginState : 0;
}

void DeviceRuntime::setDeviceLoginState(int deviceId, int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[deviceId].loginState = state;
}

// On false the outputs are left untouched. A channel known only through setChannelRecording has an
// entry in the map but no stream, hence the hasStream test. Either output may be null.
bool DeviceRuntime::getChannelStreamEntry(int deviceId, int channel, int* open, int* stream) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    if (!state)
        return false;
    auto it = state->channels.find(channel);
    if (it == state->channels.end() || !it->second.hasStream)
        return false;
    if (open)
        *open = it->second.open;
    if (stream)
        *stream = it->second.stream;
    return true;
}

void DeviceRuntime::setChannelStreamEntry(int deviceId, int channel, int open, int stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ChannelState& entry = m_devices[deviceId].channels[channel];
    entry.hasStream = true;
    entry.open = open;
    entry.stream = stream;
}

// Creates nothing, unlike setChannelStreamEntry: an unknown device is ignored, and channels that
// hold only a recording flag do not gain a stream.
void DeviceRuntime::setDeviceStreamEntries(int deviceId, int open, int stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return;
    for (auto& channel : it->second.channels) {
        if (channel.second.hasStream) {
            channel.second.open = open;
            channel.second.stream = stream;
        }
    }
}

bool DeviceRuntime::isChannelRecording(int deviceId, int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    if (!state)
        return false;
    auto it = state->channels.find(channel);
    return it != state->channels.end() && it->second.recording;
}

void DeviceRuntime::setChannelRecording(int deviceId, int channel, bool recording)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ChannelState& entry = m_devices[deviceId].channels[channel];
    entry.hasRecording = true;
    entry.recording = recording;
}

// The order is that of text, not of numbers: "10:1" comes before "2:1". Flags that are set to
// false are listed too; channels where none was ever set are not.
std::map<QString, bool> DeviceRuntime::recordingFlags() const
{
    std::map<QString, bool> flags;
    for (const auto& device : m_devices) {
        for (const auto& channel : device.second.channels) {
            if (channel.second.hasRecording)
                flags[QStringLiteral("%1:%2").arg(device.first).arg(channel.first)] =
                    channel.second.recording;
        }
    }
    return flags;
}

// The cursor is dropped before the empty test, so after a -1 here nextChannelRecording also
// returns -1. There is one cursor for all callers, so a new first call restarts any walk under
// way.
int DeviceRuntime::firstChannelRecording(QString* key, bool* recording)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::map<QString, bool> flags = recordingFlags();
    m_recordingCursor.reset();
    if (flags.empty())
        return -1;
    if (key)
        *key = flags.begin()->first;
    if (recording)
        *recording = flags.begin()->second;
    m_recordingCursor = flags.begin()->first;
    return 0;
}

int DeviceRuntime::nextChannelRecording(QString* key, bool* recording)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_recordingCursor)
        return -1;
    const std::map<QString, bool> flags = recordingFlags();
    // The walk remembers a key, not an iterator, because the map is rebuilt on each call. A flag
    // added between calls is visited if its key sorts after the last one returned, and missed if
    // it sorts before.
    auto it = flags.upper_bound(*m_recordingCursor);
    if (it == flags.end()) {
        m_recordingCursor.reset();
        return -1;
    }
    if (key)
        *key = it->first;
    if (recording)
        *recording = it->second;
    m_recordingCursor = it->first;
    return 0;
}

// The count is in words, not bytes. A shorter block is padded with zeros and a longer one is cut
// at kInfoBlockWords: of 600 words the first 576 are kept. Null words store an all-zero block,
// which getDeviceInfoBlock then reports as present.
void DeviceRuntime::setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count)
{
    std::array<int32_t, kInfoBlockWords> block{};
    if (words)
        std::memcpy(block.data(), words, std::min(count, kInfoBlockWords) * sizeof(int32_t));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[deviceId].infoBlock = block;
}

bool DeviceRuntime::getDeviceInfoBlock(int deviceId, int32_t* words, size_t count) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    if (!state || !state->infoBlock || !words)
        return false;
    // Copies no more than the caller's count, and leaves words beyond kInfoBlockWords in the
    // caller's buffer unchanged.
    std::memcpy(words, state->infoBlock->data(), std::min(count, kInfoBlockWords) * sizeof(int32_t));
    return true;
}

// Sizes here are in bytes; padding, cutting and null input work as in setDeviceInfoBlock.
void DeviceRuntime::setDeviceAuxRecord(int deviceId, const uint8_t* record, size_t size)
{
    std::array<uint8_t, kAuxRecordSize> aux{};
    if (record)
        std::memcpy(aux.data(), record, std::min(size, kAuxRecordSize));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[deviceId].auxRecord = aux;
}

bool DeviceRuntime::getDeviceAuxRecord(int deviceId, uint8_t* record, size_t size) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    if (!state || !state->auxRecord || !record)
        return false;
    std::memcpy(record, state->auxRecord->data(), std::min(size, kAuxRecordSize));
    return true;
}

bool DeviceRuntime::getDeviceAuxWords(int deviceId, int32_t out[4]) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    if (!state || !state->auxRecord || !out)
        return false;
    int32_t count = 0;
    // The count is in bytes 0 to 3 and the four words in bytes 4 to 19. They are read with memcpy
    // because the record is a byte array with no alignment promised for int32_t. A record stored
    // from null has count 0 and so gives false.
    std::memcpy(&count, state->auxRecord->data(), sizeof count);
    if (count <= 0)
        return false;
    std::memcpy(out, state->auxRecord->data() + sizeof count, 4 * sizeof(int32_t));
    return true;
}

void DeviceRuntime::setDeviceDivision(int deviceId, bool flag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[deviceId].division = flag ? 4 : 1;
}

int DeviceRuntime::getDeviceDivision(int deviceId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const DeviceState* state = find(deviceId);
    // The stored division is only hidden while the device is not online; it shows again once the
    // login state returns to online, without a new setDeviceDivision.
    if (!state || state->loginState != pelko::kLoginStateOnline)
        return 0;
    return state->division;
}

// ---- LAN search results and searched devices ------------------------------------------------------

void DeviceRuntime::setLanResultHook(LanResultHook hook)
{
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_lanResultHook = std::move(hook);
}

void DeviceRuntime::storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record)
{
    {
        // This scope releases m_mutex before the hook runs, so the hook may call the lookups of
        // this class. It must not call storeLanDevice or setLanResultHook, because m_hookMutex is
        // still held and is not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lanDevices[key] = record;
    }
    std::lock_guard<std::mutex> lock(m_hookMutex);
    if (m_lanResultHook)
        m_lanResultHook(key, record);
}

int DeviceRuntime::findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out) const
{
    if (!out)
        return -1;
    static const QByteArray kZeros("000000000000");
    std::lock_guard<std::mutex> lock(m_mutex);
    // For the key "AB12000000000000" the rest is "AB12", and the first stored key in byte order
    // that contains it anywhere wins. Other keys must match exactly.
    if (key.contains(kZeros)) {
        QByteArray rest = key;
        rest.replace(kZeros, QByteArray());
        for (const auto& entry : m_lanDevices) {
            if (entry.first.contains(rest)) {
                *out = entry.second;
                return 1;
            }
        }
        return 0;
    }
    auto it = m_lanDevices.find(key);
    if (it == m_lanDevices.end())
        return 0;
    *out = it->second;
    return 1;
}

// A record already stored under its key counts itself, so a result of 1 can mean that no other
// device shares the address.
int DeviceRuntime::countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record) const
{
    const QByteArray address = pelko::fieldBytes(record.Address);
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_lanDevices.begin(), m_lanDevices.end(), [&](const auto& entry) {
        return pelko::fieldBytes(entry.second.Address) == address;
    }));
}

int DeviceRuntime::countLanDevicesWithSerial(const QByteArray& serial) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::count_if(m_lanDevices.begin(), m_lanDevices.end(), [&](const auto& entry) {
        return pelko::fieldBytes(entry.second.Serial) == serial;
    }));
}

// Duplicates are kept; findSearchedDevice then returns the earliest with the address.
void DeviceRuntime::appendSearchedDevice(const Pelko_LanDeviceInfo& record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchedDevices.push_back(record);
}

// The cursor is the index of the record nextSearchedDevice returns next. An index stays valid when
// an append makes the vector reallocate, and records appended during a walk are reached by it.
int DeviceRuntime::firstSearchedDevice(Pelko_LanDeviceInfo* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchedCursor = 0;
    if (m_searchedDevices.empty())
        return -1;
    if (out)
        *out = m_searchedDevices.front();
    m_searchedCursor = 1;
    return 0;
}

int DeviceRuntime::nextSearchedDevice(Pelko_LanDeviceInfo* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_searchedCursor >= m_searchedDevices.size())
        return -1;
    if (out)
        *out = m_searchedDevices[m_searchedCursor];
    ++m_searchedCursor;
    return 0;
}

// Returns 0 for found and -1 for not found, unlike findLanDevice with its 1 and 0.
int DeviceRuntime::findSearchedDevice(const QByteArray& address, Pelko_LanDeviceInfo* out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& record : m_searchedDevices) {
        if (pelko::fieldBytes(record.Address) == address) {
            if (out)
                *out = record;
            return 0;
        }
    }
    return -1;
}

void DeviceRuntime::clearSearchedDevices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchedDevices.clear();
    m_searchedCursor = 0;
}

// ---- Removal handshake -------------------------------------------------------------------------------

std::future<int> DeviceRuntime::expectRemoval(int deviceId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::promise<int>& answer = m_removals[deviceId];
    // A new promise is needed because get_future() throws when called twice on the same one.
    // Assigning over an unanswered promise breaks it, so the earlier waiter wakes with an error.
    answer = std::promise<int>();
    return answer.get_future();
}

bool DeviceRuntime::answerRemoval(int deviceId, int logoutResult)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_removals.find(deviceId);
    if (it == m_removals.end())
        return false;
    it->second.set_value(logoutResult);
    // The entry goes as soon as it is answered, so a second answer returns false instead of
    // calling set_value() twice, which would throw.
    m_removals.erase(it);
    return true;
}

// Does nothing when the entry was already answered. If someone still holds the future, erasing the
// promise breaks it.
void DeviceRuntime::forgetRemoval(int deviceId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_removals.erase(deviceId);
}
