#pragma once
// The run-time state of the client's devices, kept beside the modules that change it: login state,
// open channel streams and recording flags per channel, the configuration block read from the
// device, the per-device auxiliary record and window division, the LAN search results, the
// searched devices, and the removal handshake with the login module. One record per device, all
// under one lock. The stored device records themselves stay in the device store; the lookups here
// that need them read it.
//
// The library's runtime makes one and hands it to the client context and the module bus router;
// every module reaches the one of the router it belongs to.
#include "PelkoClient.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

class DeviceRuntime
{
public:
    static constexpr size_t kAuxRecordSize = 1092;
    static constexpr size_t kInfoBlockWords = 576;

    // Called after a LAN search result was stored, outside the lock: the client context brings a
    // managed device that answers to the key up to date.
    using LanResultHook = std::function<void(const QByteArray& key, const Pelko_LanDeviceInfo& record)>;

    DeviceRuntime() = default;
    ~DeviceRuntime();
    DeviceRuntime(const DeviceRuntime&) = delete;
    DeviceRuntime& operator=(const DeviceRuntime&) = delete;

    // Forgets every device's state, the LAN results and the searched devices; a removal still
    // waiting sees its promise broken.
    void clear();

    // ---- Stored records (read from the device store) ----------------------------------------------
    bool copyDevice(int deviceId, Pelko_DeviceInfo* out);
    // Copies in id order.
    std::vector<Pelko_DeviceInfo> devices();
    // The id of the device a connector's login handle belongs to, or 0. Each connector numbers its
    // logins on its own, so a handle names a device only together with the vendor of its connector.
    int deviceOfLogin(int vendor, int32_t loginHandle);
    // Forgets a device: its row and record, its login state, its configuration block, its
    // auxiliary record and its channel streams. Recording flags stay.
    void purgeDevice(int deviceId);

    // ---- Per-device state ----------------------------------------------------------------------------
    int getDeviceLoginState(int deviceId) const;
    void setDeviceLoginState(int deviceId, int state);

    // Open flag and stream of a device channel; false when the channel has no entry.
    bool getChannelStreamEntry(int deviceId, int channel, int* open, int* stream) const;
    void setChannelStreamEntry(int deviceId, int channel, int open, int stream);
    // Sets both values of every stream entry of the device.
    void setDeviceStreamEntries(int deviceId, int open, int stream);

    bool isChannelRecording(int deviceId, int channel) const;
    void setChannelRecording(int deviceId, int channel, bool recording);
    // Iteration over the recording flags in key-text order ("<device>:<channel>"): 0 and the
    // entry, -1 when empty or at the end.
    int firstChannelRecording(QString* key, bool* recording);
    int nextChannelRecording(QString* key, bool* recording);

    void setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count);
    bool getDeviceInfoBlock(int deviceId, int32_t* words, size_t count) const;

    void setDeviceAuxRecord(int deviceId, const uint8_t* record, size_t size);
    bool getDeviceAuxRecord(int deviceId, uint8_t* record, size_t size) const;
    // The four int32 after the count, only when the count is above 0.
    bool getDeviceAuxWords(int deviceId, int32_t out[4]) const;

    // 4 when the configuration answer carried the flag, else 1.
    void setDeviceDivision(int deviceId, bool flag);
    // The division while the device is online, else 0.
    int getDeviceDivision(int deviceId) const;

    // ---- LAN search results and searched devices --------------------------------------------------
    void setLanResultHook(LanResultHook hook);
    void storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record);
    // -1 for a null output; 1 found, 0 not. A key holding "000000000000" matches the first stored
    // key that contains the rest.
    int findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out) const;
    int countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record) const;
    int countLanDevicesWithSerial(const QByteArray& serial) const;

    void appendSearchedDevice(const Pelko_LanDeviceInfo& record);
    int firstSearchedDevice(Pelko_LanDeviceInfo* out);
    int nextSearchedDevice(Pelko_LanDeviceInfo* out);
    int findSearchedDevice(const QByteArray& address, Pelko_LanDeviceInfo* out) const;
    void clearSearchedDevices();

    // ---- Removal handshake ---------------------------------------------------------------------------
    // The answer to the removal logout of a device, fulfilled by the login module. Asked for before
    // the logout is requested, so an answer that comes at once is not missed; asking again
    // replaces an earlier wait of the same device.
    std::future<int> expectRemoval(int deviceId);
    // The login module's answer; false (dropped) when no removal of that device waits.
    bool answerRemoval(int deviceId, int logoutResult);
    // A removal that gave up waiting: a late answer is dropped.
    void forgetRemoval(int deviceId);

private:
    struct ChannelState
    {
        bool hasStream = false;
        int open = 0;
        int stream = 0;
        bool hasRecording = false;
        bool recording = false;
    };
    struct DeviceState
    {
        int loginState = 0;
        std::map<int, ChannelState> channels;
        std::optional<std::array<int32_t, kInfoBlockWords>> infoBlock;
        std::optional<std::array<uint8_t, kAuxRecordSize>> auxRecord;
        int division = 0; // 0 none
    };

    const DeviceState* find(int deviceId) const;
    // With the lock held: the flags by key text, for the iteration.
    std::map<QString, bool> recordingFlags() const;

    mutable std::mutex m_mutex;
    std::map<int, DeviceState> m_devices;
    std::map<QByteArray, Pelko_LanDeviceInfo> m_lanDevices;
    std::vector<Pelko_LanDeviceInfo> m_searchedDevices;
    size_t m_searchedCursor = 0;
    std::optional<QString> m_recordingCursor; // none: the walk ended
    std::map<int, std::promise<int>> m_removals;

    // Held while the hook runs, so that replacing it waits for a call in flight.
    std::mutex m_hookMutex;
    LanResultHook m_lanResultHook;
};
