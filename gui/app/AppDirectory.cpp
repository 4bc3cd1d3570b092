/*
 * Finds the program's folder from the environment, from Qt or from the running process, in that
 * order.
 */
#include "gui/app/AppDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

QString appDirectory()
{
    if (const char* overridden = std::getenv("PELKO_APP_DIR"); overridden && *overridden)
        return QDir(QString::fromLocal8Bit(overridden)).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before an application object exists, the Linux link names the executable.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}
