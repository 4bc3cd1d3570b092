// The cloud-account client stand-in answers from the cloud accounts of the device world.
#include "platform/devsim/DevSim.h"
#include "platform/quorcloud/QuorCloudClientAPI.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test loads this small device world, resets the cloud client and then checks calls by their
// return code and by the text in the records they fill. Successful calls answer 1 or a number of
// devices, and refusals answer a QUORCLOUD_ERROR code. The world and the client are shared by the
// whole process, so SetUp has to bring both back to a known state. Account calls work only after
// QuorCloudClient_Init. The three accounts cover known devices, a serial with no device behind it,
// and an empty list.
const char* const kWorld = R"({
  "devices": [
    {"id": 1, "name": "Porch", "cloudSerial": "SN0001", "users": [{"name": "viewer", "password": "pw1"}]},
    {"id": 2, "name": "Garage", "cloudSerial": "SN0002"},
    {"id": 3, "name": "Gate", "address": "127.0.0.23", "cloudSerial": "SN0003"}
  ],
  "cloudAccounts": [
    {"name": "alice", "password": "secret", "devices": ["SN0001", "SN0002", "SN0003"]},
    {"name": "bob", "password": "hunter2", "devices": ["SN9999"]},
    {"name": "nobody", "password": "none", "devices": []}
  ]
})";

class QuorCloudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(devsim::World::instance().loadJson(kWorld, {}, &error)) << error;
        // A fault left queued by an earlier test would answer the first cloud call of this one.
        devsim::World::instance().clearFaults();
        // Drops the connection as well as changes to accounts, so each test has to call Init
        // itself.
        QuorCloudSim_Reset();
    }

    // Runs the list call on a buffer of full size and cuts it down to the records answered. The
    // raw code goes to *result; callers assert on it before they index, because an error gives an
    // empty vector.
    static std::vector<QuorCloud_DeviceInfo> list(const char* user, const char* password, int* result)
    {
        std::vector<QuorCloud_DeviceInfo> buffer(QUORCLOUD_MAX_DEVICES);
        // The byte count must not exceed QUORCLOUD_MAX_DEVICES records, or this writes past the
        // vector.
        std::memset(buffer.data(), 0, QUORCLOUD_DEVICE_LIST_SIZE);
        *result = QuorCloudClient_GetDeviceByUserName(buffer.data(), user, password);
        // A negative error code cast to size_t would become a huge size, so it counts as no
        // records.
        buffer.resize(*result > 0 ? size_t(*result) : 0);
        return buffer;
    }

    // Builds a record for AddDevice. The texts are copied without a length check, so callers pass
    // only short ones.
    static QuorCloud_AddDeviceInfo addRecord(const char* serial, const char* name)
    {
        QuorCloud_AddDeviceInfo record;
        // Fields not set below, such as Password, are then empty strings and not stack garbage.
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.SerialNo, serial);
        std::strcpy(record.DeviceName, name);
        std::strcpy(record.Port, "34567");
        std::strcpy(record.UserName, "admin");
        return record;
    }
};

TEST_F(QuorCloudTest, InitNeedsAServerAddressAndAPort)
{
    // A null address, an empty one and port 0 are each refused with the same code; only the
    // complete call answers 1.
    EXPECT_EQ(QuorCloudClient_Init(nullptr, 15010, 5000), QUORCLOUD_ERROR_CONNECT);
    EXPECT_EQ(QuorCloudClient_Init("", 15010, 5000), QUORCLOUD_ERROR_CONNECT);
    EXPECT_EQ(QuorCloudClient_Init("cloud.invalid", 0, 5000), QUORCLOUD_ERROR_CONNECT);
    EXPECT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
}

// Depends on the reset in SetUp: a connection kept from an earlier test would let these calls
// through.
TEST_F(QuorCloudTest, AccountCallsBeforeInitAreNotConnected)
{
    int result = 0;
    list("alice", "secret", &result);
    EXPECT_EQ(result, QUORCLOUD_ERROR_NOT_CONNECTED);
    EXPECT_EQ(QuorCloudClient_DeleteDevice("SN0001", "alice", "secret"), QUORCLOUD_ERROR_NOT_CONNECTED);
}

TEST_F(QuorCloudTest, DeviceListComesFromTheWorld)
{
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    int result = 0;
    const auto devices = list("alice", "secret", &result);
    ASSERT_EQ(result, 3);
    EXPECT_STREQ(devices[0].SerialNo, "SN0001");
    EXPECT_STREQ(devices[0].DeviceName, "Porch");
    // Login data comes from the device's user entry in the world. Porch has viewer/pw1, while
    // Garage has no users and is listed with the name admin.
    EXPECT_STREQ(devices[0].UserName, "viewer");
    EXPECT_STREQ(devices[0].Password, "pw1");
    EXPECT_STREQ(devices[1].DeviceName, "Garage");
    EXPECT_STREQ(devices[1].UserName, "admin");
    EXPECT_STREQ(devices[2].SerialNo, "SN0003");

    // A serial the world does not know is listed under its serial.
    const auto bobs = list("bob", "hunter2", &result);
    ASSERT_EQ(result, 1);
    EXPECT_STREQ(bobs[0].DeviceName, "SN9999");
}

TEST_F(QuorCloudTest, AnAccountWithoutDevicesListsNoneAndLeavesTheBuffer)
{
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    // The fill value makes any write visible, even a write of zeros.
    std::vector<unsigned char> buffer(QUORCLOUD_DEVICE_LIST_SIZE, 0x5A);
    // An empty account is a success with count 0, not an error.
    EXPECT_EQ(QuorCloudClient_GetDeviceByUserName(buffer.data(), "nobody", "none"), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), QUORCLOUD_DEVICE_LIST_SIZE);
}

TEST_F(QuorCloudTest, CredentialsAreChecked)
{
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    struct Case
    {
        const char* user;
        const char* password;
        int expected;
    };
    // The rows separate a wrong letter case, an empty password, an unknown account and a null
    // password. Empty is an ordinary wrong password, whereas null is a bad argument.
    const Case cases[] = {
        {"alice", "Secret", QUORCLOUD_ERROR_WRONG_PASSWORD},
        {"alice", "", QUORCLOUD_ERROR_WRONG_PASSWORD},
        {"carol", "secret", QUORCLOUD_ERROR_NO_SUCH_ACCOUNT},
        {"alice", nullptr, QUORCLOUD_ERROR_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        int result = 0;
        list(c.user, c.password, &result);
        EXPECT_EQ(result, c.expected) << c.user << "/" << (c.password ? c.password : "null");
    }
}

TEST_F(QuorCloudTest, QueuedFaultsAnswerTheNextCloudCallInOrder)
{
    // Queued faults replace the answer of calls that would otherwise succeed. Each is used up by
    // one call, so the third Init gets through.
    devsim::World::instance().failNextCall(0, -22, devsim::Op::Cloud);
    devsim::World::instance().failNextCall(0, -12, devsim::Op::Cloud);
    EXPECT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), -22);
    EXPECT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), -12);
    EXPECT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
}

TEST_F(QuorCloudTest, BindChangeAndUnbindDevices)
{
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    // SN0002 is already in the account's list, so a second binding is refused even under a new
    // name.
    EXPECT_EQ(QuorCloudClient_AddDevice(addRecord("SN0002", "Again"), "alice", "secret"),
              QUORCLOUD_ERROR_DEVICE_BOUND);
    EXPECT_EQ(QuorCloudClient_AddDevice(addRecord("SN0100", "Shed"), "alice", "wrong"),
              QUORCLOUD_ERROR_WRONG_PASSWORD);
    // Also shows that the refused attempt above bound nothing, or this would answer
    // QUORCLOUD_ERROR_DEVICE_BOUND.
    ASSERT_EQ(QuorCloudClient_AddDevice(addRecord("SN0100", "Shed"), "alice", "secret"), 1);

    QuorCloud_DeviceInfo change;
    std::memset(&change, 0, sizeof change);
    std::strcpy(change.SerialNo, "SN0001");
    std::strcpy(change.DeviceName, "Front porch");
    std::strcpy(change.UserName, "admin");
    std::strcpy(change.Password, "new");
    // The serial selects the device; the other fields are its new values.
    EXPECT_EQ(QuorCloudClient_ChangeDevInfo(&change, "alice", "secret"), 1);
    std::strcpy(change.SerialNo, "SN7777");
    EXPECT_EQ(QuorCloudClient_ChangeDevInfo(&change, "alice", "secret"), QUORCLOUD_ERROR_NO_SUCH_DEVICE);

    EXPECT_EQ(QuorCloudClient_DeleteDevice("SN0002", "alice", "secret"), 1);
    // The first deletion took the serial out of the account, so repeating it finds no device.
    EXPECT_EQ(QuorCloudClient_DeleteDevice("SN0002", "alice", "secret"), QUORCLOUD_ERROR_NO_SUCH_DEVICE);

    int result = 0;
    const auto devices = list("alice", "secret", &result);
    // Three devices, plus SN0100, less SN0002, leaves three. SN0003 moves up to index 1 and the
    // new device stands last.
    ASSERT_EQ(result, 3);
    EXPECT_STREQ(devices[0].SerialNo, "SN0001");
    EXPECT_STREQ(devices[0].DeviceName, "Front porch");
    EXPECT_STREQ(devices[0].Password, "new");
    EXPECT_STREQ(devices[1].SerialNo, "SN0003");
    EXPECT_STREQ(devices[2].SerialNo, "SN0100");
    EXPECT_STREQ(devices[2].DeviceName, "Shed");

    // Other accounts are untouched; a reset forgets the changes.
    list("bob", "hunter2", &result);
    EXPECT_EQ(result, 1);
    QuorCloudSim_Reset();
    // The reset also closed the connection, so the account calls need a new Init.
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    list("alice", "secret", &result);
    EXPECT_EQ(result, 3);
}

TEST_F(QuorCloudTest, LongTextsAreCutAndTerminated)
{
    ASSERT_EQ(QuorCloudClient_Init("cloud.invalid", 15010, 5000), 1);
    QuorCloud_AddDeviceInfo record = addRecord("SN0200", "x");
    std::memset(record.DeviceName, 'n', sizeof record.DeviceName); // no terminator
    std::memset(record.Password, 'p', sizeof record.Password);
    ASSERT_EQ(QuorCloudClient_AddDevice(record, "alice", "secret"), 1);
    int result = 0;
    const auto devices = list("alice", "secret", &result);
    // The three devices of the world plus the one just added, which is at index 3.
    ASSERT_EQ(result, 4);
    // The list gives back 64 characters of the name and 15 of the password, each followed by a
    // terminator, although the input fields had none.
    EXPECT_EQ(std::string(devices[3].DeviceName), std::string(64, 'n'));
    EXPECT_EQ(std::string(devices[3].Password), std::string(15, 'p'));
}

TEST_F(QuorCloudTest, UpdateCheckOffersTheConfiguredVersion)
{
    QuorCloud_UpdateAnswer answer;
    std::memset(&answer, 0, sizeof answer);
    std::strcpy(answer.Ident, "client-id");
    auto version = std::make_unique<QuorCloud_VersionInfo>();
    std::memset(version.get(), 0, sizeof *version);
    std::strcpy(version->Kind, "1");
    std::strcpy(version->Version, "V1.0.0");

    EXPECT_EQ(QuorCloudClient_TestUpdate(&answer, version.get(), 1), QUORCLOUD_ERROR_NOT_CONNECTED);
    ASSERT_EQ(QuorCloudClient_Init("update.invalid", 15010, 5000), 1);

    // A value inherited from the environment of the test run would change the first answer.
    unsetenv("QUORCLOUD_LATEST_VERSION");
    EXPECT_EQ(QuorCloudClient_TestUpdate(&answer, version.get(), 1), 0);
    EXPECT_EQ(answer.Status, 0);
    EXPECT_STREQ(answer.Text1, "");

    // The variable is read at the time of the check: the answer changes without another Init.
    setenv("QUORCLOUD_LATEST_VERSION", "V2.0.0", 1);
    EXPECT_EQ(QuorCloudClient_TestUpdate(&answer, version.get(), 1), 1);
    EXPECT_EQ(answer.Status, 1);
    EXPECT_STREQ(answer.Ident, "client-id");
    EXPECT_NE(std::string(answer.Text2).find("V2.0.0"), std::string::npos);

    // The client now reports the offered version itself, so there is nothing to update to.
    std::strcpy(version->Version, "V2.0.0");
    EXPECT_EQ(QuorCloudClient_TestUpdate(&answer, version.get(), 1), 0);
    // The environment belongs to the process and SetUp does not restore it, so the variable is
    // removed here.
    unsetenv("QUORCLOUD_LATEST_VERSION");

    EXPECT_EQ(QuorCloudClient_TestUpdate(nullptr, version.get(), 1), QUORCLOUD_ERROR_BAD_ARGUMENT);
}

} // namespace
