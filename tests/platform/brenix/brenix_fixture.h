#pragma once
// A test world for the Brenix stand-in, and a fixture that opens and closes the library.
#include "platform/brenix/Brenix.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenix::test {

// Devices: 1 an NVR with 130 one-minute files on channel 0 and 3 motion files on channel 1;
// 2 a one-channel camera whose name and log texts are longer than Brenix's fields; 3 a device
// of another vendor; 4 a camera out of reach by address (LAN search still finds it).
inline std::string worldJson()
{
    const std::string longText(100, 'n');
    return R"({
  "settings": { "failDelayMs": 20, "lanSearchDelayMs": 20, "downloadSpeed": 50, "rebootMs": 200 },
  "devices": [
    { "id": 1, "name": "NVR", "address": "127.0.0.11", "port": 34567, "cloudSerial": "sim-nvr-0001",
      "uuid": "uuid-nvr-0001", "mac": "00:12:34:56:78:9a", "deviceType": 1,
      "analogChannels": 2, "digitalChannels": 1, "alarmInputs": 4, "alarmOutputs": 1,
      "users": [ { "name": "admin", "password": "secret" }, { "name": "guest", "password": "", "locked": true } ],
      "recordingSchedule": [ { "channels": [0], "type": "R", "start": "2024-03-01T10:00:00", "fileSeconds": 60, "count": 130 } ],
      "recordings": [ { "channel": 1, "type": "M", "begin": "2024-03-01T11:00:00", "end": "2024-03-01T11:00:02" },
                      { "channel": 1, "type": "A", "begin": "2024-03-01T11:10:00", "end": "2024-03-01T11:10:10" },
                      { "channel": 1, "type": "H", "begin": "2024-03-01T11:20:00", "end": "2024-03-01T11:21:00" } ],
      "configs": [ { "command": 42, "channel": -1, "hex": "0a0b0c0d" },
                   { "command": 7, "channel": 0, "size": 8, "rebootOnSave": true } ] },
    { "id": 2, "name": ")" +
           longText + R"(", "address": "127.0.0.12", "mac": "00:12:34:56:78:9b",
      "analogChannels": 1, "users": [ { "name": "admin", "password": "" } ],
      "logs": [ { "time": "2024-03-01T09:00:00", "type": "Reboot", "user": "admin", "content": ")" +
           longText + R"(" } ] },
    { "id": 3, "name": "Other", "vendor": 2, "address": "127.0.0.13", "port": 8000 },
    { "id": 4, "name": "Far", "address": "127.0.0.15", "mac": "00:12:34:56:78:9d", "reachable": false,
      "users": [ { "name": "admin", "password": "far" } ] }
  ]
})";
}

// Records the calls of the library's callbacks with the thread they came on.
struct Calls
{
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::vector<int32_t> handles;
    std::vector<std::string> addresses;
    std::vector<int32_t> ports;
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::pair<int32_t, int32_t>> positions;

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handles.size();
    }
    size_t positionCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return positions.size();
    }
};

class BrenixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(worldJson(), {}, &error)) << error;
        ASSERT_EQ(Brenix_Init(&BrenixTest::onDisconnect, &disconnects), 1);
    }
    void TearDown() override { Brenix_Cleanup(); }

    static void onDisconnect(int32_t login, const char* address, int32_t port, void* user)
    {
        auto* calls = static_cast<Calls*>(user);
        std::lock_guard<std::mutex> lock(calls->mutex);
        calls->threads.push_back(std::this_thread::get_id());
        calls->handles.push_back(login);
        calls->addresses.push_back(address);
        calls->ports.push_back(port);
    }

    int32_t loginNvr()
    {
        BrenixDeviceInfo info{};
        int32_t error = 1;
        return Brenix_Login("127.0.0.11", 34567, "admin", "secret", &info, &error, BRENIX_CONNECT_ADDRESS);
    }

    Calls disconnects;
};

} // namespace brenix::test
