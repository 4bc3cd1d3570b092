#pragma once
// Whether the library is started: Pelko_Client_Init starts it, Pelko_Client_UnInit ends it.
// Exports that need what only a started library has (its event pump and module threads, the
// client context, the session registry, the request handles) answer
// PELKO_CLIENT_ERROR_NOT_INITIALISED while it is not, rather than building those parts on the
// spot with nothing behind them.
#include "PelkoClient.h"

namespace pelko {

bool libraryStarted();
// Set by Init and UnInit; a test that assembles the library's parts by hand sets it itself.
void setLibraryStarted(bool started);

} // namespace pelko

// The first statement of an export that needs a started library.
#define PELKO_REQUIRE_STARTED()                                                                              \
    do {                                                                                                     \
        if (!pelko::libraryStarted())                                                                        \
            return PELKO_CLIENT_ERROR_NOT_INITIALISED;                                                       \
    } while (0)
