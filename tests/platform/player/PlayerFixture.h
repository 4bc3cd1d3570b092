#pragma once
// Shared set-up of the player tests: clips encoded once per process, a scratch directory, and
// ports that are closed again after every test whatever it left open.
#include "ClipMaker.h"
#include "PelkoPlayer.h"
#include "platform/player/dhplay/DhPlay.h"
#include "platform/player/dunmo/Dunmo.h"
#include "tests/support/Wait.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace pelko::test {

constexpr int kSubWidth = 352;
constexpr int kSubHeight = 288;
constexpr int kClipFrames = 50;
constexpr int kClipGop = 25;

// The sub-stream clip: 50 pictures of 352x288, a key picture every 25.
inline const std::vector<EncodedPicture>& subClip()
{
    static const std::vector<EncodedPicture> clip =
        encodeClip(ClipCodec::H264, kSubWidth, kSubHeight, kClipFrames, kClipGop);
    return clip;
}

inline PelkoPlayerDiagnostics diagnostics(int family, int port)
{
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(family, port, &d);
    return d;
}

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (subClip().size() != size_t(kClipFrames))
            GTEST_SKIP() << "no H.264 encoder in this FFmpeg build";
        const char* dir = std::getenv("PELKO_APP_DIR");
        m_dir = dir ? dir : "/tmp";
    }
    void TearDown() override
    {
        for (const auto& [family, port] : m_used) {
            // The libraries' own hooks first: they point into the finished test.
            if (family == PELKO_PLAYER_FAMILY_DUNMO) {
                Dunmo_SetFileEndCallBack(port, nullptr, nullptr);
                Dunmo_SetFileEndNotify(port, nullptr, nullptr);
                Dunmo_SetDecodeCallBack(port, nullptr, nullptr);
                Dunmo_SetDecodeCallBackEx(port, nullptr, nullptr);
            } else if (family == PELKO_PLAYER_FAMILY_DHPLAY) {
                DhPlay_SetFileEndCallBack(port, nullptr, nullptr);
                DhPlay_SetFileEndNotify(port, nullptr, nullptr);
            }
            PelkoPlayer_SetDecodeCallback(family, port, nullptr, nullptr);
            PelkoPlayer_SetFileEndCallback(family, port, nullptr, nullptr);
            PelkoPlayer_SetPositionCallback(family, port, nullptr, nullptr);
            PelkoPlayer_StopRecord(family, port);
            PelkoPlayer_CloseStream(family, port);
            PelkoPlayer_CloseFile(family, port);
        }
    }
    // Remembers a port for the clean-up and hands it back.
    int use(int family, int port)
    {
        m_used.emplace_back(family, port);
        return port;
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
    std::vector<std::pair<int, int>> m_used;
};

} // namespace pelko::test
