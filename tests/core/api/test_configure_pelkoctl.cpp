// Device configuration as a program sees it: pelkoctl reads and saves every configuration code of
// a simulated device through the configuration library, pages its log and upgrades it.
#include "tests/core/api/PelkoctlRun.h"

#include "platform/sendra/SendraWire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Drives a scripted command-line client against a simulated device world and checks the text it
// prints. Each test builds one semicolon-separated script, runs it once against a JSON world file
// that the fixture wrote, and then picks its facts out of the output: EV lines for posted events,
// RET for return values, BYTES and TEXT for the caller's buffer, WORLD for what the device holds.
// A waitev after each asynchronous request keeps the events in request order, and the tests rely
// on that when they match events to table rows by index. The read table also seeds the world, so
// one row supplies both the stored record and the expected answer.
constexpr int kNs = SENDRA_CMD_NET_SERVICE;

// Each readable code: the device command behind it, where its record lands in the caller's
// buffer, and the length the configuration pages pass.
struct ReadCase
{
    int code;
    int command;
    int offset;
    int length;
};

// Several codes share a device command: 2 and 10, 39 and 41, 52 and 60. Their expected marker is
// that of the row listed first, so reordering rows changes both the world and the expectation. Two
// rows land past the start of the buffer: code 8 at 324 and code 66 at 96.
const ReadCase kReads[] = {
    {0, SENDRA_CMD_SYSTEM_FUNCTION, 0, 150},
    {1, SENDRA_CMD_SYSTEM_VERSION, 0, 1072},
    {2, SENDRA_CMD_NET_COMMON, 0, 2980},
    {3, kNs + 22, 0, 264},
    {4, kNs + 25, 0, 84},
    {5, kNs + 3, 0, 716},
    {7, kNs + 12, 0, 472},
    {8, kNs + 2, 324, 2004},
    {9, kNs + 6, 0, 212},
    {10, SENDRA_CMD_NET_COMMON, 0, 2980},
    {11, kNs + 0, 0, 516},
    {14, kNs + 5, 0, 216},
    {15, kNs + 8, 0, 1720},
    {16, kNs + 9, 0, 332},
    {17, kNs + 10, 0, 208},
    {18, kNs + 11, 0, 16},
    {19, kNs + 13, 0, 420},
    {20, SENDRA_CMD_WIFI_SEARCH, 0, 4484},
    {21, kNs + 14, 0, 1380},
    {22, kNs + 29, 0, 232},
    {24, kNs + 20, 0, 56},
    {25, kNs + 21, 0, 140},
    {26, kNs + 32, 0, 228},
    {27, kNs + 24, 0, 140},
    {28, kNs - 1004, 0, 2104},
    {29, kNs + 23, 0, 144},
    {30, kNs + 28, 0, 9064},
    {31, kNs + 26, 0, 212},
    {32, kNs + 45, 0, 168},
    {33, kNs + 35, 0, 392},
    {34, SENDRA_CMD_DISK_INFO, 0, 10408},
    {35, SENDRA_CMD_RECORD, 0, 1372},
    {36, SENDRA_CMD_SNAPSHOT, 0, 1356},
    {37, SENDRA_CMD_GENERAL, 0, 8812},
    {38, SENDRA_CMD_DEFAULT_SET, 0, 14},
    {39, SENDRA_CMD_ENCODE, 0, 3915212},
    {40, SENDRA_CMD_DISPLAY, 0, 1376640},
    {41, SENDRA_CMD_ENCODE, 0, 3915212},
    {42, SENDRA_CMD_PTZ, 0, 17172},
    {43, SENDRA_CMD_CAMERA_PARAM, 0, 23288},
    {44, SENDRA_CMD_ABNORMAL_ALARM, 0, 12828},
    {45, SENDRA_CMD_MOTION_ALARM, 0, 2720},
    {46, SENDRA_CMD_SHELTER_ALARM, 0, 2580},
    {47, SENDRA_CMD_VIDEO_LOSS_ALARM, 0, 2576},
    {48, SENDRA_CMD_ALARM_IN, 0, 166432},
    {49, SENDRA_CMD_ALARM_OUT, 0, 528},
    {52, SENDRA_CMD_USER_MANAGER, 0, 721972},
    {60, SENDRA_CMD_USER_MANAGER, 0, 721972},
    {61, SENDRA_CMD_DIGITAL_CHANNEL, 0, 1239336},
    {62, SENDRA_CMD_DIGITAL_REMOTE, 0, 216},
    {63, SENDRA_CMD_LOCAL_SEARCH, 0, 102404},
    {65, SENDRA_CMD_UART, 0, 3256},
    {66, SENDRA_CMD_UPGRADE_INFO, 96, 3084},
    {67, SENDRA_CMD_EXPORT_CONFIG, 0, 65604},
    {68, SENDRA_CMD_DECODER_STATE, 0, 13696},
    {69, SENDRA_CMD_CHANNEL_MODE, 0, 2188},
};

// Codes without a read: answered 0 with the buffer untouched.
const int kNoRead[] = {6, 12, 13, 23, 53, 54, 55, 56, 57, 58, 59, 64, 93};

// Every device command the reads use holds a two-byte marker: the first code that reads it, then
// 0xA5.
std::map<int, int> markers()
{
    std::map<int, int> out;
    // emplace keeps the entry that is already there, so a command read by two codes holds the
    // marker of the first. The common network command gets 2 from code 2, and the later row for
    // code 10 changes nothing.
    for (const ReadCase& c : kReads)
        out.emplace(c.command, c.code);
    return out;
}

// Builds the world from the marker map, so a new row in the read table needs no edit here. Only
// device 1 gets stored records; device 2 has none and must answer from its own properties.
QString worldJson()
{
    // The local variable hides the function of the same name, so the call needs the leading
    // colons.
    const std::map<int, int> markers = ::markers();
    QString configs;
    for (const auto& [command, code] : markers) {
        // Seven commands are stored under channel 0 and the others under -1, which stands for the
        // device as a whole. The reads ask for channel 0 throughout, so a per-channel record filed
        // under -1 here would be a different record from the one they mean.
        const int channel = (command == SENDRA_CMD_RECORD || command == SENDRA_CMD_SNAPSHOT ||
                             command == SENDRA_CMD_CAMERA_PARAM || command == SENDRA_CMD_MOTION_ALARM ||
                             command == SENDRA_CMD_SHELTER_ALARM || command == SENDRA_CMD_VIDEO_LOSS_ALARM ||
                             command == SENDRA_CMD_ALARM_IN)
                                ? 0
                                : -1;
        // The code is written as two hex digits followed by a5: code 48 gives "30a5", code 5 gives
        // "05a5". The zero padding matters, since an odd number of digits would not make whole
        // bytes. Each entry ends in a comma, which is valid only because the fish-eye entry is
        // appended last without one.
        configs += QStringLiteral(R"({ "command": %1, "channel": %2, "hex": "%3a5" },)")
                       .arg(command)
                       .arg(channel)
                       .arg(code, 2, 16, QLatin1Char('0'));
    }
    // The fish-eye record of the device: its first word says 2.
    configs += QStringLiteral(R"({ "command": 224, "channel": -1, "hex": "02000000" })");
    return QStringLiteral(R"({ "settings": { "failDelayMs": 30 }, "devices": [
        { "id": 1, "name": "Cfg", "address": "127.0.0.91", "analogChannels": 1, "firmware": "V9.9.9",
          "mailTestPasses": true, "keepMailTests": true,
          "cloudSerial": "c0ffee0000000091", "mac": "00:12:31:c0:00:91",
          "users": [ { "name": "admin", "password": "cfg-pw" }, { "name": "ZZ", "password": "zz" } ],
          "configs": [ %1 ] },
        { "id": 2, "name": "Two", "address": "127.0.0.92", "analogChannels": 2,
          "users": [ { "name": "admin", "password": "two-pw" } ] } ] })")
        .arg(configs);
}

// Waits for the user login before adding the device, and for the device's own event before going
// on, so the commands appended to it find the device logged in. It ends in a semicolon and a space
// so that further commands can be joined on directly. The device added here is number 1 in those
// commands.
const QString kLogin = QStringLiteral(
    "init; userlogin admin plume 0; waitev 3 21 5000; adddevicebyip 127.0.0.91 34567 admin cfg-pw 0 Cfg 0; "
    "waitev 1 3 5000; ");

class PelkoctlConfigureTest : public ::testing::Test
{
protected:
    // Skips the test when the program has not been built, so a partial build does not show up as a
    // failure. A failed assertion here also keeps the test body from running.
    void SetUp() override
    {
        m_pelkoctl = pelkoctltest::pelkoctlPath();
        if (!QFileInfo(m_pelkoctl).isExecutable())
            GTEST_SKIP() << "pelkoctl is not built next to this test";
        ASSERT_TRUE(m_appDir.isValid());
        m_world = m_appDir.path() + QStringLiteral("/world.json");
        // The file is local to this method, so its destructor flushes and closes it before a test
        // starts the program that reads it.
        QFile file(m_world);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(worldJson().toUtf8());
    }

    QStringList run(const QString& script)
    {
        return pelkoctltest::runPelkoctl(m_appDir.path(), m_world, script, 120000);
    }

    // The fields after "EV kind code" of every event of that kind and code, in order.
    static std::vector<QStringList> events(const QStringList& lines, int kind, int code)
    {
        std::vector<QStringList> out;
        // The trailing space keeps code 1 from also matching 10 or 11. It also makes index 0 the
        // first field after the code: "EV 4 0 1 0 39 1 ..." gives device 1, channel 0, code 39,
        // result 1.
        const QString prefix = QStringLiteral("EV %1 %2 ").arg(kind).arg(code);
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                out.push_back(line.mid(prefix.size()).split(QLatin1Char(' ')));
        }
        return out;
    }

    QString m_pelkoctl;
    QString m_world;
    QTemporaryDir m_appDir;
};

TEST_F(PelkoctlConfigureTest, EveryCodeReadsItsRecordFromTheDevice)
{
    QString script = kLogin;
    for (const ReadCase& c : kReads) {
        // Code 63 is asked with flag -1, and its event must then carry -1 in the length field
        // instead of the length that was passed.
        const int flag = c.code == 63 ? -1 : 0;
        // The code fills both places marked %1, so the dump looks at the buffer that was just
        // read. For code 8 this gives "getdeviceconfig 1 0 8 2004 0", then two bytes dumped at
        // offset 324.
        script += QStringLiteral("getdeviceconfig 1 0 %1 %2 %3; waitev 4 0 10000; configbytes %1 %4 2; ")
                      .arg(c.code)
                      .arg(c.length)
                      .arg(flag)
                      .arg(c.offset);
    }
    for (int code : kNoRead)
        script +=
            QStringLiteral("getdeviceconfig 1 0 %1 64 0; waitev 4 0 5000; configbytes %1 0 2; ").arg(code);
    // Alarm inputs with flag -1 read nothing.
    script += QStringLiteral("configbytes 48 0 0; getdeviceconfig 1 0 48 166432 -1; waitev 4 0 5000; uninit");
    const QStringList lines = run(script);

    // Each read: event (4,0) with channel, code, result, the buffer and the length asked for.
    const std::vector<QStringList> reads = events(lines, 4, 0);
    // 56 readable codes, 13 without a read and the extra alarm input request make 70 events.
    const size_t expected = std::size(kReads) + std::size(kNoRead) + 1;
    ASSERT_EQ(reads.size(), expected) << lines.join('\n').toStdString();
    QStringList bytes;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("BYTES ")))
            bytes << line.mid(6);
    }
    // The extra alarm input request has no dump after it. The zero-length dump just before it
    // prints an empty BYTES line, which brings this count to 70 as well and leaves the indexes of
    // the earlier rows aligned with their events.
    ASSERT_EQ(bytes.size(), int(expected)) << lines.join('\n').toStdString();
    // Runs on through both loops, because the events arrive in the order the script asked for
    // them. After the loops it points at the extra alarm input request.
    size_t n = 0;
    for (const ReadCase& c : kReads) {
        const QStringList& e = reads[n];
        EXPECT_EQ(e[0].toInt(), 1) << "code " << c.code;
        EXPECT_EQ(e[1].toInt(), 0) << "code " << c.code;
        EXPECT_EQ(e[2].toInt(), c.code);
        EXPECT_EQ(e[3].toInt(), 1) << "code " << c.code << ": the read succeeds";
        EXPECT_EQ(e[5].toInt(), c.code == 63 ? -1 : c.length) << "code " << c.code << ": the length field";
        // The marker is looked up by command, not by code, because of the shared commands. Code 41
        // must show "27a5", the marker of code 39 (0x27), and code 60 must show "34a5", that of
        // code 52.
        EXPECT_EQ(bytes[int(n)], QStringLiteral("%1a5").arg(markers().at(c.command), 2, 16, QLatin1Char('0')))
            << "code " << c.code << ": the device's record in the caller's buffer";
        ++n;
    }
    for (int code : kNoRead) {
        const QStringList& e = reads[n];
        EXPECT_EQ(e[2].toInt(), code);
        EXPECT_EQ(e[3].toInt(), 0) << "code " << code << " has no read";
        EXPECT_EQ(bytes[int(n)], QStringLiteral("0000")) << "code " << code << " leaves the buffer alone";
        ++n;
    }
    EXPECT_EQ(reads[n][3].toInt(), 0);

    // An encode read (39) is followed by the code-stream values of both streams.
    const std::vector<QStringList> values = events(lines, 4, 2);
    // Code 41 reads the same device command as 39 but adds no such events, so the total stays at
    // two: stream 0, then stream 1.
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0][2].toInt(), 39);
    EXPECT_EQ(values[0][3].toInt(), 0);
    EXPECT_EQ(values[1][3].toInt(), 1);
}

// The device has id 2 in the world file but is number 1 in the script, because it is the first one
// added in this run. The checks look for a whole output line anywhere in the output, so they do
// not depend on the order of the dumps.
TEST_F(PelkoctlConfigureTest, DefaultRecordsCarryTheDevicesOwnValues)
{
    // Device 2 stores nothing: what it answers comes from what it is.
    const QStringList lines = run(QStringLiteral(
        "init; userlogin admin plume 0; waitev 3 21 5000; adddevicebyip 127.0.0.92 34567 admin two-pw 0 Two "
        "0; "
        "waitev 1 3 5000; getdeviceconfig 1 -1 2 2980 0; waitev 4 0 5000; configbytes 2 68 4; configbytes 2 "
        "84 4; "
        "configbytes 2 2568 1; getdeviceconfig 1 -1 40 1376640 0; waitev 4 0 5000; configtext 40 23120; "
        "configbytes 40 8 4; getchannelname 1; waitev 4 4 5000; getdeviceconfig 1 -1 0 150 0; waitev 4 0 "
        "5000; "
        "configbytes 0 7 3; uninit"));
    EXPECT_TRUE(lines.contains(QStringLiteral("BYTES 7f00005c"))) << "address 127.0.0.92, first octet first";
    // 34567 is 0x8707, stored with the low byte first in a four-byte word: 07 87 00 00.
    EXPECT_TRUE(lines.contains(QStringLiteral("BYTES 07870000"))) << "TCP port 34567";
    EXPECT_TRUE(lines.contains(QStringLiteral("BYTES 01"))) << "RTSP on";
    EXPECT_TRUE(lines.contains(QStringLiteral("TEXT \"CAM02\""))) << "the second channel's name";
    EXPECT_TRUE(lines.contains(QStringLiteral("BYTES 02000000"))) << "two analog channels";
    EXPECT_TRUE(lines.contains(QStringLiteral("BYTES 010101"))) << "motion, blind and loss detection";
    const std::vector<QStringList> names = events(lines, 4, 4);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0][2].toInt(), 1);
    EXPECT_EQ(names[0][4], QStringLiteral("\"CAM01\""));
}

// Writes 5a5a at a chosen place in the caller's buffer, saves it, and looks for it in the record
// the device then holds. The second half checks codes that must be turned down with an error and
// no change of code in the event.
TEST_F(PelkoctlConfigureTest, SavesReachTheDevicesRecordOrAreRefused)
{
    struct SaveCase
    {
        int code;
        int length;
        int offset;       // where the test writes "5a5a" in its buffer
        int command;      // the device record that must hold it
        int recordOffset; // and where
        // The full size of the device's record, which worldconfigbytes returns. It can differ from
        // the length passed to the save: code 65 passes 3256 bytes and the record has 3308.
        int recordSize;
    };
    // Where only part of the buffer is sent, the two offsets differ. Code 10 keeps its block at
    // 2568 of 2980 bytes, which leaves exactly the 412 bytes of the record, so byte 2568 becomes
    // byte 0. Code 8 does the same from 324: 2004 - 324 = 1680.
    const SaveCase saves[] = {
        {37, 8812, 100, SENDRA_CMD_GENERAL, 100, 8812},
        {10, 2980, 2568, kNs + 19, 0, 412}, // the RTSP block only
        {8, 2004, 324, kNs + 2, 0, 1680},   // the DDNS entries only
        {23, 4, 0, kNs + 1005, 0, 4},
        {58, 6536, 6468, SENDRA_CMD_USER_DELETE, 0, 32}, // the user name only
        {65, 3256, 10, SENDRA_CMD_UART, 10, 3308},
        {6, 716, 0, kNs + 1006, 0, 716},
        {93, 12, 0, 93, 0, 12},
    };
    QString script = kLogin;
    for (const SaveCase& s : saves) {
        // The fifth value is the channel under which the record is looked up: 0 for command 93 and
        // -1 for the rest.
        script += QStringLiteral(
                      "setdeviceconfig 1 0 %1 %2 %3 5a5a; waitev 4 1 5000; worldconfigbytes 1 %4 %5 %6 2; ")
                      .arg(s.code)
                      .arg(s.length)
                      .arg(s.offset)
                      .arg(s.command)
                      .arg(s.command == 93 ? 0 : -1)
                      .arg(s.recordOffset);
    }
    // Eight of these codes can be read but not saved, such as 0, 20 and 63. 12 and 13 have neither
    // a read nor a save here, and 50, 51, 70 and -1 appear in neither read list.
    const int refused[] = {0, 1, 12, 13, 20, 50, 51, 52, 60, 62, 63, 68, 70, -1};
    for (int code : refused)
        script += QStringLiteral("setdeviceconfig 1 0 %1 16; waitev 4 1 5000; ").arg(code);
    script += QStringLiteral("uninit");
    const QStringList lines = run(script);

    const std::vector<QStringList> saved = events(lines, 4, 1);
    ASSERT_EQ(saved.size(), std::size(saves) + std::size(refused)) << lines.join('\n').toStdString();
    size_t n = 0;
    for (const SaveCase& s : saves) {
        EXPECT_EQ(saved[n][2].toInt(), s.code);
        // A save event carries its result in field 4, where a read event has it in field 3.
        EXPECT_EQ(saved[n][4].toInt(), 1) << "code " << s.code << " saved";
        ++n;
        const QString ret = QStringLiteral("RET worldconfigbytes %1").arg(s.recordSize);
        EXPECT_TRUE(lines.contains(ret)) << "code " << s.code << ": the record's size, " << s.recordSize;
    }
    // The size checks above match a line anywhere in the output; this count makes sure that each
    // of the eight saves really put its bytes in place.
    EXPECT_EQ(lines.filter(QStringLiteral("WORLD 5a5a")).size(), int(std::size(saves)));
    for (int code : refused) {
        EXPECT_EQ(saved[n][2].toInt(), code);
        EXPECT_EQ(saved[n][4].toInt(), -25) << "code " << code << " has no save";
        ++n;
    }
}

// Asks for the first page with 0, then steps forward with 2 and back with 1. The 300 entries split
// into 128 + 128 + 44. One step back and one forward again must show pages 2 and 3 as replays, and
// the last query, kind 7, must add no page.
TEST_F(PelkoctlConfigureTest, ADeviceLogOf300EntriesPagesForwardAndBack)
{
    // The range runs from 0 to a day past now, so entries stamped during the test fall inside it.
    const qint64 end = QDateTime::currentSecsSinceEpoch() + 86400;
    // Disk entries are category 3; the world's own entries (logins, clock, saves) are of other kinds.
    const QString query = QStringLiteral("querydevicelog Cfg 3 0 %1 ").arg(end);
    const QStringList lines =
        run(kLogin + QStringLiteral("worldaddlogs 1 300 DiskChanged Disk,1; ") + query +
            "0; waitev 1 11 5000; " + query + "2; waitev 1 11 5000; " + query + "2; waitev 1 11 5000; " +
            query + "1; waitev 1 11 5000; " + query + "2; waitev 1 11 5000; " + query + "7; uninit");
    // Pages as they arrive: fresh 128, 128, 44, then page 2 and page 3 again from the cache.
    std::vector<std::pair<int, QString>> pages; // entry count of the page, the first entry's fields
    int inPage = 0;
    QString first;
    QStringList states;
    for (const QString& line : lines) {
        // Entry events come before the event that closes their page, so the counter grows until
        // that event stores and resets it. Only the first entry is kept, from field 6 on, which
        // skips the page size in field 5.
        if (line.startsWith(QStringLiteral("EV 1 10 "))) {
            if (inPage++ == 0)
                first = line.section(QLatin1Char(' '), 6);
        } else if (line.startsWith(QStringLiteral("EV 1 11 "))) {
            pages.emplace_back(inPage, first);
            // The two flags tell whether a page lies before and after this one: "0 1" on the first
            // page, "1 1" on the middle one, "1 0" on the last.
            states << line.section(QLatin1Char(' '), 4, 5);
            inPage = 0;
        }
    }
    ASSERT_EQ(pages.size(), 5u) << lines.join('\n').toStdString();
    const int counts[] = {128, 128, 44, 128, 44};
    for (size_t n = 0; n < 5; ++n)
        EXPECT_EQ(pages[n].first, counts[n]) << "page event " << n;
    EXPECT_EQ(states, (QStringList{"0 1", "1 1", "1 0", "1 1", "1 0"}));
    // Fresh entries are LogType 0 with Count 0, replayed ones LogType 1 with their page's size.
    EXPECT_TRUE(pages[0].second.contains(QStringLiteral("log=0/3/3 count=0 name=\"\" info=\"DiskChanged\"")))
        << pages[0].second.toStdString();
    EXPECT_TRUE(pages[3].second.contains(QStringLiteral("log=1/3/3 count=128 ")))
        << pages[3].second.toStdString();
    EXPECT_TRUE(pages[4].second.contains(QStringLiteral("log=1/3/3 count=44 ")))
        << pages[4].second.toStdString();
    // Entries carry the page's size; a query kind without a meaning posts nothing.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^EV 1 10 1 0 128 "))).size(), 3 * 128);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^EV 1 10 1 0 44 "))).size(), 2 * 44);
}

// Tries the refused calls first, then one single upgrade to its end, then a batch over both
// devices. The scripted steps make the progress events predictable down to their order.
TEST_F(PelkoctlConfigureTest, UpgradesReportProgressAndABatchEnds)
{
    QFile firmware(m_appDir.path() + QStringLiteral("/firmware.bin"));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(1000, 'f'));
    firmware.close();
    const QString path = firmware.fileName();
    // Four steps of three numbers: a step state, the total and the amount done. 500 of 1000 must
    // be reported as 50. State 2 comes out as 4 in the event, and the closing 1 stays 1.
    const QString steps = QStringLiteral(" 2 1000 0 2 1000 500 2 1000 1000 1 1000 1000; ");
    const QString longPath = QString(300, QLatin1Char('p'));
    // The long path takes %1 and the usable one %2, so the middle call fails only for its missing
    // ids. The next use of %1 is in a separate string and means the usable path.
    QString script =
        kLogin + QStringLiteral("adddevicebyip 127.0.0.92 34567 admin two-pw 0 Two 0; waitev 1 3 5000; ") +
        "worldupgradesteps 1" + steps + "worldupgradesteps 2" + steps +
        QStringLiteral("startdeviceupgrade 1 %1 0 0; startdevicebatchupgrade %2 0; "
                       "startdevicebatchupgrade %1 0 1 2; ")
            .arg(longPath, path);
    script += QStringLiteral("startdeviceupgrade 1 %1 0 0; ").arg(path);
    // One upgrade posts five events: one before the steps and one for each of the four steps.
    for (int n = 0; n < 5; ++n)
        script += QStringLiteral("waitev 4 6 5000; ");
    script += QStringLiteral("startdevicebatchupgrade %1 0 1 2; ").arg(path);
    // Two devices with five events each, plus one that ends the batch, make eleven.
    for (int n = 0; n < 11; ++n)
        script += QStringLiteral("waitev 4 6 5000; ");
    script += QStringLiteral("uninit");
    const QStringList lines = run(script);

    EXPECT_TRUE(lines.contains(QStringLiteral("RET startdeviceupgrade -1")))
        << "a path of 300 bytes is refused";
    EXPECT_EQ(lines.filter(QStringLiteral("RET startdevicebatchupgrade -1")).size(), 2)
        << "no ids, and a path of 300 bytes";
    // A missing event shows up as a timed-out wait, so this also proves that the numbers of waits
    // above are not too high.
    EXPECT_EQ(lines.filter(QStringLiteral("WAIT timeout")).size(), 0) << lines.join('\n').toStdString();
    // kind, progress, state, error of each progress event, in order.
    QStringList single;
    QStringList batch;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("EV 4 6 ")))
            continue;
        const QStringList f = line.split(QLatin1Char(' '));
        // Field 6 is left out. Field 4 tells the two runs apart: 0 for the single upgrade and 2
        // for the batch.
        const QString entry = f[3] + ":" + f[4] + "/" + f[5] + "/" + f[7] + "/" + f[8];
        (f[4] == QStringLiteral("0") ? single : batch) << entry;
    }
    EXPECT_EQ(single, (QStringList{"1:0/0/2/-1", "1:0/0/4/0", "1:0/50/4/0", "1:0/100/4/0", "1:0/100/1/0"}));
    // The batch takes the devices one after the other: the five events of device 1 come before
    // those of device 2. The closing event has id -1, and its last two fields are quoted empty
    // strings instead of numbers.
    EXPECT_EQ(batch, (QStringList{"1:2/0/2/-1", "1:2/0/4/0", "1:2/50/4/0", "1:2/100/4/0", "1:2/100/1/0",
                                  "2:2/0/2/-1", "2:2/0/4/0", "2:2/50/4/0", "2:2/100/4/0", "2:2/100/1/0",
                                  "-1:2/0/\"\"/\"\""}));
}

// Searches the network before and after the change and never adds the device, so it is addressed
// only by its key, the serial number and MAC address joined by an underscore. The call with the
// unknown key is otherwise the same as the one that succeeds.
TEST_F(PelkoctlConfigureTest, AFoundDeviceChangesItsAddressWithoutLogin)
{
    const QStringList lines = run(QStringLiteral(
        "init; userlogin admin plume 0; waitev 3 21 5000; searchdevice 64 1 600 0; "
        "modifyipwithoutlogin c0ffee0000000091_00:12:31:c0:00:91 127.0.0.199 34567 255.0.0.0 "
        "127.0.0.1000000000 "
        "admin cfg-pw; modifyipwithoutlogin nosuchkey 127.0.0.199 34567 255.0.0.0 127.0.0.1 admin cfg-pw; "
        "modifyipwithoutlogin c0ffee0000000091_00:12:31:c0:00:91 127.0.0.199 34567 255.0.0.0 127.0.0.1 admin "
        "cfg-pw; searchdevice 64 1 600 0; uninit"));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET modifyipwithoutlogin -1"))) << "a gateway of 16 bytes";
    EXPECT_TRUE(lines.contains(QStringLiteral("RET modifyipwithoutlogin 0"))) << "an unknown key";
    EXPECT_TRUE(lines.contains(QStringLiteral("RET modifyipwithoutlogin 1")))
        << lines.join('\n').toStdString();
    // Each search finds both devices, so entries 0 and 1 belong to the first search and 2 and 3 to
    // the second. Entry 2 is therefore the same device again, with its MAC address kept and its
    // address changed.
    const QStringList found = lines.filter(QStringLiteral("LAN address="));
    ASSERT_EQ(found.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("LAN address=127.0.0.91 vendor=0 mac=00:12:31:c0:00:91 "
                                                   "serial=c0ffee0000000091")));
    EXPECT_TRUE(found[2].startsWith(QStringLiteral("LAN address=127.0.0.199 vendor=0 mac=00:12:31:c0:00:91")))
        << found[2].toStdString();
}

// Fills buffers with a known byte and dumps four bytes across each boundary, so that one byte too
// many or too few would show.
TEST_F(PelkoctlConfigureTest, StagedCopiesStayWithinTheCallersLengthAndTheRecord)
{
    const QStringList lines = run(
        kLogin +
        QStringLiteral(
            // A read of e-mail settings (716 bytes) into a buffer of 0xEE: 10 bytes asked for, then
            // 5000 (more than the record holds).
            "configfill 5 238; getdeviceconfig 1 0 5 10 0; waitev 4 0 5000; configbytes 5 0 2; configbytes 5 "
            "8 4; "
            "configfill 5 238; getdeviceconfig 1 0 5 5000 0; waitev 4 0 5000; configbytes 5 714 4; "
            // Saves of 100 bytes of a user change (6568) and of a serial port record (3256 of 3308).
            "configfill 55 119; setdeviceconfig 1 0 55 100; waitev 4 1 5000; worldconfigbytes 1 %1 -1 98 4; "
            "configfill 65 119; setdeviceconfig 1 0 65 3256; waitev 4 1 5000; worldconfigbytes 1 %2 -1 3254 "
            "4; "
            // A video format whose word at 28 (past its 28 bytes) says 1 does not mark the answer.
            "configset -2 28 01000000; getbitratevalue 1 0 1; waitev 4 3 5000; uninit")
            .arg(SENDRA_CMD_USER_MODIFY)
            .arg(SENDRA_CMD_UART));
    // With 10 bytes asked for, bytes 8 and 9 come from the record and 10 and 11 keep the 0xEE
    // filling. With 5000 asked for, copying stops at the record's 716 bytes: 714 and 715 are
    // overwritten, 716 and 717 are not.
    EXPECT_EQ(lines.filter(QStringLiteral("BYTES ")),
              (QStringList{"BYTES 05a5", "BYTES 0000eeee", "BYTES 0000eeee"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET worldconfigbytes 6568")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET worldconfigbytes 3308")));
    // The fill value 119 is 0x77. Bytes 98 and 99 are the last of the 100 that were passed, and
    // the record goes on with zeros up to its full 6568 bytes. The serial port record does the
    // same after byte 3255.
    EXPECT_EQ(lines.filter(QStringLiteral("WORLD ")), (QStringList{"WORLD 77770000", "WORLD 77770000"}));
    const std::vector<QStringList> rates = events(lines, 4, 3);
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0][2].toInt(), 1) << "the stream";
    const QString table = rates[0][4].mid(7);
    // 256 hex digits are 32 entries of four bytes, so entry n starts at digit 8 * n and entry 6 at
    // digit 48.
    ASSERT_EQ(table.size(), 256);
    EXPECT_NE(table.left(8), QStringLiteral("00000000")) << "a suggestion";
    EXPECT_EQ(table.mid(48, 16), QStringLiteral("0100000000000000")) << "entry 6 set, entry 7 not";
}

// The direct calls take a position counted from 0, while the other commands use the device number
// counted from 1. Position 1 is thus the second device, whose login fails because of its password.
TEST_F(PelkoctlConfigureTest, DirectCallsFishEyeModesAndTheAlarmArmingStubs)
{
    // Each mode is followed by a read whose event is awaited, since setting a mode posts no event
    // that the script waits for. The record keeps its first word, 2, throughout. The second word
    // is 2 after mode 0, still 2 after mode 5, and 10 (0a) after mode 1.
    const QStringList lines = run(QStringLiteral(
        "init; userlogin admin plume 0; waitev 3 21 5000; devgetconfig 0 0 4; "
        "adddevicebyip 127.0.0.91 34567 admin cfg-pw 0 Cfg 0; waitev 1 3 5000; "
        "adddevicebyip 127.0.0.92 34567 admin wrong-pw 0 Two 0; waitev 1 3 5000; devgetconfig 1 0 4; "
        "devsetconfig 0 500 4; devgetconfig 0 500 4; "
        "setfisheyemode 1 0 0; getdeviceconfig 1 -1 0 150 0; waitev 4 0 5000; "
        "worldconfigbytes 1 224 -1 0 8; setfisheyemode 1 0 5; getdeviceconfig 1 -1 0 150 0; waitev 4 0 5000; "
        "worldconfigbytes 1 224 -1 0 8; setfisheyemode 1 0 1; getdeviceconfig 1 -1 0 150 0; waitev 4 0 5000; "
        "worldconfigbytes 1 224 -1 0 8; getalarmarmconfig 1; setalarmarmconfig 1; uninit"));
    // No device at position 0 yet, then one that is not logged in, then a logged-in one.
    EXPECT_EQ(lines.filter(QStringLiteral("RET devgetconfig")),
              (QStringList{"RET devgetconfig -2", "RET devgetconfig -3", "RET devgetconfig 1"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET devsetconfig 1")));
    // The configuration module handles requests in order, so each read comes after its mode.
    EXPECT_EQ(lines.filter(QStringLiteral("WORLD ")),
              (QStringList{"WORLD 0200000002000000", "WORLD 0200000002000000", "WORLD 020000000a000000"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET getalarmarmconfig 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("RET setalarmarmconfig 0")));
}

} // namespace
