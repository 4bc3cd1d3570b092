// Device lookups while another thread adds and removes devices: every lookup either finds nothing
// or a whole, consistent record, and never reads a record that a removal has freed (the
// AddressSanitizer build reports such a read).
#include "ClientContextFixture.h"
#include "core/api/CloudDevices.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace pelko::test;

namespace {

constexpr auto kStressTime = std::chrono::seconds(10);
const char* const kKey = "SNRACE_00:11:22:33:44:55";
const char* const kSerial = "SNRACE";
const char* const kMac = "00:11:22:33:44:55";
const char* const kName = "Racer";

// A cloud account that takes every device: the account's devices are kept in memory only, so
// adds and removals come as fast as the store can make them.
class AcceptingCloud : public pelko::ICloudDeviceAccount
{
public:
    int addDevice(const pelko::CloudAddDeviceRecord&, const char*, const char*) override { return 1; }
    int changeDeviceInfo(const pelko::CloudDeviceRecord&, const char*, const char*) override { return 1; }
    int deleteDevice(const char*, const char*, const char*) override { return 1; }
};

bool isTheRacer(const Pelko_DeviceInfo& d)
{
    return std::strcmp(d.Name, kName) == 0 && std::strcmp(d.CloudID, kSerial) == 0 &&
           std::strcmp(d.MAC, kMac) == 0 && std::strcmp(d.Address, "127.0.0.30") == 0 && d.Port == 9000;
}

} // namespace

TEST_F(ClientContextFixture, LookupsRaceAddAndRemoveForTenSeconds)
{
    pelko::setAccountKind(pelko::AccountCloud);
    CDeviceInfoManager::destroyInstance();
    pelko::setCloudDeviceAccount(std::make_shared<AcceptingCloud>());
    // The device is added by its key and found among the LAN results, so every lookup export has
    // something to match: the serial, the key, the id.
    Pelko_LanDeviceInfo lan;
    initLanDeviceInfo(&lan);
    std::strcpy(lan.Serial, kSerial);
    std::strcpy(lan.MAC, kMac);
    std::strcpy(lan.Address, "127.0.0.30");
    lan.Port = 9000;
    ctx()->storeLanDevice(kKey, lan);

    std::atomic<bool> stop{false};
    std::atomic<int> lastId{0};
    std::atomic<int> cycles{0}, addFailures{0}, removeFailures{0};
    std::atomic<int> hits{0}, lookups{0}, torn{0};

    std::thread writer([&] {
        while (!stop.load()) {
            const int id = Pelko_Client_AddDeviceByID(kKey, "admin", "pw", 0, kName, 0);
            if (id <= 0) {
                ++addFailures;
                continue;
            }
            lastId.store(id);
            if (Pelko_Client_RemoveDevice(id) != 0) // never logged in: removed at once
                ++removeFailures;
            ++cycles;
        }
    });
    std::thread reader([&] {
        while (!stop.load()) {
            Pelko_DeviceInfo d;
            const int results[] = {
                Pelko_Client_GetDeviceByCloudID(kSerial, &d) == 1 ? (isTheRacer(d) ? 1 : -1) : 0,
                Pelko_Client_GetDeviceByID(kKey, &d) == 1 ? (isTheRacer(d) ? 1 : -1) : 0,
                Pelko_Client_GetDeviceInfo(lastId.load(), &d) == 1 ? (isTheRacer(d) ? 1 : -1) : 0,
                Pelko_Client_GetFirstDevice(&d, 0) == 1 ? (isTheRacer(d) ? 1 : -1) : 0,
            };
            for (int r : results) {
                ++lookups;
                hits += r == 1 ? 1 : 0;
                torn += r < 0 ? 1 : 0;
            }
            // The same name again: the edit leaves the device as it is, or finds it gone.
            const int edited = Pelko_Client_EditDeviceByID(kKey, "admin", "pw", kName, 0);
            torn += edited == 1 || edited == 0 ? 0 : 1;
        }
    });

    const auto end = std::chrono::steady_clock::now() + kStressTime;
    while (std::chrono::steady_clock::now() < end && addFailures.load() == 0 && removeFailures.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.store(true);
    writer.join();
    reader.join();

    EXPECT_EQ(addFailures.load(), 0);
    EXPECT_EQ(removeFailures.load(), 0);
    EXPECT_EQ(torn.load(), 0) << "a lookup returned a record that was not the device as added";
    EXPECT_GT(cycles.load(), 0);
    EXPECT_GT(lookups.load(), 0);
    Pelko_DeviceInfo d;
    EXPECT_EQ(Pelko_Client_GetDeviceByCloudID(kSerial, &d), 0); // the last cycle removed it
    EXPECT_EQ(store()->deviceCount(), 0);
    pelko::setCloudDeviceAccount(nullptr);
    std::printf("%d add/remove cycles, %d lookups, %d found the device\n", cycles.load(), lookups.load(),
                hits.load());
}
