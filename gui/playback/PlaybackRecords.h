#pragma once
// What the two record views share about a search hit: its times as local date-times (whole 64-bit
// time_t) and the name of its device.
#include "PelkoClient.h"

#include <QDateTime>
#include <QString>

namespace playback {

QDateTime recordTime(int64_t seconds);
// The device's name as the library stores it (local 8-bit); empty for an unknown device.
QString deviceName(long device);

} // namespace playback
