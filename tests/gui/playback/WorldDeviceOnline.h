#pragma once
// A world device a test switches off: whether the library has its login, and a guard that puts it
// back online at the end of the test (also when the test failed on the way), so that the tests
// after it find it there.
#include "PelkoClient.h"
#include "platform/devsim/DevSim.h"
#include "tests/support/PageTest.h"

#include <cstring>

namespace playbacktest {

inline bool online(long device)
{
    Pelko_DeviceInfo d;
    std::memset(&d, 0, sizeof d);
    return Pelko_Client_GetDeviceInfo(device, &d) == 1 && d.LoginHandle > 0;
}

class BackOnline
{
public:
    BackOnline(int worldId, long device) : m_worldId(worldId), m_device(device) {}
    ~BackOnline()
    {
        if (online(m_device))
            return;
        devsim::World::instance().setOnline(m_worldId, true);
        pagetest::waitUntil([this] { return online(m_device); }, 30000);
    }
    BackOnline(const BackOnline&) = delete;
    BackOnline& operator=(const BackOnline&) = delete;

private:
    const int m_worldId;
    const long m_device;
};

} // namespace playbacktest
