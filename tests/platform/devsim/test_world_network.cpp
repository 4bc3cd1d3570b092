// The network services a simulated device answers before anybody saved them, and its mail test.
#include "platform/configrecords/Network.h"
#include "platform/sendra/SendraWire.h"
#include "tests/platform/devsim/world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace devsim::test {
namespace {

// Reads one network service, whose command is the base command plus the service number. A size
// below the struct's reads only its front part, and the rest of the result stays zero. The bytes
// are copied straight in, so Record must be a plain struct.
template <typename Record> Record read(int session, int service, size_t size = sizeof(Record))
{
    std::vector<uint8_t> bytes;
    Record r{};
    EXPECT_TRUE(
        World::instance().getConfig(session, SENDRA_CMD_NET_SERVICE + service, -1, size, &bytes, 1000).ok());
    EXPECT_EQ(bytes.size(), size);
    std::memcpy(&r, bytes.data(), std::min(sizeof r, bytes.size()));
    return r;
}

TEST(WorldNetwork, ServicesHaveTheDevicesOwnDefaults)
{
    loadTestWorld();
    const int session = loginTo("127.0.0.11", "admin", "secret");
    ASSERT_GT(session, 0);
    using namespace netrecord;
    // Kept for the save further down, which changes one field of this record.
    const Cloud cloud = read<Cloud>(session, kServiceCloud);
    EXPECT_EQ(cloud.enable, 1);
    EXPECT_EQ(cloud.mtu, 1500);
    const Das das = read<Das>(session, kServiceDas);
    EXPECT_STREQ(das.serial, "sim-nvr-0001");
    EXPECT_EQ(das.port, 9500);
    const Email mail = read<Email>(session, kServiceEmail);
    EXPECT_STREQ(mail.sender, "nvr@example.org");
    EXPECT_EQ(mail.port, 25);
    EXPECT_EQ(read<Ftp>(session, kServiceFtp).port, 21);
    EXPECT_STREQ(read<Pppoe>(session, kServicePppoe).user, "nvr");
    // The provider types and the entries are read as two services. This one stops at
    // kDdnsEntriesOffset, so only the part in front of the entries is filled.
    const Ddns types = read<Ddns>(session, kServiceDdnsTypes, kDdnsEntriesOffset);
    EXPECT_EQ(types.typeCount, 3);
    EXPECT_STREQ(types.typeNames[1], "DynDNS");
    std::vector<uint8_t> entries;
    // Read without the helper, since the answer is a run of entries with its own size and not one
    // struct.
    ASSERT_TRUE(World::instance()
                    .getConfig(session, SENDRA_CMD_NET_SERVICE + kServiceDdnsEntries, -1, kDdnsEntriesSize,
                               &entries, 1000)
                    .ok());
    // Only the entry at the start of the answer is looked at.
    DdnsEntry first{};
    std::memcpy(&first, entries.data(), sizeof first);
    EXPECT_EQ(first.enable, 1);
    EXPECT_STREQ(first.domain, "nvr.oray.example.net");
    // A saved record is what the device answers from then on.
    Cloud off = cloud;
    // Starts from the device's own answer, so enable going from 1 to 0 is the only change.
    off.enable = 0;
    ASSERT_TRUE(World::instance()
                    .setConfig(session, SENDRA_CMD_NET_SERVICE + kServiceCloud, -1,
                               reinterpret_cast<const uint8_t*>(&off), sizeof off, 1000)
                    .ok());
    EXPECT_EQ(read<Cloud>(session, kServiceCloud).enable, 0);
}

TEST(WorldNetwork, TheMailTestFollowsTheWorldFileAndKeepsNothing)
{
    // The flag is put in right after the NVR's name, which leaves the IPC without it. The
    // fixture's text must contain the name exactly as spelled here: find would otherwise return
    // npos and replace would throw.
    std::string json = testWorldJson();
    const std::string nvr = "\"name\": \"NVR\",";
    json.replace(json.find(nvr), nvr.size(), nvr + " \"mailTestPasses\": true,");
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(json, {}, &error)) << error;
    netrecord::Email mail{};
    std::strcpy(mail.password, "mail-secret");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&mail);
    // A mail test is sent like a save, to a service number of its own.
    const int command = SENDRA_CMD_NET_SERVICE + netrecord::kServiceEmailTest;
    const int nvrSession = loginTo("127.0.0.11", "admin", "secret");
    const int ipcSession = loginTo("127.0.0.12", "admin", "");
    EXPECT_TRUE(World::instance().setConfig(nvrSession, command, -1, bytes, sizeof mail, 1000).ok());
    // The IPC's entry has no mailTestPasses, so the same bytes that pass on the NVR end in a fault
    // here.
    const Outcome refused = World::instance().setConfig(ipcSession, command, -1, bytes, sizeof mail, 1000);
    EXPECT_EQ(refused.status, Status::Fault);
    EXPECT_LE(refused.faultCode, -10000);
    // Neither the passed nor the failed test leaves a record behind, so the password sent is not
    // kept, and the passed one does not count as a configuration write.
    EXPECT_TRUE(World::instance().configRecord(1, command, -1).empty());
    EXPECT_TRUE(World::instance().configRecord(2, command, -1).empty());
    EXPECT_EQ(World::instance().stats(1).configWrites, 0);

    // A test world may read what a test sent.
    json.replace(json.find(nvr), nvr.size(), nvr + " \"keepMailTests\": true,");
    ASSERT_TRUE(World::instance().loadJson(json, {}, &error)) << error;
    // The world has been loaded again, so the test takes a new session instead of using nvrSession
    // further.
    const int again = loginTo("127.0.0.11", "admin", "secret");
    EXPECT_TRUE(World::instance().setConfig(again, command, -1, bytes, sizeof mail, 1000).ok());
    EXPECT_EQ(World::instance().configRecord(1, command, -1),
              std::vector<uint8_t>(bytes, bytes + sizeof mail));
}

TEST(WorldNetwork, ServicesOfThePagesTheTabDoesNotOfferAndTheWifiSearch)
{
    std::string json = testWorldJson();
    const std::string nvr = "\"name\": \"NVR\",";
    // The first access point sets every field the test reads back. The second gives only its ssid,
    // to show what the device fills in.
    json.replace(json.find(nvr), nvr.size(),
                 nvr + " \"accessPoints\": [ { \"ssid\": \"Lobby-AP\", \"level\": 4, \"encryption\": \"WEP\","
                       " \"authMode\": \"OPEN\", \"text\": \"t\" }, { \"ssid\": \"Guest\" } ],");
    std::string error;
    ASSERT_TRUE(World::instance().loadJson(json, {}, &error)) << error;
    const int session = loginTo("127.0.0.11", "admin", "secret");
    ASSERT_GT(session, 0);
    using namespace netrecord;
    const Ntp ntp = read<Ntp>(session, kServiceNtp);
    EXPECT_STREQ(ntp.server, "127.0.0.123");
    EXPECT_EQ(ntp.port, 123);
    EXPECT_EQ(read<Mobile>(session, kServiceMobile).port, 34599);
    const Upnp upnp = read<Upnp>(session, kServiceUpnp);
    EXPECT_EQ(upnp.enable, 1);
    EXPECT_EQ(upnp.mapped, 1);
    EXPECT_EQ(upnp.httpPort, 80);
    const IpFilter filter = read<IpFilter>(session, kServiceIpFilter);
    // Addresses are compared byte by byte in dotted order, so the result does not depend on the
    // byte order of the machine.
    const uint8_t banned[4] = {127, 0, 0, 66};
    EXPECT_EQ(std::memcmp(&filter.banned[0], banned, 4), 0);
    // A zero address marks an unused place in the list.
    EXPECT_EQ(filter.banned[2], 0);
    const Wifi wifi = read<Wifi>(session, kServiceWifi);
    // The Wi-Fi record takes over the first access point of the world, its ssid as well as its
    // encryption.
    EXPECT_STREQ(wifi.ssid, "Lobby-AP");
    EXPECT_STREQ(wifi.encryption, "WEP");
    // The address the test logged in to, so the record reports the device's own.
    const uint8_t address[4] = {127, 0, 0, 11};
    EXPECT_EQ(std::memcmp(&wifi.ip, address, 4), 0);
    EXPECT_STREQ(read<Ipv6>(session, kServiceIpv6).address, "::1");
    EXPECT_EQ(read<Ipv6>(session, kServiceIpv6).prefix, 64);

    std::vector<uint8_t> bytes;
    // The search has a command of its own. The helper above adds the service base to every number,
    // so it cannot be used here.
    ASSERT_TRUE(World::instance()
                    .getConfig(session, SENDRA_CMD_WIFI_SEARCH, -1, sizeof(WifiSearch), &bytes, 1000)
                    .ok());
    WifiSearch found{};
    std::memcpy(&found, bytes.data(), std::min(sizeof found, bytes.size()));
    EXPECT_EQ(found.count, 2);
    EXPECT_STREQ(found.entries[0].ssid, "Lobby-AP");
    EXPECT_EQ(found.entries[0].level, 4);
    EXPECT_STREQ(found.entries[0].text, "t");
    EXPECT_STREQ(found.entries[1].ssid, "Guest");
    // "Guest" names no level in the world file; 3 is the default.
    EXPECT_EQ(found.entries[1].level, 3);
}

TEST(WorldNetwork, AnAccessPointNeedsAnSsidThatFits)
{
    // One entry has no ssid, the other one of 36 characters, which is too long. The first is
    // wrapped in std::string because a braced list in a range for needs elements of one type.
    for (const std::string& entry :
         {std::string("{ \"level\": 2 }"), "{ \"ssid\": \"" + std::string(36, 'x') + "\" }"}) {
        std::string json = testWorldJson();
        const std::string nvr = "\"name\": \"NVR\",";
        json.replace(json.find(nvr), nvr.size(), nvr + " \"accessPoints\": [ " + entry + " ],");
        std::string error;
        EXPECT_FALSE(World::instance().loadJson(json, {}, &error)) << entry;
        // The message must name the access point, otherwise a load that failed for some other
        // reason, such as broken JSON, would pass too.
        EXPECT_NE(error.find("access point"), std::string::npos) << error;
    }
}

} // namespace
} // namespace devsim::test
