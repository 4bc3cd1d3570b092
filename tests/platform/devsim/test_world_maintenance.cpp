// A device's maintenance records: the reset offer and a reset of named categories, automatic
// maintenance with the firmware information, and the configuration export and import.
#include "platform/configrecords/DeviceUsers.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>

namespace devsim::test {
namespace {

// "DVR" offers only the encode category and holds a stored encode and PTZ record; its imports
// take effect after a reboot. "Cam" answers every default.
const char* kWorld = R"({
  "devices": [
    { "id": 1, "name": "DVR", "vendor": 0, "address": "127.0.0.11", "analogChannels": 2,
      "firmware": "V4.02.R11.Board7",
      "users": [ { "name": "admin", "password": "a" } ],
      "configs": [ { "command": 385062, "channel": -1, "hex": "000001" },
                   { "command": 385063, "channel": -1, "hex": "0a0b0c" },
                   { "command": 385066, "channel": -1, "hex": "0102" },
                   { "command": 385191, "channel": -1, "size": 4, "rebootOnSave": true } ] },
    { "id": 2, "name": "Cam", "vendor": 0, "address": "127.0.0.12", "analogChannels": 1,
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

// Loads the world anew before each test and logs in to both devices, so a reset, an added user or
// an import in one test cannot reach the next. The tests go through read and save, and look past
// the sessions with configRecord and device where they need what is really stored.
class WorldMaintenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The JSON text cannot use the constants, so its numbers are tied to them here. Were a
        // command renumbered, the stored records would belong to another command; this stops the
        // build instead.
        static_assert(SENDRA_CMD_DEFAULT_SET == 385062 && SENDRA_CMD_ENCODE == 385063 &&
                          SENDRA_CMD_PTZ == 385066 && SENDRA_CMD_IMPORT_CONFIG == 385191,
                      "the world above names these commands");
        std::string error;
        ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
        dvr = loginTo("127.0.0.11", "admin", "a");
        cam = loginTo("127.0.0.12", "admin", "");
        // A session is a positive number. A failed assertion here keeps the test body from running
        // without a login.
        ASSERT_GT(dvr, 0);
        ASSERT_GT(cam, 0);
    }

    std::vector<uint8_t> read(int session, int command, size_t size)
    {
        std::vector<uint8_t> out;
        EXPECT_TRUE(World::instance().getConfig(session, command, -1, size, &out, 1000).ok());
        return out;
    }

    // Hands the outcome back unchecked, because the tests expect a plain success, a success that
    // needs a reboot, and refusals.
    Outcome save(int session, int command, const std::vector<uint8_t>& record)
    {
        return World::instance().setConfig(session, command, -1, record.data(), record.size(), 1000);
    }

    int dvr = 0;
    int cam = 0;
};

TEST_F(WorldMaintenance, AResetRestoresTheNamedCategoriesOnly)
{
    EXPECT_EQ(read(cam, SENDRA_CMD_DEFAULT_SET, 14),
              std::vector<uint8_t>({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> offer = read(dvr, SENDRA_CMD_DEFAULT_SET, 14);
    // The stored offer is only three bytes long although 14 are asked for, so the test relies on
    // no more than bytes 0 to 2.
    ASSERT_GE(offer.size(), 3u);
    EXPECT_EQ(offer[2], 1);
    EXPECT_EQ(offer[0], 0);

    // Encode only: the stored encode record goes back to the device's default, PTZ stays.
    std::vector<uint8_t> reset(14, 0);
    // The reset record numbers its categories differently from the offer: encode is byte 4 here
    // but byte 2 there.
    reset[4] = 1;
    ASSERT_TRUE(save(dvr, SENDRA_CMD_RESUME_DEFAULT, reset).ok());
    // configRecord shows what is stored, not what a read would answer. Empty means the device is
    // back on its default.
    EXPECT_TRUE(World::instance().configRecord(1, SENDRA_CMD_ENCODE, -1).empty());
    EXPECT_EQ(World::instance().configRecord(1, SENDRA_CMD_PTZ, -1), std::vector<uint8_t>({1, 2}));

    // Users: what the world file gave comes back.
    configrecords::USER_INFO user;
    // The whole struct is sent as bytes, so it is cleared first; fields not set below would
    // otherwise hold stray data.
    std::memset(&user, 0, sizeof user);
    std::strcpy(user.name, "op1");
    std::strcpy(user.groupName, "admin");
    ASSERT_TRUE(World::instance()
                    .setConfig(dvr, SENDRA_CMD_USER_ADD, -1, reinterpret_cast<const uint8_t*>(&user),
                               sizeof user, 1000)
                    .ok());
    // The admin of the world file and the added op1.
    EXPECT_EQ(World::instance().device(1)->users.size(), 2u);
    // Clears byte 4 again, so this reset names byte 10, the users, and nothing else.
    reset.assign(14, 0);
    reset[10] = 1;
    ASSERT_TRUE(save(dvr, SENDRA_CMD_RESUME_DEFAULT, reset).ok());
    EXPECT_EQ(World::instance().device(1)->users.size(), 1u);
    EXPECT_EQ(World::instance().configRecord(1, SENDRA_CMD_PTZ, -1), std::vector<uint8_t>({1, 2}));
}

TEST_F(WorldMaintenance, MaintenanceAndFirmwareInformationDescribeTheDevice)
{
    const std::vector<uint8_t> maintain = read(cam, SENDRA_CMD_AUTO_MAINTAIN, SENDRA_SIZE_AUTO_MAINTAIN);
    ASSERT_EQ(maintain.size(), size_t(SENDRA_SIZE_AUTO_MAINTAIN));
    EXPECT_EQ(maintain[0], 1);
    EXPECT_EQ(maintain[16], 1);
    const std::vector<uint8_t> upgrade = read(dvr, SENDRA_CMD_UPGRADE_INFO, SENDRA_SIZE_UPGRADE_INFO);
    ASSERT_EQ(upgrade.size(), size_t(SENDRA_SIZE_UPGRADE_INFO));
    // The string is built up to the first zero byte, so the version must end inside its field; its
    // 16 characters lie well before the words at offset 64.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(upgrade.data())), "V4.02.R11.Board7");
    int32_t words[3] = {};
    // Copied rather than cast, as a byte buffer promises no alignment for int32_t. The three words
    // fill bytes 64 to 75.
    std::memcpy(words, upgrade.data() + 64, sizeof words);
    EXPECT_EQ(words[0], 2024);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], 10);
    int32_t check = 0;
    std::memcpy(&check, upgrade.data() + 96, 4);
    EXPECT_GT(check, 0);
    EXPECT_EQ(upgrade[100], 1);
}

TEST_F(WorldMaintenance, AnExportImportsBackAndOtherDataIsRefused)
{
    // As the offsets below show, the record holds the data length in bytes 0 to 3, the device name
    // from byte 4 and the data from byte 68.
    std::vector<uint8_t> exported = read(cam, SENDRA_CMD_EXPORT_CONFIG, SENDRA_SIZE_IMPORT_EXPORT);
    ASSERT_EQ(exported.size(), size_t(SENDRA_SIZE_IMPORT_EXPORT));
    int32_t length = 0;
    std::memcpy(&length, exported.data(), 4);
    // Checked before the cast to size_t below, where a negative length would turn into a huge one.
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exported.data() + 4)), "Cam");
    const std::string data(reinterpret_cast<const char*>(exported.data() + 68), size_t(length));
    EXPECT_NE(data.find("Name=Cam"), std::string::npos);

    // The Cam's export into the DVR: the DVR asks a reboot, then exports the same data.
    std::vector<uint8_t> import(SENDRA_SIZE_IMPORT_EXPORT, 0);
    // Only the length and the data are filled in. The name at bytes 4 to 67 stays zero, and the
    // import is accepted without it.
    std::memcpy(import.data(), &length, 4);
    std::memcpy(import.data() + 68, data.data(), data.size());
    // rebootOnSave in the world file brings this status. The export that follows already carries
    // the imported data.
    EXPECT_EQ(save(dvr, SENDRA_CMD_IMPORT_CONFIG, import).status, Status::SavedNeedsReboot);
    std::vector<uint8_t> again = read(dvr, SENDRA_CMD_EXPORT_CONFIG, SENDRA_SIZE_IMPORT_EXPORT);
    int32_t againLength = 0;
    std::memcpy(&againLength, again.data(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data() + 68), size_t(againLength)), data);
    // The name comes from the exporting device, not from the import, so it is still "DVR" over the
    // Cam's data.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data() + 4)), "DVR");
    // The Cam has no rebootOnSave entry, so the same record is a plain success. It is also the
    // Cam's own data, which is why its export can still equal the first one at the end.
    EXPECT_TRUE(save(cam, SENDRA_CMD_IMPORT_CONFIG, import).ok());

    // Data of another kind, a length past the data area: refused, nothing changes.
    std::vector<uint8_t> junk(SENDRA_SIZE_IMPORT_EXPORT, 'x');
    // A length of 100 fits, so there only the content can be at fault; 70000 runs past the data
    // area, and -1 and 0 describe no data at all.
    const int32_t sizes[] = {100, 70000, -1, 0};
    for (int32_t size : sizes) {
        std::memcpy(junk.data(), &size, 4);
        EXPECT_FALSE(save(cam, SENDRA_CMD_IMPORT_CONFIG, junk).ok()) << size;
    }
    // Here the content is the accepted export, so the length alone must cause the refusal.
    const int32_t tooLong = 65537;
    std::memcpy(import.data(), &tooLong, 4);
    EXPECT_FALSE(save(cam, SENDRA_CMD_IMPORT_CONFIG, import).ok());
    // Compares the complete record, so a refused import that changed even one byte would show.
    EXPECT_EQ(read(cam, SENDRA_CMD_EXPORT_CONFIG, SENDRA_SIZE_IMPORT_EXPORT), exported);
}

} // namespace
} // namespace devsim::test
