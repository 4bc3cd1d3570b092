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
    QMutexLocker lock(&g_mutex);
    g_dataDirectory = normalized;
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
