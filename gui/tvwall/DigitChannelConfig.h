#pragma once
// The digital-channel configuration of a device (configuration type 61), as the decoder preview
// reads and writes it: 64 digital channels, each with a link mode, the number of the connection
// used in single mode and 32 connections. Little-endian, packed, 1,239,336 bytes; only the fields
// named here are touched, every other byte travels back to the device as it was read.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One connection of a digital channel.
struct REMOTE_CHANNEL_CFG
{
    uint8_t enable;    // entry in use
    char userName[64]; // login user of the source device
    char password[64]; // its password
    char address[131]; // its address
    int32_t protocol;  // 0: the devices' own protocol
    int32_t port;
    int32_t remoteChannel; // channel of the source, from 0
    uint8_t reserved1[4];
    char configName[64]; // name of the entry
    int32_t deviceType;  // source: 0 IPC, 1 DVR, 2 HVR
    int32_t streamType;  // 0 main stream, 1 extra stream
    uint8_t reserved2[256];
};

// One digital channel.
struct DIGIT_CHANNEL_CFG
{
    uint8_t enable;
    uint8_t reserved1[3];
    int32_t linkMode; // 0 single connection; otherwise several in turn
    uint8_t reserved2[4];
    int32_t singleConfigNo; // connection used in single mode, from 1; 0 none
    uint8_t timeSyn;        // time synchronisation with the source
    uint8_t reserved3[3];
    REMOTE_CHANNEL_CFG configureList[32];
    uint8_t reserved4[8];
};

struct DIGIT_CHANNEL_CONFIG_INFO
{
    uint8_t head[296];
    DIGIT_CHANNEL_CFG channels[64];
    uint8_t tail[256];
};

#pragma pack(pop)

constexpr int kDigitChannelConfigType = 61;
constexpr int kDigitChannelCount = 64;
constexpr int kRemoteConfigCount = 32;

static_assert(sizeof(REMOTE_CHANNEL_CFG) == 604);
static_assert(offsetof(REMOTE_CHANNEL_CFG, enable) == 0);
static_assert(offsetof(REMOTE_CHANNEL_CFG, userName) == 1);
static_assert(offsetof(REMOTE_CHANNEL_CFG, password) == 65);
static_assert(offsetof(REMOTE_CHANNEL_CFG, address) == 129);
static_assert(offsetof(REMOTE_CHANNEL_CFG, protocol) == 260);
static_assert(offsetof(REMOTE_CHANNEL_CFG, port) == 264);
static_assert(offsetof(REMOTE_CHANNEL_CFG, remoteChannel) == 268);
static_assert(offsetof(REMOTE_CHANNEL_CFG, configName) == 276);
static_assert(offsetof(REMOTE_CHANNEL_CFG, deviceType) == 340);
static_assert(offsetof(REMOTE_CHANNEL_CFG, streamType) == 344);
static_assert(offsetof(REMOTE_CHANNEL_CFG, reserved2) == 348);

static_assert(sizeof(DIGIT_CHANNEL_CFG) == 19356);
static_assert(offsetof(DIGIT_CHANNEL_CFG, enable) == 0);
static_assert(offsetof(DIGIT_CHANNEL_CFG, linkMode) == 4);
static_assert(offsetof(DIGIT_CHANNEL_CFG, singleConfigNo) == 12);
static_assert(offsetof(DIGIT_CHANNEL_CFG, timeSyn) == 16);
static_assert(offsetof(DIGIT_CHANNEL_CFG, configureList) == 20);
static_assert(offsetof(DIGIT_CHANNEL_CFG, reserved4) == 19348);

static_assert(sizeof(DIGIT_CHANNEL_CONFIG_INFO) == 1239336);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, channels) == 296);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, channels) + 5 * sizeof(DIGIT_CHANNEL_CFG) ==
              296 + 5 * 19356);
static_assert(offsetof(DIGIT_CHANNEL_CONFIG_INFO, tail) == 1239080);
