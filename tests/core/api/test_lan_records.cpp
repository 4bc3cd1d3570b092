// Records of LAN search results and managed devices: initialisers, search keys, the serial made
// from a MAC, and the device-key split.
#include "core/base/Cipher.h"
#include "core/base/LanSearchRecords.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace pelko;

// Pins the fixed contracts of the LAN record helpers by feeding them tables of inputs and
// comparing complete results. The initialisers run on memory filled with junk, so a field they
// forget shows up. The key, serial and split cases each loop over a table and print the failing
// input. Expected serials come from md5Hex, and one literal digest guards against md5Hex and
// serialFromMac changing together.
TEST(LanRecords, InitialisersSetTheDefaults)
{
    Pelko_LanDeviceInfo lan;
    std::memset(&lan, 0xAB, sizeof lan);
    initLanDeviceInfo(&lan);
    EXPECT_EQ(lan.Port, 34567);
    EXPECT_EQ(lan.Vendor, 0);
    EXPECT_STREQ(lan.Name, "");
    EXPECT_STREQ(lan.Serial, "");
    EXPECT_STREQ(lan.IPv6Gateway, "");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&lan);
    // Going by bytes also covers padding and unnamed fields. The skipped range 208 to 211 holds
    // Port, the one non-zero field, so moving a field ahead of Port breaks this check.
    for (size_t i = 0; i < sizeof lan; ++i) {
        if (i < 208 || i >= 212) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
    }

    Pelko_DeviceInfo device;
    std::memset(&device, 0xCD, sizeof device);
    EXPECT_EQ(initDeviceInfo(&device), &device);
    EXPECT_STREQ(device.UserName, "admin");
    EXPECT_EQ(device.UserName[63], 0); // the whole field is cleared, not only "admin\0"
    EXPECT_EQ(device.Port, 34567);
    EXPECT_EQ(device.DeviceType, 2);
    EXPECT_EQ(device.RefCount, 1);
    EXPECT_EQ(device.Removed, 0);
    EXPECT_EQ(device.ID, 0);
    EXPECT_STREQ(device.Name, "");
    EXPECT_EQ(initDeviceInfo(nullptr), nullptr);
}

// Vendor 0 joins serial and MAC, 1 and 5 repeat the serial, 3 repeats the MAC, and the other
// values tried give an empty key.
TEST(LanRecords, SearchKeyByVendor)
{
    struct
    {
        int vendor;
        const char* key;
    } cases[] = {
        {0, "SER123_00:12:34:56:78:9a"},
        {1, "SER123_SER123"},
        {2, ""},
        {3, "00:12:34:56:78:9a_00:12:34:56:78:9a"},
        {4, ""},
        {5, "SER123_SER123"},
        {-1, ""},
    };
    for (const auto& c : cases) {
        Pelko_LanDeviceInfo lan;
        initLanDeviceInfo(&lan);
        std::strcpy(lan.Serial, "SER123");
        std::strcpy(lan.MAC, "00:12:34:56:78:9a");
        lan.Vendor = c.vendor;
        EXPECT_EQ(lanSearchKey(lan), QByteArray(c.key)) << c.vendor;
    }
}

TEST(LanRecords, SerialFromMac)
{
    struct
    {
        const char* mac;
        const char* source; // the text whose digest is the serial
    } cases[] = {
        {"00:12:34:56:78:9a", "00123456789f"},
        {"ff:ff:ff:ff:ff:fb", "1000000000000"},
        {"", "000000000005"},
    };
    for (const auto& c : cases) {
        char expected[17];
        md5Hex(expected, c.source, 0);
        EXPECT_EQ(serialFromMac(c.mac), QByteArray(expected)) << c.mac;
        EXPECT_EQ(serialFromMac(c.mac).size(), 16);
    }
    // The documented example: the mode-0 digest of 00123456789f (computed independently).
    EXPECT_EQ(serialFromMac("00:12:34:56:78:9a"), QByteArray("7b6ecbf6732ba646"));
}

// The first underscore splits, so "SER_a_b" leaves "a_b". The rest skips leading blanks and stops
// at the next one; an empty half fails.
TEST(LanRecords, DeviceKeySplit)
{
    struct
    {
        const char* key;
        bool ok;
        const char* serial;
        const char* rest;
    } cases[] = {
        {"SER_00:11", true, "SER", "00:11"},
        {"SER_a_b", true, "SER", "a_b"},
        {"SER_ x y", true, "SER", "x"},
        {"_MAC", false, "", ""},
        {"SER_", false, "", ""},
        {"SERMAC", false, "", ""},
        {"", false, "", ""},
        {"S R_M", true, "S R", "M"},
    };
    for (const auto& c : cases) {
        QByteArray serial("unset"), rest("unset");
        EXPECT_EQ(splitDeviceKey(c.key, &serial, &rest), c.ok) << c.key;
        if (c.ok) {
            EXPECT_EQ(serial, QByteArray(c.serial)) << c.key;
            EXPECT_EQ(rest, QByteArray(c.rest)) << c.key;
        }
    }
}
