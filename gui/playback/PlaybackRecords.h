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

// A file of this PC is played by its path in a record's FileName, local 8-bit and NUL-terminated:
// at most 108 characters, whose 8-bit form must also leave room for the NUL.
constexpr int kLocalPathChars = 108;
bool localPathFits(const QString& path);
// The record that plays the file: Source 0, the path in FileName (cut to fit, never past its end),
// FileSize the path's length in characters; every other field 0.
Pelko_RecordInfo localFileRecord(const QString& path);

} // namespace playback
