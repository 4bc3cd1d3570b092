#pragma once
// The records of a channel's picture: the camera's image parameters (43, one record per channel)
// and the overlay record (40): the titles and region masks drawn over each channel's video, the
// channel names, the overlay transparency and status flags, and the channel title's bitmap. The
// overlay page's buffer carries the device's general settings behind the overlay record, for the
// time title. Only the fields the program reads have names; every other byte is carried unchanged.
#include "platform/configrecords/SystemPages.h"

#include <cstddef>
#include <cstdint>

namespace configrecords {

constexpr int kExposureSpeedRoom = 43;

struct CAMERA_PARAM_INFO
{
    uint8_t reserved0[2];
    uint8_t clearFogAbility; // the device offers clear fog
    uint8_t reserved1;
    uint8_t fishEyeAbility; // the camera is a fish-eye camera
    uint8_t reserved2[3];
    int32_t wideDynamicLevel; // 0-100
    int32_t wideDynamicEnable;
    int32_t videoProfile; // picture style 0-2
    uint8_t reserved3[16884];
    int32_t sceneMode;    // 0 automatic, 1 indoor, 2 outdoor
    int32_t dayNightMode; // 0 automatic, 1 colour, 2 black and white
    uint32_t aeReference; // 0-100
    int32_t autoIris;
    int32_t backlight;
    int32_t exposureMode;  // 0 automatic, k >= 1 the k-th fixed speed of exposureSpeeds
    int32_t exposureMinUs; // automatic exposure's limits, microseconds, 100-80000
    int32_t exposureMaxUs;
    uint32_t agcUpper; // 0-100
    int32_t agcEnable;
    int32_t flip;
    int32_t mirror;
    int32_t antiFlicker;
    int32_t slowShutterLevel; // twice the step: 0 none, 2 low, 4 middle, 6 strong
    int32_t irCutMode;        // 0 synchronous, 1 automatic switching
    int32_t dncThreshold;     // 10-50
    int32_t aeSensitivity;    // 1-10
    int32_t dayNtLevel;       // 0-5
    int32_t nightNtLevel;     // 0-5
    int32_t irSwap;
    uint8_t reserved4[5296];
    int32_t exposureSpeedCount;
    uint32_t exposureSpeeds[kExposureSpeedRoom]; // fixed shutter speeds, exposure times in microseconds
    uint8_t clearFogEnable;
    uint8_t reserved5[3];
    int32_t clearFogLevel; // 0-100
    uint8_t reserved6[760];
    int32_t fishEyeMount; // 0 ceiling, 1 table, 2 wall
    int32_t fishEyeScene; // picture mode code
    uint8_t reserved7[56];
};

static_assert(sizeof(CAMERA_PARAM_INFO) == 23288, "CAMERA_PARAM_INFO is 23,288 bytes");
static_assert(offsetof(CAMERA_PARAM_INFO, clearFogAbility) == 2, "clearFogAbility");
static_assert(offsetof(CAMERA_PARAM_INFO, fishEyeAbility) == 4, "fishEyeAbility");
static_assert(offsetof(CAMERA_PARAM_INFO, wideDynamicLevel) == 8, "wideDynamicLevel");
static_assert(offsetof(CAMERA_PARAM_INFO, videoProfile) == 16, "videoProfile");
static_assert(offsetof(CAMERA_PARAM_INFO, sceneMode) == 16904, "sceneMode");
static_assert(offsetof(CAMERA_PARAM_INFO, exposureMode) == 16924, "exposureMode");
static_assert(offsetof(CAMERA_PARAM_INFO, exposureMinUs) == 16928, "exposureMinUs");
static_assert(offsetof(CAMERA_PARAM_INFO, exposureMaxUs) == 16932, "exposureMaxUs");
static_assert(offsetof(CAMERA_PARAM_INFO, slowShutterLevel) == 16956, "slowShutterLevel");
static_assert(offsetof(CAMERA_PARAM_INFO, irSwap) == 16980, "irSwap");
static_assert(offsetof(CAMERA_PARAM_INFO, exposureSpeedCount) == 22280, "exposureSpeedCount");
static_assert(offsetof(CAMERA_PARAM_INFO, exposureSpeeds) == 22284, "exposureSpeeds");
static_assert(offsetof(CAMERA_PARAM_INFO, clearFogEnable) == 22456, "clearFogEnable");
static_assert(offsetof(CAMERA_PARAM_INFO, clearFogLevel) == 22460, "clearFogLevel");
static_assert(offsetof(CAMERA_PARAM_INFO, fishEyeMount) == 23224, "fishEyeMount");
static_assert(offsetof(CAMERA_PARAM_INFO, fishEyeScene) == 23228, "fishEyeScene");

// One overlay area: its corners in 1/8192 of the picture's width (left, right) and height (top,
// bottom). The titles use only the top-left corner.
struct OVERLAY_AREA
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t reserved0;
    uint8_t enable;
    uint8_t reserved1[10];
};
static_assert(sizeof(OVERLAY_AREA) == 28, "OVERLAY_AREA is 28 bytes");

constexpr int kOverlayChannels = 64;
constexpr int kOverlayChannelStride = 360; // bytes from one channel's areas to the next
constexpr int kOverlayMasks = 4;           // areas 0-3: the region masks
constexpr int kOverlayChannelTitle = 8;
constexpr int kOverlayTimeTitle = 9;
constexpr int kChannelNameSize = 64;
constexpr int kTitleBitmapRoom = 36864;

struct OUTPUT_MODE_CONFIG_INFO
{
    uint8_t reserved0[6];
    uint8_t offerAllControls; // every control of the page is offered, whatever the channel
    uint8_t reserved1;
    int32_t analogChannelCount;
    int32_t digitalChannelCount;
    uint8_t reserved2[8];
    // Each channel's areas, 360 bytes apart (the last channel's tail lies under the names).
    uint8_t areas[23032];
    char channelNames[kOverlayChannels][kChannelNameSize];
    int32_t transparency; // 128-255
    uint8_t reserved3[2];
    uint8_t alarmStatusEnable;
    uint8_t recordStatusEnable;
    uint8_t reserved4[6];
    uint8_t antiShakeEnable;
    uint8_t reserved5[51305];
    int32_t titleBitmapWidth;
    int32_t titleBitmapHeight;
    uint8_t titleBitmap[kTitleBitmapRoom];
    uint8_t reserved6[1252480];

    // Area e (0-11) of channel k (0-63); null outside.
    OVERLAY_AREA* area(int k, int e)
    {
        if (k < 0 || k >= kOverlayChannels || e < 0 || e >= 12)
            return nullptr;
        return reinterpret_cast<OVERLAY_AREA*>(areas + kOverlayChannelStride * k + sizeof(OVERLAY_AREA) * e);
    }
};

static_assert(sizeof(OUTPUT_MODE_CONFIG_INFO) == 1367824, "OUTPUT_MODE_CONFIG_INFO is 1,367,824 bytes");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, offerAllControls) == 6, "offerAllControls");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, analogChannelCount) == 8, "analogChannelCount");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, digitalChannelCount) == 12, "digitalChannelCount");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, areas) == 24, "areas");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, channelNames) == 23056, "channelNames");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, transparency) == 27152, "transparency");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, alarmStatusEnable) == 27158, "alarmStatusEnable");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, recordStatusEnable) == 27159, "recordStatusEnable");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, antiShakeEnable) == 27166, "antiShakeEnable");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, titleBitmapWidth) == 78472, "titleBitmapWidth");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, titleBitmapHeight) == 78476, "titleBitmapHeight");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, titleBitmap) == 78480, "titleBitmap");
static_assert(offsetof(OUTPUT_MODE_CONFIG_INFO, reserved6) == 115344, "after the title bitmap");

// The overlay page's buffer: the overlay record, then the device's general settings (read, never
// sent), then four bytes nobody fills.
struct OUTPUT_MODE_PAGE_BUFFER
{
    OUTPUT_MODE_CONFIG_INFO display;
    GENERAL_CONFIG_INFO general;
    uint8_t tail[4];
};
static_assert(sizeof(OUTPUT_MODE_PAGE_BUFFER) == 1376640, "the overlay buffer is 1,376,640 bytes");
static_assert(offsetof(OUTPUT_MODE_PAGE_BUFFER, general) == 1367824, "general settings behind the overlay");

} // namespace configrecords
