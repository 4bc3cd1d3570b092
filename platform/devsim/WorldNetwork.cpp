// What a device answers for its network services before anybody saved them (DAS, cloud, e-mail,
// FTP, PPPoE, DDNS), and how it answers a mail test. The layouts are the configuration library's
// records (platform/configrecords/Network.h); the values follow from the device's own description.
#include "platform/configrecords/Network.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace devsim::detail {

namespace {

template <size_t N> void setText(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The device's name as a host-name part: "Lobby NVR" -> "lobby-nvr".
std::string hostPart(const Device& d)
{
    std::string out;
    for (char c : d.name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                           : '-';
    return out.empty() ? std::string("device") : out;
}

template <typename Record> void put(std::vector<uint8_t>& r, const Record& record)
{
    std::memcpy(r.data(), &record, std::min(r.size(), sizeof record));
}

} // namespace

bool fillNetworkRecord(const DeviceState& s, int command, std::vector<uint8_t>& r)
{
    using namespace netrecord;
    const Device& d = s.dev;
    const std::string host = hostPart(d);
    if (r.empty() || command < SENDRA_CMD_NET_SERVICE)
        return false;
    switch (command - SENDRA_CMD_NET_SERVICE) {
    case kServiceDas: {
        Das das{};
        setText(das.server, "127.0.0.30");
        das.port = 9500;
        setText(das.user, "das");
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
        std::memcpy(r.data(), &list, std::min(r.size(), kDdnsEntriesOffset));
        return true;
    }
    case kServiceDdnsEntries: {
        Ddns entries{};
        entries.entries[0].enable = 1;
        setText(entries.entries[0].domain, host + ".oray.example.net");
        setText(entries.entries[0].user, host);
        setText(entries.entries[1].domain, host + ".dyndns.example.net");
        std::memcpy(r.data(), &entries.entries, std::min(r.size(), kDdnsEntriesSize));
        return true;
    }
    default:
        return false;
    }
}

bool answerMailTest(DeviceState& s, int command, const uint8_t* data, size_t size, Outcome* out)
{
    if (command != SENDRA_CMD_NET_SERVICE + netrecord::kServiceEmailTest)
        return false;
    if (s.keepMailTests)
        s.configs[{command, -1}] = std::vector<uint8_t>(data, data + size);
    // No mail leaves the world: the device's file says whether its server would have taken one.
    *out = s.mailTestPasses ? Outcome{} : Outcome{Status::Fault, kMailServerUnreachable};
    return true;
}

} // namespace devsim::detail
