// The cloud-account client stand-in: accounts and their devices come from the simulated device
// world; binding, changing and unbinding devices are kept in this process only, on top of it.
#include "platform/quorcloud/QuorCloudClientAPI.h"

#include "platform/devsim/loader/WorldLoader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Copies text into a fixed field: at most size - 1 bytes, always terminated.
template <size_t N> void setField(char (&field)[N], const std::string& text)
{
    // With N = 8, a text of 10 bytes keeps 7 and one zero follows; a text of 3 bytes is followed
    // by five zeros. Filling the whole rest leaves no stale bytes in records that are later copied
    // out whole.
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// Reads a fixed field that may lack its terminator.
template <size_t N> std::string fieldText(const char (&field)[N])
{
    // strnlen stops at N, so a completely filled field gives N characters and nothing behind it is
    // read.
    return std::string(field, strnlen(field, N));
}

// A device record of the account: the serial with the name and login of device, all else zero.
template <typename Info> QuorCloud_DeviceInfo deviceRecord(const std::string& serial, const Info& device)
{
    // Info may be either the add or the change structure; it only needs the three character arrays
    // read here. The serial comes separately because callers have already extracted and checked
    // it.
    QuorCloud_DeviceInfo record;
    std::memset(&record, 0, sizeof record);
    setField(record.SerialNo, serial);
    setField(record.DeviceName, fieldText(device.DeviceName));
    setField(record.UserName, fieldText(device.UserName));
    setField(record.Password, fieldText(device.Password));
    return record;
}

// What this process changed in one account since the world was loaded.
struct AccountChanges
{
    std::vector<QuorCloud_DeviceInfo> added;            // bound here, in binding order
    std::vector<std::string> removed;                   // serials unbound here
    // Holds changes to the world's devices only: a device bound here is changed in place in added.
    std::map<std::string, QuorCloud_DeviceInfo> edited; // by serial
};

// The one state behind the exported functions. Each account call asks takeFault, checks its
// arguments and enters onAccount, which locks, rebuilds the account's current device list and runs
// the call's lambda on it. The list is a temporary, so a lambda makes a lasting change only
// through AccountChanges.
class CloudState
{
public:
    static CloudState& instance()
    {
        static CloudState* state = new CloudState; // never destroyed: callers may run at exit
        return *state;
    }

    int init(const char* server, int port)
    {
        if (auto fault = takeFault())
            return *fault;
        std::lock_guard<std::mutex> lock(m_mutex);
        // A refused init also drops an earlier connection, so account calls fail until an init
        // succeeds. A fault returned above leaves the connection as it was.
        if (!server || !*server || port <= 0) {
            m_connected = false;
            return QUORCLOUD_ERROR_CONNECT;
        }
        m_server = server;
        m_connected = true;
        return 1;
    }

    int deviceList(void* buffer, const char* user, const char* password)
    {
        if (auto fault = takeFault())
            return *fault;
        if (!buffer || !user || !password)
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        return onAccount(user, password, [&](const Devices& devices, AccountChanges&) {
            // No buffer size is passed in, so the caller must have room for every record the
            // account lists, up to QUORCLOUD_MAX_DEVICES. Devices bound here are at the end of the
            // list and are the first to be cut off.
            const size_t count = std::min<size_t>(devices.size(), QUORCLOUD_MAX_DEVICES);
            // An account without devices has no array to copy from (data() may be null).
            if (count > 0)
                std::memcpy(buffer, devices.data(), count * sizeof(QuorCloud_DeviceInfo));
            return static_cast<int>(count);
        });
    }

    int addDevice(const QuorCloud_AddDeviceInfo& device, const char* user, const char* password)
    {
        if (auto fault = takeFault())
            return *fault;
        if (!user || !password)
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        const std::string serial = fieldText(device.SerialNo);
        // An empty serial is refused before the account is looked at, unlike in changeDevice and
        // deleteDevice, where connection and credential errors come first.
        if (serial.empty())
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        return onAccount(user, password, [&](const Devices& devices, AccountChanges& changes) {
            // Compared with the list as it stands now, so the world's devices and those bound here
            // both count as bound.
            if (findSerial(devices, serial))
                return QUORCLOUD_ERROR_DEVICE_BOUND;
            changes.removed.erase(std::remove(changes.removed.begin(), changes.removed.end(), serial),
                                  changes.removed.end());
            changes.edited.erase(serial);
            changes.added.push_back(deviceRecord(serial, device));
            return 1;
        });
    }

    int changeDevice(const QuorCloud_DeviceInfo* device, const char* user, const char* password)
    {
        if (auto fault = takeFault())
            return *fault;
        if (!device || !user || !password)
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        const std::string serial = fieldText(device->SerialNo);
        return onAccount(user, password, [&](const Devices& devices, AccountChanges& changes) {
            if (serial.empty() || !findSerial(devices, serial))
                return QUORCLOUD_ERROR_NO_SUCH_DEVICE;
            // The record is replaced as a whole: an empty name, user or password in device empties
            // the stored one rather than keeping it.
            const QuorCloud_DeviceInfo record = deviceRecord(serial, *device);
            // Devices bound here are looked for first; only when none matches is the serial one of
            // the world's, whose new record goes into edited.
            for (QuorCloud_DeviceInfo& added : changes.added) {
                if (fieldText(added.SerialNo) == serial) {
                    added = record;
                    return 1;
                }
            }
            changes.edited[serial] = record;
            return 1;
        });
    }

    int deleteDevice(const char* serial, const char* user, const char* password)
    {
        if (auto fault = takeFault())
            return *fault;
        if (!serial || !user || !password)
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        return onAccount(user, password, [&](const Devices& devices, AccountChanges& changes) {
            if (!*serial || !findSerial(devices, serial))
                return QUORCLOUD_ERROR_NO_SUCH_DEVICE;
            const auto before = changes.added.size();
            changes.added.erase(std::remove_if(changes.added.begin(), changes.added.end(),
                                               [&](const QuorCloud_DeviceInfo& d) {
                                                   return fieldText(d.SerialNo) == serial;
                                               }),
                                changes.added.end());
            // An unchanged size means the serial was not bound here but comes from the world,
            // which is not altered; it is noted as removed so that later listings leave it out. If
            // added holds only B, deleting B shrinks it from 1 to 0 and notes nothing, while
            // deleting the world's A leaves it at 1 and notes A.
            if (changes.added.size() == before)
                changes.removed.push_back(serial);
            changes.edited.erase(serial);
            return 1;
        });
    }

    int testUpdate(QuorCloud_UpdateAnswer* answer, const QuorCloud_VersionInfo* version, int kind)
    {
        if (auto fault = takeFault())
            return *fault;
        // 1 is the only kind answered.
        if (!answer || !version || kind != 1)
            return QUORCLOUD_ERROR_BAD_ARGUMENT;
        {
            // The lock covers just the connection flag; the rest works on the caller's structures
            // and the environment.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_connected)
                return QUORCLOUD_ERROR_NOT_CONNECTED;
        }
        const std::string current = fieldText(version->Version);
        // Read on every call, so a changed setting takes effect without a new init. Unset counts
        // as empty, which means no update.
        const char* latestSetting = std::getenv("QUORCLOUD_LATEST_VERSION");
        const std::string latest = latestSetting ? latestSetting : "";
        // Cleared before the comparison, so both texts are empty when there is no update to
        // report.
        std::memset(answer->Text1, 0, sizeof answer->Text1);
        std::memset(answer->Text2, 0, sizeof answer->Text2);
        // Tested for difference, not for order: with "1.2" set and "1.3" running, the answer is
        // still Status 1.
        if (!latest.empty() && latest != current) {
            answer->Status = 1;
            setField(answer->Text1, "update/client-" + latest);
            setField(answer->Text2, "Version " + latest + " is available.");
        } else {
            answer->Status = 0;
        }
        return answer->Status;
    }

    void reset()
    {
        // Unbound, changed and added devices are forgotten for all accounts, and account calls
        // answer QUORCLOUD_ERROR_NOT_CONNECTED until the next init. The world itself is not reset
        // here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connected = false;
        m_server.clear();
        m_changes.clear();
    }

private:
    CloudState() = default;

    // Callers ask this before checking arguments and before locking, so a fault wins over every
    // other answer and leaves the state here untouched.
    static std::optional<int> takeFault() { return devsim::standInWorld().takeFault(0, devsim::Op::Cloud); }

    using Devices = std::vector<QuorCloud_DeviceInfo>;

    // Under the lock, once the connection and the account check out: body(the account's devices as
    // they stand now, the changes this process keeps for it); else the check's error.
    template <typename Body> int onAccount(const char* user, const char* password, Body body)
    {
        // Held while body runs. std::mutex is not recursive, so body must not call a public method
        // of this class that locks.
        std::lock_guard<std::mutex> lock(m_mutex);
        Devices devices;
        const int checked = accountDevicesLocked(user, password, &devices);
        // Relies on the error codes being negative; 0 means the checks passed, even for an account
        // without devices.
        if (checked < 0)
            return checked;
        return body(devices, m_changes[user]);
    }

    static const QuorCloud_DeviceInfo* findSerial(const std::vector<QuorCloud_DeviceInfo>& devices,
                                                  const std::string& serial)
    {
        for (const QuorCloud_DeviceInfo& d : devices) {
            // The pointer is into the caller's vector and lasts no longer than it; the callers
            // here only test it for null.
            if (fieldText(d.SerialNo) == serial)
                return &d;
        }
        return nullptr;
    }

    // Checks the connection and the credentials and lists the account's devices as they stand
    // now: the world's, less the unbound, with the changes, then the ones bound here.
    int accountDevicesLocked(const std::string& user, const std::string& password,
                             std::vector<QuorCloud_DeviceInfo>* out)
    {
        if (!m_connected)
            return QUORCLOUD_ERROR_NOT_CONNECTED;
        devsim::StandInWorld& world = devsim::standInWorld();
        const std::optional<devsim::CloudAccount> account = world.cloudAccount(user);
        if (!account)
            return QUORCLOUD_ERROR_NO_SUCH_ACCOUNT;
        if (account->password != password)
            return QUORCLOUD_ERROR_WRONG_PASSWORD;

        // operator[] makes an empty entry for a new user. Coming after the password check, it does
        // so only for accounts that exist and were properly named.
        const AccountChanges& changes = m_changes[user];
        const std::vector<devsim::Device> worldDevices = world.devices();
        for (const std::string& serial : account->devices) {
            if (std::find(changes.removed.begin(), changes.removed.end(), serial) != changes.removed.end())
                continue;
            // An edited record stands in for the world's completely, so nothing is looked up in
            // the world for that serial.
            auto edited = changes.edited.find(serial);
            if (edited != changes.edited.end()) {
                out->push_back(edited->second);
                continue;
            }
            // These defaults remain where the world has nothing better: for a serial S1 that no
            // world device carries, the record is named S1 with user admin and an empty password.
            // A matching device replaces the name only if it has one, and the login only if it has
            // users, taking the first.
            QuorCloud_DeviceInfo record;
            std::memset(&record, 0, sizeof record);
            setField(record.SerialNo, serial);
            setField(record.DeviceName, serial);
            setField(record.UserName, "admin");
            for (const devsim::Device& d : worldDevices) {
                if (d.cloudSerial != serial)
                    continue;
                if (!d.name.empty())
                    setField(record.DeviceName, d.name);
                if (!d.users.empty()) {
                    setField(record.UserName, d.users.front().name);
                    setField(record.Password, d.users.front().password);
                }
                // The first device with the serial decides; later ones are not looked at.
                break;
            }
            out->push_back(record);
        }
        out->insert(out->end(), changes.added.begin(), changes.added.end());
        return 0;
    }

    // Guards the three members below; methods named ...Locked expect it to be held already.
    std::mutex m_mutex;
    bool m_connected = false;
    std::string m_server; // remembered only; nothing is ever sent anywhere
    std::map<std::string, AccountChanges> m_changes;
};

} // namespace

QUORCLOUD_API int QuorCloudClient_Init(const char* server, int port, int /*timeoutMs*/)
{
    // The timeout is ignored because init only records its arguments and has no connection to wait
    // for.
    return CloudState::instance().init(server, port);
}

QUORCLOUD_API int QuorCloudClient_GetDeviceByUserName(void* buffer, const char* user, const char* password)
{
    return CloudState::instance().deviceList(buffer, user, password);
}

QUORCLOUD_API int QuorCloudClient_AddDevice(QuorCloud_AddDeviceInfo device, const char* user,
                                            const char* password)
{
    // device is this function's own copy, so the caller's structure is not touched and need not
    // outlive the call.
    return CloudState::instance().addDevice(device, user, password);
}

QUORCLOUD_API int QuorCloudClient_ChangeDevInfo(const QuorCloud_DeviceInfo* device, const char* user,
                                                const char* password)
{
    return CloudState::instance().changeDevice(device, user, password);
}

QUORCLOUD_API int QuorCloudClient_DeleteDevice(const char* serial, const char* user, const char* password)
{
    return CloudState::instance().deleteDevice(serial, user, password);
}

QUORCLOUD_API int QuorCloudClient_TestUpdate(QuorCloud_UpdateAnswer* answer,
                                             const QuorCloud_VersionInfo* version, int kind)
{
    return CloudState::instance().testUpdate(answer, version, kind);
}

QUORCLOUD_API void QuorCloudSim_Reset(void)
{
    CloudState::instance().reset();
}
