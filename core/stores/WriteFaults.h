#pragma once
// How the library tells of writes that the user's data folder did not keep (its folder read-only,
// full, not permitted; platform/fileguard/StoreFault.h). Every store of the folder is told the same
// way, once per episode: the first write of a store that is not kept writes the error-log line
// "<kind> <name> write failed (<why>): <text>" and raises event (7,2) with why and the store's name;
// the next write of it that is kept writes "<kind> <name> writes again" and raises (7,3). The
// SQLite stores keep their own episodes (StoreBase.h, kind "database"); the library's other files
// of the folder, its XML documents and the user's settings file, are told here (kind "file"), by
// the file's base name ("alarmlink", "backup", "backupPeriod", "config").
#include "platform/fileguard/StoreFault.h"

#include <QString>

namespace pelko {

// The API's answer for a write not kept for that fault: PELKO_CLIENT_ERROR_STORE_FULL, _READONLY or
// _DENIED; PELKO_CLIENT_ERROR_UNKNOWN (0) when the folder does not say why (and for None).
int storeResult(storeguard::Fault fault);

// The start of a store's episode (fault not None) and its end, as told to the log and the events.
void tellWriteFailed(const char* kind, const QString& name, storeguard::Fault fault, const QString& text);
void tellWritesAgain(const char* kind, const QString& name);

// The store name of the file at path: its name without the last extension.
QString fileStoreName(const QString& path);

// A write of the library's file at path, kept or not; error is the system's error (errno) of a
// failed one (0 when there is none to tell). Starts or ends the episode of the file's store, and
// answers why the write was not kept (None for a kept one; Other when the folder does not say).
storeguard::Fault noteFileWrite(const QString& path, bool kept, int error = 0);

} // namespace pelko
