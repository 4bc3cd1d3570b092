#pragma once
// Records of local recording. RecordPlanEntry (the weekly plan of one live window) crosses the
// API and is declared in PelkoClient.h; RecordFileInfo describes one recording file inside the
// library: a row of the recorded-files table, the file a connector plays or downloads, and the
// source of a Pelko_RecordInfo.
#include "PelkoClient.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <cstdint>
#include <cstring>

// The defaults of a window's plan: not enabled, days word 1, the whole day.
inline RecordPlanEntry defaultRecordPlanEntry(int32_t window = 0)
{
    RecordPlanEntry entry;
    std::memset(&entry, 0, sizeof entry);
    entry.Wnd = window;
    entry.DaysOfWeek = 1;
    entry.Begin = 0;
    entry.End = 86399;
    return entry;
}

// One window's plan as the record-settings cache keeps it: the 24 bytes and their own lock.
struct RecordPlanSlot
{
    RecordPlanEntry entry = defaultRecordPlanEntry();
    QMutex lock;
    // Whether the user's store holds a row of the window (guarded by the cache's mutex): a window
    // whose first plan the store did not keep is added again at its next change.
    bool stored = false;
};

// The room for a recording's path, its terminator included: a file path that the record and the
// API's Pelko_RecordInfo could not hold whole would name another file, so a recording whose
// path does not fit is not started (see fitsRecordFilePath).
constexpr size_t kRecordFilePathSize = sizeof(Pelko_RecordInfo::FileName);

// Whether a recording file's path (local 8-bit) can be kept whole in a record.
inline bool fitsRecordFilePath(const QByteArray& path)
{
    return !path.isEmpty() && size_t(path.size()) < kRecordFilePathSize && !path.contains('\0');
}

// One recording file. Zero-filled before it is filled, copied by value into lists.
struct RecordFileInfo
{
    uint32_t DevID = 0;
    uint8_t Local = 0; // 1 for a file on this computer, 0 for a file on a device
    uint8_t Type = 0;  // 0 all, 1 I/O alarm, 2 motion alarm, 3 regular, 4 manual
    uint8_t Channel = 0;
    uint8_t Wnd = 0;
    int32_t StartTime = 0; // seconds since 1970-01-01 UTC
    int32_t EndTime = 0;
    char FilePath[kRecordFilePathSize] = {}; // NUL-terminated, local code page
    int32_t FileSize = 0;                    // KiB
    char Address[256] = {};                  // the device's address; not stored in the table
    int32_t Provider = 0;                    // vendor code
};

using RecordFileList = QList<RecordFileInfo>;
