// A device's disks: the storage record its disk read answers (configuration code 34 of the
// configuration library) and the control requests that change one partition or one disk.
#include "platform/configrecords/Storage.h"
#include "platform/devsim/WorldImpl.h"
#include "platform/sendra/SendraWire.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>

namespace devsim::detail {

using namespace configrecords;

namespace {

// Builds a device's disk record from its Disk list and carries out control requests on that same
// list, so the next record read shows what a request changed. diskInfoRecord copies disks and
// partitions into a zeroed record, turning recording times into calendar fields with diskTime.
// controlDisks takes a client's whole record but uses only its control block, checking indexes and
// sizes before it changes anything.
SDK_DiskTime diskTime(int64_t utc)
{
    SDK_DiskTime t{};
    if (utc <= 0)
        return t; // no recording: all zero
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc);
    t.year = local.date().year();
    t.month = local.date().month();
    t.day = local.date().day();
    t.hour = local.time().hour();
    t.minute = local.time().minute();
    t.second = local.time().second();
    return t;
}

// Sums in 64 bits and counts a negative size as zero, so partitions of 500, -1 and 200 MB give
// 700.
int64_t capacityOf(const Disk& disk)
{
    int64_t total = 0;
    for (const DiskPartition& p : disk.partitions)
        total += std::max(0, p.totalMB);
    return total;
}

} // namespace

bool isDiskInfoCommand(int command)
{
    return command == SENDRA_CMD_DISK_INFO;
}

bool isDiskControlCommand(int command)
{
    return command == SENDRA_CMD_DISK_CONTROL;
}

std::vector<uint8_t> diskInfoRecord(const Device& dev)
{
    STORAGEDEVICEINFO_CONFIG record;
    // The record leaves as raw bytes, so padding and unused disk and partition slots must be zero
    // rather than leftover memory.
    std::memset(&record, 0, sizeof record);
    record.snapshotSupported = dev.snapshotDisks ? 1 : 0;
    record.operationsEnabled = dev.diskOperations ? 1 : 0;
    // Disks past the record's slots are left out, and diskCount gets the clamped number so it
    // matches the slots filled.
    const int disks = std::min<int>(int(dev.disks.size()), kMaxStorageDisks);
    record.diskCount = disks;
    for (int i = 0; i < disks; ++i) {
        const Disk& disk = dev.disks[size_t(i)];
        SDK_StorageDisk& out = record.disks[i];
        out.physicalNo = disk.physicalNo;
        const int parts = std::min<int>(int(disk.partitions.size()), kMaxDiskPartitions);
        out.partitionCount = parts;
        for (int j = 0; j < parts; ++j) {
            const DiskPartition& p = disk.partitions[size_t(j)];
            SDK_DiskPartition& q = out.partitions[j];
            q.kind = p.kind;
            q.totalMB = p.totalMB;
            q.freeMB = p.freeMB;
            q.status = p.status;
            q.recordStart = diskTime(p.recordStart);
            q.recordEnd = diskTime(p.recordEnd);
        }
    }
    // The device reports its disks; the control block is the client's.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(bytes, bytes + offsetof(STORAGEDEVICEINFO_CONFIG, control));
}

Outcome controlDisks(Device& dev, const uint8_t* data, size_t size)
{
    if (!data || size < sizeof(STORAGEDEVICEINFO_CONFIG))
        return Outcome{Status::InvalidArgument, 0};
    SDK_StorageControl c;
    // Copied out because data is a plain byte pointer that may not be aligned for the struct.
    std::memcpy(&c, data + offsetof(STORAGEDEVICEINFO_CONFIG, control), sizeof c);
    // The index is a position in dev.disks, not the physicalNo the record shows.
    if (c.diskIndex < 0 || c.diskIndex >= int(dev.disks.size()))
        return Outcome{Status::InvalidArgument, 0};
    Disk& disk = dev.disks[size_t(c.diskIndex)];
    if (c.action == kDiskPartition) {
        // The whole disk becomes a record partition and a picture partition; it takes effect
        // when the device restarts.
        const int64_t wanted = int64_t(c.recordSizeMB) + int64_t(c.pictureSizeMB);
        // Either part may be zero but not both. With partitions of 600 and 400 MB, 700 + 300
        // passes and 700 + 301 is refused. A disk without partitions has capacity 0, so every
        // split of it fails.
        if (c.recordSizeMB < 0 || c.pictureSizeMB < 0 || wanted <= 0 || wanted > capacityOf(disk))
            return Outcome{Status::InvalidArgument, 0};
        DiskPartition record;
        record.kind = kDiskReadWrite;
        record.totalMB = record.freeMB = c.recordSizeMB;
        DiskPartition picture;
        picture.kind = kDiskSnapshot;
        picture.totalMB = picture.freeMB = c.pictureSizeMB;
        disk.partitions = {record, picture};
        return Outcome{Status::SavedNeedsReboot, 0};
    }
    // Tested only now because splitting a whole disk ignores the partition index.
    if (c.partitionIndex < 0 || c.partitionIndex >= int(disk.partitions.size()))
        return Outcome{Status::InvalidArgument, 0};
    DiskPartition& p = disk.partitions[size_t(c.partitionIndex)];
    switch (c.action) {
    case kDiskSetKind:
        if (c.kind < 0 || c.kind > kDiskSnapshot)
            return Outcome{Status::InvalidArgument, 0};
        p.kind = c.kind;
        return Outcome{};
    case kDiskRecover:
        p.status = 0;
        return Outcome{};
    case kDiskFormat:
        // Formatting leaves kind and status alone; the zeroed times make diskTime report no
        // recording.
        p.freeMB = p.totalMB;
        p.recordStart = p.recordEnd = 0;
        return Outcome{};
    default:
        return Outcome{Status::InvalidArgument, 0};
    }
}

} // namespace devsim::detail
