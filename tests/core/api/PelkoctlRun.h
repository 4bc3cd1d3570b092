// Runs pelkoctl, the library's command-line driver, as a program of its own for the tests that see
// the library as a program does.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace pelkoctltest {

// pelkoctl is built next to the test programs.
inline QString pelkoctlPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pelkoctl");
}

// Runs the script with the application directory and, when given, the world file; the lines it
// printed. It must end with exit code 0 within the time allowed.
inline QStringList runPelkoctl(const QString& appDir, const QString& world, const QString& script,
                               int timeoutMs = 60000)
{
    QStringList args{QStringLiteral("--appdir"), appDir};
    if (!world.isEmpty())
        args << QStringLiteral("--world") << world;
    args << script;
    QProcess process;
    process.start(pelkoctlPath(), args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace pelkoctltest
