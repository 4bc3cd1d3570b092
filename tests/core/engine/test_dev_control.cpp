// Device control: G.711 encoding and the talk block format, talk with an own-protocol device of
// the world (blocks reach the device, its audio reaches the talk port), reboot and clock sync.
#include "tests/core/engine/test_monitor_fixture.h"

#include "core/engine/DevControlMdl.h"
#include "core/engine/G711.h"

#include <QFile>
#include <array>
#include <cmath>
#include <tuple>

namespace monitortest {
namespace {

const char* const kWorld = R"({
  "settings": { "failDelayMs": 30 },
  "devices": [
    { "id": 1, "name": "Hall", "address": "127.0.0.81", "analogChannels": 2,
      "clockOffsetSeconds": -86400,
      "streams": { "main": "sub-352x288.h264" },
      "users": [ { "name": "admin", "password": "hall-pw" } ] }
  ]
})";

const DeviceSeed kHall{"Hall", "127.0.0.81", "hall-pw"};
const DeviceSeed kAway{"Away", "127.0.0.82", "x"};        // no such device in the world
const DeviceSeed kHikvision{"Hik", "127.0.0.83", "x", 2}; // a vendor without talk

TEST(G711, KnownCodes)
{
    const std::tuple<int16_t, uint8_t, uint8_t> cases[] = {
        // sample, A-law, mu-law
        {0, 0xD5, 0xFF},     {-1, 0x55, 0x7F},     {3, 0xD5, 0xFF},     {4, 0xD5, 0xFE},
        {-4, 0x55, 0x7E},    {16, 0xD4, 0xFD},     {1000, 0xFA, 0xCE},  {-1000, 0x7A, 0x4E},
        {32767, 0xAA, 0x80}, {-32768, 0x2A, 0x00}, {32635, 0xAA, 0x80},
    };
    for (const auto& [sample, alaw, ulaw] : cases) {
        EXPECT_EQ(pelko::encodeAlawSample(sample), alaw) << sample;
        EXPECT_EQ(pelko::encodeUlawSample(sample), ulaw) << sample;
    }
}

// Decoders from the G.711 definition: every code must decode to a value near its sample.
int decodeAlaw(uint8_t code)
{
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    t = segment == 0 ? t + 8 : (segment == 1 ? t + 0x108 : (t + 0x108) << (segment - 1));
    return (code & 0x80) ? t : -t;
}

int decodeUlaw(uint8_t code)
{
    code = uint8_t(~code);
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return (code & 0x80) ? 0x84 - t : t - 0x84;
}

TEST(G711, EveryCodeDecodesNearItsSample)
{
    for (int s = -32768; s <= 32767; s += 7) {
        const int16_t sample = int16_t(s);
        const int magnitude = s < 0 ? -s : s;
        const int allowed = std::max(16, magnitude / 16) + 1; // half a step of the segment, with room
        EXPECT_LE(std::abs(decodeAlaw(pelko::encodeAlawSample(sample)) - s), allowed * 2) << s;
        EXPECT_LE(std::abs(decodeUlaw(pelko::encodeUlawSample(sample)) - std::clamp(s, -32635, 32635)),
                  allowed * 2)
            << s;
    }
}

TEST(G711, BlockEncodersWriteOneBytePerSample)
{
    const int16_t samples[4] = {0, -1, 1000, -1000};
    uint8_t out[4] = {};
    int length = -1;
    EXPECT_EQ(pelko::encodeAlaw(samples, out, 8, &length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(out[2], 0xFA);
    EXPECT_EQ(pelko::encodeUlaw(samples, out, 8, &length), 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(out[1], 0x7F);
}

TEST(TalkBlock, HeaderAndPayloadByAudioKind)
{
    struct Case
    {
        int kind;
        int bits;
        size_t size;
        std::vector<uint8_t> header;
    };
    const Case cases[] = {
        {2, 0, 328, {0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0x40, 0x01}},
        {4, 0, 328, {0x00, 0x00, 0x01, 0xF0, 0x0A, 0x02, 0x40, 0x01}},
        {0, 16, 648, {0x00, 0x00, 0x01, 0xF0, 0x0C, 0x02, 0x80, 0x02}},
        {1, 8, 648, {0x00, 0x00, 0x01, 0xF0, 0x07, 0x02, 0x80, 0x02}},
        {1, 0, 648, {0x00, 0x00, 0x01, 0xF0, 0x07, 0x02, 0x80, 0x02}},
        {3, 0, 0, {}},
        {7, 0, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block(640);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(i);
        std::vector<uint8_t> out(TalkSession::kSendBufferSize);
        const size_t size = CDevControlMdl::buildTalkBlock(c.kind, c.bits, block.data(),
                                                           uint32_t(block.size()), out.data(), out.size());
        ASSERT_EQ(size, c.size) << "kind " << c.kind;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(c.header.size())), c.header) << c.kind;
        if (c.kind == 0 || c.kind == 1) {
            EXPECT_EQ(out[8 + 5], uint8_t(5 - 128)) << "raw bytes are shifted by 128";
        }
    }
    // A block that does not fit the send buffer is not written past it.
    std::vector<uint8_t> big(8000);
    uint8_t small[100];
    EXPECT_EQ(CDevControlMdl::buildTalkBlock(0, 8, big.data(), uint32_t(big.size()), small, sizeof small),
              0u);
    EXPECT_EQ(CDevControlMdl::buildTalkBlock(2, 0, big.data(), uint32_t(big.size()), small, sizeof small),
              0u);
}

class DevControl : public LiveViewFixture
{
protected:
    void SetUp() override
    {
        LiveViewFixture::SetUp();
        loadWorld(kWorld);
        // The microphone is a file: one 640-byte block of a 1 kHz tone, repeated.
        for (size_t i = 0; i < m_tone.size(); ++i)
            m_tone[i] = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 1000.0 * double(i) / 8000.0)));
        const QString path = m_userDir + "/tone.pcm";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(m_tone.data()), qint64(m_tone.size() * sizeof(int16_t)));
        file.close();
        PelkoPlayer_SetAudioCaptureFile(path.toLocal8Bit().constData());
        // The loudspeaker is a file too: what the talk port plays is appended to it.
        m_played = m_userDir + "/played.pcm";
        PelkoPlayer_SetAudioOutputFile(m_played.toLocal8Bit().constData());
    }
    void TearDown() override
    {
        LiveViewFixture::TearDown();
        PelkoPlayer_SetAudioCaptureFile(nullptr);
        PelkoPlayer_SetAudioOutputFile(nullptr);
    }

    // Bytes played so far and the loudest sample among them.
    std::pair<qint64, int> played() const
    {
        QFile file(m_played);
        if (!file.open(QIODevice::ReadOnly))
            return {0, 0};
        const QByteArray bytes = file.readAll();
        int peak = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8))));
        return {bytes.size(), peak};
    }

    QString m_played;

    std::vector<uint8_t> encodedTone() const
    {
        std::vector<uint8_t> out;
        for (int16_t s : m_tone)
            out.push_back(pelko::encodeAlawSample(s));
        return out;
    }

    std::array<int16_t, 320> m_tone{};

    // Starts the library with the devices and logs the first in.
    std::vector<int> startOnline(const std::vector<DeviceSeed>& seeds)
    {
        const std::vector<int> ids = addDevices(seeds);
        start();
        login(ids[0]);
        EXPECT_TRUE(waitUntil([&] { return online(ids[0]); }, 10s));
        return ids;
    }

    // The answer of a device-control request, in order of arrival.
    static bool waitEvent(int kind, int code, long device, size_t count = 1)
    {
        return waitUntil(
            [&] {
                size_t n = 0;
                for (const Event& e : Events::of(kind, code))
                    n += e.device == device ? 1 : 0;
                return n >= count;
            },
            10s);
    }
    static int lastResult(int kind, int code, long device)
    {
        int result = -99;
        for (const Event& e : Events::of(kind, code)) {
            if (e.device == device)
                result = e.p2;
        }
        return result;
    }
};

TEST_F(DevControl, TalkSendsBlocksAndPlaysTheDevicesAudio)
{
    const int hall = startOnline({kHall})[0];
    const uint64_t inputBefore = diagnostics(TalkSession::kTalkAudioPort).bytesInput;

    ASSERT_EQ(Pelko_Client_StartTalk(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED, hall));
    ASSERT_TRUE(waitUntil([&] { return world().stats(1).talkBlocksReceived >= 3; }));
    const devsim::DeviceStats stats = world().stats(1);
    ASSERT_EQ(stats.lastTalkBlock.size(), 328u);
    EXPECT_EQ(std::vector<uint8_t>(stats.lastTalkBlock.begin(), stats.lastTalkBlock.begin() + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xFA, 0x0E, 0x02, 0x40, 0x01}));
    EXPECT_EQ(stats.talkBytesReceived % 328, 0);
    EXPECT_EQ(std::vector<uint8_t>(stats.lastTalkBlock.begin() + 8, stats.lastTalkBlock.end()),
              encodedTone());
    // The device's audio reaches the talk port.
    EXPECT_TRUE(waitUntil([&] { return diagnostics(TalkSession::kTalkAudioPort).bytesInput > inputBefore; }));
    // ... and is played: whole 40 ms blocks of samples, and not silence.
    EXPECT_TRUE(waitUntil([&] { return played().first >= 2 * 640; }));
    EXPECT_EQ(played().first % 640, 0);
    EXPECT_GT(played().second, 1000);

    // A second start while talking is refused without an event; the talk goes on.
    ASSERT_EQ(Pelko_Client_StartTalk(hall), 1);
    ASSERT_EQ(Pelko_Client_StopTalk(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STOPPED, hall));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED).size(), 1u);
    const int64_t blocks = world().stats(1).talkBlocksReceived;
    EXPECT_FALSE(portOpen(TalkSession::kTalkAudioPort));

    // Stopping again finds nothing to stop: no event, but the next request is answered.
    ASSERT_EQ(Pelko_Client_StopTalk(hall), 1);
    ASSERT_EQ(Pelko_Client_SycDeviceTime(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_CLOCK_SYNCED, hall));
    EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STOPPED).size(), 1u);
    EXPECT_EQ(world().stats(1).talkBlocksReceived, blocks);

    // Talk can start again after a stop.
    ASSERT_EQ(Pelko_Client_StartTalk(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED, hall, 2));
}

TEST_F(DevControl, TalkIsRefusedForUnknownOfflineAndOtherVendorDevices)
{
    const std::vector<int> ids = startOnline({kHall, kAway, kHikvision});
    for (long device : {long(ids[1]), long(ids[2]), 999L})
        ASSERT_EQ(Pelko_Client_StartTalk(device), 1);
    // The module answers in order: once the reboot is answered the talks were refused.
    ASSERT_EQ(Pelko_Client_RebootDevice(999), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, 999));
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED).empty());
    EXPECT_EQ(world().stats(1).talkBlocksReceived, 0);
    // Each refusal is told, with why.
    for (long device : {long(ids[1]), long(ids[2]), 999L}) {
        EXPECT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_FAILED, device)) << device;
        EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_FAILED, device),
                  PELKO_TALK_FAILED_DEVICE);
    }
}

TEST_F(DevControl, WithoutAMicrophoneTalkDoesNotStart)
{
    PelkoPlayer_SetAudioCaptureFile(nullptr);
    const int hall = startOnline({kHall})[0];
    ASSERT_EQ(Pelko_Client_StartTalk(hall), 1);
    ASSERT_EQ(Pelko_Client_RebootDevice(999), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, 999));
    if (PelkoPlayer_AudioInputAvailable()) {
        // A machine with a sound card talks through it.
        EXPECT_EQ(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED).size(), 1u);
        return;
    }
    EXPECT_TRUE(Events::of(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_STARTED).empty());
    // The program is told that the talk cannot start, and why.
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_FAILED, hall));
    EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_TALK_FAILED, hall),
              PELKO_TALK_FAILED_NO_SOUND_INPUT);
    EXPECT_FALSE(portOpen(TalkSession::kTalkAudioPort));
    EXPECT_EQ(world().stats(1).talkBlocksReceived, 0);
}

TEST_F(DevControl, RebootAndClockSyncReachTheDevice)
{
    const std::vector<int> ids = startOnline({kHall, kAway});
    const int hall = ids[0];
    const int timeSets = world().stats(1).timeSets;

    ASSERT_EQ(Pelko_Client_SycDeviceTime(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_CLOCK_SYNCED, hall));
    EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_CLOCK_SYNCED, hall), 1);
    EXPECT_EQ(world().stats(1).timeSets, timeSets + 1);
    EXPECT_LE(std::abs(world().deviceClock(1) - int64_t(std::time(nullptr))), 5);

    // Devices that are not there or not logged in fail.
    for (long device : {long(ids[1]), 999L}) {
        ASSERT_EQ(Pelko_Client_SycDeviceTime(device), 1);
        ASSERT_EQ(Pelko_Client_RebootDevice(device), 1);
        ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_CLOCK_SYNCED, device));
        ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, device));
        EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_CLOCK_SYNCED, device), 0) << device;
        EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, device), 0) << device;
    }

    ASSERT_EQ(Pelko_Client_RebootDevice(hall), 1);
    ASSERT_TRUE(waitEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, hall));
    EXPECT_EQ(lastResult(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_REBOOTED, hall), 1);
    EXPECT_EQ(world().stats(1).reboots, 1);
}

} // namespace
} // namespace monitortest
