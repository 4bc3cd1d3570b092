#pragma once
// What the live view's tests on the real library share: one logged-in session on the demo world
// with two of its devices online and the shared item models following them, a wait with a
// deadline that keeps the event loop running, and the way to open a channel in a window and
// close windows again.
#include "platform/player/PelkoPlayer.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QString>
#include <functional>

namespace worldsession {

struct Session
{
    long lobby = 0; // "Lobby", the demo world's eight-channel recorder (world device 1)
    long gate = 0;  // "Gate", its one-channel camera (world device 2)
};
// The demo world's numbers of the two devices, for what the world saw.
constexpr int kLobbyInWorld = 1;
constexpr int kGateInWorld = 2;
// The built-in administrator's first password in the session's run directory.
constexpr const char* kAdminPassword = "liveview-world-7";

Session& session();

bool waitUntil(const std::function<bool()>& done, int deadlineMs);

// Opens the channel in the live window through the facade and waits until the library reports
// the window playing it and its first picture is decoded; false on the deadline.
bool playIn(int window, long device, int channel, int stream);
// Closes the live windows first .. end-1 and waits until none plays and the world streams
// nothing any more.
bool closeWindows(int first, int end);
// -37 while no render surface was ever bound to the live window, 0 idle, 1 playing.
int windowState(int window);
// Binds a render surface of a page that went before to the window: the library may go on
// playing into it while a new page takes the window over.
void bindLeftOver(int window);
// What the player shows of a live window (its port has the window's number): where it draws
// and which part of the picture.
PelkoPlayerView playerView(int window);
// Opens the channel in the window and tells where the player draws its pictures: the render
// surface bound to the window, 0 none.
uintptr_t drawnInto(int window, long device, int channel);

// Record settings with one disk in the run's directory, or none.
void setRecordDisk(bool present);
// Stores a plan for the live window that records every day, the whole day, switched as asked.
void storeAllDayPlan(int window, bool enable);

// The toast's text now (empty before the first); clearToast sets it to "-".
using lvtest::toastText;
void clearToast();
// Answers the next question box with the button of that text and notes the box's text.
void answerNextBox(const QString& button, QString* seen);

} // namespace worldsession
