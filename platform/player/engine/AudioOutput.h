// The engine's one sound output. Ports with their sound on hand their decoded samples here
// (signed 16-bit mono at 8000 Hz, already scaled by the port's volume); they go to the default
// audio output through Qt Multimedia, or to a file when one is set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelko::player {

constexpr int kOutputSampleRate = 8000;

// Plays one block from the given port. One port owns the output at a time: a block from another
// port is dropped while the owner has written within the last half second.
void playAudio(int family, int port, const int16_t* samples, size_t count);

// Releases the output when a port's sound stops, so another port can take it at once.
void releaseAudio(int family, int port);

} // namespace pelko::player
