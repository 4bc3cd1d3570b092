// A channel's picture records: the camera's image parameters (code 43) and what the device draws
// over the video (code 40: titles, region masks, transparency and status flags beside the names).
#include "platform/configrecords/CameraOverlay.h"
#include "platform/devsim/WorldImpl.h"

#include <algorithm>
#include <cstring>

namespace devsim::detail {

using configrecords::CAMERA_PARAM_INFO;
using configrecords::OUTPUT_MODE_CONFIG_INFO;
using configrecords::OVERLAY_AREA;

void fillCameraRecord(const DeviceState& s, std::vector<uint8_t>& record)
{
    if (record.size() < sizeof(CAMERA_PARAM_INFO))
        return;
    CAMERA_PARAM_INFO c;
    std::memcpy(&c, record.data(), sizeof c);
    c.clearFogAbility = s.dev.clearFog ? 1 : 0;
    c.fishEyeAbility = s.dev.fishEyeMount >= 0 ? 1 : 0;
    c.wideDynamicLevel = 50;
    c.aeReference = 50;
    c.exposureMinUs = 100;
    c.exposureMaxUs = 40000;
    c.agcUpper = 60;
    c.agcEnable = 1;
    c.slowShutterLevel = 4;
    c.dncThreshold = 20;
    c.aeSensitivity = 5;
    c.dayNtLevel = 2;
    c.nightNtLevel = 3;
    // The camera lists its shutter speeds in no particular order.
    const uint32_t speeds[] = {20000, 40000, 10000, 30000, 1000};
    c.exposureSpeedCount = int32_t(sizeof speeds / sizeof speeds[0]);
    std::memcpy(c.exposureSpeeds, speeds, sizeof speeds);
    c.clearFogLevel = s.dev.clearFog ? 40 : 0;
    c.fishEyeMount = s.dev.fishEyeMount >= 0 ? s.dev.fishEyeMount : 0;
    c.fishEyeScene = s.dev.fishEyeMount == 2 ? 3 : 0;
    std::memcpy(record.data(), &c, sizeof c);
}

void fillOverlayAreas(const DeviceState& s, std::vector<uint8_t>& record)
{
    if (record.size() < sizeof(OUTPUT_MODE_CONFIG_INFO))
        return;
    auto* o = reinterpret_cast<OUTPUT_MODE_CONFIG_INFO*>(record.data());
    for (int k = 0; k < std::min(configrecords::kOverlayChannels, s.dev.channelCount()); ++k) {
        OVERLAY_AREA* title = o->area(k, configrecords::kOverlayChannelTitle);
        title->left = 6000;
        title->top = 7000;
        title->enable = 1;
        OVERLAY_AREA* time = o->area(k, configrecords::kOverlayTimeTitle);
        time->left = 200;
        time->top = 300;
        time->enable = 1;
        // One mask over the top-left corner of the analog channels' pictures.
        if (k < s.dev.analogChannels) {
            OVERLAY_AREA* mask = o->area(k, 0);
            *mask = OVERLAY_AREA{1000, 1500, 2500, 3500, 0, 1, {}};
        }
    }
    // A camera offers every control on its one channel; a recorder splits them by binding.
    o->offerAllControls = s.dev.deviceType == 2 ? 1 : 0;
    o->alarmStatusEnable = 1;
    o->recordStatusEnable = 1;
}

bool refusesChannelNames(const DeviceState& s, const uint8_t* data, size_t size)
{
    if (!data || size < sizeof(OUTPUT_MODE_CONFIG_INFO))
        return false;
    const auto* o = reinterpret_cast<const OUTPUT_MODE_CONFIG_INFO*>(data);
    for (int k = 0; k < std::min(configrecords::kOverlayChannels, s.dev.channelCount()); ++k) {
        const char* name = o->channelNames[k];
        const size_t length = strnlen(name, configrecords::kChannelNameSize);
        if (length >= size_t(configrecords::kChannelNameSize) || length > size_t(s.dev.channelNameBytes))
            return true;
    }
    return false;
}

} // namespace devsim::detail
