#pragma once
// What the modules read and write of the client's run-time device tables: the stored device
// records, login states, open channel streams, recording flags, LAN search results and the removal
// handshake. The client context above the modules keeps these tables and puts itself in place here
// for as long as it lives.
#include "PelkoClient.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

class IDeviceTables
{
public:
    // The tables in place, or null when no client context lives.
    static IDeviceTables* current();
    // Replacing the tables waits for an answer that is being handed to the old ones.
    static void setCurrent(IDeviceTables* tables);
    // Hands the login module's answer to a removal's logout to the tables in place. An answer that
    // comes after the client context ended (a removal that gave up waiting, then UnInit) finds
    // none and is dropped; the context cannot end while an answer is being handed over.
    static void answerRemoval(int logoutResult);
    // The id of the device a connector's login handle belongs to, or 0 (also when no client
    // context lives). Each connector numbers its logins on its own, so a handle that comes back
    // from a connector names a device only together with the vendor of that connector.
    static int deviceOfLogin(int vendor, int32_t loginHandle);

    virtual bool copyDevice(int deviceId, Pelko_DeviceInfo* out) = 0;
    // Copies in id order.
    virtual std::vector<Pelko_DeviceInfo> devices() = 0;
    // Forgets a device: its row and record, its login state and its tables.
    virtual void purgeDevice(int deviceId) = 0;

    virtual int getDeviceLoginState(int deviceId) = 0;
    virtual void setDeviceLoginState(int deviceId, int state) = 0;

    virtual void setChannelStreamEntry(int deviceId, int channel, int open, int stream) = 0;
    virtual void setDeviceStreamEntries(int deviceId, int open, int stream) = 0;
    virtual void setChannelRecording(int deviceId, int channel, bool recording) = 0;

    virtual void storeLanDevice(const QByteArray& key, const Pelko_LanDeviceInfo& record) = 0;
    virtual int findLanDevice(const QByteArray& key, Pelko_LanDeviceInfo* out) = 0;
    virtual int countLanDevicesWithAddress(const Pelko_LanDeviceInfo& record) = 0;

    // The device-information block the configuration module read from a device.
    virtual void setDeviceInfoBlock(int deviceId, const int32_t* words, size_t count) = 0;
    // Devices found by the configuration module's LAN search, in arrival order.
    virtual void appendSearchedDevice(const Pelko_LanDeviceInfo& record) = 0;

    // The login module's answer to a removal's logout.
    virtual void completeDeviceRemoval(int logoutResult) = 0;

protected:
    ~IDeviceTables() = default;
};
