#pragma once
// The module for everything that reads or changes a device rather than streams from it: PTZ
// commands with the client's preset and cruise tables, configuration records through the
// configuration library (one library session per device), channel names, the fish-eye mode, the
// device-information blocks, the paged device log and firmware upgrades.
//
// A configuration request carries the caller's own buffer; this module writes the device's answer
// into it later, on its own thread, and announces it with notification 16 (17 for a save).
#include "PelkoClient.h"
#include "core/connectors/ConnectorRecords.h"
#include "core/engine/ProcessBase.h"

#include <QMutex>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// One configuration library session: opened for a device on first use, closed when dropped.
class CConfigSession
{
public:
    explicit CConfigSession(int deviceId);
    ~CConfigSession();
    CConfigSession(const CConfigSession&) = delete;
    CConfigSession& operator=(const CConfigSession&) = delete;

    bool isOpen() const { return m_open; }
    int deviceId() const { return m_deviceId; }
    const QString& key() const { return m_key; }

    // The device-I/O callbacks the library calls; user is the session.
    static int32_t getCallback(int32_t command, int32_t channel, void* buffer, int32_t length, void* user,
                               int32_t* outLength);
    static int32_t saveCallback(int32_t command, int32_t channel, void* buffer, int32_t length, void* user);

private:
    QString m_key;
    int m_deviceId;
    int32_t m_reserved1 = -1;
    int32_t m_reserved2 = -1;
    bool m_open = false;
};

// The sub-category, status and texts a device-log entry is filed under.
struct DeviceLogFields
{
    int32_t subLogType = 8;
    int32_t status = 0;
    char deviceName[64] = {};
    char info[256] = {};
};
// Files one entry by its type word and content text.
DeviceLogFields parseDeviceLogEntry(const char* type, const char* content);

class CConfigureMdl : public CProcessBase
{
public:
    static constexpr int kLogEntriesPerPage = 128;
    static constexpr int kLogEntrySize = 160;
    static constexpr int kValueTableWords = 32;

    explicit CConfigureMdl(CProcessBase* parentModule);
    ~CConfigureMdl() override;

    // Upgrade progress of Brenix; user is the module.
    static void onUpgradeProgress(int32_t loginHandle, int32_t upgradeHandle, int32_t totalSize,
                                  int32_t sendSize, void* user);
    int upgradeHandle() const { return m_upgradeHandle.load(); }
    size_t sessionCount();

protected:
    int HandleRequest(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;
    int HandleResponse(BusMessage& reply, BusMessage& request) override;

private:
    struct LogPage
    {
        struct Entry
        {
            int32_t subLogType = 0;
            int32_t status = 0;
            char deviceName[256] = {};
            int64_t time = 0;
            char info[516] = {};
        };
        std::vector<Entry> entries;
    };

    // Finds the device's session, opening one when there is none; null when it cannot be opened.
    CConfigSession* sessionFor(int deviceId);
    void dropSession(int deviceId);

    int readConfig(BusMessage& message);
    int saveConfig(BusMessage& message);
    int readBitRate(BusMessage& message, bool frameChange);
    int channelNames(BusMessage& message);
    // The code table: the library result (mapped as the table says) for a read or save.
    int runRead(int deviceId, int channel, int code, int length, int flag, uint8_t* buffer);
    // The size of a record that is answered only whole; 0 for a code whose answer may be cut to
    // the caller's length.
    static size_t fixedReadSize(int code);
    int runSave(int deviceId, int channel, int code, int length, uint8_t* buffer);
    int32_t* valueTable(int kind, int deviceId, int channel, int stream);

    int ptz(BusMessage& message, bool afterLogin);
    int fishEye(BusMessage& message);
    int infoBlock(BusMessage& message);
    int tourSettings(BusMessage& message, bool save);
    int decoderState(BusMessage& message);
    int parameterBlock(BusMessage& message, bool afterLogin);
    int upgrade(BusMessage& message);
    int deviceLog(BusMessage& message);
    int queryLogPage(int deviceId, std::vector<uint8_t>* answer);
    int postFreshPage(int deviceId, const std::vector<uint8_t>& answer);
    void replayPage(int deviceId, int page);
    void lanSearch();

    void holdForLogin(const BusMessage& message);
    void reply(const BusMessage& request, int result);
    void notify(BusMessage& message);
    // Notification 25: the start of a PTZ movement was sent (result 0) or could not be (-1).
    void notifyPtzStarted(int deviceId, int channel, int command, int result);
    void postUpgrade(int deviceId, int kind, int progress, int state, int error, int handle);
    void closeStoredUpgrade();

    int32_t m_currentPage = -1;
    int32_t m_lastPage = -1;
    int32_t m_pageCount = -1;
    DeviceLogQuery m_logQuery{};
    std::map<int32_t, LogPage> m_pages;

    QMutex m_sessionMutex;
    std::map<QString, std::unique_ptr<CConfigSession>> m_sessions;

    // Value tables handed out with notifications 18 and 21; each (kind, device, channel, stream)
    // has one that lives as long as the module, so the pump can read it after the handler ended.
    QMutex m_tableMutex;
    std::map<std::array<int, 4>, std::unique_ptr<std::array<int32_t, kValueTableWords>>> m_tables;

    std::atomic<int32_t> m_upgradeHandle{0};
    std::atomic<int32_t> m_upgradeKind{0};
    // Transfers started here; the destructor closes those still open, so no progress callback
    // reaches a module that is gone.
    QMutex m_upgradeMutex;
    std::vector<int32_t> m_startedUpgrades;
};
