#pragma once
// Copies that are either whole or absent: each file is written under a temporary name beside its
// target and renamed over the old copy only once complete. A SQLite database is copied through
// SQLite itself, so the copy is a consistent database even while the program has it open. Every
// copy is owner-only: the user's databases hold passwords' cipher text and the user's log.
#include <QString>

namespace backupcopy {

// Copies source to target; false (target untouched, no temporary left) on any failure.
bool copyWhole(const QString& source, const QString& target);

// True when the file starts with the SQLite header.
bool isSqliteFile(const QString& path);

} // namespace backupcopy
