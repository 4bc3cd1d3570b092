// Record search, playback and download as a program sees them: pelkoctl drives the shared library
// in a process of its own against a simulated device.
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

// Plays back and downloads recordings by handing semicolon-separated scripts to pelkoctl and
// matching the lines it prints. SetUp writes the simulated device's description to a JSON file in
// a temporary directory, and both runs of the test work in that directory with that file. The
// first run adds the device and searches it; the record strings it prints become arguments of the
// second run, which plays one recording and downloads the other. The second script never adds the
// device, so it depends on what the first run left behind.
class PelkoctlPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first: the skip below ends SetUp and keeps the test body from running, so
        // nothing after it may be needed by a skipped test.
        m_pelkoctl = pelkoctltest::pelkoctlPath();
        if (!QFileInfo(m_pelkoctl).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
        m_world = m_appDir.path() + QStringLiteral("/world.json");
        // A local object on purpose of order: its destructor flushes and closes the file when
        // SetUp returns, before a script is run against it.
        QFile file(m_world);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({ "settings": { "downloadSpeed": 16 },
            "devices": [ { "id": 1, "name": "Nvr", "address": "127.0.0.62", "analogChannels": 2,
            "streams": { "main": "sub-352x288.h264" },
            "users": [ { "name": "admin", "password": "nvr-pw" } ],
            "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287206 },
                            { "channel": 0, "type": "H", "begin": 1709287300, "end": 1709287330 } ] } ] })");
    }

    QStringList run(const QString& script)
    {
        return pelkoctltest::runPelkoctl(m_appDir.path(), m_world, script);
    }

    // Whether a line starts with the pattern.
    static bool has(const QStringList& lines, const QString& pattern)
    {
        // match() searches anywhere in the line, so the binding to the start comes from the ^ each
        // caller writes in its pattern.
        const QRegularExpression re(pattern);
        for (const QString& line : lines)
            if (re.match(line).hasMatch())
                return true;
        return false;
    }

    QString m_pelkoctl;
    QString m_world;
    // Removed with its contents when the fixture is destroyed, so downloads and stored state last
    // for one test.
    QTemporaryDir m_appDir;
};

TEST_F(PelkoctlPlaybackTest, SearchPlayAndDownloadARecording)
{
    const QString login = QStringLiteral("init; userlogin admin plume 0; waitev 3 21 5000; ");
    QStringList lines = run(
        login +
        QStringLiteral(
            "adddevicebyip 127.0.0.62 34567 admin nvr-pw 0 Nvr 0; waitev 1 3 5000; "
            "querydevicerecord 1 0 1709280000 1709290000 0 7; waitev 1 12 5000; waitev 1 12 5000; uninit"));
    QString all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("WAIT timeout")).size(), 0) << all.toStdString();
    // The captured text has no spaces and goes back unchanged as a script argument.
    const QRegularExpression found(QStringLiteral("^EV 1 12 1 0 0 0 record=(\\S+)$"));
    QStringList records;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = found.match(line);
        if (m.hasMatch())
            records << m.captured(1);
    }
    // Fatal, because records[0] and records[1] are indexed from here on.
    ASSERT_EQ(records.size(), 2) << all.toStdString();
    // The fourth field follows the recording's type: "R" in the device description comes back as
    // 3, "H" as 4.
    EXPECT_TRUE(records[0].startsWith(QStringLiteral("1:0:1:3:1709287200:1709287206:")))
        << records[0].toStdString();
    EXPECT_TRUE(records[1].startsWith(QStringLiteral("1:0:1:4:1709287300:1709287330:")))
        << records[1].toStdString();

    const QString downloads = m_appDir.path() + QStringLiteral("/dl");
    ASSERT_TRUE(QDir().mkpath(downloads));
    // The 30-second recording is played and the 6-second one downloaded. One arg() call fills all
    // three places in a single pass, so a percent sign inside a value is not taken for a
    // placeholder.
    lines = run(login +
                QStringLiteral("waitev 1 3 5000; createplaywindow 256 4660 1; playbackbyfile 256 0 %1; "
                               "waitev 3 8 5000; waitev 3 15 5000; fastplayback 256; fastplayback 256; "
                               "fastplayback 256; fastplayback 256; getplaybackstatus 256; stopplayback 256; "
                               "waitev 3 9 5000; setdownloadpath %2; startdownloadrecordfile %3; "
                               "waitev 3 10 10000 1000; waitev 3 12 10000; uninit")
                    .arg(records[1], downloads, records[0]));
    all = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(QStringLiteral("WAIT timeout")).size(), 0) << all.toStdString();
    EXPECT_TRUE(has(lines, QStringLiteral("^EV 3 8 1 0 256 0 "))) << all.toStdString();
    // The finished download's stop may be reported before its last progress: the script waits for
    // both, in either order, before the library ends (no event comes after that).
    // Three steps reach eight times normal speed; the fourth is refused.
    const QStringList fast = lines.filter(QStringLiteral("RET fastplayback"));
    ASSERT_EQ(fast.size(), 4) << all.toStdString();
    EXPECT_TRUE(fast[2].endsWith(QStringLiteral(" 1"))) << fast[2].toStdString();
    EXPECT_TRUE(fast[3].endsWith(QStringLiteral(" 0"))) << fast[3].toStdString();
    EXPECT_TRUE(has(lines, QStringLiteral("^EV 3 16 1 0 8192 1 "))) << all.toStdString();
    EXPECT_TRUE(has(lines, QStringLiteral("^EV 3 9 1 0 256 0 "))) << all.toStdString();
    // The 1000 is the same value the script's waitev names, so earlier progress reports do not
    // satisfy it.
    EXPECT_TRUE(has(lines, QStringLiteral("^EV 3 10 1 0 \\d+ 1000 "))) << all.toStdString();
    EXPECT_TRUE(has(lines, QStringLiteral("^EV 3 12 1 0 -2 0 "))) << all.toStdString();
    const QStringList files = QDir(downloads).entryList({QStringLiteral("Nvr_1_*.h264")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << all.toStdString();
    // A file that was merely created, or holds 1024 bytes or fewer, does not pass.
    EXPECT_GT(QFileInfo(downloads + QLatin1Char('/') + files[0]).size(), 1024);
}

} // namespace
