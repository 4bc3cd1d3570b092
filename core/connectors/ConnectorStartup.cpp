// The own-protocol connector exists from the library's initialisation to its teardown: the event
// pump makes it before the module bus starts and releases vendors 0 and 5 when it ends. The pump
// offers hooks for this; they are joined here when the connectors are part of the library.
#include "core/api/AppThread.h"
#include "core/connectors/SocketInterFace.h"

namespace {

struct ConnectorStartup
{
    ConnectorStartup()
    {
        std::function<void()>& startup = CAppThread::startupHook();
        startup = [before = startup] {
            if (before)
                before();
            getConnector(0, 0);
        };
        std::function<void()>& release = pumpSinks().releaseConnectors;
        release = [before = release] {
            if (before)
                before();
            releaseConnector(0, 0);
            releaseConnector(0, 5);
        };
    }
};

const ConnectorStartup g_startup;

} // namespace
