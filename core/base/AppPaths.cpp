#include "core/base/AppPaths.h"

#include "core/base/WriteLogThread.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace pelko {

namespace {
QString resolveAppDirectory()
{
    if (const char* overridden = std::getenv("PELKO_APP_DIR"); overridden && *overridden)
        return QDir(QString::fromLocal8Bit(overridden)).absolutePath();
    // /proc/self/exe names the running program even when no QCoreApplication exists.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

std::mutex& appDirectoryLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<QString>& cachedAppDirectory()
{
    static std::optional<QString> dir;
    return dir;
}

uint64_t generation = 0; // guarded by appDirectoryLock()
} // namespace

QString appDirectory()
{
    const std::lock_guard<std::mutex> hold(appDirectoryLock());
    std::optional<QString>& dir = cachedAppDirectory();
    if (!dir)
        dir = resolveAppDirectory();
    return *dir;
}

void forgetAppDirectory()
{
    {
        const std::lock_guard<std::mutex> hold(appDirectoryLock());
        cachedAppDirectory().reset();
        ++generation;
    }
    // The error log's file lies in the directory it was made in; the next line starts a new one.
    CWriteLogThread::destroyInstance();
}

uint64_t appDirectoryGeneration()
{
    const std::lock_guard<std::mutex> hold(appDirectoryLock());
    return generation;
}

} // namespace pelko
