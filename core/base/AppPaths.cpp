#include "core/base/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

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
} // namespace

QString appDirectory()
{
    static const QString dir = resolveAppDirectory();
    return dir;
}

} // namespace pelko
