#include "core/base/SettingsFile.h"

#include "core/base/WriteLogThread.h"
#include "platform/fileguard/FileGuard.h"

namespace pelko {

QString settingsFile(const QString& path)
{
    QString problem;
    const QString usable = fileguard::settingsPath(path, &problem);
    if (!problem.isEmpty() && fileguard::firstTellingOf(path))
        CWriteLogThread::instance()->append(
            QStringLiteral("settings file %1 not read, its settings are not kept: %2").arg(path, problem));
    return usable;
}

} // namespace pelko
