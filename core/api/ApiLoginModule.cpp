// Exports that reach the device login module.
#include "PelkoClient.h"
#include "core/api/LibraryState.h"
#include "core/api/SessionRegistry.h"
#include "core/engine/LogicMdl.h"

PELKO_CLIENT_API int Pelko_Client_EnableAutoModDeviceIP(int enable)
{
    PELKO_REQUIRE_STARTED();
    // The flag lives in the login module, which exists from Pelko_Client_Init on.
    CSessionRegistry* registry = CSessionRegistry::existing();
    CLogicMdl* logic = registry ? registry->logicModule() : nullptr;
    if (!logic)
        return 0;
    logic->setAutoModifyDeviceIp(enable != 0);
    return 1;
}
