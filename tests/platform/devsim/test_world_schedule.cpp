// The per-channel schedule records of a simulated device: what a channel answers before anybody
// saved, that a save is kept for its own channel only, and that a channel the device lacks is
// refused.
#include "platform/configrecords/RecordSchedule.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>

using namespace devsim;
using namespace devsim::test;
using namespace configrecords;

namespace {

// Returns the outcome instead of checking it, so the same helper serves the refusals. The record
// is cleared even when the read fails, so callers may pass an uninitialised one and never see
// stray bytes.
template <typename Record> Outcome read(int session, int command, int channel, Record* r)
{
    std::vector<uint8_t> bytes;
    const Outcome o = World::instance().getConfig(session, command, channel, sizeof(Record), &bytes, 1000);
    std::memset(r, 0, sizeof *r);
    if (o.ok()) {
        EXPECT_EQ(bytes.size(), sizeof *r);
        std::memcpy(r, bytes.data(), std::min(bytes.size(), sizeof *r));
    }
    return o;
}

template <typename Record> Outcome save(int session, int command, int channel, const Record& r)
{
    return World::instance().setConfig(session, command, channel, reinterpret_cast<const uint8_t*>(&r),
                                       sizeof r, 1000);
}

// The whole day is one section from 0:00 to 24:00. An end hour of 24 is what sets it apart from an
// unused section, which ends at 0. Flags and sections share their indexes, so flags[day][0]
// belongs to sections[day][0].
void expectAllDayInFirstSection(const SDK_WeekSchedule& week)
{
    for (int day = 0; day < kScheduleDays; ++day) {
        const SDK_TimeSection& first = week.sections[day][0];
        EXPECT_EQ(first.beginHour, 0) << day;
        EXPECT_EQ(first.beginMinute, 0) << day;
        EXPECT_EQ(first.endHour, 24) << day;
        EXPECT_EQ(first.endMinute, 0) << day;
        EXPECT_EQ(week.flags[day][0], kSectionGeneral) << day;
        // Every later section of the day must be unused, with no flag left on.
        for (int s = 1; s < kScheduleSections; ++s) {
            EXPECT_EQ(week.sections[day][s].endHour, 0);
            EXPECT_EQ(week.flags[day][s], 0);
        }
    }
}

} // namespace

TEST(WorldScheduleRecords, EveryChannelRecordsAndSnapsAllDayUntilSaved)
{
    loadTestWorld();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    ASSERT_GT(session, 0);
    // Both channels of the device; neither has a stored record yet.
    for (int channel : {0, 1}) {
        RECORDSETTING_CONFIG record;
        ASSERT_TRUE(read(session, SENDRA_CMD_RECORD, channel, &record).ok());
        EXPECT_EQ(record.showAlarm, 1);
        EXPECT_EQ(record.showSD, 1);
        EXPECT_EQ(record.showUSB, 1);
        EXPECT_EQ(record.recordMinutes, 60);
        EXPECT_EQ(record.preRecordSeconds, 5);
        EXPECT_EQ(record.mode, kScheduleAuto);
        expectAllDayInFirstSection(record.schedule);

        SDK_SnapshotConfig snap;
        ASSERT_TRUE(read(session, SENDRA_CMD_SNAPSHOT, channel, &snap).ok());
        EXPECT_EQ(snap.preSnapPictures, 1);
        EXPECT_EQ(snap.mode, kScheduleAuto);
        // Snapshots use the same week type as recording, so one check covers both.
        expectAllDayInFirstSection(snap.schedule);
    }
}

TEST(WorldScheduleRecords, ASaveIsKeptForItsChannelOnly)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    RECORDSETTING_CONFIG record;
    // Starts from the default answer, so the fields changed below are the only differences from
    // channel 0.
    ASSERT_TRUE(read(session, SENDRA_CMD_RECORD, 1, &record).ok());
    record.mode = kScheduleManual;
    // Day 2 now runs from 8:00 to 24:00 and reacts to detection instead of recording in general.
    record.schedule.sections[2][0].beginHour = 8;
    record.schedule.flags[2][0] = kSectionDetect;
    // Compared as a difference, so the test does not depend on where the count starts.
    const int writes = w.stats(1).configWrites;
    ASSERT_TRUE(save(session, SENDRA_CMD_RECORD, 1, record).ok());
    EXPECT_EQ(w.stats(1).configWrites, writes + 1);

    RECORDSETTING_CONFIG back;
    ASSERT_TRUE(read(session, SENDRA_CMD_RECORD, 1, &back).ok());
    // Compares all bytes, padding included. That works because both records were filled by copying
    // whole answers, and the save sent the whole struct.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof back), 0);
    // The first argument is the device id, the last one the channel; both happen to be 1.
    EXPECT_EQ(w.configRecord(1, SENDRA_CMD_RECORD, 1).size(), sizeof record);
    RECORDSETTING_CONFIG other;
    ASSERT_TRUE(read(session, SENDRA_CMD_RECORD, 0, &other).ok());
    EXPECT_EQ(other.mode, kScheduleAuto);
    EXPECT_EQ(other.schedule.sections[2][0].beginHour, 0);
    // Reading channel 0 answered a default without storing it, so there is still no record.
    EXPECT_TRUE(w.configRecord(1, SENDRA_CMD_RECORD, 0).empty());
    // The snapshot settings of the same channel are a record of their own.
    SDK_SnapshotConfig snap;
    ASSERT_TRUE(read(session, SENDRA_CMD_SNAPSHOT, 1, &snap).ok());
    EXPECT_EQ(snap.mode, kScheduleAuto);
}

TEST(WorldScheduleRecords, AChannelTheDeviceLacksIsRefused)
{
    loadTestWorld();
    World& w = World::instance();
    const int session = loginTo("127.0.0.11", "admin", "secret"); // two channels
    const int writes = w.stats(1).configWrites;
    // Two commands with three channels each give six reads and six saves, all to be refused.
    for (int command : {SENDRA_CMD_RECORD, SENDRA_CMD_SNAPSHOT}) {
        // -1 stands for the whole device elsewhere but is no channel here, 2 is the first number
        // past channels 0 and 1, and 64 lies far beyond them.
        for (int channel : {-1, 2, 64}) {
            RECORDSETTING_CONFIG record;
            EXPECT_EQ(read(session, command, channel, &record).status, Status::InvalidArgument)
                << command << " " << channel;
            std::memset(&record, 0, sizeof record);
            EXPECT_EQ(save(session, command, channel, record).status, Status::InvalidArgument)
                << command << " " << channel;
            // The refused save must leave nothing behind under the bad channel number either.
            EXPECT_TRUE(w.configRecord(1, command, channel).empty());
        }
    }
    // Taken over all six saves, so a single one that got through would show.
    EXPECT_EQ(w.stats(1).configWrites, writes);
}
