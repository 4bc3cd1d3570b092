#pragma once
// A small test world and a listener that records what the world reports, with the thread it
// reported on.
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <QHostAddress>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim::test {

// Devices:
//  1 "NVR"   vendor 0, 127.0.0.11:34567, 2 channels; 130 one-minute regular files on channel 0
//            from 2024-03-01 10:00, 3 motion files on channel 1; users admin/secret,
//            viewer/view, guest (locked)
//  2 "IPC"   vendor 0, 127.0.0.12, one H.265 channel
//  3 "Other" vendor 2, 127.0.0.13:8000
//  4 "Cloud" vendor 0, cloud serial only, offline
//  5 "Far"   vendor 0, 127.0.0.15, not reachable by address but seen by a LAN search
inline std::string testWorldJson()
{
    return R"({
  "settings": { "failDelayMs": 20, "lanSearchDelayMs": 20, "downloadSpeed": 50, "rebootMs": 200 },
  "devices": [
    { "id": 1, "name": "NVR", "vendor": 0, "address": "127.0.0.11", "port": 34567,
      "cloudSerial": "sim-nvr-0001", "uuid": "uuid-nvr-0001", "mac": "00:12:34:56:78:9a",
      "analogChannels": 2, "alarmInputs": 4, "alarmOutputs": 1, "deviceType": 1,
      "users": [ { "name": "admin", "password": "secret" }, { "name": "viewer", "password": "view", "group": "user" },
                 { "name": "guest", "password": "", "locked": true } ],
      "recordingSchedule": [ { "channels": [0], "type": "R", "start": "2024-03-01T10:00:00", "fileSeconds": 60, "count": 130 } ],
      "recordings": [ { "channel": 1, "type": "M", "begin": "2024-03-01T11:00:00", "end": "2024-03-01T11:00:02" },
                      { "channel": 1, "type": "M", "begin": "2024-03-01T11:10:00", "end": "2024-03-01T11:10:10" },
                      { "channel": 1, "type": "motion", "begin": "2024-03-01T11:20:00", "end": "2024-03-01T11:21:00" } ],
      "configs": [ { "command": 42, "channel": -1, "hex": "01020304" },
                   { "command": 7, "channel": 0, "size": 16, "rebootOnSave": true } ],
      "logs": [ { "time": "2024-03-01T09:00:00", "type": "Reboot", "user": "admin", "content": "admin,Reboot" },
                { "time": "2024-03-01T09:01:00", "type": "SaveConfig", "user": "admin", "content": "admin:Encode" },
                { "time": "2024-03-01T09:02:00", "type": "LogIn", "user": "admin", "content": "admin,Network" } ] },
    { "id": 2, "name": "IPC", "vendor": 0, "address": "127.0.0.12", "mac": "00:12:34:56:78:9b",
      "cloudSerial": "sim-ipc-0002", "analogChannels": 1,
      "streams": { "main": "main-704x576.h265", "sub": "sub-352x288.h265" },
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 3, "name": "Other", "vendor": 2, "address": "127.0.0.13", "port": 8000, "mac": "00:12:34:56:78:9c" },
    { "id": 4, "name": "Cloud", "vendor": 0, "loginType": 2, "cloudSerial": "sim-cloud-0004", "online": false },
    { "id": 5, "name": "Far", "vendor": 0, "address": "127.0.0.15", "mac": "00:12:34:56:78:9d",
      "cloudSerial": "sim-far-0005", "reachable": false,
      "users": [ { "name": "admin", "password": "far" } ] }
  ],
  "cloudAccounts": [ { "name": "demo", "password": "demo", "devices": [ "sim-nvr-0001", "sim-cloud-0004" ] } ]
})";
}

inline void loadTestWorld()
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(testWorldJson(), {}, &error)) << error;
}

// The first IPv4 address past 127/8, built at run time: a world must refuse it.
inline std::string firstAddressPastLoopback()
{
    return QHostAddress(QHostAddress(QStringLiteral("127.255.255.255")).toIPv4Address() + 1)
        .toString()
        .toStdString();
}

struct RecordingListener : SessionListener
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> lost; // session, device
    std::vector<Alarm> alarms;
    std::vector<int> back;
    std::vector<std::thread::id> threads;

    void onLinkLost(int session, int deviceId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lost.emplace_back(session, deviceId);
        threads.push_back(std::this_thread::get_id());
    }
    void onAlarm(int, const Alarm& alarm) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        alarms.push_back(alarm);
        threads.push_back(std::this_thread::get_id());
    }
    void onDeviceBack(int deviceId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        back.push_back(deviceId);
    }
    size_t lostCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lost.size();
    }
    size_t alarmCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return alarms.size();
    }
    size_t backCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return back.size();
    }
};

// Logs in to a device by address and returns the session (0 on failure).
inline int loginTo(const std::string& address, const std::string& user, const std::string& password,
                   SessionListener* listener = nullptr, int vendor = 0)
{
    int session = 0;
    LoginTarget t;
    t.text = address;
    World::instance().login(t, vendor, user, password, 1000, listener, &session);
    return session;
}

} // namespace devsim::test
