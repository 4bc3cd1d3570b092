// The client library checks a device's reachability before its login. The simulated world answers
// for its own addresses: the library refers weakly to this function, which the Brenix stand-in it
// links defines, and asks it first (-1 not an address of the world, 0 it does not answer now, 1 it
// does). Without the simulator every address is -1 and the library pings for real.
#include "platform/devsim/loader/WorldLoader.h"

extern "C" __attribute__((visibility("default"))) int PelkoStandIn_IsReachable(const char* address)
{
    if (!address)
        return -1;
    const devsim::Reachability r = devsim::standInWorld().isReachable(address);
    return !r.known ? -1 : (r.reachable ? 1 : 0);
}
