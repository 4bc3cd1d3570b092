// A recorder's digital channel records: the channel table fed by the cameras on its network, the
// two searches of that network, the address change of a camera on it and the channel states.
#include "platform/configrecords/Channels.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>
#include <memory>

using namespace devsim;
using namespace devsim::test;
using namespace configrecords;

namespace {

// Builds a recorder with a camera network and checks that its channel table, searches, address
// change and channel states agree with those cameras. The order of networkCameras sets the order
// of the digital channels, so Cam A feeds the first. Each camera covers a case: Cam A has a
// password, Cam B another vendor, Cam C is unreachable, id 9 does not exist, and Elsewhere exists
// but is not on the recorder's network. Tests that write do so through the recorder's session and
// then read the effect back from the world.
const char* kWorld = R"({"devices": [
    {"id": 1, "name": "Recorder", "address": "127.0.0.41", "deviceType": 3, "analogChannels": 2,
     "digitalChannels": 4, "networkCameras": [2, 3, 4, 9]},
    {"id": 2, "name": "Cam A", "address": "127.0.0.42", "mac": "00:12:31:f0:00:02",
     "users": [{"name": "admin", "password": "a1"}]},
    {"id": 3, "name": "Cam B", "vendor": 1, "address": "127.0.0.43", "mac": "00:12:31:f0:00:03"},
    {"id": 4, "name": "Cam C", "address": "127.0.0.44", "reachable": false, "mac": "00:12:31:f0:00:04"},
    {"id": 5, "name": "Elsewhere", "address": "127.0.0.45"}]})";

// Zeroes the record, then copies the smaller of the two sizes, so a short answer leaves a zero
// tail and a long one is cut. The channel argument defaults to -1 for device-wide records; the
// protocol search uses it to pass the protocol.
template <typename Record> std::unique_ptr<Record> read(int session, int command, int channel = -1)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(World::instance().getConfig(session, command, channel, sizeof(Record), &bytes, 1000).ok());
    auto record = std::make_unique<Record>();
    std::memset(record.get(), 0, sizeof(Record));
    std::memcpy(record.get(), bytes.data(), std::min(bytes.size(), sizeof(Record)));
    return record;
}

class WorldChannels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world is loaded again before each test because some tests change it: one moves Cam A
        // to another address, another saves a new channel table.
        std::string error;
        ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
        session = loginTo("127.0.0.41", "admin", "");
        ASSERT_GT(session, 0);
    }
    int session = 0;
};

} // namespace

TEST_F(WorldChannels, TheChannelTableIsFedByTheCamerasOnTheNetwork)
{
    auto r = read<DIGIT_CHANNEL_CONFIG_INFO>(session, SENDRA_CMD_DIGITAL_CHANNEL);
    EXPECT_EQ(r->channelCount, 4);
    // Digital channels are numbered after the two analog ones, so table entry 0 is device channel
    // 2.
    EXPECT_EQ(r->channelOffset, 2);
    EXPECT_STREQ(r->channels[0].sources[0].address, "127.0.0.42");
    // The source carries the account from the camera's users list, which is what the recorder logs
    // in with.
    EXPECT_STREQ(r->channels[0].sources[0].password, "a1");
    // Cam B's vendor value 1 comes through as the source's protocol.
    EXPECT_EQ(r->channels[1].sources[0].protocol, 1);
    // An unreachable camera still gets its table entry; only the channel state shows that it does
    // not answer.
    EXPECT_STREQ(r->channels[2].sources[0].address, "127.0.0.44");
    EXPECT_EQ(r->channels[0].selectedSource, 1);
    // Camera 9 is no device of the world: nothing feeds the fourth channel.
    EXPECT_EQ(r->channels[3].sources[0].address[0], 0);
    EXPECT_EQ(r->channels[3].enabled, 0);

    auto info = read<DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO>(session, SENDRA_CMD_DIGITAL_REMOTE);
    EXPECT_STREQ(info->identification, "SIM-NVR-4");
    EXPECT_EQ(info->searchByProtocol, 1);
    const uint8_t own[4] = {127, 0, 0, 41};
    // The address is four raw bytes in dotted order, not text, so it is compared with memcmp.
    EXPECT_EQ(std::memcmp(info->address, own, 4), 0);
}

TEST_F(WorldChannels, TheSearchesFindTheNetworkByProtocol)
{
    std::vector<uint8_t> local;
    ASSERT_TRUE(World::instance().getConfig(session, SENDRA_CMD_LOCAL_SEARCH, -1, 102404, &local, 1000).ok());
    ASSERT_GE(local.size(), size_t(kLocalSearchBytes));
    // The answer has no header: the camera records lie back to back from the first byte.
    const auto* nets = reinterpret_cast<const SDK_CONFIG_NET_COMMON*>(local.data());
    EXPECT_STREQ(nets[0].name, "Cam A");
    EXPECT_STREQ(nets[2].mac, "00:12:31:f0:00:04");
    // A record takes 144 bytes, so three cameras end at byte 432 and the rest must be zero. A
    // record for Elsewhere or for the missing id 9 would show up here.
    for (size_t i = 3 * 144; i < size_t(kLocalSearchBytes); ++i)
        ASSERT_EQ(local[i], 0) << i;

    struct Case
    {
        int32_t protocol;
        std::vector<std::string> names;
        std::vector<int32_t> kinds;
    };
    // The same camera can have a different kind per search: Cam A is 0 by its own protocol and 2
    // by MAC. Cam C, the unreachable one, gives 128 where Cam A gives 0. Protocol 7 matches
    // nothing and must still succeed with an empty list.
    const Case cases[] = {
        {SearchOwnProtocol, {"Cam A", "Cam C"}, {0, 128}},
        {SearchOnvif, {"Cam B"}, {1}},
        {SearchMac, {"Cam A", "Cam B", "Cam C"}, {2, 2, 2}},
        {SearchAll, {"Cam A", "Cam B", "Cam C"}, {0, 1, 128}},
        {7, {}, {}},
    };
    for (const Case& c : cases) {
        auto list = read<SDK_NetDevList>(session, SENDRA_CMD_PROTOCOL_SEARCH, c.protocol);
        // This must be fatal, since the loop below indexes the list by the expected names.
        ASSERT_EQ(list->count, int32_t(c.names.size())) << c.protocol;
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_STREQ(list->devices[i].net.name, c.names[i].c_str()) << c.protocol;
            EXPECT_EQ(list->devices[i].kind, c.kinds[i]) << c.protocol;
            EXPECT_EQ(list->devices[i].devicePort, 34567);
        }
    }
}

TEST_F(WorldChannels, AnAddressChangeNeedsTheCamerasAccount)
{
    auto request = std::make_unique<SDK_IPSetCfg>();
    std::memset(request.get(), 0, sizeof *request);
    // The MAC picks the camera to change, because the request goes to the recorder's session and
    // the address field already holds the new address.
    std::strcpy(request->net.mac, "00:12:31:f0:00:02");
    const uint8_t address[4] = {127, 0, 0, 52}, mask[4] = {255, 0, 0, 0};
    std::memcpy(request->net.address, address, 4);
    std::memcpy(request->net.mask, mask, 4);
    std::strcpy(request->userName, "admin");
    std::strcpy(request->password, "wrong");
    request->one = 1;
    const int before = World::instance().stats(1).configWrites;
    // The lambda captures the request by reference, so the second call sends the corrected
    // password without rebuilding anything.
    auto save = [&] {
        return World::instance().setConfig(session, SENDRA_CMD_MODIFY_NET, -1,
                                           reinterpret_cast<const uint8_t*>(request.get()), sizeof *request,
                                           1000);
    };
    EXPECT_FALSE(save().ok());
    // findDevice gives 0 when no device has the address, so the refused request has not moved the
    // camera.
    EXPECT_EQ(World::instance().findDevice("127.0.0.52"), 0);
    std::strcpy(request->password, "a1");
    EXPECT_TRUE(save().ok());
    EXPECT_EQ(World::instance().findDevice("127.0.0.52"), 2);
    EXPECT_GT(loginTo("127.0.0.52", "admin", "a1"), 0);
    // Both attempts count as writes on the recorder, the refused one included, hence plus 2.
    EXPECT_EQ(World::instance().stats(1).configWrites, before + 2);
    // The kept request holds no password.
    const std::vector<uint8_t> kept = World::instance().configRecord(1, SENDRA_CMD_MODIFY_NET, -1);
    ASSERT_EQ(kept.size(), sizeof *request);
    EXPECT_EQ(kept[184], 0);
    // The user name is still in the kept request, 'a' being the start of "admin", so only the
    // password at byte 184 was blanked and not the whole record.
    EXPECT_EQ(kept[152], 'a');
}

TEST_F(WorldChannels, ChannelStatesFollowTheirSources)
{
    auto states = read<SDK_NetDecorderChnStatusAll>(session, SENDRA_CMD_DECODER_STATE);
    // The name uses the device-wide number counted from one: offset 2 plus index 0 plus 1 gives
    // D03.
    EXPECT_STREQ(states->channels[0].name, "D03");
    EXPECT_STREQ(states->channels[0].state, "Connected");
    EXPECT_STREQ(states->channels[0].maxResolution, "1920x1080");
    EXPECT_STREQ(states->channels[1].state, "Connected");
    // Cam C is unreachable, so its channel has a source but no connection and reports a size of
    // 0x0.
    EXPECT_STREQ(states->channels[2].state, "NoConnect");
    EXPECT_STREQ(states->channels[2].currentResolution, "0x0");
    // The fourth channel has no source at all, which is a different state from a source that does
    // not answer.
    EXPECT_STREQ(states->channels[3].state, "None");
    // The recorder has four digital channels, so entries from index 4 on are left empty.
    EXPECT_EQ(states->channels[4].name[0], 0);

    // A saved table is what the states follow.
    auto table = read<DIGIT_CHANNEL_CONFIG_INFO>(session, SENDRA_CMD_DIGITAL_CHANNEL);
    // Only the password differs from the table just read, so the changed state below can come from
    // nothing else. Cam A's real password is "a1".
    std::strcpy(table->channels[0].sources[0].password, "nope");
    ASSERT_TRUE(World::instance()
                    .setConfig(session, SENDRA_CMD_DIGITAL_CHANNEL, -1,
                               reinterpret_cast<const uint8_t*>(table.get()), sizeof *table, 1000)
                    .ok());
    EXPECT_STREQ(read<SDK_NetDecorderChnStatusAll>(session, SENDRA_CMD_DECODER_STATE)->channels[0].state,
                 "LoginFailed");

    auto modes = read<CHANNEL_MODE_CONFIG>(session, SENDRA_CMD_CHANNEL_MODE);
    EXPECT_EQ(modes->modeCount, 3);
    EXPECT_EQ(modes->modes[0].counts[3], 4);
}
