// Reachability check: checksum, the echo-reply check on crafted packets, the hook, and a real echo
// to loopback (the only address tests ever ping).
#include "core/base/Reachability.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace pelko;

namespace {

in_addr address(const char* text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// An IPv4 header of 20 bytes from `from` to `to`, followed by the ICMP bytes.
std::vector<uint8_t> ipPacket(const in_addr& from, const in_addr& to, const std::vector<uint8_t>& icmp)
{
    std::vector<uint8_t> p(20, 0);
    p[0] = 0x45;
    std::memcpy(&p[12], &from, 4);
    std::memcpy(&p[16], &to, 4);
    p.insert(p.end(), icmp.begin(), icmp.end());
    return p;
}

std::vector<uint8_t> echoMessage(uint8_t type, uint16_t id, uint16_t seq)
{
    std::vector<uint8_t> m(8 + 32, 0x45);
    m[0] = type;
    m[1] = 0;
    std::memcpy(&m[4], &id, 2);
    std::memcpy(&m[6], &seq, 2);
    return m;
}

struct PingHookReset
{
    ~PingHookReset() { setPingHook({}); }
};

} // namespace

TEST(Reachability, InternetChecksum)
{
    // RFC 1071 example bytes: 00 01 f2 03 f4 f5 f6 f7 sum to 0xddf2 in network order.
    const uint8_t bytes[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    const uint16_t sum = internetChecksum(sizeof bytes, bytes);
    uint8_t stored[2];
    std::memcpy(stored, &sum, 2);
    EXPECT_EQ(stored[0], uint8_t(~0xdd & 0xff));
    EXPECT_EQ(stored[1], uint8_t(~0xf2 & 0xff));
    // A message with its checksum in place sums to zero.
    IcmpEchoRequest request = makeEchoRequest(0x1234);
    EXPECT_EQ(internetChecksum(sizeof request, &request), 0);
    EXPECT_EQ(request.type, 8);
    EXPECT_EQ(request.sequence, 0);
    EXPECT_EQ(request.data[31], 0x45);
    // Odd byte count: the last byte is added on its own.
    const uint8_t odd[] = {0x01, 0x02, 0x03};
    uint16_t expected = uint16_t(~((0x0201 + 0x03) & 0xFFFF));
    EXPECT_EQ(internetChecksum(3, odd), expected);
}

TEST(Reachability, EchoReplyCheck)
{
    const in_addr target = address("127.0.0.9");
    const in_addr other = address("127.0.0.8");
    const in_addr self = address("127.0.0.1");
    struct Case
    {
        const char* what;
        std::vector<uint8_t> packet;
        in_addr sender;
        bool matches;
    };
    const uint16_t id = 0x4242;
    std::vector<uint8_t> timeExceeded = {11, 0, 0, 0, 0, 0, 0, 0};
    {
        std::vector<uint8_t> quotedIp(20, 0);
        quotedIp[0] = 0x45;
        std::memcpy(&quotedIp[12], &self, 4);
        std::memcpy(&quotedIp[16], &target, 4);
        timeExceeded.insert(timeExceeded.end(), quotedIp.begin(), quotedIp.end());
        const auto quotedEcho = echoMessage(8, id, 0);
        timeExceeded.insert(timeExceeded.end(), quotedEcho.begin(), quotedEcho.begin() + 8);
    }
    const Case cases[] = {
        {"reply", ipPacket(target, self, echoMessage(0, id, 0)), target, true},
        {"wrong identifier", ipPacket(target, self, echoMessage(0, id + 1, 0)), target, false},
        {"wrong sequence", ipPacket(target, self, echoMessage(0, id, 1)), target, false},
        {"our own request", ipPacket(self, target, echoMessage(8, id, 0)), self, false},
        {"reply from another host", ipPacket(other, self, echoMessage(0, id, 0)), other, false},
        {"time exceeded quoting our request", ipPacket(other, self, timeExceeded), other, true},
        {"too short", std::vector<uint8_t>{0x45, 0, 0}, target, false},
    };
    for (const Case& c : cases) {
        EchoWait wait;
        wait.identifier = id;
        wait.target = target;
        wait.sent = std::chrono::steady_clock::now();
        EXPECT_EQ(checkEchoReply(c.packet.data(), int(c.packet.size()), c.sender, wait), c.matches) << c.what;
        if (c.matches) {
            EXPECT_EQ(wait.from.s_addr, c.sender.s_addr) << c.what;
            EXPECT_GE(wait.roundTripMs, 0) << c.what;
        }
    }
    // Datagram sockets deliver the ICMP message without the IP header.
    EchoWait wait;
    wait.identifier = id;
    wait.target = target;
    const auto bare = echoMessage(0, id, 0);
    EXPECT_TRUE(checkEchoReply(bare.data(), int(bare.size()), target, wait, false));
}

TEST(Reachability, HookDecidesBeforeTheRealEcho)
{
    PingHookReset reset;
    int asked = 0;
    setPingHook([&](const QByteArray& host, int timeoutMs) -> std::optional<bool> {
        ++asked;
        EXPECT_EQ(timeoutMs, 100);
        if (host == "127.0.0.77")
            return false; // the world says this device does not answer
        return std::nullopt;
    });
    EXPECT_FALSE(pingHost("127.0.0.77", 100));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(pingHost(nullptr, 100));
    EXPECT_EQ(asked, 1); // a null host never reaches the hook
}

TEST(Reachability, ResolvesNumbersAndLocalNames)
{
    in_addr a{};
    ASSERT_TRUE(resolveIPv4("127.0.0.1", &a));
    EXPECT_EQ(a.s_addr, address("127.0.0.1").s_addr);
    EXPECT_FALSE(resolveIPv4("", &a));
    EXPECT_FALSE(resolveIPv4(nullptr, &a));
    // "localhost" comes from the hosts file, no name server is asked.
    ASSERT_TRUE(resolveIPv4("localhost", &a));
    EXPECT_EQ(ntohl(a.s_addr) >> 24, 127u);
}

TEST(Reachability, LoopbackAnswersARealEcho)
{
    QString why;
    if (!icmpAvailable(&why))
        GTEST_SKIP() << "ICMP sockets are not permitted here: " << why.toStdString();
    EXPECT_TRUE(pingHost("127.0.0.1", 1000));
    EXPECT_TRUE(pingHost("localhost", 1000));
}
