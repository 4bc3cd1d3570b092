// The device-list backup through the two exports, as a program calls them: pelkoctl drives the
// shared library in a process of its own, on a fresh application directory.
#include "tests/core/api/PelkoctlRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PelkoctlDeviceBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pelkoctl = pelkoctltest::pelkoctlPath();
        if (!QFileInfo(m_pelkoctl).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
        ASSERT_TRUE(m_exportDir.isValid());
    }

    // Runs one script; the output lines other than events.
    QStringList run(const QString& script)
    {
        QStringList out;
        const QStringList lines = pelkoctltest::runPelkoctl(m_appDir.path(), {}, script);
        for (const QString& line : lines) {
            if (!line.startsWith(QStringLiteral("EV ")))
                out << line;
        }
        return out;
    }

    QString m_pelkoctl;
    QTemporaryDir m_appDir;
    QTemporaryDir m_exportDir;
};

TEST_F(PelkoctlDeviceBackupTest, AnotherUserImportsTheExportedList)
{
    const QString dir = m_exportDir.path();
    const QStringList lines =
        run(QStringLiteral(
                "init; userlogin admin plume 0; waitev 3 21 5000; addgroup Hall; "
                "adddevicebyip 127.0.0.61 34567 admin pw-a 0 Gate 1; "
                "adddevicebyip 127.0.0.62 34567 admin pw-b 0 Yard 0; "
                "exportdevicesdb %1; exportdevicesdb %1/missing; importdevicesdb %1; adduser bob secret 1; "
                "userlogin bob secret 0; waitev 3 21 5000; importdevicesdb %1; importdevicesdb %1/missing; "
                "getlocaldevicelist 0 8; userlogin admin plume 0; waitev 3 21 5000; userlogin bob secret 0; "
                "waitev 3 21 5000; getlocaldevicelist 0 8; getlocaldevicelist 1 8; uninit")
                .arg(dir));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("WAIT timeout")).size(), 0) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("RET exportdevicesdb 0"))) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("RET exportdevicesdb -1")))
        << "a directory that does not exist";
    EXPECT_EQ(lines.filter(QStringLiteral("RET importdevicesdb 0")).size(), 2) << all.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("RET importdevicesdb -1"))) << all.toStdString();

    QFile file(dir + QStringLiteral("/devices.backup"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 2);

    // Bob's list shows the imported devices after his next login, not before; groups are not in
    // the file, so the device keeps its group id.
    const int firstList = int(lines.indexOf(QStringLiteral("RET getlocaldevicelist 0")));
    EXPECT_GE(firstList, 0) << all.toStdString();
    const QStringList devices = lines.filter(QStringLiteral("DEVICE "));
    ASSERT_EQ(devices.size(), 2) << all.toStdString();
    EXPECT_TRUE(devices[0].startsWith(QStringLiteral("DEVICE 2 group=0 name=\"Yard\" address=127.0.0.62 ")))
        << devices[0].toStdString();
    EXPECT_TRUE(devices[1].startsWith(QStringLiteral("DEVICE 1 group=1 name=\"Gate\" address=127.0.0.61 ")))
        << devices[1].toStdString();
}

} // namespace
