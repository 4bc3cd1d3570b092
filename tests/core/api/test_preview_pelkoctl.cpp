// Live view as a program sees it: pelkoctl drives the shared library in a process of its own
// against a simulated device, opens a channel in a window, moves it, captures it and stops it.
#include "tests/core/api/PelkoctlRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PelkoctlLiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pelkoctl = pelkoctltest::pelkoctlPath();
        if (!QFileInfo(m_pelkoctl).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
        m_world = m_appDir.path() + QStringLiteral("/world.json");
        QFile file(m_world);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({ "devices": [ { "id": 1, "name": "Cam", "address": "127.0.0.61", "analogChannels": 2,
            "users": [ { "name": "admin", "password": "cam-pw" } ] } ] })");
    }

    QStringList run(const QString& script)
    {
        return pelkoctltest::runPelkoctl(m_appDir.path(), m_world, script);
    }

    static int lineOf(const QStringList& lines, const QString& start)
    {
        for (int n = 0; n < lines.size(); ++n) {
            if (lines[n].startsWith(start))
                return n;
        }
        return -1;
    }

    QString m_pelkoctl;
    QString m_world;
    QTemporaryDir m_appDir;
};

TEST_F(PelkoctlLiveViewTest, OpenMoveCaptureAndStopAWindow)
{
    // Stream 1 (the sub stream) is the 352x288 clip.
    const QStringList lines = run(QStringLiteral(
        "init; userlogin admin plume 0; waitev 3 21 5000; adddevicebyip 127.0.0.61 34567 admin cam-pw 0 Cam "
        "0; "
        "waitev 1 3 5000; window 3; window 5; startpreview 1 3 0 1 0; waitev 2 0 5000; waitev 3 0 5000; "
        "waitev 3 7 5000; portstats 3; startpreview 1 5 0 1 0; waitev 3 0 5000; waitev 3 1 5000; waitev 3 7 "
        "5000; "
        "portstats 3; "
        "portstats 5; capturebywnd 5; waitev 3 2 5000; stoppreviewbywnd 5; waitev 2 1 5000; waitev 3 1 5000; "
        "portstats 5; iswindowplaying 5; uninit"));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("WAIT timeout")).size(), 0) << all.toStdString();

    // Opened in window 3: (2,0) then (3,0), pictures on port 3 of 352x288.
    const int opened = lineOf(lines, QStringLiteral("EV 2 0 1 0 1 0 "));
    const int shown3 = lineOf(lines, QStringLiteral("EV 3 0 1 0 3 0 "));
    ASSERT_GE(opened, 0) << all.toStdString();
    EXPECT_LT(opened, shown3);
    EXPECT_GE(lineOf(lines, QStringLiteral("EV 3 7 3 352 288 ")), 0) << all.toStdString();
    const QRegularExpression flowing(
        QStringLiteral("^PORT (\\d) source=1 decoded=([1-9]\\d*) .* size=352x288$"));
    const QStringList ports = lines.filter(QStringLiteral("PORT "));
    ASSERT_EQ(ports.size(), 4) << all.toStdString();
    EXPECT_EQ(flowing.match(ports[0]).captured(1), QStringLiteral("3")) << ports[0].toStdString();

    // Moved to window 5: window 3 closed, port 3 closed, port 5 decoding.
    const int shown5 = lineOf(lines, QStringLiteral("EV 3 0 1 0 5 0 "));
    const int closed3 = lineOf(lines, QStringLiteral("EV 3 1 1 0 3 0 "));
    ASSERT_GE(shown5, 0) << all.toStdString();
    EXPECT_GE(closed3, 0);
    EXPECT_TRUE(ports[1].startsWith(QStringLiteral("PORT 3 source=0 "))) << ports[1].toStdString();
    EXPECT_EQ(flowing.match(ports[2]).captured(1), QStringLiteral("5")) << ports[2].toStdString();

    // The capture is written under the capture path, named by the time, and reported.
    const QRegularExpression shot(QStringLiteral("^EV 3 2 1 0 5 0 \"(.*/(\\d{17})\\.bmp)\" 0$"));
    const QStringList shots = lines.filter(QStringLiteral("EV 3 2 "));
    ASSERT_EQ(shots.size(), 1) << all.toStdString();
    const QRegularExpressionMatch match = shot.match(shots[0]);
    ASSERT_TRUE(match.hasMatch()) << shots[0].toStdString();
    const QFileInfo picture(match.captured(1));
    EXPECT_EQ(picture.absolutePath(),
              QDir(m_appDir.path() + QStringLiteral("/data/users/admin/pictures")).absolutePath());
    EXPECT_GT(picture.size(), 54);

    // Stopped: (2,1) then (3,1) for window 5, and nothing left on port 5.
    const int stopped = lineOf(lines, QStringLiteral("EV 2 1 1 0 5 0 "));
    const int closed5 = lineOf(lines, QStringLiteral("EV 3 1 1 0 5 0 "));
    ASSERT_GE(stopped, 0) << all.toStdString();
    EXPECT_LT(stopped, closed5);
    EXPECT_TRUE(ports[3].startsWith(QStringLiteral("PORT 5 source=0 "))) << ports[3].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("RET iswindowplaying 0")));
}

} // namespace
