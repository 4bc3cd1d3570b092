#pragma once
// How an SDK stand-in reaches the simulated device world: libdevsim.so is opened on the first call,
// not linked, so a library that links the stand-in loads without the simulator. The library is
// looked for next to the stand-in's own file first, then on the usual search path; a process that
// already holds it (a test, pelkoctl) gets that same world.
//
// When it cannot be opened, one line on standard error says why and the stand-in sees a world in
// which no device answers (every call times out, nothing is found).
#include "platform/devsim/DevSim.h"

namespace devsim {

StandInWorld& standInWorld();

} // namespace devsim
