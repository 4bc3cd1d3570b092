#include "core/stores/DataDirectory.h"

#include <QFile>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool makePrivateDirectories(const QString& base, const QStringList& components)
{
    QString path = base;
    for (const QString& component : components) {
        path += QLatin1Char('/') + component;
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        // mkdir's mode passes through the umask, and an existing directory keeps its own mode.
        struct stat info;
        if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
            return false;
    }
    return true;
}

bool makePrivateFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return narrowed;
}

} // namespace pelko
