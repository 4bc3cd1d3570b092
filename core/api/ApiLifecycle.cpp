// Start and end of the library, and the capability queries.
#include "PelkoClient.h"
#include "core/api/ClientRuntime.h"
#include "core/api/LibraryState.h"
#include "core/stores/ClientOptions.h"

PELKO_CLIENT_API int Pelko_Client_Init(int /*reserved*/, Pelko_EventCallback callback, void* user,
                                       int optionWord)
{
    ClientRuntime::start(callback, user, optionWord);
    return 0;
}

PELKO_CLIENT_API int Pelko_Client_UnInit(void)
{
    ClientRuntime::stop();
    return 0;
}

bool pelko::libraryStarted()
{
    const ClientRuntime* runtime = ClientRuntime::existing();
    return runtime && runtime->started();
}

void pelko::setLibraryStarted(bool started)
{
    if (started)
        ClientRuntime::get().setStarted(true);
    else if (ClientRuntime* runtime = ClientRuntime::existing())
        runtime->setStarted(false);
}

PELKO_CLIENT_API int Pelko_Client_GetVendorCap(void)
{
    // Bits 0-3: own protocol, ONVIF, Hikvision, Dahua; bit 7 is the program's to read.
    return (1 << 0) | (1 << 1) | (1 << 2) | (1 << 3) | (1 << 7);
}

PELKO_CLIENT_API int Pelko_Client_GetPlatformCap(void)
{
    // Bit 0 local accounts, bit 1 cloud accounts.
    return 3;
}

PELKO_CLIENT_API int Pelko_Client_RegisterAllCallback(int kind, void* callback, void* user)
{
    pelko::clientOptions().registerCallback(kind, callback, user);
    return 1;
}
