/*
 * Decides whether a host answers by sending one ICMP echo and waiting for a matching reply.
 * pingHost asks the installed hook first, then the simulated world if there is one, and only then
 * resolves the name and calls icmpEcho. icmpEcho opens a socket, sends the request from
 * makeEchoRequest and hands the packets it receives to checkEchoReply until one matches or the
 * deadline passes. EchoWait carries the identifier, sequence and target between them, so the
 * identifier must be final before the first reply is checked. With a simulated world, addressTaken
 * asks it directly about loopback addresses; otherwise it relies on pingHost.
 */
#include "core/base/Reachability.h"

#include "core/base/LibraryParts.h"

#include <QLoggingCategory>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The console texts of a ping are debug output, shown with QT_LOGGING_RULES="pelko.ping.debug=true".
Q_LOGGING_CATEGORY(lcPing, "pelko.ping", QtInfoMsg)

// A simulated device world in the process answers for its own addresses through this function
// when it defines one: -1 not an address of the world, 0 it does not answer now, 1 it answers. The
// reference is weak, so the library loads without any such world and then pings for real.
extern "C" __attribute__((weak)) int PelkoStandIn_IsReachable(const char* address);

namespace pelko {

namespace {

// Closes the descriptor on every return path. raw records which kind of socket was opened, because
// that decides whether received packets start with an IP header.
struct SocketHandle
{
    int fd = -1;
    bool raw = false;
    ~SocketHandle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Raw sockets need privileges; the ICMP datagram socket works for groups in
// net.ipv4.ping_group_range. The kernel fills the identifier of datagram echoes itself.
bool openIcmpSocket(SocketHandle& s, int* error)
{
    s.fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.raw = true;
        return true;
    }
    const int rawError = errno;
    s.fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.raw = false;
        return true;
    }
    if (error)
        *error = errno ? errno : rawError;
    return false;
}

timeval toTimeval(int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

// memcpy reads at any alignment, and the bytes keep their stored order: nothing is swapped here,
// so a value compared with the result must be in stored order too.
uint16_t readStored16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

uint16_t internetChecksum(int count, const void* data)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < count; i += 2)
        sum += readStored16(bytes + i);
    if (i < count)
        sum += bytes[i];
    // Folds the carries back into the low 16 bits. One pass can leave a new carry: 0x1FFFE gives
    // 0x10000 and then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

IcmpEchoRequest makeEchoRequest(uint16_t identifier)
{
    IcmpEchoRequest request;
    request.identifier = identifier;
    std::memset(request.data, 0x45, sizeof request.data);
    // The sum covers the checksum field itself, which must therefore be zero meanwhile. With
    // identifier 0 on a little-endian machine the words add up to 0x45458, which folds to 0x545C
    // and is stored inverted as 0xABA3.
    request.checksum = 0;
    request.checksum = internetChecksum(sizeof request, &request);
    return request;
}

bool checkEchoReply(const uint8_t* packet, int length, const in_addr& sender, EchoWait& wait,
                    bool withIpHeader)
{
    if (!packet || length <= 0)
        return false;
    // The low four bits of the first byte give the header length in 32-bit words: 0x45 gives 5 * 4
    // = 20 bytes.
    const int ipLength = withIpHeader ? (packet[0] & 0x0F) * 4 : 0;
    if (length < ipLength + 8)
        return false;
    const uint8_t* icmp = packet + ipLength;
    const uint8_t* idSeq = nullptr;
    switch (icmp[0]) {
    case 0: // echo reply: must come from the address we asked
        if (sender.s_addr != wait.target.s_addr)
            return false;
        idSeq = icmp + 4;
        break;
    case 11: { // time exceeded: quotes our IP header and the first 8 bytes of our request
        const uint8_t* quoted = icmp + 8;
        // The quoted header's length sits in its first byte, so that byte must have arrived before
        // it is read.
        if (length < ipLength + 8 + 1)
            return false;
        const int quotedIpLength = (quoted[0] & 0x0F) * 4;
        // At least 20 bytes make sure that the destination at offset 16 lies inside the quoted
        // header. With two plain 20-byte IP headers the packet needs 20 + 8 + 20 + 8 = 56 bytes.
        if (quotedIpLength < 20 || length < ipLength + 8 + quotedIpLength + 8)
            return false;
        in_addr quotedDestination;
        std::memcpy(&quotedDestination, quoted + 16, sizeof quotedDestination);
        // The sender of this message is normally a router on the way, so the target is compared
        // with the quoted destination instead.
        if (quotedDestination.s_addr != wait.target.s_addr)
            return false;
        idSeq = quoted + quotedIpLength + 4;
        break;
    }
    default:
        return false;
    }
    // Both sides are in stored order. A mismatch leaves wait untouched, so the caller can go on
    // listening with the same record.
    if (readStored16(idSeq) != wait.identifier || readStored16(idSeq + 2) != wait.sequence)
        return false;
    wait.from = sender;
    wait.roundTripMs = int(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wait.sent)
            .count());
    return true;
}

bool resolveIPv4(const char* host, in_addr* out)
{
    if (!host || !*host || !out)
        return false;
    if (::inet_pton(AF_INET, host, out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(found, &::freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            *out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            return true;
        }
    }
    return false;
}

bool icmpAvailable(QString* why)
{
    SocketHandle s;
    int error = 0;
    if (openIcmpSocket(s, &error))
        return true;
    if (why)
        *why = QStringLiteral("neither a raw nor a datagram ICMP socket may be opened (%1); "
                              "unprivileged ICMP needs net.ipv4.ping_group_range to include this group")
                   .arg(QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool icmpEcho(const in_addr& address, int timeoutMs)
{
    char addressText[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, addressText, sizeof addressText);

    SocketHandle s;
    int error = 0;
    if (!openIcmpSocket(s, &error)) {
        qCDebug(lcPing) << "Create socket error" << error;
        return false;
    }
    const timeval tv = toTimeval(timeoutMs > 0 ? timeoutMs : 0);
    if (::setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        qCDebug(lcPing) << "failed to set recv timeout: " << errno;
        return false;
    }
    if (::setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        qCDebug(lcPing) << "failed to set send timeout: " << errno;
        return false;
    }

    EchoWait wait;
    wait.target = address;
    // A raw socket also receives ICMP traffic meant for other processes, so the process id marks
    // our request.
    wait.identifier = uint16_t(::getpid() & 0xFFFF);
    IcmpEchoRequest request = makeEchoRequest(wait.identifier);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    // Taken before the send, because both the round trip and the deadline count from here.
    wait.sent = std::chrono::steady_clock::now();
    if (::sendto(s.fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        qCDebug(lcPing) << "\nDestination host unreachable.";
        return false;
    }
    if (!s.raw) {
        // The kernel replaced the identifier with the socket's own; replies carry that one.
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        // sin_port is already in network byte order, like the identifier bytes in the reply, so it
        // is stored without a swap.
        if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
            wait.identifier = local.sin_port;
    }

    // One deadline for the whole wait: unrelated ICMP traffic must not stretch it.
    const auto deadline = wait.sent + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    bool answered = false;
    uint8_t buffer[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so a remainder under 1 ms counts as zero and
        // ends the wait.
        if (left.count() <= 0)
            break;
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            ::recvfrom(s.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            qCDebug(lcPing) << "\nFailed to call recvfrom\n"
                            << "error code:" << errno;
            return false;
        }
        if (checkEchoReply(buffer, int(n), from.sin_addr, wait, s.raw)) {
            answered = true;
            // Takes off the 8-byte ICMP header and, on a raw socket, a 20-byte IP header: a
            // 60-byte raw reply or a 40-byte datagram reply gives 32.
            const int bytes = int(n) - (s.raw ? 28 : 8);
            if (wait.roundTripMs > 0)
                qCDebug(lcPing).nospace() << "\nReplay from " << addressText << ": bytes=" << bytes
                                          << " time=" << wait.roundTripMs << "ms";
            else
                qCDebug(lcPing).nospace()
                    << "\nReplay from " << addressText << ": bytes=" << bytes << " time<1 ms";
            break;
        }
    }
    if (!answered)
        qCDebug(lcPing) << "\nRequest time out.";
    qCDebug(lcPing).nospace() << "\n\nPing statistics for " << addressText << ":\n"
                              << "\tPackets: Sent = 4, Received = " << (answered ? 1 : 0)
                              << ", Lost = " << (answered ? 3 : 4) << " (" << (answered ? 0 : 100)
                              << "% loss),\n";
    return answered;
}

bool pingHost(const char* host, int timeoutMs)
{
    if (!host)
        return false;
    // The local shared pointer keeps the hook alive through the call even if another thread
    // replaces it meanwhile.
    const std::shared_ptr<const PingHook> hook = librarySeam(&LibraryParts::pingHook);
    if (hook && *hook) {
        if (const std::optional<bool> decided = (*hook)(QByteArray(host), timeoutMs))
            return *decided;
    }
    // An undefined weak function has a null address, so this tests whether the process has a
    // simulated world at all.
    if (PelkoStandIn_IsReachable) {
        const int known = PelkoStandIn_IsReachable(host);
        if (known >= 0)
            return known == 1;
    }

    in_addr address{};
    if (::inet_pton(AF_INET, host, &address) == 1) {
        qCDebug(lcPing).nospace() << "Pinging " << host << " with 32 bytes of data:\n";
    } else if (resolveIPv4(host, &address)) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        qCDebug(lcPing).nospace() << "\nPinging " << host << " [" << text << "] with 32 bytes of data:";
    } else {
        qCDebug(lcPing).nospace() << "Ping request could not find host " << host << ". "
                                  << "Please check the name and try again.";
        return false;
    }
    return icmpEcho(address, timeoutMs);
}

bool addressTaken(const char* host, int timeoutMs)
{
    if (!host)
        return false;
    in_addr address{};
    if (PelkoStandIn_IsReachable && ::inet_pton(AF_INET, host, &address) == 1 &&
        (ntohl(address.s_addr) >> 24) == 127)
        return PelkoStandIn_IsReachable(host) >= 0;
    return pingHost(host, timeoutMs);
}

// An empty function is stored as a null pointer, which pingHost takes as no hook.
void setPingHook(PingHook hook)
{
    std::shared_ptr<const PingHook> next;
    if (hook)
        next = std::make_shared<const PingHook>(std::move(hook));
    setLibrarySeam(&LibraryParts::pingHook, std::move(next));
}

} // namespace pelko
