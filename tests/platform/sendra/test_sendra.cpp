// The configuration library reaches a device only through the callbacks of its session: what it
// asks for, what it makes of the answers, and what it does without a session.
#include "platform/configrecords/Encode.h"
#include "platform/sendra/Sendra.h"
#include "platform/sendra/SendraWire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A device behind the callbacks: records by (command, channel), a result to answer with, and
// the calls it saw.
struct FakeDevice
{
    // Commands that concern the whole device are stored under channel -1.
    std::map<std::pair<int, int>, std::vector<uint8_t>> records;
    // Returned by both callbacks. onGet treats 0 and below as a refusal and hands out no data;
    // onSave refuses only below 0.
    int32_t answer = 1;
    std::vector<std::pair<int, int>> gets;  // command, channel
    std::vector<std::pair<int, int>> saves; // command, length
};

// The read callback given to Sendra_init. A record that does not exist is answered as success with
// length 0, not as an error.
int32_t onGet(int32_t command, int32_t channel, void* buffer, int32_t length, void* user, int32_t* out)
{
    auto* d = static_cast<FakeDevice*>(user);
    // Noted before the answer is decided, so refused reads are counted too.
    d->gets.emplace_back(command, channel);
    if (d->answer <= 0)
        return d->answer;
    const auto it = d->records.find({command, channel});
    int32_t n = 0;
    if (it != d->records.end()) {
        // Never copies more than the caller has room for. A record shorter than that leaves the
        // rest of the buffer as it was, which several tests rely on.
        n = std::min<int32_t>(length, int32_t(it->second.size()));
        std::memcpy(buffer, it->second.data(), size_t(n));
    }
    if (out)
        *out = n;
    return d->answer;
}

// The save callback. It replaces the whole stored record, so a later read of the same command and
// channel returns what was saved.
int32_t onSave(int32_t command, int32_t channel, void* buffer, int32_t length, void* user)
{
    auto* d = static_cast<FakeDevice*>(user);
    d->saves.emplace_back(command, length);
    if (d->answer < 0)
        return d->answer;
    const auto* b = static_cast<const uint8_t*>(buffer);
    d->records[{command, channel}] = std::vector<uint8_t>(b, b + length);
    return d->answer;
}

// Opens one session on a fresh fake device for each test. Tests set up m_device first, call the
// library, then look at what reached the callbacks.
class SendraTest : public ::testing::Test
{
protected:
    // The session id, which library calls take as their last argument to find the callbacks.
    static constexpr int32_t kDevice = 77;
    void SetUp() override { ASSERT_EQ(Sendra_init(&onGet, &onSave, &m_device, kDevice), SENDRA_OK); }
    // The library holds a pointer to m_device, so the session must be closed before the fixture is
    // destroyed.
    void TearDown() override { Sendra_UnInit(kDevice); }
    FakeDevice m_device;
};

TEST_F(SendraTest, AReadAsksForItsCommandAndChannel)
{
    // Only three bytes are stored, so bytes 0 to 2 of the record are overwritten and byte 3 keeps
    // its 0xEE.
    m_device.records[{SENDRA_CMD_MOTION_ALARM, 3}] = {9, 8, 7};
    std::vector<uint8_t> record(SENDRA_SIZE_MOTION_ALARM, 0xEE);
    EXPECT_EQ(Sendra_GetMotionAlarmConfigInfo(record.data(), 3, kDevice), SENDRA_OK);
    ASSERT_EQ(m_device.gets.size(), 1u);
    EXPECT_EQ(m_device.gets[0], std::make_pair(SENDRA_CMD_MOTION_ALARM, 3));
    EXPECT_EQ(record[0], 9);
    EXPECT_EQ(record[2], 7);
    EXPECT_EQ(record[3], 0xEE) << "what the answer does not cover stays as the caller left it";
}

TEST_F(SendraTest, RefusalsOfTheCallbacksBecomeDeviceCodes)
{
    struct Case
    {
        int32_t answer;
        int32_t expected;
    };
    // Positive answers become SENDRA_OK, while 0 and -3 both become "not logged in". The code
    // -11200 reaches the caller unchanged.
    const Case cases[] = {
        {1, SENDRA_OK},
        {0, SENDRA_ERR_NOT_LOGGED_IN},  // no device, no login
        {-3, SENDRA_ERR_NOT_LOGGED_IN}, // the save callback's own refusals
        {-11200, -11200},               // the device's code passes
    };
    std::vector<uint8_t> record(SENDRA_SIZE_GENERAL);
    for (const Case& c : cases) {
        m_device.answer = c.answer;
        EXPECT_EQ(Sendra_GetGeneralConfigInfo(record.data(), kDevice), c.expected) << c.answer;
        // A save callback answers 0 for "no connector": that is no success either.
        EXPECT_EQ(Sendra_SaveGeneralConfigInfo(record.data(), kDevice), c.expected) << c.answer;
    }
}

TEST_F(SendraTest, NetServicesUseTheirSubKindsAndSizes)
{
    // One buffer serves all the sub-kinds here and is as large as the biggest record sent, 2104
    // bytes.
    std::vector<char> record(2104, 1);
    EXPECT_EQ(Sendra_SaveNetServiceConfigInfo(record.data(), -1004, kDevice), SENDRA_OK);
    EXPECT_EQ(Sendra_SaveNetServiceConfigInfo(record.data(), 19, kDevice), SENDRA_OK);
    EXPECT_EQ(Sendra_GetNetServiceConfigInfo(record.data(), 7, kDevice), SENDRA_ERR_NOT_SUPPORTED)
        << "a sub-kind the device does not know";
    ASSERT_EQ(m_device.saves.size(), 2u);
    // The sub-kind is added to the base command, also when negative: -1004 gives the base less
    // 1004.
    EXPECT_EQ(m_device.saves[0], std::make_pair(SENDRA_CMD_NET_SERVICE - 1004, 2104));
    // The length follows from the sub-kind, not from the buffer: sub-kind 19 sends 412 of the 2104
    // bytes.
    EXPECT_EQ(m_device.saves[1], std::make_pair(SENDRA_CMD_NET_SERVICE + 19, 412));
}

TEST_F(SendraTest, NetCommonCarriesTheRtspServiceInItsLastBlock)
{
    // Two records on the device make up the one answer: the common record fills the buffer with
    // 0x11, then the service record is laid over it from SENDRA_OFFSET_NET_RTSP on.
    m_device.records[{SENDRA_CMD_NET_COMMON, -1}] = std::vector<uint8_t>(SENDRA_SIZE_NET_COMMON, 0x11);
    m_device.records[{SENDRA_CMD_NET_SERVICE + 19, -1}] = {0x01, 0x02};
    std::vector<uint8_t> record(SENDRA_SIZE_NET_COMMON);
    EXPECT_EQ(Sendra_GetNetCommonConfigInfo(record.data(), kDevice), SENDRA_OK);
    // The last byte before the block still comes from the common record, so the overlay starts
    // exactly at its offset.
    EXPECT_EQ(record[SENDRA_OFFSET_NET_RTSP - 1], 0x11);
    EXPECT_EQ(record[SENDRA_OFFSET_NET_RTSP], 0x01);
    EXPECT_EQ(record[SENDRA_OFFSET_NET_RTSP + 1], 0x02);
    EXPECT_EQ(record[SENDRA_OFFSET_NET_RTSP + 2], 0x11) << "beyond the service's answer the record is kept";
}

TEST_F(SendraTest, ChannelNamesComeFromTheDisplayRecord)
{
    // The record stops 70 bytes into the names: all 64 bytes of the first and six of the second.
    // The call has to cope with an answer shorter than the full list.
    std::vector<uint8_t> display(SENDRA_OFFSET_CHANNEL_NAMES + 70, 0);
    // Names lie 64 bytes apart, so this is the second one. Its terminator comes from the zeros
    // already in the record.
    std::memcpy(display.data() + SENDRA_OFFSET_CHANNEL_NAMES + 64, "Gate", 4);
    m_device.records[{SENDRA_CMD_DISPLAY, -1}] = display;
    std::vector<char> names(SENDRA_SIZE_CHANNEL_NAMES, 'x');
    EXPECT_EQ(Sendra_GetChannelName(names.data(), kDevice), SENDRA_OK);
    EXPECT_STREQ(names.data() + 64, "Gate");
    // The first name is empty in the record, so the 'x' has to be overwritten by a zero.
    EXPECT_EQ(names[0], '\0');
}

TEST_F(SendraTest, UserDeletionSendsTheNameTerminated)
{
    const std::string longName(40, 'u');
    EXPECT_EQ(Sendra_DeleteUserInfo(longName.c_str(), kDevice), SENDRA_OK);
    // If nothing had been saved, the lookup would create an empty record and the size check below
    // would stop the test.
    const std::vector<uint8_t>& sent = m_device.records[{SENDRA_CMD_USER_DELETE, -1}];
    ASSERT_EQ(sent.size(), size_t(SENDRA_SIZE_NAME));
    // The record has a fixed size and its last byte is zero even for a name of 40 characters.
    EXPECT_EQ(sent[SENDRA_SIZE_NAME - 1], 0);
    EXPECT_EQ(Sendra_DeleteUserInfo(nullptr, kDevice), SENDRA_ERR_INVALID_PARAM);
}

TEST_F(SendraTest, BitRateSuggestionsGrowWithThePicture)
{
    std::vector<uint8_t> encode(SENDRA_SIZE_ENCODE, 0);
    int32_t small[32] = {};
    int32_t large[32] = {};
    // The values go by position. The two formats differ only in the second, the picture size, and
    // the sixth, the bit rate.
    SendraVideoFormat cif{{7, 3, 1, 4, 25, 512, 2}};
    SendraVideoFormat fullHd{{7, 14, 1, 4, 25, 4096, 2}};
    // The answer's status is the stream's rate in the record: none in an empty record.
    EXPECT_EQ(Sendra_FrameChange(encode.data(), 0, cif, 1, small, kDevice), 0);
    EXPECT_EQ(Sendra_FrameChange(encode.data(), 0, fullHd, 0, large, kDevice), 0);
    // Six suggestions are filled, each larger than the one before and larger for the bigger
    // picture at the same step.
    for (int i = 0; i < 6; ++i) {
        EXPECT_GT(small[i], 0);
        EXPECT_GT(large[i], small[i]) << i;
        if (i > 0) {
            EXPECT_GT(small[i], small[i - 1]) << "rising steps";
        }
    }
    EXPECT_EQ(small[6], 0) << "the caller marks the answer itself";
    EXPECT_TRUE(m_device.gets.empty()) << "computed without asking the device";
}

TEST_F(SendraTest, SuggestionsFollowTheQualityAndAnswerTheCurrentRate)
{
    auto record = std::make_unique<configrecords::ENCODE_CONFIG_INFO>();
    // A reference into the record, so the change of quality below is seen by the next call without
    // writing it back.
    configrecords::SDK_VIDEO_FORMAT& extra = record->channels[2].extra.format;
    // The fourth value is the quality, the fifth the frame rate and the sixth the bit rate of 640
    // that the calls return.
    extra = {7, 3, 0, 1, 25, 640, 2};
    int32_t worst[32] = {};
    int32_t best[32] = {};
    // Channel 2, and the 1 picks its extra stream, the one filled in above.
    EXPECT_EQ(Sendra_GetCodeStreamValue(record.get(), 2, 1, worst, kDevice), 640) << "the stream's rate";
    extra.quality = 6;
    EXPECT_EQ(Sendra_GetCodeStreamValue(record.get(), 2, 1, best, kDevice), 640);
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(best[i], worst[i]) << i;
    // A frame-rate change answers from the format it is given, with the record's rate.
    int32_t slow[32] = {};
    // Same picture and quality as the record now has, but 5 frames a second instead of 25, so the
    // suggestion has to drop.
    SendraVideoFormat fiveFps{{7, 3, 0, 6, 5, 640, 2}};
    EXPECT_EQ(Sendra_FrameChange(record.get(), 2, fiveFps, 1, slow, kDevice), 640);
    EXPECT_LT(slow[3], best[3]);
    // No channel record past the 64: no rate.
    EXPECT_EQ(Sendra_GetCodeStreamValue(record.get(), 64, 1, worst, kDevice), 0);
}

TEST_F(SendraTest, TheDiskReadCoversEightDisksAndTheControlTheWholeRecord)
{
    // The device holds more than the disk read asks for, and onGet cuts its answer to the length
    // requested. The byte after SENDRA_SIZE_DISK_INFO therefore shows how much was asked.
    m_device.records[{SENDRA_CMD_DISK_INFO, -1}] = std::vector<uint8_t>(SENDRA_SIZE_DISK_CONTROL, 0x11);
    std::vector<uint8_t> record(SENDRA_SIZE_DISK_CONTROL, 0);
    EXPECT_EQ(Sendra_GetDiskInfo(record.data(), kDevice), SENDRA_OK);
    EXPECT_EQ(record[SENDRA_SIZE_DISK_INFO - 1], 0x11);
    EXPECT_EQ(record[SENDRA_SIZE_DISK_INFO], 0) << "past the disk read nothing is written";
    // A mark in the last byte proves that the save carries the record to its very end.
    record[SENDRA_SIZE_DISK_CONTROL - 1] = 7;
    EXPECT_EQ(Sendra_SetDiskCtlInfo(record.data(), kDevice), SENDRA_OK);
    ASSERT_EQ(m_device.saves.size(), 1u);
    EXPECT_EQ(m_device.saves[0], std::make_pair(SENDRA_CMD_DISK_CONTROL, SENDRA_SIZE_DISK_CONTROL));
    EXPECT_EQ(m_device.records[std::make_pair(SENDRA_CMD_DISK_CONTROL, -1)].back(), 7);
}

TEST(SendraSessions, CallsWithoutASessionAreRefused)
{
    std::vector<uint8_t> record(SENDRA_SIZE_GENERAL);
    int32_t values[32] = {};
    EXPECT_EQ(Sendra_GetGeneralConfigInfo(record.data(), 9999), SENDRA_ERR_NOT_INITIALISED);
    EXPECT_EQ(Sendra_SaveGeneralConfigInfo(record.data(), 9999), SENDRA_ERR_NOT_INITIALISED);
    EXPECT_EQ(Sendra_GetCodeStreamValue(record.data(), 0, 0, values, 9999), SENDRA_ERR_NOT_INITIALISED);
    EXPECT_EQ(Sendra_UnInit(9999), SENDRA_ERR_NOT_INITIALISED);

    FakeDevice device;
    ASSERT_EQ(Sendra_init(&onGet, &onSave, &device, 9999), SENDRA_OK);
    EXPECT_EQ(Sendra_GetGeneralConfigInfo(record.data(), 9999), SENDRA_OK);
    // A missing buffer is refused before the device is asked; the count at the end confirms it.
    EXPECT_EQ(Sendra_GetGeneralConfigInfo(nullptr, 9999), SENDRA_ERR_INVALID_PARAM);
    EXPECT_EQ(Sendra_UnInit(9999), SENDRA_OK);
    EXPECT_EQ(Sendra_GetGeneralConfigInfo(record.data(), 9999), SENDRA_ERR_NOT_INITIALISED);
    // Only the one call with an open session and a buffer reached the callback.
    EXPECT_EQ(device.gets.size(), 1u);
}

// A session closed while one of its callbacks runs on another thread: closing returns only after
// that callback has returned, so the owner may free the user data at once.
TEST(SendraSessions, ClosingWaitsForTheCallbackInProgress)
{
    // Shared by the test and the callback. The mutex guards the three flags, and changed is
    // signalled when inside or release is set.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool release = false;
        bool returned = false;
    } gate;
    auto blockingGet = [](int32_t, int32_t, void*, int32_t, void* user, int32_t*) -> int32_t {
        auto* g = static_cast<Gate*>(user);
        std::unique_lock<std::mutex> lock(g->mutex);
        // The polling loop below can come in here while the first call is held. Blocking those
        // calls too would hang the test, as only the polling thread sets release.
        if (g->inside)
            return 1; // only the first call is held
        g->inside = true;
        g->changed.notify_all();
        // Waiting gives up the mutex, so the test can read inside and later set release.
        g->changed.wait(lock, [g] { return g->release; });
        g->returned = true;
        return 1;
    };
    constexpr int32_t kId = 4242;
    ASSERT_EQ(Sendra_init(blockingGet, &onSave, &gate, kId), SENDRA_OK);
    std::vector<uint8_t> record(SENDRA_SIZE_GENERAL);
    std::thread reader([&] { Sendra_GetGeneralConfigInfo(record.data(), kId); });
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // The session may be closed only once the callback is running; otherwise closing could win
        // the race and have nothing to wait for.
        ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate.inside; }));
    }
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(Sendra_UnInit(kId), SENDRA_OK);
        // returned is written by the reader thread under this mutex, so it is read under it too.
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_TRUE(gate.returned) << "the session closed under a running callback";
        closed = true;
    });
    // The closer cannot finish while the callback is held; once the session is gone from the table
    // a new call is refused, which shows the closer got that far.
    std::vector<uint8_t> other(SENDRA_SIZE_GENERAL);
    while (Sendra_GetGeneralConfigInfo(other.data(), kId) != SENDRA_ERR_NOT_INITIALISED)
        std::this_thread::yield();
    // The session is already gone for new callers, yet closing has not returned, since the first
    // callback is still held.
    EXPECT_FALSE(closed.load());
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.release = true;
        gate.changed.notify_all();
    }
    reader.join();
    closer.join();
    EXPECT_TRUE(closed.load());
}

} // namespace

TEST_F(SendraTest, TheSearchByProtocolPassesTheProtocolOn)
{
    std::vector<uint8_t> record(SENDRA_SIZE_DEVICE_LIST, 0);
    // The protocol travels in the channel argument of the callback. The values on both sides of
    // 65535 show that it is not cut to 16 bits.
    for (const int32_t protocol : {129, 65534, 65535, 65536})
        EXPECT_EQ(Sendra_SearchDeviceList(record.data(), protocol, kDevice), SENDRA_OK);
    EXPECT_EQ(Sendra_SearchLocalDeviceList(record.data(), -1, kDevice), SENDRA_OK);
    const std::vector<std::pair<int, int>> expected = {{SENDRA_CMD_PROTOCOL_SEARCH, 129},
                                                       {SENDRA_CMD_PROTOCOL_SEARCH, 65534},
                                                       {SENDRA_CMD_PROTOCOL_SEARCH, 65535},
                                                       {SENDRA_CMD_PROTOCOL_SEARCH, 65536},
                                                       {SENDRA_CMD_LOCAL_SEARCH, -1}};
    // Comparing the whole list also shows that each search makes exactly one request, in the order
    // of the calls.
    EXPECT_EQ(m_device.gets, expected);
}
