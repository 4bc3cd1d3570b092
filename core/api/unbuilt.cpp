// Exports that are not built yet. Each answers PELKO_CLIENT_ERROR_NOT_SUPPORTED (-25) so that
// the library already carries every name the program links against. Each change that builds an
// export deletes its line here; this file goes when it is empty.
#include "PelkoClient.h"

// clang-format off
#define PELKO_UNBUILT(name, params) \
    PELKO_CLIENT_API int name params { return PELKO_CLIENT_ERROR_NOT_SUPPORTED; }

PELKO_UNBUILT(AddPrivateHead, (const Pelko_FrameInfo*, int, int, FILE*))
PELKO_UNBUILT(AddPrivateHead1, (const Pelko_FrameInfo*, void*, int, int))
PELKO_UNBUILT(Pelko_Client_ChangedRecordFormatFromH264ToAVI, (QString, QString))
// clang-format on
