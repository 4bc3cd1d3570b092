// A channel's picture records on a simulated device: the camera parameters with their unsorted
// shutter speeds and the device's clear fog and fish-eye abilities, the overlay record's titles,
// masks and flags beside its names, and an overlay save with a name the device cannot hold.
#include "platform/configrecords/CameraOverlay.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>
#include <memory>

using namespace devsim;
using namespace devsim::test;
using configrecords::CAMERA_PARAM_INFO;
using configrecords::OUTPUT_MODE_CONFIG_INFO;

namespace {

// The DVR has channels of both kinds and a short limit for names. The camera sets the picture
// abilities and "Plain" sets none, so it answers the defaults.
const char* kWorld = R"({"devices": [
    {"id": 1, "name": "DVR", "address": "127.0.0.41", "deviceType": 0, "analogChannels": 2,
     "digitalChannels": 1, "channelNameBytes": 10},
    {"id": 2, "name": "Camera", "address": "127.0.0.42", "clearFog": true, "fishEyeMount": 2},
    {"id": 3, "name": "Plain", "address": "127.0.0.43"}]})";

// A short answer is reported and yields an all-zero record, so callers can go on reading fields
// and the copy never runs past the bytes received.
template <typename Record> std::unique_ptr<Record> read(int session, int command, int channel)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(World::instance().getConfig(session, command, channel, sizeof(Record), &bytes, 1000).ok());
    auto r = std::make_unique<Record>();
    std::memset(r.get(), 0, sizeof(Record));
    EXPECT_GE(bytes.size(), sizeof(Record));
    if (bytes.size() >= sizeof(Record))
        std::memcpy(r.get(), bytes.data(), sizeof(Record));
    return r;
}

} // namespace

TEST(WorldPictureRecords, CameraRecordsOfferTheDevicesAbilitiesAndUnsortedSpeeds)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    // Camera parameters belong to one channel, here the first; the overlay record below is read
    // with -1 for the whole device.
    auto camera = read<CAMERA_PARAM_INFO>(loginTo("127.0.0.42", "admin", ""), SENDRA_CMD_CAMERA_PARAM, 0);
    EXPECT_EQ(camera->clearFogAbility, 1);
    // The world file has no key for this ability. Giving a fishEyeMount is enough to switch it on.
    EXPECT_EQ(camera->fishEyeAbility, 1);
    EXPECT_EQ(camera->fishEyeMount, 2);
    // Asserted first, because the speeds below mean something only if the count covers them.
    ASSERT_EQ(camera->exposureSpeedCount, 5);
    EXPECT_EQ(camera->exposureSpeeds[0], 20000u);
    EXPECT_EQ(camera->exposureSpeeds[1], 40000u);
    auto plain = read<CAMERA_PARAM_INFO>(loginTo("127.0.0.43", "admin", ""), SENDRA_CMD_CAMERA_PARAM, 0);
    EXPECT_EQ(plain->clearFogAbility, 0);
    EXPECT_EQ(plain->fishEyeAbility, 0);
}

TEST(WorldPictureRecords, OverlayRecordCarriesTitlesMasksAndFlags)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    auto o = read<OUTPUT_MODE_CONFIG_INFO>(loginTo("127.0.0.41", "admin", ""), SENDRA_CMD_DISPLAY, -1);
    EXPECT_EQ(o->analogChannelCount, 2);
    EXPECT_EQ(o->digitalChannelCount, 1);
    // Default names count from 1 while the array counts from 0, so index 1 is "CAM02".
    EXPECT_STREQ(o->channelNames[1], "CAM02");
    EXPECT_EQ(o->transparency, 200);
    EXPECT_EQ(o->recordStatusEnable, 1);
    // The first argument is the channel and the second picks the area: 0 is a mask,
    // kOverlayChannelTitle the title.
    EXPECT_EQ(o->area(1, configrecords::kOverlayChannelTitle)->enable, 1);
    EXPECT_EQ(o->area(0, 0)->enable, 1);
    EXPECT_EQ(o->area(2, 0)->enable, 0); // no mask on the digital channel
}

TEST(WorldPictureRecords, AnOverlaySaveWithANameTheDeviceCannotHoldIsRefused)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    World& w = World::instance();
    const int session = loginTo("127.0.0.41", "admin", "");
    auto o = read<OUTPUT_MODE_CONFIG_INFO>(session, SENDRA_CMD_DISPLAY, -1);
    // Copies the record as it stands at each call. It has to be called again after every change to
    // a name, and good and bad do not affect each other.
    auto bytes = [&] {
        const auto* p = reinterpret_cast<const uint8_t*>(o.get());
        return std::vector<uint8_t>(p, p + sizeof(OUTPUT_MODE_CONFIG_INFO));
    };
    std::strcpy(o->channelNames[0], "Gate");
    std::vector<uint8_t> good = bytes();
    EXPECT_TRUE(w.setConfig(session, SENDRA_CMD_DISPLAY, -1, good.data(), good.size(), 1000).ok());
    // Loading the world starts the count afresh, so this is exactly the one save above.
    EXPECT_EQ(w.stats(1).configWrites, 1);
    std::strcpy(o->channelNames[1], "ElevenBytes"); // one byte over the device's ten
    std::vector<uint8_t> bad = bytes();
    const Outcome refused = w.setConfig(session, SENDRA_CMD_DISPLAY, -1, bad.data(), bad.size(), 1000);
    EXPECT_EQ(refused.status, Status::Fault);
    EXPECT_EQ(refused.faultCode, -11404);
    // The refused save is not counted.
    EXPECT_EQ(w.stats(1).configWrites, 1);
    auto back = read<OUTPUT_MODE_CONFIG_INFO>(session, SENDRA_CMD_DISPLAY, -1);
    EXPECT_STREQ(back->channelNames[0], "Gate");
    // The device refuses the record as a whole: the long name is neither stored nor cut to ten
    // bytes, and the channel keeps its default name.
    EXPECT_STREQ(back->channelNames[1], "CAM02");
}
