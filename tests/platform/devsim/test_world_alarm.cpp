// The alarm records a device gives before anything was saved: built from its counts and offers,
// the IP camera's input only for a digital channel, and a saved record kept byte for byte.
#include "platform/configrecords/AlarmRecords.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>
#include <memory>

using namespace devsim;
using namespace devsim::test;

namespace {

// Loads a small device world, logs in to the hybrid recorder and checks the alarm records it
// answers, field by field. Device 1 has four analog channels, 0 to 3, then four digital ones, 4 to
// 7, and the channel indexes in the tests rest on that split. Reads go through the read helper,
// which takes a session, while stored records are looked up by device id. The camera's entry names
// no alarm counts, which makes it the case for a device without outputs.
const char* kWorld = R"({"devices": [
    {"id": 1, "name": "Hybrid", "address": "127.0.0.41", "deviceType": 1, "analogChannels": 4,
     "digitalChannels": 4, "alarmInputs": 4, "alarmOutputs": 3, "abilities": [7, 8, 10]},
    {"id": 2, "name": "Camera", "address": "127.0.0.42", "deviceType": 2}]})";

// The second read command is the local alarm input command plus 0x100. It answers with the same
// record type but fills the IPCAlarm part instead of LocalAlarm.
constexpr int kIpcRead = SENDRA_CMD_ALARM_IN + 0x100;

// Asks for exactly sizeof(Record) bytes and copies them only if that many came back. The checks
// are EXPECTs, so after a failed read the test goes on with a value-initialised record and its
// later checks fail too.
template <typename Record> std::unique_ptr<Record> read(int session, int command, int channel)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(World::instance().getConfig(session, command, channel, sizeof(Record), &bytes, 1000).ok());
    auto record = std::make_unique<Record>();
    EXPECT_EQ(bytes.size(), sizeof(Record));
    if (bytes.size() == sizeof(Record))
        std::memcpy(record.get(), bytes.data(), bytes.size());
    return record;
}

class WorldAlarmRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so no test works with a session
        // that was not opened.
        std::string error;
        ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
        hybrid = loginTo("127.0.0.41", "admin", "");
        ASSERT_GT(hybrid, 0);
    }
    // Session handle from the login, not the device id; configRecord takes the id, which is 1.
    int hybrid = 0;
};

} // namespace

TEST_F(WorldAlarmRecords, AlarmInputsFollowTheChannelAndTheKindAsked)
{
    auto local = read<ALARM_IN_CONFIG_INFO>(hybrid, SENDRA_CMD_ALARM_IN, 2);
    EXPECT_EQ(local->AlarmInNum, 4);
    EXPECT_EQ(local->AnalogChanNum, 4);
    EXPECT_EQ(local->DigitalChanNum, 4);
    EXPECT_EQ(local->AlarmOutNum, 3);
    EXPECT_EQ(local->HasAlarmType, 1);
    EXPECT_EQ(local->HasPTZ, 0); // not among the world's abilities
    EXPECT_EQ(local->HasRecord, 1);
    EXPECT_EQ(local->LocalAlarm.Enable, 1);
    // The default links an input to recording on its own channel: channel 2 was asked for, so mask
    // entry 2 is set.
    EXPECT_EQ(local->LocalAlarm.EventLink.RecordMask[2], 1);
    EXPECT_EQ(local->LocalAlarm.EventLink.RecordDelay, 10);
    EXPECT_EQ(local->LocalAlarm.EventLink.Period.Day[3][0].EndHour, 24);
    for (const ALARM_IN_CHANNEL& ipc : local->IPCAlarm)
        EXPECT_EQ(ipc.Enable, 0);

    // Channel 5 is the second digital one: its camera's input, and no local terminal beyond 4.
    auto ipc = read<ALARM_IN_CONFIG_INFO>(hybrid, kIpcRead, 5);
    // IPCAlarm counts digital channels only, so channel 5 less 4 analog ones is entry 1.
    // RecordMask keeps the device-wide number 5.
    EXPECT_EQ(ipc->IPCAlarm[1].Enable, 1);
    EXPECT_EQ(ipc->IPCAlarm[1].EventLink.RecordMask[5], 1);
    EXPECT_EQ(ipc->IPCAlarm[0].Enable, 0);
    EXPECT_EQ(ipc->LocalAlarm.Enable, 0);
}

TEST_F(WorldAlarmRecords, ASavedAlarmInputIsWhatBothKindsReadBack)
{
    std::vector<uint8_t> saved(SENDRA_SIZE_ALARM_IN);
    // The pattern takes 256 distinct values before it repeats, for example 3 at index 0, 255 at 36
    // and 6 at 37 after wrapping, so shifted or rebuilt bytes show up.
    for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = uint8_t(i * 7 + 3);
    ASSERT_TRUE(
        World::instance().setConfig(hybrid, SENDRA_CMD_ALARM_IN, 5, saved.data(), saved.size(), 1000).ok());
    EXPECT_EQ(World::instance().configRecord(1, SENDRA_CMD_ALARM_IN, 5), saved);
    // Unsaved, the two commands give different records for channel 5; once saved, both must return
    // the same bytes.
    for (int command : {int(SENDRA_CMD_ALARM_IN), kIpcRead}) {
        std::vector<uint8_t> back;
        ASSERT_TRUE(World::instance().getConfig(hybrid, command, 5, saved.size(), &back, 1000).ok());
        EXPECT_EQ(back, saved) << command;
    }
}

TEST_F(WorldAlarmRecords, OutputsExceptionsAndMaskingDescribeTheDevice)
{
    // Channel -1 goes with records that belong to the whole device rather than to one channel.
    auto out = read<ALARM_OUT_CONFIG_INFO>(hybrid, SENDRA_CMD_ALARM_OUT, -1);
    EXPECT_EQ(out->AlarmOutNum, 3);
    EXPECT_EQ(out->Output[0].Mode, 0);

    auto abnormal = read<ABNORMAL_ALARM_CONFIG_INFO>(hybrid, SENDRA_CMD_ABNORMAL_ALARM, -1);
    for (uint8_t offered : {abnormal->HasIPConflict, abnormal->HasNetAbort, abnormal->HasStorageFailure,
                            abnormal->HasStorageLowSpace, abnormal->HasStorageNotExist, abnormal->HasRecord,
                            abnormal->HasRecordChannels})
        EXPECT_EQ(offered, 1);
    EXPECT_EQ(abnormal->StorageLowSpace.LowerLimit, 10);
    // Channels 3 and 4 are the two sides of the analog/digital border: the default link records
    // the last analog channel but not the first digital one.
    EXPECT_EQ(abnormal->NetAbort.EventLink.RecordMask[3], 1);
    EXPECT_EQ(abnormal->NetAbort.EventLink.RecordMask[4], 0);

    auto masking = read<SHELTER_ALARM_CONFIG_INFO>(hybrid, SENDRA_CMD_SHELTER_ALARM, 1);
    // Only the sum is checked, 4 analog plus 4 digital, not how the two fields share it.
    EXPECT_EQ(masking->ChannelCountA + masking->ChannelCountB, 8);
    EXPECT_EQ(masking->AlarmOutNum, 3);
    EXPECT_EQ(masking->Sensitivity, 3);
    EXPECT_EQ(masking->Enable, 1);
    EXPECT_EQ(masking->EventLink.RecordMask[1], 1);

    const int camera = loginTo("127.0.0.42", "admin", "");
    auto none = read<ALARM_OUT_CONFIG_INFO>(camera, SENDRA_CMD_ALARM_OUT, -1);
    EXPECT_EQ(none->AlarmOutNum, 0);
}
