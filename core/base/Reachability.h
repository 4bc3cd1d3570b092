#pragma once
// Reachability check: one ICMP echo to a device's address before it is logged in. A raw socket is
// used when the process may open one (root or CAP_NET_RAW), otherwise an ICMP datagram socket
// (net.ipv4.ping_group_range); when neither is allowed the host counts as unreachable.
//
// The check sits behind a hook so that a test can answer for any address: a hook that returns a
// value decides, one that returns nothing lets the check go on. Next a simulated device world in the
// process answers for its own addresses (see Reachability.cpp), then the real echo runs.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <optional>

namespace pelko {

// The 40-byte echo request: fields in host byte order as they are stored on the wire by this
// process; identifier and checksum are computed over the stored bytes.
struct IcmpEchoRequest
{
    uint8_t type = 8;
    uint8_t code = 0;
    uint16_t checksum = 0;
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    uint8_t data[32];
};
static_assert(sizeof(IcmpEchoRequest) == 40, "ICMP echo request is 40 bytes");

// The request a ping waits for, and what the matching reply told.
struct EchoWait
{
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    in_addr target{};
    std::chrono::steady_clock::time_point sent{};
    in_addr from{};
    int roundTripMs = -1;
};

// RFC 1071 one's-complement checksum of count bytes.
uint16_t internetChecksum(int count, const void* data);
// Builds the echo request with the given identifier (sequence 0, 32 bytes of 0x45), checksum set.
IcmpEchoRequest makeEchoRequest(uint16_t identifier);
// True when packet answers wait: an echo reply (type 0) or a time-exceeded message (type 11,
// quoting our request) with the waited identifier and sequence, coming for the waited target.
// withIpHeader: raw sockets deliver the IP header in front of the ICMP message, datagram sockets
// do not. sender is the address recvfrom reported. On a match, from and roundTripMs are stored.
bool checkEchoReply(const uint8_t* packet, int length, const in_addr& sender, EchoWait& wait,
                    bool withIpHeader = true);

// A dotted IPv4 address as it is, or the first IPv4 address of a host name (getaddrinfo).
bool resolveIPv4(const char* host, in_addr* out);

// True when an answer to the echo request came back within timeoutMs. Null host: false.
bool pingHost(const char* host, int timeoutMs);

// Whether an address is taken: a device holds it or something answers there. A simulated device
// world in the process is the whole network for its loopback addresses: an address of one of its
// devices is taken even when that device is switched off, and any other loopback address is free
// (the system itself would answer an echo to any of them). Elsewhere a ping decides.
bool addressTaken(const char* host, int timeoutMs);

// The real echo, without the hook.
bool icmpEcho(const in_addr& address, int timeoutMs);

// Whether this process may send ICMP echoes at all, and if not, why.
bool icmpAvailable(QString* why = nullptr);

using PingHook = std::function<std::optional<bool>(const QByteArray& host, int timeoutMs)>;
// Installs (or, with an empty function, removes) the hook consulted by every pingHost call.
void setPingHook(PingHook hook);

} // namespace pelko
