#pragma once
// The network records of the device configuration library, as the network pages and the
// simulated devices both read them. Little-endian; IPv4 addresses in network order (first octet at
// the lowest offset); texts are fixed-width 8-bit fields ended by a NUL when shorter than the
// field. Bytes named reserved keep what the device sent.
#include <cstddef>
#include <cstdint>

namespace netrecord {

// Configuration codes of the network tab's pages.
enum Code
{
    kCodeNetCommon = 2,
    kCodeDas = 3,
    kCodeCloud = 4,
    kCodeEmail = 5,
    kCodeEmailTest = 6,
    kCodeFtp = 7,
    kCodeDdns = 8,
    kCodePppoe = 9,
    kCodeRtsp = 10,
    // Pages the tab does not offer, built to be offered.
    kCodeIpFilter = 11,
    kCodeNtp = 14,
    kCodeMobile = 17,
    kCodeUpnp = 18,
    kCodeWifi = 19,
    kCodeWifiSearch = 20,
    kCodeIpv6 = 32,
};

// NET_CONFIG_INFO: the net-common record of codes 2 and 10, the RTSP block in its last 412 bytes.
struct NetCommon
{
    uint8_t dhcpOffered; // 0: the DHCP switch is not offered
    uint8_t reserved1;
    uint8_t onvifPresent; // 0: no ONVIF port
    uint8_t reserved3[65];
    int32_t ip;       // 68
    int32_t mask;     // 72
    int32_t gateway;  // 76
    int32_t httpPort; // 80
    int32_t tcpPort;  // 84
    uint8_t reserved88[20];
    int32_t transPolicy;       // 108
    uint8_t highSpeedDownload; // 112
    char mac[35];              // 113, Latin-1
    uint8_t dhcpOn;            // 148
    uint8_t reserved149[131];
    int32_t primaryDns;   // 280
    int32_t secondaryDns; // 284
    uint8_t reserved288[224];
    int32_t onvifPort; // 512
    uint8_t reserved516[2052];
    // The RTSP block (2568-2979): the only part a save under code 10 sends.
    uint8_t rtspOn; // 2568
    uint8_t reserved2569[71];
    int32_t rtspPort; // 2640
    uint8_t reserved2644[336];
};
static_assert(sizeof(NetCommon) == 2980, "NET_CONFIG_INFO is 2980 bytes");
static_assert(offsetof(NetCommon, ip) == 68 && offsetof(NetCommon, mask) == 72 &&
                  offsetof(NetCommon, gateway) == 76 && offsetof(NetCommon, httpPort) == 80 &&
                  offsetof(NetCommon, tcpPort) == 84 && offsetof(NetCommon, transPolicy) == 108 &&
                  offsetof(NetCommon, highSpeedDownload) == 112 && offsetof(NetCommon, mac) == 113 &&
                  offsetof(NetCommon, dhcpOn) == 148 && offsetof(NetCommon, primaryDns) == 280 &&
                  offsetof(NetCommon, secondaryDns) == 284 && offsetof(NetCommon, onvifPort) == 512,
              "net-common field offsets");
constexpr size_t kRtspBlockOffset = 2568;
constexpr size_t kRtspBlockSize = 412;
static_assert(offsetof(NetCommon, rtspOn) == kRtspBlockOffset && offsetof(NetCommon, rtspPort) == 2640,
              "RTSP block offsets");

// CFG_NET_DAS (net service 22).
struct Das
{
    uint8_t enable;
    char server[64]; // 1
    uint8_t reserved65[3];
    int32_t port;      // 68
    char user[64];     // 72
    char password[64]; // 136
    char serial[64];   // 200
};
static_assert(sizeof(Das) == 264, "CFG_NET_DAS is 264 bytes");
static_assert(offsetof(Das, port) == 68 && offsetof(Das, user) == 72 && offsetof(Das, password) == 136 &&
                  offsetof(Das, serial) == 200,
              "DAS field offsets");

// CFG_NET_CLOUD (net service 25).
struct Cloud
{
    uint8_t enable;
    uint8_t reserved1[3];
    int32_t mtu; // 4
    uint8_t reserved8[76];
};
static_assert(sizeof(Cloud) == 84, "CFG_NET_CLOUD is 84 bytes");
static_assert(offsetof(Cloud, mtu) == 4, "cloud field offsets");

// CFG_NET_EMAIL (net service 3), also the record of the mail test (code 6).
struct Email
{
    uint8_t enable;
    uint8_t reserved1[3];
    char server[64]; // 4
    uint8_t reserved68[4];
    int32_t port;      // 72
    char user[64];     // 76
    char password[64]; // 140
    uint8_t reserved204[4];
    uint8_t ssl;         // 208
    char sender[64];     // 209
    char recipient[320]; // 273: the page writes its first 32 bytes only
    char subject[64];    // 593
    uint8_t reserved657[59];
};
static_assert(sizeof(Email) == 716, "CFG_NET_EMAIL is 716 bytes");
static_assert(offsetof(Email, server) == 4 && offsetof(Email, port) == 72 && offsetof(Email, user) == 76 &&
                  offsetof(Email, password) == 140 && offsetof(Email, ssl) == 208 &&
                  offsetof(Email, sender) == 209 && offsetof(Email, recipient) == 273 &&
                  offsetof(Email, subject) == 593,
              "e-mail field offsets");
constexpr int kEmailRecipientWidth = 32;

// CFG_NET_FTP (net service 12).
struct Ftp
{
    uint8_t enable;
    uint8_t reserved1[3];
    char server[64]; // 4
    uint8_t reserved68[4];
    int32_t port;      // 72
    char user[64];     // 76
    char password[64]; // 140
    uint8_t anonymous; // 204
    uint8_t reserved205[3];
    char remotePath[260]; // 208
    int32_t maxFileMb;    // 468
};
static_assert(sizeof(Ftp) == 472, "CFG_NET_FTP is 472 bytes");
static_assert(offsetof(Ftp, port) == 72 && offsetof(Ftp, user) == 76 && offsetof(Ftp, password) == 140 &&
                  offsetof(Ftp, anonymous) == 204 && offsetof(Ftp, remotePath) == 208 &&
                  offsetof(Ftp, maxFileMb) == 468,
              "FTP field offsets");

// One DDNS account entry.
struct DdnsEntry
{
    uint8_t enable;
    uint8_t reserved1[65];
    char domain[64]; // 66
    uint8_t reserved130[74];
    char user[64];     // 204
    char password[64]; // 268
    uint8_t reserved332[4];
};
static_assert(sizeof(DdnsEntry) == 336, "a DDNS entry is 336 bytes");
static_assert(offsetof(DdnsEntry, domain) == 66 && offsetof(DdnsEntry, user) == 204 &&
                  offsetof(DdnsEntry, password) == 268,
              "DDNS entry offsets");

constexpr int kDdnsSlots = 5;

// CFG_NET_DDNS: the type list (net service 1001, bytes 0-323) and the five entries (net service
// 2, bytes 324-2003), read separately; a save sends the entries only.
struct Ddns
{
    int32_t typeCount;
    char typeNames[kDdnsSlots][64]; // 4
    DdnsEntry entries[kDdnsSlots];  // 324
};
static_assert(sizeof(Ddns) == 2004, "CFG_NET_DDNS is 2004 bytes");
constexpr size_t kDdnsEntriesOffset = 324;
constexpr size_t kDdnsEntriesSize = 1680;
static_assert(offsetof(Ddns, entries) == kDdnsEntriesOffset && sizeof(Ddns::entries) == kDdnsEntriesSize,
              "DDNS entries offsets");

// CFG_NET_PPPOE (net service 6).
struct Pppoe
{
    uint8_t enable;
    uint8_t reserved1[75];
    char user[64];     // 76
    char password[64]; // 140
    uint8_t reserved204[4];
    int32_t ip; // 208
};
static_assert(sizeof(Pppoe) == 212, "CFG_NET_PPPOE is 212 bytes");
static_assert(offsetof(Pppoe, user) == 76 && offsetof(Pppoe, password) == 140 && offsetof(Pppoe, ip) == 208,
              "PPPoE field offsets");

// CFG_NET_NTP (net service 5).
struct Ntp
{
    uint8_t enable;
    uint8_t reserved1[3];
    char server[64]; // 4: dotted IPv4 text
    uint8_t reserved68[4];
    int32_t port; // 72
    uint8_t reserved76[132];
    int32_t updateMinutes; // 208
    int32_t timeZone;      // 212: position in the page's zone list
};
static_assert(sizeof(Ntp) == 216, "CFG_NET_NTP is 216 bytes");
static_assert(offsetof(Ntp, server) == 4 && offsetof(Ntp, port) == 72 &&
                  offsetof(Ntp, updateMinutes) == 208 && offsetof(Ntp, timeZone) == 212,
              "NTP field offsets");

// CFG_NET_MOBILE (net service 10).
struct Mobile
{
    uint8_t enable;
    uint8_t reserved1[71];
    int32_t port; // 72
    uint8_t reserved76[132];
};
static_assert(sizeof(Mobile) == 208, "CFG_NET_MOBILE is 208 bytes");
static_assert(offsetof(Mobile, port) == 72, "mobile field offsets");

// CFG_NET_UPNP (net service 11). The ports are the device's mappings, shown only.
struct Upnp
{
    uint8_t enable;
    uint8_t mapped; // the ports below are valid when this and enable are set
    uint8_t reserved2[2];
    int32_t httpPort;   // 4
    int32_t tcpPort;    // 8
    int32_t mobilePort; // 12
};
static_assert(sizeof(Upnp) == 16, "CFG_NET_UPNP is 16 bytes");
static_assert(offsetof(Upnp, httpPort) == 4 && offsetof(Upnp, tcpPort) == 8 &&
                  offsetof(Upnp, mobilePort) == 12,
              "UPnP field offsets");

// CFG_NET_IP_FILTER (net service 0): two lists of IPv4 addresses, 0 a free slot.
constexpr int kIpFilterSlots = 64;
struct IpFilter
{
    uint8_t enable;
    uint8_t reserved1[3];
    int32_t banned[kIpFilterSlots];  // 4
    int32_t trusted[kIpFilterSlots]; // 260
};
static_assert(sizeof(IpFilter) == 516, "CFG_NET_IP_FILTER is 516 bytes");
static_assert(offsetof(IpFilter, banned) == 4 && offsetof(IpFilter, trusted) == 260,
              "IP filter field offsets");

// CFG_NET_WIFI (net service 13).
struct Wifi
{
    uint8_t dhcpOffered; // 0: the DHCP box is shown when set
    uint8_t dhcpOn;      // 1
    uint8_t reserved2[65];
    uint8_t addressLocked; // 67: non-zero disables the address fields when DHCP is toggled
    uint8_t reserved68[68];
    uint8_t enable; // 136
    char ssid[36];  // 137
    uint8_t reserved173[3];
    int32_t apIndex;     // 176: 0 when an access point is taken over
    char apText[32];     // 180: the access point's text at entry offset 44
    char encryption[32]; // 212
    char authMode[32];   // 244
    int32_t keyType;     // 276: 0 hexadecimal, 1 ASCII
    char key[128];       // 280
    int32_t ip;          // 408
    int32_t mask;        // 412
    int32_t gateway;     // 416
};
static_assert(sizeof(Wifi) == 420, "CFG_NET_WIFI is 420 bytes");
static_assert(offsetof(Wifi, enable) == 136 && offsetof(Wifi, ssid) == 137 &&
                  offsetof(Wifi, apIndex) == 176 && offsetof(Wifi, apText) == 180 &&
                  offsetof(Wifi, encryption) == 212 && offsetof(Wifi, authMode) == 244 &&
                  offsetof(Wifi, keyType) == 276 && offsetof(Wifi, key) == 280 && offsetof(Wifi, ip) == 408 &&
                  offsetof(Wifi, mask) == 412 && offsetof(Wifi, gateway) == 416,
              "Wi-Fi field offsets");

// SDK_NetWifiDeviceAll: the answer of an access-point search (code 20).
struct WifiAccessPoint
{
    char ssid[36];
    int32_t level;       // 36: 0 to 5
    int32_t unused;      // 40
    char text[32];       // 44
    char encryption[32]; // 76
    char authMode[32];   // 108
};
static_assert(sizeof(WifiAccessPoint) == 140, "an access point entry is 140 bytes");
constexpr int kWifiAccessPoints = 32;
struct WifiSearch
{
    int32_t count;
    WifiAccessPoint entries[kWifiAccessPoints]; // 4
};
static_assert(sizeof(WifiSearch) == 4484, "SDK_NetWifiDeviceAll is 4484 bytes");

// CFG_NET_IPV6 (net service 45).
struct Ipv6
{
    uint8_t reserved0[33];
    char address[64]; // 33
    char gateway[64]; // 97
    uint8_t reserved161[3];
    int32_t prefix; // 164
};
static_assert(sizeof(Ipv6) == 168, "CFG_NET_IPV6 is 168 bytes");
static_assert(offsetof(Ipv6, address) == 33 && offsetof(Ipv6, gateway) == 97 && offsetof(Ipv6, prefix) == 164,
              "IPv6 field offsets");

// Net-service sub-kinds of the records above, as the configuration library names them.
enum NetService
{
    kServiceIpFilter = 0,
    kServiceNtp = 5,
    kServiceMobile = 10,
    kServiceUpnp = 11,
    kServiceWifi = 13,
    kServiceIpv6 = 45,
    kServiceDdnsEntries = 2,
    kServiceEmail = 3,
    kServicePppoe = 6,
    kServiceFtp = 12,
    kServiceRtsp = 19,
    kServiceDas = 22,
    kServiceCloud = 25,
    kServiceDdnsTypes = 1001,
    kServiceEmailTest = 1006,
};

} // namespace netrecord
