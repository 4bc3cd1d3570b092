#pragma once
// The records of a recorder's digital channels: the channel table with every channel's remote
// sources, the recorder's remote-channel abilities, the devices its network search finds, the
// address change of such a device, the per-channel connection states and the channel modes.
// Only the fields the program reads have names; every other byte is carried unchanged.
#include <cstddef>
#include <cstdint>

namespace configrecords {

constexpr int kDigitalChannels = 64;
constexpr int kRemoteSources = 32;

// One remote source of a digital channel: the network device whose stream feeds the channel.
struct RemoteSourceEntry
{
    uint8_t inUse; // row checked in the multi-link mode
    char userName[64];
    char password[64];
    char address[131]; // dotted IPv4, the MAC text or the serial; empty: slot unused
    int32_t protocol;  // 0 own, 1 ONVIF, 2 MAC, 3 NAT
    int32_t port;
    int32_t remoteChannel; // 0-based
    int32_t reserved1;
    char configName[64];
    int32_t deviceType; // 0 IPC, 1 DVR, 2 HVR, 3 IPC, 4 NVR, 5 IPC
    int32_t stream;     // 0 main, 1 extra
    uint8_t reserved2[256];
};
static_assert(sizeof(RemoteSourceEntry) == 604);
static_assert(offsetof(RemoteSourceEntry, userName) == 1 && offsetof(RemoteSourceEntry, password) == 65);
static_assert(offsetof(RemoteSourceEntry, address) == 129);
static_assert(offsetof(RemoteSourceEntry, protocol) == 260);
static_assert(offsetof(RemoteSourceEntry, port) == 264);
static_assert(offsetof(RemoteSourceEntry, remoteChannel) == 268);
static_assert(offsetof(RemoteSourceEntry, configName) == 276);
static_assert(offsetof(RemoteSourceEntry, deviceType) == 340);
static_assert(offsetof(RemoteSourceEntry, stream) == 344);

struct DigitalChannelRecord
{
    uint8_t enabled;
    uint8_t reserved0[3];
    int32_t linkMode;       // 0 single link, 1 multi link
    int32_t tourTime;       // seconds, 10..600
    int32_t selectedSource; // single link: 1-based slot, 0 none
    uint8_t timeSync;
    uint8_t reserved1[3];
    RemoteSourceEntry sources[kRemoteSources];
    uint8_t reserved2[8];
};
static_assert(sizeof(DigitalChannelRecord) == 19356);
static_assert(offsetof(DigitalChannelRecord, linkMode) == 4 &&
              offsetof(DigitalChannelRecord, selectedSource) == 12 &&
              offsetof(DigitalChannelRecord, timeSync) == 16);
static_assert(offsetof(DigitalChannelRecord, sources) == 20);

struct DIGIT_CHANNEL_CONFIG_INFO
{
    uint8_t syncLock;
    uint8_t timeSyncModes;
    uint8_t timeSyncDisplay;
    uint8_t decodeSupported;
    int32_t channelCount;  // N, 0..64
    int32_t channelOffset; // channel i is listed as offset + i + 1
    uint32_t decodeLevels[7];
    uint32_t decodeValues[kDigitalChannels];
    DigitalChannelRecord channels[kDigitalChannels];
    int32_t timeSyncMode[kDigitalChannels];
};
static_assert(sizeof(DIGIT_CHANNEL_CONFIG_INFO) == 1239336);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, decodeLevels) == 12);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, decodeValues) == 40);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, channels) == 296);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, timeSyncMode) == 1239080);

// The recorder's remote-channel abilities and its own network.
struct DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO
{
    char identification[64];
    uint8_t protocolChoice;   // 64: the protocol and filter lists are enabled
    uint8_t macOffered;       // 65
    uint8_t natOffered;       // 66
    uint8_t searchByProtocol; // 67: filtered search; 0 local search
    uint8_t netConfigShown;   // 68
    uint8_t streamHidden;     // 69
    uint8_t reserved0[66];
    uint8_t address[4]; // 136, first octet first
    uint8_t mask[4];
    uint8_t gateway[4];
    uint8_t reserved1[68];
};
static_assert(sizeof(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO) == 216);
static_assert(offsetof(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO, address) == 136);
static_assert(offsetof(DIGITAL_CHANNAEL_REMOTE_CHANNEL_INFO, gateway) == 144);

// One device's network settings, as the local search finds it.
struct SDK_CONFIG_NET_COMMON
{
    char name[64];
    uint8_t address[4]; // first octet first
    uint8_t mask[4];
    uint8_t gateway[4];
    int32_t httpPort;   // 80
    int32_t devicePort; // 34567
    int32_t sslPort;    // 8443
    int32_t udpPort;    // 34562
    int32_t maxLinks;   // 10
    int32_t kind;       // 1 address fixed; 0, 2 changeable (2: MAC offered)
    int32_t reserved1;
    int32_t reserved2;
    uint8_t reserved3;
    char mac[35];
};
static_assert(sizeof(SDK_CONFIG_NET_COMMON) == 144);
static_assert(offsetof(SDK_CONFIG_NET_COMMON, devicePort) == 80);
static_assert(offsetof(SDK_CONFIG_NET_COMMON, kind) == 96);
static_assert(offsetof(SDK_CONFIG_NET_COMMON, mac) == 109);

constexpr int kLocalSearchRecords = 500;
constexpr int kLocalSearchBytes = kLocalSearchRecords * 144; // 72,000

// One device found by the search by protocol.
struct SDK_NetDevInfo
{
    SDK_CONFIG_NET_COMMON net;
    uint8_t reserved0[96];
    int32_t devicePort; // 240
    uint8_t reserved1[12];
    int32_t kind; // 256: 0 own, 1 ONVIF, 2 MAC, 128 ONVIF only
    uint8_t reserved2[9];
    char mac[131]; // 269
};
static_assert(sizeof(SDK_NetDevInfo) == 400);
static_assert(offsetof(SDK_NetDevInfo, devicePort) == 240);
static_assert(offsetof(SDK_NetDevInfo, kind) == 256);
static_assert(offsetof(SDK_NetDevInfo, mac) == 269);

constexpr int kFoundDevicesMax = 256;

struct SDK_NetDevList
{
    int32_t count;
    SDK_NetDevInfo devices[kFoundDevicesMax];
};
static_assert(sizeof(SDK_NetDevList) == 102404);

// The values a search filter sends.
enum SearchDeviceProtocol : int32_t
{
    SearchOwnProtocol = 129,
    SearchOnvif = 65534,
    SearchMac = 65535,
    SearchAll = 65536,
};

// An address change of a device on the recorder's network.
struct SDK_IPSetCfg
{
    int32_t channel;
    int32_t kind; // 3 address only, else the device type index
    SDK_CONFIG_NET_COMMON net;
    char userName[32];
    char password[32];
    int32_t one; // always 1
};
static_assert(sizeof(SDK_IPSetCfg) == 220);
static_assert(offsetof(SDK_IPSetCfg, net) == 8);
static_assert(offsetof(SDK_IPSetCfg, userName) == 152);
static_assert(offsetof(SDK_IPSetCfg, password) == 184);

// One digital channel's connection state; an empty name ends the list.
struct SDK_NetDecorderChnStatus
{
    char name[64];
    char maxResolution[50];
    char currentResolution[50];
    char state[50];
};
static_assert(sizeof(SDK_NetDecorderChnStatus) == 214);

struct SDK_NetDecorderChnStatusAll
{
    SDK_NetDecorderChnStatus channels[kDigitalChannels];
};
static_assert(sizeof(SDK_NetDecorderChnStatusAll) == 13696);

constexpr int kChannelModesMax = 32;

struct ChannelModeEntry
{
    uint8_t counts[64]; // channel counts by resolution; 6 playback maximum, 38 playback default
};
static_assert(sizeof(ChannelModeEntry) == 64);

struct CHANNEL_MODE_CONFIG
{
    uint8_t playbackValid;
    uint8_t reserved[131];
    int32_t modeCount; // 0..32
    ChannelModeEntry modes[kChannelModesMax];
    int32_t modeInForce;
};
static_assert(sizeof(CHANNEL_MODE_CONFIG) == 2188);
static_assert(offsetof(CHANNEL_MODE_CONFIG, modeCount) == 132);
static_assert(offsetof(CHANNEL_MODE_CONFIG, modes) == 136);
static_assert(offsetof(CHANNEL_MODE_CONFIG, modeInForce) == 2184);

} // namespace configrecords
