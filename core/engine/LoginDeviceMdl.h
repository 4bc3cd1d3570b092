#pragma once
// The module for device login (route 7, message types 202-249). It keeps every managed device
// logged in: a relogin worker drains a login queue (devices that answered a ping) and a retry
// queue (the others, tried in turn for as long as the library runs), and other modules ask for a
// login with request 202. It logs devices out for a removal (notification 204) and after a lost
// connection, turns SDK disconnects into state 3 and a device-lost notification, and turns SDK
// alarms into alarm notifications for the application. Optionally it moves an unreachable device
// of the own protocol into this computer's subnet before it logs it in.
//
// Device records are the client context's; the login states (0 logged out, 1 logging in,
// 2 online, 3 disconnected) are kept there too.
#include "core/base/MessageCodes.h"
#include "core/base/MyThread.h"
#include "core/engine/ProcessBase.h"
#include "core/engine/VendorRoute.h"

#include <QByteArray>
#include <QMutex>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class ISocketInterFace;
struct ModifyIpRequest;

namespace pelko {
// The computer's network interface the automatic address move takes its subnet from (a test puts
// a source of its own in the runtime's seams).
struct HostInterface
{
    QByteArray mac;     // hardware address text
    QByteArray address; // IPv4, dotted
    QByteArray netmask; // dotted
};
} // namespace pelko

class CLoginDeviceMdl : public CProcessBase
{
public:
    // One SDK alarm waiting for the alarm worker (zero-filled when made).
    struct AlarmRecord
    {
        int32_t deviceId;
        int32_t loginHandle;
        int32_t alarmKind; // as the connector mapped the device's event word
        // The SDK's alarm data as delivered; by byte offset: 0 channel, 8 status, 12 year,
        // 16 month, 20 day, 28 hour, 32 minute, 36 second (int32 each).
        uint8_t data[256];
        int32_t length;
    };

    // The computer's network interface the automatic address move takes its subnet from.
    using HostInterface = pelko::HostInterface;
    using HostInterfaceSource = std::function<bool(HostInterface* out)>;

    // Login results of login() besides the connector's API codes.
    static constexpr int kLoginDone = pelko::kLoginDone;
    static constexpr int kPingCheckAllMs = 200;
    static constexpr int kPingReloginMs = 1000;
    static constexpr int kPauseMs = 100;
    // A device that failed to log in waits before the retry queue offers it again: kRetryFirstMs
    // after its first failure, twice as long after each further one, at most kRetryMaxMs. A
    // successful login, or a queueLogin (the device answered, was edited or lost its link), starts
    // it over. The worker still pauses kPauseMs after every attempt.
    static constexpr int kRetryFirstMs = 1000;
    static constexpr int kRetryMaxMs = 30000;
    // While a device waits for its retry it is pinged every kReturnPingMs, for kReturnWatchMs after
    // its first failure: one that did not answer a ping and answers the next (a restarted device
    // back) is tried at once, not at the end of its wait. A ping is one packet, a login attempt a
    // session the SDK sets up and tears down; a device that answers pings but fails its logins keeps
    // its waits. The pings run on a worker of their own, so the logins never wait for them.
    static constexpr int kReturnPingMs = 500;
    static constexpr int kReturnPingTimeoutMs = 100;
    static constexpr int kReturnWatchMs = 180000;
    // SDK alarms waiting for the alarm worker; one more is dropped and reported in the error log.
    static constexpr size_t kAlarmQueueCapacity = 1024;

    explicit CLoginDeviceMdl(CProcessBase* parentModule);
    ~CLoginDeviceMdl() override;

    // Moves the id to the end of the login queue (out of the retry queue).
    void queueLogin(int deviceId);
    // Moves the id to the end of the retry queue (out of the login queue).
    void queueRelogin(int deviceId);
    // Logout (as for an edit), then queueLogin.
    void reconnect(int deviceId);
    // One pass over every device: ping, then login or retry queue; a cloud-only device is queued
    // for login without a ping. Started after the client user's login.
    void StartCheckAllDevLinkStatus();
    void setAutoModifyDeviceIp(bool enable) { m_autoModifyIp = enable; }
    bool autoModifyDeviceIp() const { return m_autoModifyIp; }

    // The device that the vendor's connector logged in with this handle lost its connection:
    // state 3 and notification 1.
    void onDeviceDisconnected(int vendor, int loginHandle);

    // Logs a device in. 100 logged in; 1 already online; 0 no connector for its vendor; -1 no
    // client context; -2 no such device (also when it was removed while it logged in); else the
    // device's LoginResult (an API code). changed is set when the login changed the channel
    // counts that decide the device record's row.
    int login(int deviceId, bool* changed);
    // Logs a device out. sdkHandle non-zero: a lost connection of that login (state 3 and back to
    // the login queue); 0: a removal or reconnect (state 0). A login of the device under way
    // finishes first. 1 done, 0 already logged out (or no login handle), -1 failed (no context,
    // device, connector, or the connector refused).
    int logout(int deviceId, int sdkHandle);

    // Copies of the queues, for tests and diagnostics.
    std::vector<int> loginQueue() const;
    std::vector<int> retryQueue() const;
    // SDK alarms dropped because the alarm queue was full.
    size_t alarmsDropped() const;
    // How long the device waits for its next retry since its last failure; 0 when it does not wait.
    int retryDelayMs(int deviceId) const;
    // How often the relogin worker has looked at its queues and found no device to try (it then
    // sleeps until one may be tried), and how many rounds of return pings have ended: a look
    // counted after a round ended has seen what the round found.
    uint64_t reloginIdleLooks() const;
    uint64_t returnPingRounds() const;
    // How many times the return-ping worker looked and found no round due.
    uint64_t returnPingIdleLooks() const;
    // Where the retry waits take the time from (milliseconds of a steady clock); an empty function
    // restores the system's steady clock.
    static void setRetryClock(std::function<int64_t()> clock);

    // Where the address move finds this computer's interface; an empty function restores the
    // system's first interface that is up.
    static void setHostInterfaceSource(HostInterfaceSource source);
    // The per-user account the address move sends to the device ("AutoModifyIP/User", default
    // "admin"; "AutoModifyIP/Password", default empty) in the user's config.ini.
    static QByteArray autoModifyUser();
    static QByteArray autoModifyPassword();

protected:
    int HandleRequest(BusMessage& message) override;
    int HandleNotify(BusMessage& message) override;
    int HandleResponse(BusMessage& reply, BusMessage& request) override;

private:
    static void checkAllWorker(void* self);
    static void reloginWorker(void* self);
    static void pingWorker(void* self);
    static void alarmWorker(void* self);
    static void linkWorker(void* self);
    static void onSdkDisconnect(int32_t unused, int32_t loginHandle, void* user);
    static void onSdkAlarm(int32_t loginHandle, int32_t alarmKind, const char* data, int32_t length,
                           void* user);

    void runCheckAll();
    void runRelogin();
    void runAlarms();
    void reloginOne(int deviceId);
    // True when the address move decided what to do without a login now (the device goes back to
    // the retry queue).
    bool moveAddressIfNeeded(int deviceId);
    void queueAlarm(int vendor, int32_t loginHandle, int32_t alarmKind, const char* data, int32_t length);
    // The route of a user value this module handed to a connector; null for any other value.
    static const VendorRoute<CLoginDeviceMdl>* liveRoute(const void* user);
    void sendAlarm(const AlarmRecord& record);
    // Takes the next id: the login queue first, then the first device of the retry queue whose wait
    // is over; 0 when there is none (waitMs: until the next wait ends, -1 when both are empty).
    int takeNext(int64_t* waitMs = nullptr);
    // takeNext's answer without taking: 0 work now, else as its waitMs. Under m_queueMutex.
    int64_t msUntilWorkLocked(int64_t now, std::list<int>::iterator* due);
    // Until the next ping of the waiting devices: 0 now, -1 when no device is watched for its return.
    // Under m_queueMutex.
    int64_t msUntilPingLocked(int64_t now) const;
    // Whether the device's wait is one whose end is watched for with pings. Under m_queueMutex.
    bool watchedLocked(int deviceId, int64_t now) const;
    // Pings the watched devices once (when their round is due); one back after a silence is due now.
    // On the ping worker.
    void pingWaiting();
    void removeFromQueues(int deviceId);
    // After a failed attempt: to the end of the retry queue, unless something queued the device
    // while the attempt ran (a login asked for then keeps its place in the login queue); either way
    // its next retry waits longer.
    void retryUnlessQueued(int deviceId);
    // The device's next retry waits twice as long as its last (kRetryFirstMs the first time).
    void backOffLocked(int deviceId, int64_t now);
    static int64_t retryClockMs();
    // A notification to the application (route 6); replyRoute is this module's unless given.
    void notifyApp(const ModuleMessage& notice, int replyRoute = kRouteLogin);
    // Notification 1 for a device, with the login handle that was lost (0: none).
    void notifyLost(int deviceId, int32_t loginHandle);
    // Waits up to ms or until the flag is set; false when it was set.
    bool pause(const std::atomic<bool>& stopFlag, int ms);
    // Sleeps until hasWork() holds or the flag is set; false when it was set. Whatever makes work
    // calls wakeAll() after it.
    bool waitForWork(const std::atomic<bool>& stopFlag, const std::function<bool()>& hasWork);
    // Sleeps until msUntilDueLocked (asked under m_queueMutex with the retry clock) says 0 or the
    // flag is set; false when it was set. Every look that finds nothing due is counted in idleLooks.
    bool waitUntilDue(const std::atomic<bool>& stopFlag,
                      const std::function<int64_t(int64_t now)>& msUntilDueLocked,
                      std::atomic<uint64_t>& idleLooks);
    // The relogin worker's wait: until a device may be tried, or the stop flag; false when it was set.
    bool waitForRelogin();
    void wakeAll();
    bool queuesEmpty() const;
    bool alarmsWaiting() const;

    // One login of a device at a time (request 202 and the relogin worker); a second caller
    // waits for the first to finish.
    void beginLogin(int deviceId);
    void endLogin(int deviceId);
    class LoginGuard;

    CMyThread m_checkAllWorker;
    std::atomic<bool> m_checkAllStop{true};
    CMyThread m_reloginWorker;
    std::list<int> m_loginQueue;
    std::list<int> m_retryQueue;
    // The retry waits: the device's current wait and when it ends (retry clock), by device id.
    struct RetryWait
    {
        int delayMs = 0;
        int64_t dueMs = 0;
        int64_t sinceMs = 0; // its first failure since it last answered
        bool silent = false; // its last ping went unanswered
    };
    std::map<int, RetryWait> m_retryWaits;
    int64_t m_nextPingMs = 0; // the next ping round of the waiting devices (retry clock)
    mutable QMutex m_queueMutex;
    std::atomic<bool> m_reloginStop{false};
    std::atomic<uint64_t> m_reloginIdleLooks{0};
    // Pings the devices that wait for a retry, watching for their return.
    CMyThread m_pingWorker;
    std::atomic<bool> m_pingStop{false};
    std::atomic<uint64_t> m_pingIdleLooks{0};
    std::atomic<uint64_t> m_pingRounds{0};
    CMyThread m_alarmWorker;
    std::deque<AlarmRecord> m_alarmQueue;
    mutable QMutex m_alarmMutex;
    size_t m_alarmsDropped = 0;
    bool m_alarmsFullReported = false;
    std::atomic<bool> m_alarmStop{false};
    CMyThread m_linkWorker;
    std::atomic<bool> m_linkStop{false};
    std::atomic<bool> m_autoModifyIp{false};
    // The user values of the connectors' disconnect and alarm callbacks.
    VendorRoutes<CLoginDeviceMdl> m_routes{this};

    // Workers sleep here so that teardown wakes them at once.
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;

    std::mutex m_loginGuardMutex;
    std::condition_variable m_loginGuardDone;
    std::set<int> m_loggingIn;
};
