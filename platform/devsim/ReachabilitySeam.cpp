// The client library checks a device's reachability before its login. A world in the process
// answers for its own addresses: the library looks for this function when it loads and, when it
// finds it, asks it first (-1 not an address of the world, 0 it does not answer now, 1 it does).
#include "platform/devsim/DevSim.h"

extern "C" DEVSIM_API int PelkoStandIn_IsReachable(const char* address)
{
    return DevSim_IsReachable(address);
}
