// The program's small helpers around the facade, each where it lives: result texts, the IPv6
// parser, the kept buffers, the alarm sound choice and the operation-log records. Pure functions
// and plain state: no library session needed.
#include "gui/app/AppLog.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Ipv6Address.h"
#include "gui/app/KeptBuffers.h"
#include "gui/app/OperationLog.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/ResultTexts.h"
#include "gui/app/SoundPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each code is looked up twice, in the table class and through the facade, and both must give the
// same text, letter for letter. 0, 2 and -9 all expect the general text, so a positive code other
// than 1 does not pass for success.
TEST(ResultTexts, LibraryCodes)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {1, "Success"},
        {0, "Unknow Error"},
        {-1, "Invalid Param"},
        {-3, "Offline"},
        {-7, "Invalid Password"},
        {-9, "Unknow Error"},
        {2, "Unknow Error"},
        {-13, "Device IP Is Exist"},
        {-25, "Function is not supported"},
        {-28, "In BlackList"},
        {-100, "Success,Take effect affter reboot device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CResultTexts::library(c.code).toStdString(), c.text) << c.code;
        EXPECT_EQ(CGlobalLogic::errorString(c.code), CResultTexts::library(c.code)) << c.code;
    }
}

// The upgrade codes need a table of their own, as the same number means something else here: -1 is
// a missing connection where the library table has an invalid parameter, and -3 is the general
// error where the library table has "Offline".
TEST(ResultTexts, UpgradeCodes)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {1, "Success"},
        {0, "Unkown error"},
        {-1, "Device is not connected"},
        {-10008, "Open file error"},
        {-11809, "Invalid compalible"},
        {-11811, "Invalid wifi drive"},
        {-3, "Unkown error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CResultTexts::upgrade(c.code).toStdString(), c.text) << c.code;
        EXPECT_EQ(CGlobalLogic::upgradeErrorString(c.code), CResultTexts::upgrade(c.code)) << c.code;
    }
}

// The parser says why it refuses a text to its caller (and the program's log category), never
// on standard output.
TEST(Ipv6, ParsesAndRefusesWithTheFixedReasons)
{
    const std::string forty(40, '1');
    // Eight groups of four digits and seven colons make 39 characters, the longest plain form.
    // This text and the one above have 40, one too many; their rows ask only that some reason is
    // given.
    const std::string fortyColons = "1111:2222:3333:4444:5555:6666:7777:88889";
    // A worked row: "2001:db8::1" names three groups, so the double colon stands for five groups
    // of zeros, and each group is padded to four digits, 32 in all. "ABCD:ef01::" shows that the
    // digits come out in lower case. A bare "::" is refused.
    const struct
    {
        std::string text;
        const char* hex;    // expected hex, or "<refused>"
        const char* reason; // the reason of a refusal, or "" when it is only refused
    } cases[] = {
        {"2001:db8::1", "20010db8000000000000000000000001", ""},
        {"fe80::", "fe800000000000000000000000000000", ""},
        {"fe80::1", "fe800000000000000000000000000001", ""},
        {"::1", "00000000000000000000000000000001", ""},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008", ""},
        {"ABCD:ef01::", "abcdef01000000000000000000000000", ""},
        {":1::2", "<refused>", "Invalid ipv6 addr[:1::2]!"},
        {"1:2:", "<refused>", "Invalid ipv6 addr[1:2:]!"},
        {"1::g", "<refused>", "Invalid ipv6 addr[1::g]!"},
        {"1::2::3", "<refused>", "Invalid ipv6 addr[1::2::3],:: appears once!"},
        {"1:::2", "<refused>", "Invalid ipv6 addr[1:::2],:: appears once!"},
        {"12345::1", "<refused>", "Invalid ipv6 addr[12345::1], every 2Bytes not more than 4 chars!"},
        {"1:2:3", "<refused>", "Invalid ipv6 addr [1:2:3] format!"},
        {"::", "<refused>", "Invalid ipv6 addr[::]!"},
        {forty, "<refused>", ""},
        {fortyColons, "<refused>", ""},
    };
    for (const auto& c : cases) {
        char out[33] = {};
        QString why;
        // gtest allows one capture of standard output at a time, so each capture is collected
        // before the next one starts.
        testing::internal::CaptureStdout();
        const bool ok = ipv6AddressToHex(out, c.text.c_str(), &why) != nullptr;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
        EXPECT_EQ(ok ? std::string(out) : std::string("<refused>"), c.hex) << c.text;
        if (ok)
            EXPECT_TRUE(why.isEmpty()) << c.text;
        else if (std::strlen(c.reason) > 0)
            EXPECT_EQ(why.toStdString(), c.reason) << c.text;
        else
            EXPECT_FALSE(why.isEmpty()) << c.text << ": a refusal says why";

        // The facade's name for it gives the same answer.
        char viaFacade[33] = {};
        testing::internal::CaptureStdout();
        // No reason is asked for here. The buffers are compared below even for a refused text, so
        // both calls must also leave the same string behind after a refusal.
        const bool facadeOk = CGlobalLogic::ipv6ToHex(viaFacade, c.text.c_str()) != nullptr;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
        EXPECT_EQ(facadeOk, ok) << c.text;
        EXPECT_STREQ(viaFacade, out) << c.text;
    }
}

// Each pair of equal hex digits counts four bits, and the first differing pair adds the high bits
// it shares. For "0f" and "0e" that is 4 for the equal zeros and 3 for 1111 against 1110, 7 in
// all; "0" against "8" differs in its top bit and gives 0.
TEST(Ipv6, PrefixLength)
{
    const struct
    {
        const char* a;
        const char* b;
        int bits;
    } cases[] = {
        {"20010db8000000000000000000000001", "20010db8000000000000000000000001", 128},
        {"12345678", "12345679", 31}, // 8 and 9 share their three high bits
        {"00000000", "80000000", 0},
        {"0f", "0e", 7},
        {"abc", "abd", 4 * 2 + 3}, // c = 1100, d = 1101
        {"fe80", "fe8", 12},       // the shorter length decides
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ipv6HexPrefixLength(c.a, c.b), c.bits) << c.a << " " << c.b;
        EXPECT_EQ(CGlobalLogic::ipv6PrefixLength(c.a, c.b), c.bits) << c.a << " " << c.b;
    }
}

// A buffer handed over while no library runs goes at once; while one runs it is kept until the
// library has ended.
TEST(KeptBuffers, KeptOnlyWhileTheLibraryRuns)
{
    // The state belongs to the class, not to an object, so it may carry over from an earlier test
    // in the same process. This call sets the starting point: no library running.
    CKeptBuffers::libraryEnded();
    CKeptBuffers::keep(std::make_unique<char[]>(16));
    EXPECT_EQ(CKeptBuffers::count(), 0);

    CKeptBuffers::libraryStarted();
    // The caller gives up the buffer here. The count is of buffers, not bytes, so 16 and 32 bytes
    // make 2.
    CKeptBuffers::keep(std::make_unique<char[]>(16));
    CKeptBuffers::keep(std::make_unique<char[]>(32));
    EXPECT_EQ(CKeptBuffers::count(), 2);

    CKeptBuffers::libraryEnded();
    EXPECT_EQ(CKeptBuffers::count(), 0);
    // Ending must also stop the keeping of new buffers, not just empty the list, so this one goes
    // at once.
    CKeptBuffers::keep(std::make_unique<char[]>(16));
    EXPECT_EQ(CKeptBuffers::count(), 0);
}

TEST(AlarmSounds, FilePerKindBehindItsSwitch)
{
    AlarmSwitches allOn{};
    allOn.soundMD = allOn.soundVL = allOn.soundBD = allOn.soundIOAlarm = true;
    const AlarmSwitches allOff{};
    const struct
    {
        int kind;
        const char* file;
        bool AlarmSwitches::*sw; // the switch that silences it, or null when nothing sounds
    } cases[] = {
        {0, "lost.wav", &AlarmSwitches::soundVL},
        {1, "outAlarm.wav", &AlarmSwitches::soundIOAlarm},
        {2, "motion.wav", &AlarmSwitches::soundMD},
        {4, "cover.wav", &AlarmSwitches::soundBD},
        {3, "", nullptr},
        {5, "", nullptr},
        {-1, "", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSoundPlayer::alarmSoundFile(c.kind, allOn).toStdString(), c.file) << c.kind;
        EXPECT_TRUE(CSoundPlayer::alarmSoundFile(c.kind, allOff).isEmpty()) << c.kind;
        if (c.sw) {
            // One switch off and the other three on shows that a kind obeys its own switch: kind 2
            // falls silent with soundMD off although soundVL is still on. The change is made in a
            // copy, so allOn stays whole for the next row.
            AlarmSwitches oneOff = allOn;
            oneOff.*c.sw = false;
            EXPECT_TRUE(CSoundPlayer::alarmSoundFile(c.kind, oneOff).isEmpty()) << c.kind;
        }
    }
    // The folder comes back with one slash at its end whether or not it was given with one, so a
    // file name can be appended directly.
    EXPECT_EQ(CSoundPlayer::alarmSoundFolder(QStringLiteral("/x/sounds")), QStringLiteral("/x/sounds/"));
    EXPECT_EQ(CSoundPlayer::alarmSoundFolder(QStringLiteral("/x/sounds/")), QStringLiteral("/x/sounds/"));
}

TEST(OperationLog, OneRecordPerWriter)
{
    std::vector<Pelko_LogInfo> written;
    // The log hands each finished record to this function, which stores a copy. The vector is
    // declared before the log and so outlives it.
    COperationLog log([&](const Pelko_LogInfo& record) { written.push_back(record); });
    Pelko_ViewProjectInfo view{};
    std::strcpy(view.Name, "Hall");
    Pelko_RecordInfo file{};
    file.DeviceID = 9;
    file.Channel = 2;
    const struct
    {
        const char* what;
        std::function<void()> write;
        int subType; // -1: nothing is written
        int device;
        int channel;
        // In the playback, sound, ptz and colour rows Count is 7, the same as the device number;
        // in the other rows that write a record it is -1.
        int count;
        const char* info;
    } cases[] = {
        {"login", [&] { log.login(); }, 1, -1, -1, -1, ""},
        {"preview main", [&] { log.preview(7, 1, 0); }, 3, 7, 1, -1, "Stream Type:Main Stream"},
        {"preview sub", [&] { log.preview(7, 1, 1); }, 3, 7, 1, -1, "Stream Type:Sub Stream"},
        {"preview stop", [&] { log.preview(7, 1, 2); }, 4, 7, 1, -1, ""},
        {"record start", [&] { log.record(7, 3, 5); }, 5, 7, 3, -1, ""},
        {"playback local", [&] { log.playback(7, 0, 0, 0); }, 7, 7, 0, 7, "Local Playback"},
        {"playback device", [&] { log.playback(7, 0, 1, 1); }, 8, 7, 0, 7, "Device Playback"},
        {"playback no device", [&] { log.playback(0, 0, 0, 0); }, -1, 0, 0, 0, ""},
        {"sound on", [&] { log.sound(7, 2, 1); }, 10, 7, 2, 7, ""},
        {"sound off", [&] { log.sound(7, 2, 0); }, 11, 7, 2, 7, ""},
        {"talk start", [&] { log.talk(7, 1); }, 12, 7, 0, -1, ""},
        {"talk stop", [&] { log.talk(7, 0); }, 13, 7, 0, -1, ""},
        {"talk other", [&] { log.talk(7, 5); }, -1, 0, 0, 0, ""},
        {"ptz", [&] { log.ptz(7, 4); }, 14, 7, 4, 7, ""},
        {"colour", [&] { log.color(7, 4); }, 15, 7, 4, 7, ""},
        {"save view", [&] { log.saveView(QStringLiteral("100%")); }, 16, -1, -1, -1, "View Name : 100%"},
        {"remove view", [&] { log.removeView(view); }, 17, -1, -1, -1, "View Name : Hall"},
        {"call view", [&] { log.callView(view); }, 18, -1, -1, -1, "View Name : Hall"},
        {"address moved", [&] { log.addressMoved(7, QStringLiteral("Gate"), "127.0.0.31", "127.0.0.32"); },
         kOperationModifyIp, 7, -1, -1, "Gate: 127.0.0.31 -> 127.0.0.32"},
        {"download", [&] { log.download(file); }, 9, 9, 2, -1, nullptr},
    };
    for (const auto& c : cases) {
        written.clear();
        c.write();
        // Some calls must leave no record: playback with device 0, and talk with the value 5. The
        // row ends here, since there is no record to look into.
        if (c.subType < 0) {
            EXPECT_TRUE(written.empty()) << c.what;
            continue;
        }
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(written.size(), 1u) << c.what;
        const Pelko_LogInfo& r = written.front();
        EXPECT_EQ(r.SubLogType, c.subType) << c.what;
        EXPECT_EQ(r.DeviceID, c.device) << c.what;
        EXPECT_EQ(r.ChannelID, c.channel) << c.what;
        EXPECT_EQ(r.Count, c.count) << c.what;
        if (c.info)
            EXPECT_STREQ(r.Info, c.info) << c.what;
        else
            EXPECT_NE(r.Info[0], '\0') << c.what;
    }
}

// Every line the program writes says whose it is: its category and its kind.
TEST(ProgramMessages, NameTheirCategory)
{
    // qFormatLogMessage follows the message pattern set for the whole process, so it has to be set
    // before the loop and stays in force for later tests.
    useProgramMessagePattern();
    const struct
    {
        QtMsgType type;
        const char* category;
        const char* line;
    } cases[] = {
        {QtWarningMsg, "tarvo", "tarvo warning: queue full"},
        {QtDebugMsg, "pelko.stores", "pelko.stores debug: queue full"},
        {QtInfoMsg, "default", "default info: queue full"},
    };
    for (const auto& c : cases) {
        // Nothing is logged: the context is made by hand and the line is only formatted, so no
        // message handler takes part.
        const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, c.category);
        EXPECT_EQ(qFormatLogMessage(c.type, context, QStringLiteral("queue full")).toStdString(), c.line);
    }
}

} // namespace
