#pragma once
// Shared set-up of the decode channel tests: the stored sub-stream clip cut into packets, the
// player port family behind each player kind, and a scratch directory per test process.
#include "ClipPackets.h"
#include "PelkoPlayer.h"
#include "core/media/DecodeSoftChannel.h"
#include "tests/support/Wait.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pelko::test {

constexpr int kSubWidth = 352;
constexpr int kSubHeight = 288;

inline std::string clipsDir()
{
    return std::string(PELKO_SOURCE_DIR) + "/platform/devsim/clips";
}

inline const clips::Clip& subClip()
{
    static const clips::Clip clip = clips::loadClip(clipsDir(), "sub-352x288.h264", kSubWidth, kSubHeight);
    return clip;
}

// The player library family that serves a kind's port (Dunmo also for the kinds without one).
inline int familyOf(int kind)
{
    switch (kind) {
    case kPlayerHikvision:
        return PELKO_PLAYER_FAMILY_PLAYM4;
    case kPlayerDahua:
        return PELKO_PLAYER_FAMILY_DHPLAY;
    default:
        return PELKO_PLAYER_FAMILY_DUNMO;
    }
}

inline PelkoPlayerDiagnostics diagnostics(int family, int port)
{
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(family, port, &d);
    return d;
}

// The packets a device of the kind sends: own-protocol framing for the maker's and the Dahua
// player (both read it), plain Annex-B after the stream header for PlayM4.
inline std::vector<std::vector<uint8_t>> packetsFor(int kind, const clips::Clip& clip, size_t count,
                                                    const clips::FrameClock& clock = {})
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < count && i < clip.packets.size(); ++i) {
        const clips::Packet& p = clip.packets[i];
        out.push_back(kind == kPlayerHikvision
                          ? p.data
                          : clips::withPrivateHeader(p, clip.width, clip.height, 25, clock));
    }
    return out;
}

struct BmpInfo
{
    bool valid = false;
    char magic[2] = {};
    int32_t width = 0;
    int32_t height = 0;
    int bits = 0;
    size_t fileSize = 0;
};

inline BmpInfo readBmpInfo(const std::string& path)
{
    BmpInfo info;
    const std::vector<uint8_t> b = clips::readWholeFile(path);
    if (b.size() < 54)
        return info;
    auto le32 = [&](size_t at) {
        return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                       uint32_t(b[at + 3]) << 24);
    };
    info.valid = true;
    info.magic[0] = char(b[0]);
    info.magic[1] = char(b[1]);
    info.width = le32(18);
    info.height = le32(22);
    info.bits = b[28] | b[29] << 8;
    info.fileSize = b.size();
    return info;
}

class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (subClip().packets.size() < 50)
            GTEST_FAIL() << "the stored clip " << clipsDir() << "/sub-352x288.h264 is missing or short";
        const char* dir = std::getenv("PELKO_APP_DIR");
        m_dir = dir ? dir : "/tmp";
    }
    void TearDown() override
    {
        // Whatever a test left open on its ports is closed, so no worker outlives the test.
        for (auto& channel : m_channels) {
            channel->StopRecord(nullptr);
            channel->Stop();
            channel->CloseStream();
            channel->CloseFile();
        }
        m_channels.clear();
    }

    CDecodeSoftChannel& makeChannel(int port)
    {
        m_channels.push_back(std::make_unique<CDecodeSoftChannel>(port));
        return *m_channels.back();
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Feeds the packets one by one; true when the channel took every one.
    static bool feed(CDecodeChannel& channel, const std::vector<std::vector<uint8_t>>& packets)
    {
        bool all = true;
        for (const auto& p : packets)
            all = channel.InputData(0, p.data(), int32_t(p.size())) && all;
        return all;
    }

    std::string m_dir;
    std::vector<std::unique_ptr<CDecodeSoftChannel>> m_channels;
};

} // namespace pelko::test
