// The devices this library reaches live in the simulated device world on loopback addresses, and
// every loopback address answers a real ping. The world decides for the addresses it knows, so a
// device it holds unreachable times out as a real one would; other addresses get a real echo.
#include "core/base/Reachability.h"
#include "platform/devsim/DevSim.h"

#include <optional>

namespace {

struct WorldReachability
{
    WorldReachability()
    {
        pelko::setPingHook([](const QByteArray& host, int) -> std::optional<bool> {
            const int known = DevSim_IsReachable(host.constData());
            if (known < 0)
                return std::nullopt;
            return known == 1;
        });
    }
};

const WorldReachability g_worldReachability;

} // namespace
