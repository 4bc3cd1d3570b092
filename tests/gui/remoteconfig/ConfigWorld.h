#pragma once
// The logged-in session of the window's tests on the demo world (world_main.cpp).
namespace configworld {

struct Session
{
    long group = 0;
    long lobby = 0; // "Lobby NVR": 8 analog channels, 8 alarm inputs, 2 alarm outputs, type 1
    long gate = 0;  // "Gate Camera 1080p": one channel, type 2
    long yard = 0;  // "Yard Camera H.265": one channel, no alarm inputs
};
constexpr int kLobbyInWorld = 1;
constexpr const char* kAdminPassword = "remoteconfig-world-7";

Session& session();

} // namespace configworld
