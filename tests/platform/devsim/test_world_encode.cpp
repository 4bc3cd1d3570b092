// The records a device gives the configuration pages before anything was saved: the ability bytes
// its world names, and its encode record filled from its channels and clips.
#include "platform/configrecords/Encode.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>

using namespace devsim;
using namespace devsim::test;

namespace {

// The recorder names its abilities and the camera names none, so one world shows both a given set
// and the usual one. The encode test expects resolution codes 14 and 3 for the camera's 1920x1080
// and 352x288 clips.
const char* kWorld = R"({"devices": [
    {"id": 1, "name": "Recorder", "address": "127.0.0.41", "deviceType": 3, "analogChannels": 0,
     "digitalChannels": 3, "abilities": [7, 119]},
    {"id": 2, "name": "Camera", "address": "127.0.0.42", "deviceType": 2,
     "streams": {"main": "main-1920x1080.h264", "sub": "sub-352x288.h264"}}]})";

// Reads a record of the whole device, channel -1. A failed read is reported but does not stop the
// test, so callers check the size before they index or copy.
std::vector<uint8_t> read(int session, int command, size_t size)
{
    std::vector<uint8_t> record;
    EXPECT_TRUE(World::instance().getConfig(session, command, -1, size, &record, 1000).ok());
    return record;
}

} // namespace

TEST(WorldConfigDefaults, AbilitiesAreTheWorldsOrTheUsualSet)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    const std::vector<uint8_t> recorder =
        read(loginTo("127.0.0.41", "admin", ""), SENDRA_CMD_SYSTEM_FUNCTION, 150);
    ASSERT_EQ(recorder.size(), 150u);
    // Each byte is the flag of the ability with that number: bytes 7 and 119 are 1, the other 148
    // are 0.
    for (size_t byte = 0; byte < 150; ++byte)
        EXPECT_EQ(recorder[byte], byte == 7 || byte == 119 ? 1 : 0) << byte;
    const std::vector<uint8_t> camera =
        read(loginTo("127.0.0.42", "admin", ""), SENDRA_CMD_SYSTEM_FUNCTION, 150);
    ASSERT_EQ(camera.size(), 150u);
    // Bytes 2 and 74 belong to the usual set. Byte 119 stays 0 because only the recorder names it.
    EXPECT_EQ(camera[2], 1);
    EXPECT_EQ(camera[74], 1);
    EXPECT_EQ(camera[119], 0);

    // The record has bytes 0 to 149, so ability 150 is one past the end and the whole load fails.
    EXPECT_FALSE(World::instance().loadJson(
        R"({"devices": [{"name": "Bad", "address": "127.0.0.41", "abilities": [150]}]})", {}, &error));
}

TEST(WorldConfigDefaults, TheEncodeRecordDescribesTheChannels)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    // One buffer serves both devices. Each copy below overwrites all of it, so no camera value is
    // left when the recorder is checked.
    auto record = std::make_unique<configrecords::ENCODE_CONFIG_INFO>();
    const std::vector<uint8_t> bytes = read(loginTo("127.0.0.42", "admin", ""), SENDRA_CMD_ENCODE,
                                            sizeof(configrecords::ENCODE_CONFIG_INFO));
    ASSERT_EQ(bytes.size(), sizeof *record);
    std::memcpy(record.get(), bytes.data(), bytes.size());
    EXPECT_EQ(record->channelCount, 1);
    EXPECT_EQ(record->mainFpsMax, 25);
    EXPECT_EQ(record->videoStandard, 0);
    const configrecords::StreamEncodeBlock& main = record->channels[0].main;
    EXPECT_EQ(main.format.resolution, 14); // 1080P
    EXPECT_EQ(main.format.compression, 7);
    EXPECT_EQ(main.videoEnable, 1);
    EXPECT_EQ(record->channels[0].extra.format.resolution, 3); // CIF
    // Power for the 1080P main stream and a D1 extra stream at 25.
    EXPECT_EQ(record->totalEncodePower, (2073600u + 405504u) * 25u);
    // 0x81B has bits 0, 1, 3, 4 and 11 set.
    EXPECT_EQ(record->extraResolutionMask[0][14], 0x81Bu);
    EXPECT_EQ(record->mainResolutionEnable[14], 1);
    EXPECT_EQ(record->extraResolutionEnable[3], 1);
    EXPECT_EQ(record->mainCompressionEnable[8], 1);
    EXPECT_EQ(record->profileMask, 6u);
    EXPECT_EQ(record->profilePerChannel, 1);
    EXPECT_EQ(record->profiles[0].profileIndex, 3);
    EXPECT_EQ(record->snapResolutionMask, 0x1Fu);

    const std::vector<uint8_t> recorder = read(loginTo("127.0.0.41", "admin", ""), SENDRA_CMD_ENCODE,
                                               sizeof(configrecords::ENCODE_CONFIG_INFO));
    ASSERT_EQ(recorder.size(), sizeof *record);
    std::memcpy(record.get(), recorder.data(), recorder.size());
    // No analog and three digital channels make three, so index 2 is the last channel in use and
    // index 3 must stay disabled.
    EXPECT_EQ(record->channelCount, 3);
    EXPECT_EQ(record->profilePerChannel, 0);
    EXPECT_EQ(record->channels[2].main.videoEnable, 1);
    EXPECT_EQ(record->channels[3].main.videoEnable, 0);
}
