#include "core/stores/DataDirectory.h"

#include "core/base/LibraryParts.h"

#include <mutex>

// Both belong to the library's runtime: a later Init starts without a directory and with a local
// account until its client login sets them. Reading or clearing them never makes the parts.
namespace pelko {

QString dataDirectory()
{
    LibraryParts* parts = existingLibraryParts();
    if (!parts)
        return QString();
    std::lock_guard<std::mutex> lock(parts->dataDirectoryMutex);
    return parts->dataDirectory;
}

void setDataDirectory(const QString& directory)
{
    QString normalized = directory;
    while (normalized.size() > 1 && normalized.endsWith(QLatin1Char('/')))
        normalized.chop(1);
    // Swapped, and the old value let go after the lock: a copy still held by a store's thread is
    // then released through the inline reference count the thread checker follows, not inside
    // Qt's copy assignment, where it cannot see the count.
    LibraryParts* parts = normalized.isEmpty() ? existingLibraryParts() : &libraryParts();
    if (!parts)
        return;
    std::lock_guard<std::mutex> lock(parts->dataDirectoryMutex);
    parts->dataDirectory.swap(normalized);
}

int accountKind()
{
    LibraryParts* parts = existingLibraryParts();
    return parts ? parts->accountKind.load() : int(AccountLocal);
}

void setAccountKind(int kind)
{
    LibraryParts* parts = kind == AccountLocal ? existingLibraryParts() : &libraryParts();
    if (parts)
        parts->accountKind.store(kind);
}

} // namespace pelko
