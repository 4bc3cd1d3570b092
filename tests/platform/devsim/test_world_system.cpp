// The system records of a simulated device: the general record's clock runs with the device and a
// saved record sets it, the PTZ serial settings with the device's protocol names, the serial port,
// and the version record's NAT state from the world file.
#include "platform/configrecords/SystemPages.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <cstring>
#include <ctime>

using namespace devsim;
using namespace devsim::test;

namespace {

// The DVR has a cloud serial but no NAT state, the camera sets state and text itself, and "Plain"
// has neither. The version test expects a different answer for each.
const char* kWorld = R"({"devices": [
    {"id": 1, "name": "DVR", "address": "127.0.0.41", "deviceType": 0, "analogChannels": 4,
     "cloudSerial": "SysDVR"},
    {"id": 2, "name": "Camera", "address": "127.0.0.42", "natState": 7, "natText": "relay 4"},
    {"id": 3, "name": "Plain", "address": "127.0.0.43"}]})";

// A short answer is reported and leaves the record zero, so nothing is read past the end of the
// bytes.
template <typename Record> Record read(int session, int command)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(World::instance().getConfig(session, command, -1, sizeof(Record), &bytes, 1000).ok());
    Record r{};
    EXPECT_GE(bytes.size(), sizeof r);
    if (bytes.size() >= sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// The local wall-clock time of a record's clock words.
int64_t clockOf(const configrecords::GENERAL_CONFIG_INFO& r)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so June 2031 becomes 131 and 5.
    local.tm_year = r.year - 1900;
    local.tm_mon = r.month - 1;
    local.tm_mday = r.day;
    local.tm_hour = r.hour;
    local.tm_min = r.minute;
    local.tm_sec = r.second;
    // Lets mktime work out whether daylight saving time applies. A fixed 0 would put summer times
    // an hour off in zones that have it.
    local.tm_isdst = -1;
    // mktime does not reject a month of 13 but rolls it over into the next year, so this function
    // cannot tell whether a record holds a valid time.
    return int64_t(std::mktime(&local));
}

} // namespace

TEST(WorldSystemRecords, TheGeneralRecordCarriesTheRunningDeviceClock)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    World& w = World::instance();
    const int session = loginTo("127.0.0.41", "admin", "");
    auto r = read<configrecords::GENERAL_CONFIG_INFO>(session, SENDRA_CMD_GENERAL);
    // The clock moves on between the read and the comparison, so two seconds are allowed.
    EXPECT_LE(std::llabs(clockOf(r) - w.deviceClock(1)), 2);
    EXPECT_EQ(r.languageCount, 5);
    EXPECT_STREQ(r.languages[2], "Esperanto");
    EXPECT_EQ(r.dstStart.month, 3);
    EXPECT_EQ(r.dstStart.week, 2);
    EXPECT_EQ(r.dstEnd.week, 5);
    EXPECT_EQ(r.dstEnd.hour, 3);

    // A saved clock sets the device's; later reads show it running on, the rest as saved.
    r.year = 2031;
    r.month = 6;
    r.day = 7;
    r.hour = 8;
    r.minute = 9;
    r.second = 10;
    r.dateFormat = 2;
    // Converted the same way as the later reads, so the local time zone does not matter. Taken
    // before the month is spoiled below, so it stays the reference to the end.
    const int64_t saved = clockOf(r);
    ASSERT_TRUE(
        w.setConfig(session, SENDRA_CMD_GENERAL, -1, reinterpret_cast<const uint8_t*>(&r), sizeof r, 1000)
            .ok());
    EXPECT_LE(std::llabs(w.deviceClock(1) - saved), 2);
    const auto back = read<configrecords::GENERAL_CONFIG_INFO>(session, SENDRA_CMD_GENERAL);
    // An ordinary field comes back as saved, while the clock words of the same record are made
    // anew from the running clock.
    EXPECT_EQ(back.dateFormat, 2);
    EXPECT_LE(std::llabs(clockOf(back) - saved), 2);

    // A record whose clock is no time keeps the device's clock.
    r.month = 13;
    // The save itself still succeeds; only the clock in it is ignored.
    ASSERT_TRUE(
        w.setConfig(session, SENDRA_CMD_GENERAL, -1, reinterpret_cast<const uint8_t*>(&r), sizeof r, 1000)
            .ok());
    // Had month 13 been rolled over, the clock would stand in January 2032, far outside the two
    // seconds.
    EXPECT_LE(std::llabs(w.deviceClock(1) - saved), 2);
}

TEST(WorldSystemRecords, PtzSerialPortAndVersionDefaults)
{
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(kWorld, {}, &error)) << error;
    const int dvr = loginTo("127.0.0.41", "admin", "");
    auto ptz = std::make_unique<configrecords::PTZ_CONFIG_INFO>(
        read<configrecords::PTZ_CONFIG_INFO>(dvr, SENDRA_CMD_PTZ));
    // Six names, so index 5 is the last. "PELCOD" stands at 1 and at 5, so a name does not
    // identify one place in the list.
    EXPECT_EQ(ptz->protocolCount, 6);
    EXPECT_STREQ(ptz->protocols[1], "PELCOD");
    EXPECT_STREQ(ptz->protocols[5], "PELCOD");
    EXPECT_STREQ(ptz->channels[2].protocol, "PELCOD");
    // Addresses count from 1, so the channel at index 2 has address 3.
    EXPECT_EQ(ptz->channels[2].address, 3);
    EXPECT_EQ(ptz->channels[1].baudRate, 2400);
    EXPECT_EQ(ptz->channels[3].dataBits, 8);
    EXPECT_EQ(ptz->channels[4].baudRate, 0); // a DVR of four channels
    const auto uart = read<configrecords::UART_CONFIG_INFO>(dvr, SENDRA_CMD_UART);
    EXPECT_STREQ(uart.function, "GPS");
    EXPECT_EQ(uart.baudRate, 115200);

    struct Case
    {
        const char* address;
        int natState;
        const char* natText;
    };
    // With only a cloud serial the state is 3, "Connected"; values in the world file are passed on
    // as they are; without either the state is 0 and the text empty.
    for (const Case& c :
         {Case{"127.0.0.41", 3, "Connected"}, Case{"127.0.0.42", 7, "relay 4"}, Case{"127.0.0.43", 0, ""}}) {
        const auto v = read<configrecords::SYSTEM_VIRSION_INFO>(loginTo(c.address, "admin", ""),
                                                                SENDRA_CMD_SYSTEM_VERSION);
        EXPECT_EQ(v.natState, c.natState) << c.address;
        EXPECT_STREQ(v.natText, c.natText) << c.address;
    }
}

TEST(WorldSystemRecords, NamesAreCutWhereACharacterBegins)
{
    char field[8];
    // Eleven bytes: six letters, one character of two bytes, then three letters.
    const char text[] = "abcdef\xC3\xA9xyz";
    // Seven bytes fit beside the closing zero, but the seventh would be the first half of the
    // two-byte character, so the cut moves back to six.
    configrecords::putNameField(field, sizeof field, text, sizeof text - 1);
    // Both strings get an explicit length of 8, so the zeros at the end are compared too.
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcdef\0\0", 8));
    // The field still holds "abcdef". The zeros expected after "abc" show that the rest of it is
    // cleared.
    configrecords::putNameField(field, sizeof field, "abc", 3);
    EXPECT_EQ(std::string(field, sizeof field), std::string("abc\0\0\0\0\0", 8));
    // With single-byte letters the cut falls at the full seven, and the last byte stays zero.
    configrecords::putNameField(field, sizeof field, "abcdefghij", 10);
    EXPECT_EQ(std::string(field, sizeof field), std::string("abcdefg\0", 8));
}
