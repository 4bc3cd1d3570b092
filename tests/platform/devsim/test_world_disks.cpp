// A device's disks: the storage record its disk read answers and what each control request does
// to them.
#include "platform/configrecords/Storage.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <QDateTime>
#include <cstring>

namespace devsim::test {
namespace {

using namespace configrecords;

// "Store": disk 0 with a read/write partition (recordings 2024-03-01 10:00 to 12:30, in error)
// and a snapshot partition, disk 5 (the sixth on the device) with one read-only partition.
const char* kDiskWorld = R"({
  "devices": [
    { "id": 1, "name": "Store", "address": "127.0.0.11", "diskSnapshot": false,
      "disks": [
        { "partitions": [
            { "kind": 0, "totalMB": 4096, "freeMB": 1000, "status": 3,
              "recordStart": "2024-03-01T10:00:00", "recordEnd": "2024-03-01T12:30:05" },
            { "kind": 4, "totalMB": 2048 } ] },
        { "physicalNo": 5, "partitions": [ { "kind": 1, "totalMB": 1023, "freeMB": 23 } ] } ] }
  ]
})";

// Fixture around one device with two disks. Its control method sends a full storage record that it
// has just read, with only the control block replaced, and tests then call read again to see the
// effect. The session belongs to device 1, the id used for stats and stored records.
class WorldDisks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(World::instance().loadJson(kDiskWorld, {}, &error)) << error;
        session = loginTo("127.0.0.11", "admin", "");
        ASSERT_GT(session, 0);
    }

    // Returns the record by value, so a test can hold one from before a request and compare it
    // with a later one.
    STORAGEDEVICEINFO_CONFIG read()
    {
        STORAGEDEVICEINFO_CONFIG record;
        // Zeroing first gives bytes the answer does not cover a fixed value, which the byte
        // comparison of two reads in the refusal test needs.
        std::memset(&record, 0, sizeof record);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(World::instance()
                        .getConfig(session, SENDRA_CMD_DISK_INFO, -1, kStorageReadBytes, &bytes, 1000)
                        .ok());
        EXPECT_GE(bytes.size(), size_t(kStorageReadBytes));
        std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
        return record;
    }

    // Hands back the outcome unchecked, because some tests expect success and others a refusal.
    // The disk argument is a position in the disk list: 2 is refused although one disk has
    // physical number 5.
    Outcome control(int action, int disk, int partition, int kind = 0, int recordMB = 0, int pictureMB = 0)
    {
        STORAGEDEVICEINFO_CONFIG record = read();
        // The values follow the member order of the control block: action, disk, partition, kind,
        // recording size, picture size. The last braces zero the remaining member.
        record.control = SDK_StorageControl{action, disk, partition, kind, recordMB, pictureMB, {}};
        return World::instance().setConfig(session, SENDRA_CMD_DISK_CONTROL, -1,
                                           reinterpret_cast<const uint8_t*>(&record), sizeof record, 1000);
    }

    int session = 0;
};

TEST_F(WorldDisks, TheDiskReadListsDisksAndPartitions)
{
    const STORAGEDEVICEINFO_CONFIG r = read();
    EXPECT_EQ(r.snapshotSupported, 0);
    EXPECT_EQ(r.operationsEnabled, 1);
    // Fatal, because the checks below index the disks by this count.
    ASSERT_EQ(r.diskCount, 2);
    // This disk's entry gives no physicalNo and gets 0; the second one names 5, which is kept
    // although it is second in the list.
    EXPECT_EQ(r.disks[0].physicalNo, 0);
    ASSERT_EQ(r.disks[0].partitionCount, 2);
    const SDK_DiskPartition& first = r.disks[0].partitions[0];
    EXPECT_EQ(first.kind, 0);
    EXPECT_EQ(first.totalMB, 4096);
    EXPECT_EQ(first.freeMB, 1000);
    EXPECT_EQ(first.status, 3);
    const QDateTime start = QDateTime::fromString("2024-03-01T10:00:00", Qt::ISODate);
    EXPECT_EQ(first.recordStart.year, start.date().year());
    EXPECT_EQ(first.recordStart.month, 3);
    EXPECT_EQ(first.recordStart.day, 1);
    EXPECT_EQ(first.recordStart.hour, 10);
    EXPECT_EQ(first.recordEnd.hour, 12);
    EXPECT_EQ(first.recordEnd.minute, 30);
    EXPECT_EQ(first.recordEnd.second, 5);
    const SDK_DiskPartition& picture = r.disks[0].partitions[1];
    EXPECT_EQ(picture.kind, 4);
    EXPECT_EQ(picture.freeMB, 2048) << "free defaults to the whole partition";
    EXPECT_EQ(picture.recordStart.year, 0) << "no recording: an all-zero time";
    EXPECT_EQ(r.disks[1].physicalNo, 5);
    EXPECT_EQ(r.disks[1].partitions[0].kind, 1);
    EXPECT_EQ(r.disks[1].partitions[0].totalMB, 1023);
}

TEST_F(WorldDisks, EachControlActionChangesItsPartition)
{
    ASSERT_TRUE(control(kDiskSetKind, 0, 1, kDiskRedundant).ok());
    EXPECT_EQ(read().disks[0].partitions[1].kind, kDiskRedundant);
    // Recovery runs before the format on the same partition, so the status going from 3 to 0 is
    // the work of this action alone.
    ASSERT_TRUE(control(kDiskRecover, 0, 0).ok());
    EXPECT_EQ(read().disks[0].partitions[0].status, 0);
    ASSERT_TRUE(control(kDiskFormat, 0, 0).ok());
    const SDK_DiskPartition formatted = read().disks[0].partitions[0];
    // Formatting raises the free space from 1000 to the full 4096 and clears the recording times
    // to zero.
    EXPECT_EQ(formatted.freeMB, 4096);
    EXPECT_EQ(formatted.recordStart.year, 0);
    EXPECT_EQ(formatted.recordEnd.second, 0);
    // The request as sent stays readable.
    const std::vector<uint8_t> sent = World::instance().configRecord(1, SENDRA_CMD_DISK_CONTROL, -1);
    ASSERT_EQ(sent.size(), sizeof(STORAGEDEVICEINFO_CONFIG));
    SDK_StorageControl block;
    // The stored request is a plain byte vector, so the control block is copied out from its
    // offset rather than read through a cast. Format was the last of the three requests, so its
    // action is the one found.
    std::memcpy(&block, sent.data() + offsetof(STORAGEDEVICEINFO_CONFIG, control), sizeof block);
    EXPECT_EQ(block.action, kDiskFormat);
}

TEST_F(WorldDisks, PartitioningSplitsTheDiskAndWaitsForAReboot)
{
    // 4000 plus 2144 is 6144, exactly what the old partitions of 4096 and 2048 add up to, so a
    // split that uses the whole disk must be accepted.
    const Outcome o = control(kDiskPartition, 0, 0, 0, 4000, 2144);
    EXPECT_EQ(o.status, Status::SavedNeedsReboot);
    // The status asks for a reboot, yet a read straight afterwards already lists the new
    // partitions.
    const STORAGEDEVICEINFO_CONFIG r = read();
    ASSERT_EQ(r.disks[0].partitionCount, 2);
    // The recording size becomes the first partition, read/write, and the picture size the second,
    // for snapshots.
    EXPECT_EQ(r.disks[0].partitions[0].kind, kDiskReadWrite);
    EXPECT_EQ(r.disks[0].partitions[0].totalMB, 4000);
    EXPECT_EQ(r.disks[0].partitions[1].kind, kDiskSnapshot);
    EXPECT_EQ(r.disks[0].partitions[1].totalMB, 2144);
    EXPECT_EQ(r.disks[0].partitions[1].freeMB, 2144);
}

TEST_F(WorldDisks, BadRequestsAreRefusedAndChangeNothing)
{
    struct Case
    {
        int action, disk, partition, kind, recordMB, pictureMB;
    };
    // Each row breaks one rule. The disk holds 6144 MB, so 5000 plus 2000 is too much, while -1
    // plus 1000 would fit as a sum and has to be refused for its sign.
    const Case cases[] = {
        {kDiskSetKind, 2, 0, 0, 0, 0},         // no third disk
        {kDiskSetKind, -1, 0, 0, 0, 0},        // negative disk
        {kDiskRecover, 1, 1, 0, 0, 0},         // the second disk has one partition
        {kDiskFormat, 0, -1, 0, 0, 0},         // negative partition
        {kDiskSetKind, 0, 0, 5, 0, 0},         // no such kind
        {7, 0, 0, 0, 0, 0},                    // no such action
        {kDiskPartition, 0, 0, 0, 5000, 2000}, // more than the disk holds
        {kDiskPartition, 0, 0, 0, -1, 1000},   // negative size
    };
    const STORAGEDEVICEINFO_CONFIG before = read();
    for (const Case& c : cases) {
        EXPECT_EQ(control(c.action, c.disk, c.partition, c.kind, c.recordMB, c.pictureMB).status,
                  Status::InvalidArgument)
            << "action " << c.action << " disk " << c.disk << " partition " << c.partition;
    }
    const STORAGEDEVICEINFO_CONFIG after = read();
    // Compares the bytes before the control block, which hold the disk list; the control block
    // itself is left out.
    EXPECT_EQ(std::memcmp(&before, &after, offsetof(STORAGEDEVICEINFO_CONFIG, control)), 0);
    // Sixteen bytes are fewer than a storage record, so the write must be refused by its length.
    const uint8_t shortRecord[16] = {};
    EXPECT_EQ(World::instance()
                  .setConfig(session, SENDRA_CMD_DISK_CONTROL, -1, shortRecord, sizeof shortRecord, 1000)
                  .status,
              Status::InvalidArgument);
    // None of the refused disk requests counts as a write, unlike a refused address change on a
    // recorder.
    EXPECT_EQ(World::instance().stats(1).configWrites, 0);
}

// Uses no fixture: both loads are meant to fail, so there is no world to log in to.
TEST(WorldDiskFile, MoreThanTheRecordHoldsIsRefused)
{
    std::string tooManyDisks = R"({"devices":[{"name":"A","address":"127.0.0.11","disks":[)";
    // Adds 17 disks, one over the limit, with a comma before each but the first so that the JSON
    // stays well formed and only the count can be refused.
    for (int i = 0; i < 17; ++i)
        tooManyDisks += std::string(i ? "," : "") + R"({"partitions":[{"totalMB":1}]})";
    tooManyDisks += "]}]}";
    std::string error;
    EXPECT_FALSE(World::instance().loadJson(tooManyDisks, {}, &error));
    // The message has to name the limit, which shows that the load failed for the number of disks
    // and not for another reason.
    EXPECT_NE(error.find("16 disks"), std::string::npos) << error;
    // Five empty partitions are one more than a disk may have.
    const char* tooManyPartitions =
        R"({"devices":[{"name":"A","address":"127.0.0.11","disks":[{"partitions":[{},{},{},{},{}]}]}]})";
    EXPECT_FALSE(World::instance().loadJson(tooManyPartitions, {}, &error));
    EXPECT_NE(error.find("4 partitions"), std::string::npos) << error;
}

} // namespace
} // namespace devsim::test
