#pragma once
// Whether an alarm record of the library tells that its alarm starts or that it ends. The status
// is the device's: an external alarm input (kind 1) reports the state of its contact, 1 while
// the alarm is on and 0 once it is off again; every other kind reports 0 when it starts and 1
// when it ends. The alarm list, the alarm log and the e-map read the record through this.
#include "PelkoClient.h"

namespace alarmphase {

constexpr int kExternalInput = 1;

inline bool starts(const Pelko_LogInfo& alarm)
{
    return alarm.SubLogType == kExternalInput ? alarm.Status != 0 : alarm.Status == 0;
}

} // namespace alarmphase
