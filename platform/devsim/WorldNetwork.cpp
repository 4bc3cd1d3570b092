// What a device answers for its network services before anybody saved them (DAS, cloud, e-mail,
// FTP, PPPoE, DDNS, NTP, mobile monitoring, UPnP, IP filter, Wi-Fi, IPv6), what its Wi-Fi search
// finds, and how it answers a mail test. The layouts are the configuration library's
// records (platform/configrecords/Network.h); the values follow from the device's own description.
#include "platform/configrecords/Network.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <QHostAddress>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace devsim::detail {

namespace {

// Copies at most N - 1 bytes into the zeroed field, so the text is always terminated and longer
// text is cut without notice. With an 8-byte field, "security" is stored as "securit".
template <size_t N> void setText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The device's name as a host-name part: "Lobby NVR" -> "lobby-nvr".
std::string hostPart(const Device& d)
{
    std::string out;
    // Works byte by byte, so each byte that isalnum rejects becomes its own dash: "Gate  2" with
    // two spaces gives "gate--2". The casts to unsigned char matter because the cctype functions
    // are undefined for negative char values.
    for (char c : d.name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                           : '-';
    // An empty name still has to give a usable part, since callers build mail senders, paths and
    // domains from it.
    return out.empty() ? std::string("device") : out;
}

// An IPv4 address as a record field: four bytes, first octet first.
int32_t networkOrder(const std::string& text)
{
    // toIPv4Address gives the number in host order and returns 0 for text that is no IPv4 address,
    // so such text ends up as 0.0.0.0.
    const quint32 v = QHostAddress(QString::fromStdString(text)).toIPv4Address();
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    int32_t field = 0;
    std::memcpy(&field, bytes, 4);
    return field;
}

// Never resizes the reply: a shorter buffer gets only the start of the record, and a longer one
// keeps its bytes past the record's end. Record must be trivially copyable.
template <typename Record> void put(std::vector<uint8_t>& r, const Record& record)
{
    std::memcpy(r.data(), &record, std::min(r.size(), sizeof record));
}

} // namespace

// Returns true once r holds the default answer. False means the command is not served here or r is
// empty, and r is then unchanged. The caller sets the size of r beforehand.
bool fillNetworkRecord(const DeviceState& s, int command, std::vector<uint8_t>& r)
{
    using namespace netrecord;
    const Device& d = s.dev;
    const std::string host = hostPart(d);
    // Matched by its full command code, ahead of the offset arithmetic that the service records
    // below use.
    if (!r.empty() && command == SENDRA_CMD_WIFI_SEARCH) {
        WifiSearch found{};
        for (const AccessPoint& ap : d.accessPoints) {
            // Access points beyond the record's capacity are dropped, which also keeps count a
            // valid index for the next entry.
            if (found.count == kWifiAccessPoints)
                break;
            WifiAccessPoint& e = found.entries[found.count++];
            setText(e.ssid, ap.ssid);
            e.level = ap.level;
            setText(e.text, ap.text);
            setText(e.encryption, ap.encryption);
            setText(e.authMode, ap.authMode);
        }
        put(r, found);
        return true;
    }
    if (r.empty() || command < SENDRA_CMD_NET_SERVICE)
        return false;
    switch (command - SENDRA_CMD_NET_SERVICE) {
    case kServiceDas: {
        Das das{};
        setText(das.server, "127.0.0.30");
        das.port = 9500;
        setText(das.user, "das");
        // A device without a cloud serial registers under its host part instead.
        setText(das.serial, d.cloudSerial.empty() ? host : d.cloudSerial);
        put(r, das);
        return true;
    }
    case kServiceCloud: {
        Cloud cloud{};
        cloud.enable = 1;
        cloud.mtu = 1500;
        put(r, cloud);
        return true;
    }
    case kServiceEmail: {
        Email mail{};
        setText(mail.server, "127.0.0.25");
        mail.port = 25;
        setText(mail.user, "alarms");
        setText(mail.sender, host + "@example.org");
        setText(mail.recipient, "security@example.org");
        setText(mail.subject, "Alarm from " + d.name);
        put(r, mail);
        return true;
    }
    case kServiceFtp: {
        Ftp ftp{};
        setText(ftp.server, "127.0.0.21");
        ftp.port = 21;
        setText(ftp.user, "upload");
        setText(ftp.remotePath, "/upload/" + host);
        ftp.maxFileMb = 128;
        put(r, ftp);
        return true;
    }
    case kServicePppoe: {
        Pppoe pppoe{};
        setText(pppoe.user, host);
        put(r, pppoe);
        return true;
    }
    case kServiceDdnsTypes: {
        // The type list is the first part of the DDNS record.
        Ddns list{};
        list.typeCount = 3;
        setText(list.typeNames[0], "Oray");
        setText(list.typeNames[1], "DynDNS");
        setText(list.typeNames[2], "NO-IP");
        // The copy stops where the entries begin, so a larger buffer keeps its bytes from that
        // offset on.
        std::memcpy(r.data(), &list, std::min(r.size(), kDdnsEntriesOffset));
        return true;
    }
    case kServiceDdnsEntries: {
        Ddns entries{};
        entries.entries[0].enable = 1;
        setText(entries.entries[0].domain, host + ".oray.example.net");
        setText(entries.entries[0].user, host);
        setText(entries.entries[1].domain, host + ".dyndns.example.net");
        // Here the source is the entries array itself, so the first entry lands at byte 0 of the
        // reply and not at its offset within Ddns.
        std::memcpy(r.data(), &entries.entries, std::min(r.size(), kDdnsEntriesSize));
        return true;
    }
    case kServiceNtp: {
        Ntp ntp{};
        setText(ntp.server, "127.0.0.123");
        ntp.port = 123;
        ntp.updateMinutes = 60;
        ntp.timeZone = 0;
        put(r, ntp);
        return true;
    }
    case kServiceMobile: {
        Mobile mobile{};
        mobile.enable = 1;
        mobile.port = 34599;
        put(r, mobile);
        return true;
    }
    case kServiceUpnp: {
        Upnp upnp{};
        upnp.enable = 1;
        upnp.mapped = 1;
        upnp.httpPort = 80;
        upnp.tcpPort = d.port;
        // Same port as the mobile monitoring record above; change both together.
        upnp.mobilePort = 34599;
        put(r, upnp);
        return true;
    }
    case kServiceIpFilter: {
        IpFilter filter{};
        // Slots not set here stay zero from the initialisation.
        filter.banned[0] = networkOrder("127.0.0.66");
        filter.banned[1] = networkOrder("127.0.0.67");
        filter.trusted[0] = networkOrder("127.0.0.1");
        put(r, filter);
        return true;
    }
    case kServiceWifi: {
        Wifi wifi{};
        // The joined network is the first one the Wi-Fi search lists, so both answers agree. With
        // no access points, the three texts stay empty.
        if (!d.accessPoints.empty()) {
            setText(wifi.ssid, d.accessPoints.front().ssid);
            setText(wifi.encryption, d.accessPoints.front().encryption);
            setText(wifi.authMode, d.accessPoints.front().authMode);
        }
        wifi.keyType = 1;
        // Without an address, the mask and gateway stay zero as well; their fallbacks apply only
        // once an address is set.
        if (!d.address.empty()) {
            wifi.ip = networkOrder(d.address);
            wifi.mask = networkOrder(d.mask.empty() ? "255.0.0.0" : d.mask);
            wifi.gateway = networkOrder(d.gateway.empty() ? "127.0.0.1" : d.gateway);
        }
        put(r, wifi);
        return true;
    }
    case kServiceIpv6: {
        Ipv6 v6{};
        setText(v6.address, d.ipv6.empty() ? std::string("::1") : d.ipv6);
        setText(v6.gateway, "::1");
        v6.prefix = 64;
        put(r, v6);
        return true;
    }
    default:
        return false;
    }
}

// The return value says whether the command was a mail test, not whether the test passed: a failed
// test also returns true, with the fault in out. For other commands out is left alone.
bool answerMailTest(DeviceState& s, int command, const uint8_t* data, size_t size, Outcome* out)
{
    if (command != SENDRA_CMD_NET_SERVICE + netrecord::kServiceEmailTest)
        return false;
    // Stored before the outcome is chosen, so failing tests are kept too. The key is the same each
    // time, so a new test replaces the previous one.
    if (s.keepMailTests)
        s.configs[{command, -1}] = std::vector<uint8_t>(data, data + size);
    // No mail leaves the world: the device's file says whether its server would have taken one.
    *out = s.mailTestPasses ? Outcome{} : Outcome{Status::Fault, kMailServerUnreachable};
    return true;
}

} // namespace devsim::detail
