#pragma once
// The world of the window's tests on the real library (world_main.cpp).
#include "tests/support/PageTest.h"

namespace configworld {

// "Lobby NVR": 8 analog channels, 8 alarm inputs, 2 alarm outputs, device type 1.
inline long lobby()
{
    return pagetest::device("Lobby");
}
// "Gate Camera 1080p": one channel, device type 2.
inline long gate()
{
    return pagetest::device("Gate");
}
// "Yard Camera H.265": one channel, no alarm inputs.
inline long yard()
{
    return pagetest::device("Yard");
}
constexpr int kLobbyInWorld = 1;

} // namespace configworld
