#include "core/base/SettingsFile.h"

#include "core/base/WriteLogThread.h"
#include "platform/fileguard/FileGuard.h"

#include <QSet>
#include <mutex>

namespace pelko {

QString settingsFile(const QString& path)
{
    QString problem;
    const QString usable = fileguard::settingsPath(path, &problem);
    if (problem.isEmpty())
        return usable;
    static std::mutex mutex;
    static QSet<QString> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (reported.contains(path))
            return usable;
        reported.insert(path);
    }
    CWriteLogThread::instance()->append(
        QStringLiteral("settings file %1 not read, its settings are not kept: %2").arg(path, problem));
    return usable;
}

} // namespace pelko
