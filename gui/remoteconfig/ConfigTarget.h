#pragma once
// What every configuration page works on: the device and channel bound in the device
// configuration window, the numbers of the device record the pages need, and the device's
// ability block. One record for the whole program, written only by the main panel
// (CDeviceConfigPanel) when it binds a device, read by every page.
#include <cstddef>

// The device's abilities: 150 one-byte flags, 0 "not supported", anything else "supported".
struct SDK_SystemFunction
{
    unsigned char flags[150];

    bool has(int byte) const { return byte >= 0 && byte < int(sizeof flags) && flags[byte] != 0; }
};
static_assert(sizeof(SDK_SystemFunction) == 150, "SDK_SystemFunction is 150 bytes");

// Ability bytes the program reads.
enum SystemFunctionByte
{
    kAbilitySnapshot = 2,
    kAbilityMotionDetect = 7,
    kAbilityCameraMasking = 8,
    kAbilityVideoLoss = 9,
    kAbilityLocalAlarm = 10,
    kAbilityMoreAlarmInputs = 11,
    kAbilityOtherVideoDetect = 17,
    kAbilityPtz = 74,
    kAbilityDigitalEncode = 119,
};

struct SConfigTarget
{
    long lDeviceID = 0;
    char CloudID[64] = {};
    int DeviceType = 0;
    int nChannel = 0; // -1 for the whole device
    int AnalogChan = 0;
    int DigitalChan = 0;
    int AlarmInputChan = 0;
    int AlarmChan = 0;
    // The bound device's abilities, as of the main panel's last ability answer (the panel copies
    // its record here when the answer is in, so no page reads memory the library may be writing).
    // Null until the panel exists.
    SDK_SystemFunction* pSystemFunction = nullptr;
};

extern SConfigTarget ConfigTarget;
