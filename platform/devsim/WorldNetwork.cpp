// What a device answers for its network services before anybody saved them (DAS, cloud, e-mail,
// FTP, PPPoE, DDNS, NTP, mobile monitoring, UPnP, IP filter, Wi-Fi, IPv6, 3G, alarm centre, active
// registration, domain server, god-eye, keyboard, local SDK, phone and multimedia messages, push
// messages, SPVMN, P2P and VPN), what its Wi-Fi search finds, how it answers a mail test and what
// the push-message clear does. The layouts are the configuration library's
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

// An IPv4 address as a record field: four bytes, first octet first.
int32_t networkOrder(const std::string& text)
{
    const quint32 v = QHostAddress(QString::fromStdString(text)).toIPv4Address();
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    int32_t field = 0;
    std::memcpy(&field, bytes, 4);
    return field;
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
    if (!r.empty() && command == SENDRA_CMD_WIFI_SEARCH) {
        WifiSearch found{};
        for (const AccessPoint& ap : d.accessPoints) {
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
    // The keyboard's sub-kind is the one below 0.
    if (r.empty() || command < SENDRA_CMD_NET_SERVICE + kServiceKeyboard)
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
        upnp.mobilePort = 34599;
        put(r, upnp);
        return true;
    }
    case kServiceIpFilter: {
        IpFilter filter{};
        filter.banned[0] = networkOrder("127.0.0.66");
        filter.banned[1] = networkOrder("127.0.0.67");
        filter.trusted[0] = networkOrder("127.0.0.1");
        put(r, filter);
        return true;
    }
    case kServiceWifi: {
        Wifi wifi{};
        if (!d.accessPoints.empty()) {
            setText(wifi.ssid, d.accessPoints.front().ssid);
            setText(wifi.encryption, d.accessPoints.front().encryption);
            setText(wifi.authMode, d.accessPoints.front().authMode);
        }
        wifi.keyType = 1;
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
    case kService3g: {
        Dialup3g dial{};
        dial.type = 2; // WCDMA
        setText(dial.apn, "internet.example");
        setText(dial.dialNumber, "*99#");
        setText(dial.user, host);
        dial.ip = networkOrder("127.0.0.3");
        put(r, dial);
        return true;
    }
    case kServiceAlarmCenter: {
        AlarmCenter centre{};
        const char* const protocols[kRegistrationSlots] = {"GENERAL", "NONE", "CMS", "NONE", "NONE"};
        for (int k = 0; k < kRegistrationSlots; ++k) {
            setText(centre.entries[k].protocol, protocols[k]);
            setText(centre.entries[k].server, "127.0.0.40");
            centre.entries[k].port = 15002 + k;
        }
        centre.entries[0].enable = 1;
        centre.entries[0].alarmReport = 1;
        put(r, centre);
        return true;
    }
    case kServiceActiveRegister: {
        ActiveRegister reg{};
        const char* const types[kRegistrationSlots] = {"None", "NanRui", "None", "VELK", "None"};
        for (int k = 0; k < kRegistrationSlots; ++k) {
            setText(reg.entries[k].type, types[k]);
            setText(reg.entries[k].server, "127.0.0.41");
            reg.entries[k].port = 9000 + k;
            reg.entries[k].interval = 30;
        }
        setText(reg.entries[1].user, host);
        put(r, reg);
        return true;
    }
    case kServiceDomainServer: {
        DomainServer domain{};
        setText(domain.server, "domain.example.org");
        domain.port = 5060;
        setText(domain.user, host);
        put(r, domain);
        return true;
    }
    case kServiceGodEye: {
        GodEye eye{};
        setText(eye.mainAddress, "127.0.0.42");
        eye.mainPort = 6001;
        setText(eye.extraAddress, "127.0.0.43");
        eye.extraPort = 6002;
        put(r, eye);
        return true;
    }
    case kServiceKeyboard: {
        Keyboard keyboard{};
        keyboard.enable = 1;
        const char* const transfers[] = {"TCP", "UDP", "MCAST"};
        const char* const controls[] = {"NETIP", "PELCO-D", "PELCO-P"};
        keyboard.transferCount = 3;
        keyboard.controlCount = 3;
        for (int k = 0; k < 3; ++k) {
            setText(keyboard.transferNames[k], transfers[k]);
            setText(keyboard.controlNames[k], controls[k]);
        }
        setText(keyboard.transfer, "TCP");
        setText(keyboard.control, "NETIP");
        keyboard.port = 8012;
        keyboard.address = 1;
        put(r, keyboard);
        return true;
    }
    case kServiceLocalSdk: {
        LocalSdk sdk{};
        sdk.isp = 0;
        setText(sdk.service, "sdk");
        setText(sdk.id, d.cloudSerial.empty() ? host : d.cloudSerial);
        setText(sdk.user, "platform");
        sdk.ip = networkOrder("127.0.0.44");
        sdk.port = 7660;
        put(r, sdk);
        return true;
    }
    case kServicePhoneMessage: {
        PhoneMessage phone{};
        setText(phone.phone[0], "5550100");
        phone.sendTimes = 1;
        put(r, phone);
        return true;
    }
    case kServicePhoneMms: {
        PhoneMms mms{};
        setText(mms.phone[0], "5550100");
        setText(mms.gateway, "127.0.0.45");
        mms.gatewayPort = 80;
        setText(mms.mmsc, "mmsc.example.net");
        mms.mmscPort = 80;
        put(r, mms);
        return true;
    }
    case kServicePushMessage: {
        PushMessage push{};
        push.enable = 1;
        setText(push.server, "127.0.0.46");
        push.port = 2195;
        setText(push.boxId, d.cloudSerial.empty() ? host : d.cloudSerial);
        push.subscribers = 3;
        put(r, push);
        return true;
    }
    case kServiceSpvmn: {
        // The platform's own layout: a device identifier at its start is enough to tell it.
        const std::string id = "34020000001320000001";
        std::memcpy(r.data(), id.data(), std::min(r.size(), id.size()));
        return true;
    }
    case kServiceTutk: {
        Tutk tutk{};
        tutk.enable = 1;
        setText(tutk.uid, d.cloudSerial.empty() ? host + "-p2p" : d.cloudSerial);
        put(r, tutk);
        return true;
    }
    case kServiceVpn: {
        Vpn vpn{};
        vpn.byName = 1;
        setText(vpn.user, host);
        setText(vpn.serverName, "vpn.example.org");
        vpn.port = 1723;
        put(r, vpn);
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

void clearPushSubscribers(DeviceState& s, int command)
{
    if (command != SENDRA_CMD_NET_SERVICE + netrecord::kServicePushMessageClear)
        return;
    const int pms = SENDRA_CMD_NET_SERVICE + netrecord::kServicePushMessage;
    std::vector<uint8_t>& record = s.configs[{pms, -1}];
    if (record.size() < sizeof(netrecord::PushMessage)) {
        record.assign(sizeof(netrecord::PushMessage), 0);
        fillNetworkRecord(s, pms, record);
    }
    std::memset(record.data() + offsetof(netrecord::PushMessage, subscribers), 0, 4);
}

} // namespace devsim::detail
