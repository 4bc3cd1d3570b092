// pelkoctl's script parsing, typed arguments and event output.
#include "tools/pelkoctl/Output.h"
#include "tools/pelkoctl/Script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

using namespace pelkoctl;

namespace {

// A command written as its words, with '*' before a word that was quoted.
std::vector<std::string> words(const Command& command)
{
    // The name goes in front without a mark, so only the arguments show whether they were quoted.
    std::vector<std::string> out{command.name};
    for (const Token& token : command.args)
        out.push_back((token.quoted ? "*" : "") + token.text);
    return out;
}

// One script and the commands it must split into, each in the form words() gives; an empty list
// means that the script holds no command at all.
struct ParseCase
{
    const char* script;
    std::vector<std::vector<std::string>> commands;
};

class ParseScriptTest : public ::testing::TestWithParam<ParseCase>
{
};

// Compares whole lists, so a command too many or too few fails as surely as a wrong word.
TEST_P(ParseScriptTest, SplitsCommandsAndWords)
{
    std::vector<Command> commands;
    std::string error;
    ASSERT_TRUE(parseScript(GetParam().script, commands, error)) << error;
    std::vector<std::vector<std::string>> actual;
    for (const Command& command : commands)
        actual.push_back(words(command));
    EXPECT_EQ(actual, GetParam().commands);
}

// Empty commands between semicolons vanish, and a line break counts as a blank. Inside quotes a
// blank or semicolon belongs to the word: "a b;c" arrives as the one word *a b;c. A backslash
// keeps a quote in the text, and "" is still a word, empty but quoted, hence the lone *.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ParseScriptTest,
    ::testing::Values(ParseCase{"init; vendorcap;platformcap", {{"init"}, {"vendorcap"}, {"platformcap"}}},
                      ParseCase{"  ;; init ;\n uninit ; ", {{"init"}, {"uninit"}}}, ParseCase{"", {}},
                      ParseCase{"add \"a b;c\" 1  2", {{"add", "*a b;c", "1", "2"}}},
                      ParseCase{"add \"say \\\"hi\\\"\" \"\"", {{"add", "*say \"hi\"", "*"}}},
                      ParseCase{"add null \"null\"", {{"add", "null", "*null"}}},
                      ParseCase{"waitev 1 3 5000; sleep 10",
                                {{"waitev", "1", "3", "5000"}, {"sleep", "10"}}}));

TEST(ParseScript, RefusesAnUnterminatedQuote)
{
    std::vector<Command> commands;
    std::string error;
    EXPECT_FALSE(parseScript("add \"open; uninit", commands, error));
    EXPECT_NE(error.find("quote"), std::string::npos);
}

// Takes a script of exactly one command; the callers' "c" is only its name, so index 0 is the word
// after it. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value; if nothing was parsed, at(0) throws and the test fails there.
Args argsOf(const char* script)
{
    std::vector<Command> commands;
    std::string error;
    EXPECT_TRUE(parseScript(script, commands, error));
    EXPECT_EQ(commands.size(), 1u);
    return Args(commands.at(0).name, commands.at(0).args);
}

TEST(Args, ReadsIntegersInEveryCBase)
{
    const Args args = argsOf("c 42 -1 0x10 2147483647 -2147483648");
    EXPECT_EQ(args.i(0), 42);
    EXPECT_EQ(args.i(1), -1);
    EXPECT_EQ(args.i(2), 16);
    EXPECT_EQ(args.i(3), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(args.i(4), -2147483647 - 1);
    // The words have the indexes 0 to 4, so 5 is missing and the fallback is returned.
    EXPECT_EQ(args.iOr(5, 7), 7);
}

TEST(Args, RefusesWhatIsNotAnIntegerOfTheType)
{
    // Index 2 is one above the largest int, so i() refuses it while i64() reads it; index 3 is too
    // large for 64 bits as well. Index 4 does not exist, and without a fallback that is an
    // ArgumentError too.
    const Args args = argsOf("c 12a \"\" 2147483648 99999999999999999999");
    EXPECT_THROW(args.i(0), ArgumentError);
    EXPECT_THROW(args.i(1), ArgumentError);
    EXPECT_THROW(args.i(2), ArgumentError);
    EXPECT_EQ(args.i64(2), 2147483648LL);
    EXPECT_THROW(args.i64(3), ArgumentError);
    EXPECT_THROW(args.i(4), ArgumentError);
}

TEST(Args, NullTextOnlyWhenUnquoted)
{
    const Args args = argsOf("c null \"null\" text");
    // The bare word null gives a null pointer; in quotes the same four letters are ordinary text.
    // This is why the parser must keep the quoted mark on each token.
    EXPECT_EQ(args.str(0), nullptr);
    ASSERT_NE(args.str(1), nullptr);
    EXPECT_STREQ(args.str(1), "null");
    EXPECT_STREQ(args.str(2), "text");
    EXPECT_THROW(args.str(3), ArgumentError);
}

TEST(FormatData, SmallValuesAreIntegers)
{
    // These pointers carry numbers and point at no memory, so the decision must come from the
    // pointer's value alone, before anything is read through it.
    EXPECT_EQ(formatData(nullptr), "0");
    EXPECT_EQ(formatData(reinterpret_cast<void*>(intptr_t{1000})), "1000");
    EXPECT_EQ(formatData(reinterpret_cast<void*>(intptr_t{-1})), "-1");
    EXPECT_EQ(formatData(reinterpret_cast<void*>(intptr_t{65535})), "65535");
}

TEST(FormatData, TextIsQuotedAndReadNoFurtherThanItsEnd)
{
    // Exactly as long as the text: reading past the terminator would be caught by ASan.
    const char source[] = "C:/pictures/a \"b\".bmp";
    std::unique_ptr<char[]> text(new char[sizeof(source)]);
    std::memcpy(text.get(), source, sizeof(source));
    EXPECT_EQ(formatData(text.get()), "\"C:/pictures/a \\\"b\\\".bmp\"");

    // A block of the terminator alone: an empty text must come out as a pair of quotes.
    std::unique_ptr<char[]> empty(new char[1]{0});
    EXPECT_EQ(formatData(empty.get()), "\"\"");
}

TEST(FormatData, RecordsShowTheirFirstBytesInHex)
{
    struct
    {
        int32_t id = 0x0102;
        int32_t channel = 3;
        char name[16] = "cam";
    } record;
    // On a little-endian machine 0x0102 lies in memory as 02 01 00 00 and the channel as 03 00 00
    // 00; 63 61 6d is "cam". The output stops after 16 of the record's 24 bytes, inside name.
    EXPECT_EQ(formatData(&record), "hex:020100000300000063616d0000000000");
}

TEST(Output, WaitTakesEachEventOnce)
{
    // The tests of Output share this object, so each uses a first number of its own (5, 8, 9) and
    // takes back what it sent.
    Output& output = Output::instance();
    std::thread writer([&] { output.event(5, 6, 7, 0, 0, nullptr, nullptr, 0); });
    // The writer may run before or after the wait begins; both orders must succeed.
    EXPECT_TRUE(output.waitEvent(5, 6, 5000));
    writer.join();
    EXPECT_FALSE(output.waitEvent(5, 6, 20));
    // 7 was the event's third value, not its code, so a wait for code 7 must not match it.
    EXPECT_FALSE(output.waitEvent(5, 7, 0));
}

TEST(Output, EventsBeforeTheWaitCount)
{
    Output& output = Output::instance();
    output.event(8, 2, 1, 0, 0, nullptr, nullptr, 0);
    output.event(8, 2, 1, 0, 0, nullptr, nullptr, 0);
    // Two equal events answer two waits: they are kept apart, not merged. The limit of 0 shows
    // that they were already there.
    EXPECT_TRUE(output.waitEvent(8, 2, 0));
    EXPECT_TRUE(output.waitEvent(8, 2, 0));
    EXPECT_FALSE(output.waitEvent(8, 2, 0));
}

// A wait for one nParam3 takes the first such event however many of its kind and code came first;
// the others stay for later waits, in order.
TEST(Output, AWaitForOneValueTakesOnlyThatEvent)
{
    Output& output = Output::instance();
    output.event(9, 10, 1, 0, 6, nullptr, nullptr, 5);
    output.event(9, 10, 1, 0, 6, nullptr, nullptr, 671);
    // Neither 5 nor 671 is the value asked for, so this wait runs out and must leave both events
    // in place.
    EXPECT_FALSE(output.waitEvent(9, 10, 20, 1000));
    std::thread writer([&] { output.event(9, 10, 1, 0, 6, nullptr, nullptr, 1000); });
    EXPECT_TRUE(output.waitEvent(9, 10, 5000, 1000));
    writer.join();
    EXPECT_FALSE(output.waitEvent(9, 10, 0, 1000));
    // Takes 671 from behind the older 5; the next wait names no value and gets that 5, after which
    // nothing is left.
    EXPECT_TRUE(output.waitEvent(9, 10, 0, 671));
    EXPECT_TRUE(output.waitEvent(9, 10, 0));
    EXPECT_FALSE(output.waitEvent(9, 10, 0));
}

} // namespace
