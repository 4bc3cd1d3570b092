#include "core/stores/DataDirectory.h"

#include <QMutex>
#include <atomic>

namespace pelko {

namespace {
QMutex g_mutex;
QString g_dataDirectory;
std::atomic<int> g_accountKind{AccountLocal};
} // namespace

QString dataDirectory()
{
    QMutexLocker lock(&g_mutex);
    return g_dataDirectory;
}

void setDataDirectory(const QString& directory)
{
    QString normalized = directory;
    while (normalized.size() > 1 && normalized.endsWith(QLatin1Char('/')))
        normalized.chop(1);
    // Swapped, and the old value let go after the lock: a copy still held by a store's thread is
    // then released through the inline reference count the thread checker follows, not inside
    // Qt's copy assignment, where it cannot see the count.
    QMutexLocker lock(&g_mutex);
    g_dataDirectory.swap(normalized);
}

int accountKind()
{
    return g_accountKind.load();
}

void setAccountKind(int kind)
{
    g_accountKind.store(kind);
}

} // namespace pelko
