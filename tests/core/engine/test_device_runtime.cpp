// The engine's run-time device state: one record per device, the removal handshake by promise, and
// the modules of a bus reaching the state of the router they belong to.
#include "core/base/MessageCodes.h"
#include "core/engine/DeviceRuntime.h"
#include "core/engine/LogicMdl.h"
#include "core/engine/LoginDeviceMdl.h"
#include "core/engine/MonitorMdl.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

// A wait is keyed by device number: expectRemoval hands out a future, and answerRemoval fulfils it
// and returns true only if that device has a wait open. The first answer uses the wait up, so a
// later one returns false.
TEST(DeviceRuntime, RemovalAnswersReachOnlyTheDeviceThatWaits)
{
    DeviceRuntime devices;
    // Nobody waits yet: the answer is dropped and does not count for a later wait.
    EXPECT_FALSE(devices.answerRemoval(3, 9));
    std::future<int> answer = devices.expectRemoval(3);
    EXPECT_FALSE(devices.answerRemoval(4, 1)) << "another device's answer";
    // A wait of 0 ms only polls. It shows that device 4's answer did not complete device 3's
    // future.
    ASSERT_EQ(answer.wait_for(0ms), std::future_status::timeout);
    EXPECT_TRUE(devices.answerRemoval(3, 2));
    // This has to be an ASSERT: get() on a future that is not ready would block and hang the whole
    // run instead of failing.
    ASSERT_EQ(answer.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(answer.get(), 2);
    EXPECT_FALSE(devices.answerRemoval(3, 5)) << "a second answer finds no wait";
}

TEST(DeviceRuntime, AGivenUpOrEndedRemovalTakesNoAnswer)
{
    DeviceRuntime devices;
    std::future<int> gaveUp = devices.expectRemoval(1);
    // Giving up drops the promise without a value, so the future still held here ends with
    // std::future_error rather than blocking in get().
    devices.forgetRemoval(1);
    EXPECT_FALSE(devices.answerRemoval(1, 0));
    EXPECT_THROW(gaveUp.get(), std::future_error);

    // A wait still open when the state is cleared (the library ends) is released, not left hanging.
    std::future<int> open = devices.expectRemoval(2);
    devices.clear();
    EXPECT_THROW(open.get(), std::future_error);
}

TEST(DeviceRuntime, PurgeForgetsTheDevicesStateButItsRecordingFlags)
{
    DeviceRuntime devices;
    const int32_t block[2] = {7, 8};
    const uint8_t aux[8] = {1, 0, 0, 0, 5, 0, 0, 0};
    // The text of 12 begins with that of 1, so a purge that matched keys by a bare prefix would
    // take device 12's state too. The stream values 41 and 52 differ, so a mix-up of the two
    // devices would show.
    for (int id : {1, 12}) {
        devices.setDeviceLoginState(id, pelko::kLoginStateOnline);
        devices.setChannelStreamEntry(id, 0, 1, 40 + id);
        devices.setDeviceInfoBlock(id, block, 2);
        devices.setDeviceAuxRecord(id, aux, sizeof aux);
    }
    devices.setChannelRecording(1, 0, true);
    devices.purgeDevice(1);

    struct Case
    {
        int device;
        bool kept;
    };
    for (const Case c : {Case{1, false}, Case{12, true}}) {
        SCOPED_TRACE(c.device);
        int open = -1, stream = -1;
        int32_t words[2] = {};
        int32_t auxWords[4] = {};
        // A purged device has no separate "not found" result here: its login state reads as 0. The
        // other three getters return false instead.
        EXPECT_EQ(devices.getDeviceLoginState(c.device), c.kept ? pelko::kLoginStateOnline : 0);
        EXPECT_EQ(devices.getChannelStreamEntry(c.device, 0, &open, &stream), c.kept);
        EXPECT_EQ(devices.getDeviceInfoBlock(c.device, words, 2), c.kept);
        EXPECT_EQ(devices.getDeviceAuxWords(c.device, auxWords), c.kept);
        if (c.kept) {
            EXPECT_EQ(stream, 40 + c.device);
        }
    }
    EXPECT_TRUE(devices.isChannelRecording(1, 0)) << "recording flags stay";
}

TEST(DeviceRuntime, StreamEntriesOfOneDeviceChangeTogether)
{
    DeviceRuntime devices;
    devices.setChannelStreamEntry(1, 0, 1, 11);
    devices.setChannelStreamEntry(1, 3, 1, 13);
    devices.setChannelStreamEntry(10, 0, 1, 100);
    // The change for the whole device may touch only stream entries that exist. Channel 5 must not
    // gain one just because it has a recording flag, which the lookup after the loop checks.
    devices.setChannelRecording(1, 5, true); // a channel with a flag and no stream
    devices.setDeviceStreamEntries(1, 0, 0);
    int open = -1, stream = -1;
    for (int channel : {0, 3}) {
        ASSERT_TRUE(devices.getChannelStreamEntry(1, channel, &open, &stream));
        EXPECT_EQ(open, 0);
        EXPECT_EQ(stream, 0);
    }
    EXPECT_FALSE(devices.getChannelStreamEntry(1, 5, &open, &stream));
    ASSERT_TRUE(devices.getChannelStreamEntry(10, 0, &open, &stream));
    EXPECT_EQ(stream, 100) << "device 10 is not device 1";
}

TEST(DeviceRuntime, RecordingFlagsWalkInKeyTextOrder)
{
    DeviceRuntime devices;
    QString key;
    bool recording = false;
    // With no flags stored, the walk ends at its first call with -1; 0 means that an entry was
    // delivered.
    EXPECT_EQ(devices.firstChannelRecording(&key, &recording), -1);
    devices.setChannelRecording(2, 0, true);
    // A flag set to false is still an entry, so the walk must list "10:1" as well. The keys go in
    // as 2, 10, 1, so insertion order cannot pass for sorted order.
    devices.setChannelRecording(10, 1, false);
    devices.setChannelRecording(1, 0, true);
    QStringList walked;
    for (int r = devices.firstChannelRecording(&key, &recording); r == 0;
         r = devices.nextChannelRecording(&key, &recording))
        walked << key;
    // Text order: '0' sorts before ':', so device 10 comes before device 1.
    EXPECT_EQ(walked, (QStringList{"10:1", "1:0", "2:0"}));
    EXPECT_EQ(devices.nextChannelRecording(&key, &recording), -1);
}

TEST(DeviceRuntime, DivisionCountsOnlyWhileOnline)
{
    DeviceRuntime devices;
    devices.setDeviceDivision(4, true);
    // The setting made while offline is kept but reads as 0. Once the device is online the same
    // setting reads as 4 without being made again, and 1 after it is turned off.
    EXPECT_EQ(devices.getDeviceDivision(4), 0);
    devices.setDeviceLoginState(4, pelko::kLoginStateOnline);
    EXPECT_EQ(devices.getDeviceDivision(4), 4);
    devices.setDeviceDivision(4, false);
    EXPECT_EQ(devices.getDeviceDivision(4), 1);
}

TEST(DeviceRuntime, AStoredLanResultIsHandedToTheHookAfterItIsKept)
{
    DeviceRuntime devices;
    int seen = 0;
    // The hook runs inside storeLanDevice, before that call returns, so the local variables it
    // captures by reference are still alive and seen can be checked straight after.
    devices.setLanResultHook([&](const QByteArray& key, const Pelko_LanDeviceInfo& record) {
        Pelko_LanDeviceInfo found{};
        // Already findable when the hook runs, and the lock is not held.
        EXPECT_EQ(devices.findLanDevice(key, &found), 1);
        EXPECT_EQ(found.Port, record.Port);
        ++seen;
    });
    Pelko_LanDeviceInfo record{};
    record.Port = 34567;
    devices.storeLanDevice("SN1_00:01", record);
    EXPECT_EQ(seen, 1);
    // An empty hook switches the notification off; the next store must work without one and leave
    // seen at 1.
    devices.setLanResultHook({});
    devices.storeLanDevice("SN2_00:02", record);
    EXPECT_EQ(seen, 1);
}

TEST(DeviceRuntime, TheModulesOfABusShareTheStateOfTheirRouter)
{
    auto devices = std::make_shared<DeviceRuntime>();
    CLogicMdl router(devices);
    EXPECT_EQ(router.deviceRuntime(), devices.get());
    EXPECT_EQ(router.loginModule()->deviceRuntime(), devices.get());
    EXPECT_EQ(router.monitorModule()->deviceRuntime(), devices.get());

    // A second bus has a state of its own.
    CLogicMdl other;
    // A null pointer would also differ from devices.get(), so the router built without an argument
    // must first prove that it has a state at all.
    ASSERT_NE(other.deviceRuntime(), nullptr);
    EXPECT_NE(other.loginModule()->deviceRuntime(), devices.get());
}

} // namespace
