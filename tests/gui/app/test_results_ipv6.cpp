// Result texts and the IPv6 helpers of the facade: pure functions, no library session needed.
#include "gui/app/GlobalLogic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs errorString over a table of result codes and compares the texts exactly, spelling and
// punctuation included, so rewording a text in the facade means changing its row too. Codes 0, 2
// and -9 share one text.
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
    for (const auto& c : cases)
        EXPECT_EQ(CGlobalLogic::errorString(c.code).toStdString(), c.text) << c.code;
}

// Upgrade codes go through a lookup of their own: -3 reads "Offline" in errorString but gives the
// unknown text here, and -1 differs as well.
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
    for (const auto& c : cases)
        EXPECT_EQ(CGlobalLogic::upgradeErrorString(c.code).toStdString(), c.text) << c.code;
}

// Runs one conversion while standard output is captured, so a test gets both the hex result and
// the message printed on the way. A null return becomes "<refused>", which cannot be mistaken for
// hex digits.
std::string hexOf(const char* text, std::string* printed)
{
    // An address is 16 bytes, so 32 hex digits plus the terminating zero.
    char out[33] = {};
    // GoogleTest allows one stdout capture at a time, so it must be ended by GetCapturedStdout
    // before the next call starts another.
    testing::internal::CaptureStdout();
    const void* ok = CGlobalLogic::ipv6ToHex(out, text);
    *printed = testing::internal::GetCapturedStdout();
    return ok ? std::string(out) : std::string("<refused>");
}

TEST(Ipv6, ParsesAndRefusesWithTheFixedMessages)
{
    // The longest plain address has 8 * 4 digits + 7 colons = 39 characters. Both strings have 40,
    // one without colons and one with them.
    const std::string forty(40, '1');
    const std::string fortyColons = "1111:2222:3333:4444:5555:6666:7777:88889";
    const struct
    {
        std::string text;
        const char* hex;     // expected hex, or "<refused>"
        // For a refused row, "" means that the wording is left open, not that silence is expected.
        const char* message; // expected output line, or "" for none
    } cases[] = {
        {"2001:db8::1", "20010db8000000000000000000000001", ""},
        {"fe80::", "fe800000000000000000000000000000", ""},
        {"fe80::1", "fe800000000000000000000000000001", ""},
        {"::1", "00000000000000000000000000000001", ""},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008", ""},
        {"ABCD:ef01::", "abcdef01000000000000000000000000", ""},
        {":1::2", "<refused>", "Invalid ipv6 addr[:1::2]!\n"},
        {"1:2:", "<refused>", "Invalid ipv6 addr[1:2:]!\n"},
        {"1::g", "<refused>", "Invalid ipv6 addr[1::g]!\n"},
        {"1::2::3", "<refused>", "Invalid ipv6 addr[1::2::3],:: appears once!\n"},
        {"1:::2", "<refused>", "Invalid ipv6 addr[1:::2],:: appears once!\n"},
        {"12345::1", "<refused>", "Invalid ipv6 addr[12345::1], every 2Bytes not more than 4 chars!\n"},
        {"1:2:3", "<refused>", "Invalid ipv6 addr [1:2:3] format!\n"},
        {"::", "<refused>", "Invalid ipv6 addr[::]!\n"},
        {forty, "<refused>", ""},
        {fortyColons, "<refused>", ""},
    };
    for (const auto& c : cases) {
        std::string printed;
        EXPECT_EQ(hexOf(c.text.c_str(), &printed), c.hex) << c.text;
        // hexOf has filled printed by now. A given message must match exactly, a refusal without
        // one must still print something, and an accepted address must print nothing.
        if (std::strlen(c.message) > 0)
            EXPECT_EQ(printed, c.message) << c.text;
        else if (std::string(c.hex) == "<refused>")
            EXPECT_FALSE(printed.empty()) << c.text << ": a refusal says why";
        else
            EXPECT_TRUE(printed.empty()) << c.text;
    }
}

// Counts the leading bits two hex strings share, four for each equal digit plus the equal high
// bits of the first differing one. For 12345678 and 12345679 that is 7 * 4 + 3 = 31.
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
    for (const auto& c : cases)
        EXPECT_EQ(CGlobalLogic::ipv6PrefixLength(c.a, c.b), c.bits) << c.a << " " << c.b;
}

} // namespace
