#pragma once
// What the tour tests share: the logged-in session on the demo world (two devices online) and a
// wait with a deadline that keeps the event loop running.
#include <functional>

namespace toursession {

struct Session
{
    long lobby = 0; // "Lobby", the demo world's eight-channel recorder
    long gate = 0;  // "Gate", its one-channel camera
};

Session& session();

bool waitUntil(const std::function<bool()>& done, int deadlineMs);

} // namespace toursession
