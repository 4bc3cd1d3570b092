// Utility helpers: code-page and UTF-8 helpers, bounded copies, text and path splitting,
// directory creation, time conversions and the small unused helpers.
#include "core/base/AppPaths.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/ModuleMessage.h"
#include "core/base/Utils.h"
#include "platform/calendar/LocalCalendar.h"
#include "tests/support/LocalZone.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace pelko;

// The lead byte alone settles the length. Leads of five- and six-byte forms still report 5 and 6,
// while a byte that cannot start a character (0x80, 0xFE) reports 8. A null pointer on either side
// gives -1.
TEST(CodePage, Utf8DecodeLengthByLeadByte)
{
    struct
    {
        uint8_t bytes[7];
        int length;
        uint16_t value;
    } cases[] = {
        {{0x41}, 1, 0x41},
        {{0xC3, 0xA9}, 2, 0xE9},
        {{0xE4, 0xB8, 0xAD}, 3, 0x4E2D},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, 0xF600}, // kept in 16 bits
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 5, 0},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 6, 0},
        {{0x80}, 8, 0},
        {{0xFE}, 8, 0},
    };
    for (const auto& c : cases) {
        // No case expects 0xFFFF, so a decoder that returned the right length without storing a
        // value would be caught.
        uint16_t value = 0xFFFF;
        EXPECT_EQ(utf8Decode(&value, c.bytes), c.length) << int(c.bytes[0]);
        // For lengths 5, 6 and 8 the value column is a filler and the output stays unchecked. The
        // four-byte case keeps the low half of the code point: 0x1F600 becomes 0xF600.
        if (c.length <= 4) {
            EXPECT_EQ(value, c.value) << int(c.bytes[0]);
        }
    }
    uint16_t v;
    EXPECT_EQ(utf8Decode(&v, nullptr), -1);
    EXPECT_EQ(utf8Decode(nullptr, reinterpret_cast<const uint8_t*>("a")), -1);
}

// The result is the number of bytes written, which the comparisons use as an explicit length
// because the encoder's output is not taken as a terminated string. Character 0 is refused with
// -1.
TEST(CodePage, Utf8EncodeCounts)
{
    uint8_t out[4] = {};
    EXPECT_EQ(utf8Encode(out, 0x41), 1);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(utf8Encode(out, 0xE9), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 2), QByteArray("\xC3\xA9"));
    EXPECT_EQ(utf8Encode(out, 0x4E2D), 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 3), QByteArray("\xE4\xB8\xAD"));
    EXPECT_EQ(utf8Encode(out, 0), -1);
}

// The size counts the terminator, so 8 leaves room for 7 bytes of text. With "ab" and two
// three-byte characters in 7 bytes, the first ends at byte 5 and the second would need 8, so the
// copy stops at 5.
TEST(CodePage, BoundedCopyCutsOnCharacterBoundary)
{
    struct
    {
        QByteArray text;
        size_t size;
        QByteArray expected;
    } cases[] = {
        {"abc", 8, "abc"},
        {"abcdefgh", 8, "abcdefg"},
        {"abcdef\xC3\xA9", 8, "abcdef"},       // é would straddle the last byte
        {"abcde\xC3\xA9", 8, "abcde\xC3\xA9"}, // fits exactly
        {"ab\xE4\xB8\xAD\xE4\xB8\xAD", 7, "ab\xE4\xB8\xAD"},
        {"", 4, ""},
    };
    for (const auto& c : cases) {
        char out[16];
        // The filler serves twice: the text read back ends only where the copy put its own
        // terminator, and out[c.size] works as a guard byte. The array must therefore stay larger
        // than the largest size in the table, 8.
        std::memset(out, 'z', sizeof out);
        const size_t n = copyBounded(c.text, out, c.size);
        EXPECT_EQ(QByteArray(out), c.expected) << c.text.constData();
        EXPECT_EQ(n, size_t(c.expected.size()));
        EXPECT_EQ(out[c.size], 'z') << "wrote past the buffer"; // nothing beyond size bytes
    }
    char field[64];
    // 21 characters of 3 bytes fill exactly 63 of the 64 bytes and leave the last one for the
    // terminator, so the cut falls on a character boundary with no byte to spare.
    EXPECT_EQ(copyToField(field, QString(100, QChar(0x4E2D))), 63u); // 21 characters of 3 bytes
    EXPECT_EQ(std::strlen(field), 63u);
}

TEST(CodePage, Utf8ToAnsiSkipsInvalidLeadBytes)
{
    char out[32];
    // The literals are split because a hex escape takes in every hex digit that follows: "\x80b"
    // would be read as one escape. The stray 0x80 is dropped and the text after it is kept, which
    // leaves a, b, two bytes for é, and c: 5.
    EXPECT_EQ(utf8ToAnsi("a\x80"
                         "b\xC3\xA9"
                         "c",
                         out, sizeof out),
              5u);
    EXPECT_EQ(QByteArray(out), QByteArray("ab\xC3\xA9"
                                          "c"));
    EXPECT_EQ(utf8ToAnsi("abc\xE4\xB8", out, sizeof out), 3u); // truncated sequence dropped
    EXPECT_EQ(utf8ToAnsi("abcdef", out, 4), 3u);
    EXPECT_STREQ(out, "abc");
}

// Both directions return how many units or bytes they produced, and 0 for input that is no
// complete character, such as a continuation byte alone or half a surrogate pair. The four-byte
// character needs two UTF-16 units.
TEST(CodePage, SingleCharacterConversions)
{
    char16_t units[2] = {};
    EXPECT_EQ(ansiCharToUtf16("\xE4\xB8\xAD", 3, units), 1);
    EXPECT_EQ(units[0], u'\u4E2D');
    EXPECT_EQ(ansiCharToUtf16("\xF0\x9F\x98\x80", 4, units), 2);
    EXPECT_EQ(ansiCharToUtf16("\x80", 1, units), 0);
    char out[4];
    const char16_t han = u'\u4E2D';
    EXPECT_EQ(utf16CharToAnsi(&han, 1, out), 3);
    EXPECT_EQ(QByteArray(out, 3), QByteArray("\xE4\xB8\xAD"));
    const char16_t lone = 0xDC00;
    EXPECT_EQ(utf16CharToAnsi(&lone, 1, out), 0);
}

TEST(Utils, SplitHelpers)
{
    QString left, right;
    // Success is 0. An empty text, an empty left side and a missing colon each give -1, and the
    // outputs are not examined after a failure.
    EXPECT_EQ(splitAtColon(QStringLiteral("12:3"), &left, &right), 0);
    EXPECT_EQ(left, QStringLiteral("12"));
    EXPECT_EQ(right, QStringLiteral("3"));
    EXPECT_EQ(splitAtColon(QString(), &left, &right), -1);
    EXPECT_EQ(splitAtColon(QStringLiteral(":3"), &left, &right), -1);
    EXPECT_EQ(splitAtColon(QStringLiteral("abc"), &left, &right), -1);

    EXPECT_EQ(leftOfColon(QStringLiteral("D:/record/x")), QStringLiteral("D"));
    EXPECT_EQ(leftOfColon(QStringLiteral("record/x")), QString());

    QString dir, file;
    // The directory part keeps its trailing slash, so joining the two results gives the input
    // back; a name without a slash leaves the directory empty.
    splitPath(QStringLiteral("/a/b/c.h264"), &dir, &file);
    EXPECT_EQ(dir, QStringLiteral("/a/b/"));
    EXPECT_EQ(file, QStringLiteral("c.h264"));
    splitPath(QStringLiteral("plain"), &dir, &file);
    EXPECT_EQ(dir, QString());
    EXPECT_EQ(file, QStringLiteral("plain"));
}

TEST(Utils, MakePathCreatesEveryMissingLevel)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString root = base.path();
    ASSERT_TRUE(makePath((root + "/a/b/c").toLocal8Bit()));
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    // a exists: the other levels are made; backslashes separate as slashes do
    ASSERT_FALSE(QFileInfo(root + "/a/x").exists());
    ASSERT_TRUE(makePath((root + "\\a\\x\\y").toLocal8Bit()));
    EXPECT_TRUE(QFileInfo(root + "/a/x/y").isDir());
    // A file in the way makes creation fail.
    QFile blocker(root + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(makePath((root + "/file/sub").toLocal8Bit()));
}

TEST(Utils, MakePathRelative)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // The current directory belongs to the whole process, so it is saved here and put back at the
    // end. The checks in between are EXPECT rather than ASSERT: a failing ASSERT would return
    // early and leave later tests inside a deleted temporary directory.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base.path()));
    EXPECT_TRUE(makePath("a/b/c"));
    EXPECT_TRUE(QFileInfo(base.path() + "/a/b/c").isDir());
    QDir::setCurrent(previous);
}

TEST(Utils, TimeRecordRoundTripAndNextDay)
{
    DateTimeRecord r;
    r.year = 2021;
    r.month = 3;
    r.day = 31;
    r.reserved = 77;
    r.hour = 12;
    r.minute = 34;
    r.second = 56;
    DateTimeRecord next;
    // The source holds 77 and the target 55, so the final check tells an untouched field from one
    // that was copied or cleared.
    next.reserved = 55;
    EXPECT_EQ(nextDay(r, &next), 0);
    EXPECT_EQ(next.year, 2021);
    EXPECT_EQ(next.month, 4);
    EXPECT_EQ(next.day, 1);
    EXPECT_EQ(next.second, 56);
    EXPECT_EQ(next.reserved, 55); // never written

    DateTimeRecord back;
    timeToRecord(&back, 0);
    // Second 0 falls in 1969 or 1970 depending on the machine's zone, so the expected fields come
    // from the local breakdown instead of constants.
    const std::tm local = localTimeOf(0);
    EXPECT_EQ(back.year, local.tm_year + 1900);
    EXPECT_EQ(back.hour, local.tm_hour);
}

// The conversion that replaces mktime gives mktime's answer for each reading of the
// daylight-saving flag, in zones with and without summer time, in summer, in winter and on the
// days the clocks change.
TEST(LocalCalendar, AgreesWithTheCLibrary)
{
    struct Case
    {
        const char* zone;
        int fields[6];
    } cases[] = {
        {"Europe/Berlin", {2024, 7, 1, 12, 0, 0}},     {"Europe/Berlin", {2024, 1, 1, 12, 0, 0}},
        {"Europe/Berlin", {2024, 3, 31, 1, 30, 0}},    // the hour before the clocks go forward
        {"Europe/Berlin", {2024, 3, 31, 3, 30, 0}},    // the hour after
        {"Europe/Berlin", {2024, 10, 27, 4, 0, 0}},    // after the clocks go back
        {"Europe/Berlin", {2024, 12, 31, 23, 59, 60}}, // carries into the next year
        {"Australia/Sydney", {2024, 1, 15, 8, 0, 0}},  // summer in the south
        {"Asia/Tokyo", {2024, 7, 1, 12, 0, 0}},        // no daylight saving
    };
    const struct
    {
        // The flag as mktime takes it: -1 lets the library decide, 0 means standard time, 1 summer
        // time. Noon on 1 July in Berlin is 11:00 UTC with 0, but 10:00 UTC with 1 or -1.
        int isdst;
        calendar::Reading reading;
    } readings[] = {
        {-1, calendar::Reading::Calendar},
        {0, calendar::Reading::StandardTime},
        {1, calendar::Reading::SummerTime},
    };
    for (const Case& c : cases) {
        const LocalZone zone(c.zone);
        for (const auto& r : readings) {
            // Asked for summer time where there is none, mktime moves the time by an hour that
            // the zone does not have; the conversion reads it as the zone's only time instead.
            if (r.reading == calendar::Reading::SummerTime && std::string(c.zone) == "Asia/Tokyo") {
                const int* f = c.fields;
                EXPECT_EQ(calendar::localToSeconds(f[0], f[1], f[2], f[3], f[4], f[5], r.reading),
                          calendar::localToSeconds(f[0], f[1], f[2], f[3], f[4], f[5]));
                continue;
            }
            std::tm tm{};
            tm.tm_year = c.fields[0] - 1900;
            tm.tm_mon = c.fields[1] - 1;
            tm.tm_mday = c.fields[2];
            tm.tm_hour = c.fields[3];
            tm.tm_min = c.fields[4];
            tm.tm_sec = c.fields[5];
            tm.tm_isdst = r.isdst;
            // mktime normalises its argument in place, so second 60 on 31 December turns into 1
            // January and the flag may change. The copy keeps the fields as asked, and
            // timeOfBreakdown gets the same input mktime had.
            const std::tm asked = tm;
            const int64_t expected = int64_t(std::mktime(&tm));
            EXPECT_EQ(calendar::localToSeconds(c.fields[0], c.fields[1], c.fields[2], c.fields[3],
                                               c.fields[4], c.fields[5], r.reading),
                      expected)
                << c.zone << " " << c.fields[1] << "-" << c.fields[2] << " " << c.fields[3] << ":"
                << c.fields[4] << " isdst " << r.isdst;
            EXPECT_EQ(timeOfBreakdown(asked), expected) << c.zone << " isdst " << r.isdst;
        }
    }
}

// A record is read as standard time, also in summer; the next day keeps the clock time the
// record shows, and is 86400 seconds later across the change to summer time.
TEST(Utils, TimeRecordInSummer)
{
    const LocalZone berlin("Europe/Berlin");
    DateTimeRecord r;
    r.year = 2024;
    r.month = 7;
    r.day = 1;
    r.hour = 12;
    EXPECT_EQ(recordToTime(r), int64_t(1719831600)); // 11:00 UTC: 12:00 at one hour east
    DateTimeRecord next;
    EXPECT_EQ(nextDay(r, &next), 0);
    EXPECT_EQ(next.day, 2);
    EXPECT_EQ(next.hour, 12);

    r.month = 3; // the day the clocks go forward is 23 hours long
    r.day = 30;
    // 12:00 on 30 March is 11:00 UTC. Adding 86400 seconds gives 11:00 UTC on the 31st, which the
    // clocks, now two hours east, show as 13:00.
    EXPECT_EQ(nextDay(r, &next), 0);
    EXPECT_EQ(next.day, 31);
    EXPECT_EQ(next.hour, 13);
}

TEST(Utils, PathRelativeToParentOfApplicationDirectory)
{
    QDir parent(appDirectory());
    parent.cdUp();
    const QString name = QFileInfo(appDirectory()).fileName();
    // For an application directory /opt/app, the file /opt/app/skin/x.png becomes
    // ../app/skin/x.png: the parent is replaced by ".." and the directory's own name stays in the
    // path.
    EXPECT_EQ(pathRelativeToParent(appDirectory() + "/skin/x.png"),
              ".." + QString("/") + name + "/skin/x.png");
}

TEST(Utils, CommandTexts)
{
    for (int code = 0; code <= 4; ++code) {
        // Reset for each code, so a value left from the previous round cannot pass for a result.
        int back = -1;
        ASSERT_TRUE(commandCode(commandText(code), &back));
        EXPECT_EQ(back, code);
    }
    EXPECT_EQ(commandText(2), QByteArray("qprocess::resum\n"));
    int unchanged = 42;
    // An unknown text returns false and must leave the caller's variable as it was.
    EXPECT_FALSE(commandCode("qprocess::stop\n", &unchanged));
    EXPECT_EQ(unchanged, 42);
    EXPECT_TRUE(commandText(5).isEmpty());
}

TEST(Utils, EightPointsAndQuadrants)
{
    int32_t points[16];
    eightPoints(30, points);
    // Stored as x, y pairs around the origin: point 0 is (-20, -22), point 1 is (0, -30), and so
    // on round to point 7 at (-30, 0).
    const int32_t expected[16] = {-20, -22, 0, -30, 20, -22, 30, 0, 20, 22, 0, 30, -20, 22, -30, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(points[i], expected[i]) << i;
    int32_t q[8];
    // Quadrant 3 starts at point 3 * 2 = 6 and its third point wraps round to 0. The result is the
    // centre followed by three points shifted by 100: (-20, 22) becomes (80, 122).
    quadrant(3, 100, q, points);
    const int32_t q3[8] = {100, 100, 80, 122, 70, 100, 80, 78}; // points 6, 7 and 0
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[i], q3[i]) << i;
}

TEST(Utils, DrainSemaphoreTakesEverything)
{
    QSemaphore s(5);
    drainSemaphore(s);
    EXPECT_EQ(s.available(), 0);
    drainSemaphore(s); // nothing available: returns
    EXPECT_EQ(s.available(), 0);
}

// Type and result choose the text together: result 2 has a message under type 403 and none under
// 402. A result without its own text under 403 falls back to the unknown error.
TEST(Utils, TipTexts)
{
    struct
    {
        int type;
        int result;
        const char* text;
    } cases[] = {
        {7, 0, "Tip.Playback or download error!"},
        {403, 2, "Tip.The channel is opened!"},
        {403, 3, "Tip.Open file failed!"},
        {403, 4, "Tip.No power!"},
        {403, 5, "Tip.The device is removed!"},
        {403, 9, "Tip.Unknown error!"},
        {402, 2, ""},
    };
    for (const auto& c : cases) {
        ModuleMessage m;
        m.type = c.type;
        m.result = c.result;
        EXPECT_EQ(tipText(m), QString::fromLatin1(c.text)) << c.type << "/" << c.result;
    }
}

// The library's debug text is off unless the usual logging rules turn it on.
TEST(DebugLog, CategoriesAreQuietUntilTheRulesSayOtherwise)
{
    // The message handler must be a plain function pointer, so the lambda cannot capture; a static
    // list can be used without capturing. Being static, it outlives the test and is cleared for a
    // repeated run.
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString&) { printed << context.category; });
    const auto writeEach = [] {
        qCDebug(lcPelkoApi) << "api";
        qCDebug(lcPelkoEngine) << "engine";
        qCDebug(lcPelkoStores) << "stores";
    };
    writeEach();
    EXPECT_EQ(printed, QStringList());

    // The last part of the rule is the message level and "pelko.*" matches the categories, so one
    // rule turns on all three. The handler and the rules hold for the whole process, which is why
    // both are set again before the comparison.
    QLoggingCategory::setFilterRules(QStringLiteral("pelko.*.debug=true"));
    writeEach();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_EQ(printed, (QStringList{"pelko.api", "pelko.engine", "pelko.stores"}));
}

// Accepts IPv4, IPv6 with an optional non-empty zone after "%", and host names. A name may end in
// one dot, but its labels may not be empty or begin or end with a hyphen; ports and brackets are
// not part of an address.
TEST(Utils, DeviceAddressForms)
{
    const struct
    {
        const char* text;
        bool address;
    } cases[] = {
        {"127.0.0.1", true},
        {"0.0.0.0", true},
        {"::1", true},
        {"fd00::5", true},
        {"fe80::1%eth0", true},
        {"::ffff:127.0.0.1", true},
        {"cam", true},
        {"cam-1.example.com", true},
        {"cam_1.lan.", true},
        {"1cam.lan", true},
        {"", false},
        {".", false},
        {"256.0.0.1", false},
        {"127.0.1", false}, // all-digit last label: a mistyped IPv4 address, not a
                            // name
        {"127.0.0.1.", false},
        {"cam..lan", false},
        {".cam", false},
        {"-cam", false},
        {"cam-", false},
        {"cam lan", false},
        {"cam/1", false},
        {"caméra", false},
        {"fe80::1%", false},
        {"fe80::1%e th", false},
        {"1::2::3", false},
        {"[::1]", false},
        {"127.0.0.1:80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDeviceAddress(QByteArray(c.text)), c.address) << c.text;
    EXPECT_TRUE(isDeviceAddress(QByteArray(63, 'l') + ".lan"));
    EXPECT_FALSE(isDeviceAddress(QByteArray(64, 'l') + ".lan")) << "a label holds 63 bytes at most";
    QByteArray longest;
    while (longest.size() < 260)
        longest += "abcdefghi.";
    // The loop stops at 260 bytes; chopping 7 leaves 253, ending in "abc". The extra "x" below
    // makes that last label just 4 bytes long, so the total length is the one reason left to
    // refuse the name.
    longest.chop(longest.size() - 253);
    EXPECT_FALSE(longest.endsWith('.'));
    EXPECT_TRUE(isDeviceAddress(longest));
    EXPECT_FALSE(isDeviceAddress(longest + "x")) << "a name holds 253 bytes at most";
}
