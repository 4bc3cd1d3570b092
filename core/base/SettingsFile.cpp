/*
 * Guards how INI settings are read. One function picks the name QSettings gets and logs a refusal;
 * the other parses the file afresh, without QSettings.
 */
#include "core/base/SettingsFile.h"

#include "core/base/WriteLogThread.h"
#include "platform/fileguard/FileGuard.h"

namespace pelko {

QString settingsFile(const QString& path)
{
    QString problem;
    const QString usable = fileguard::settingsPath(path, &problem);
    // firstTellingOf is asked only after a refusal. The log writer's constructor must not come
    // through here: it would re-enter instance() while being built.
    if (!problem.isEmpty() && fileguard::firstTellingOf(path))
        CWriteLogThread::instance()->append(
            QStringLiteral("settings file %1 not read, its settings are not kept: %2").arg(path, problem));
    return usable;
}

QString freshSettingsValue(const QString& path, const QString& group, const QString& key)
{
    QByteArray bytes;
    if (!fileguard::readRegularFile(path, fileguard::kSettingsFileBytes, &bytes).loaded())
        return QString();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The first match wins. Only the first = splits, so a=b=c gives b=c, and a line with
        // nothing before = is skipped.
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

} // namespace pelko
