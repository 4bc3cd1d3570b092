#pragma once
// A device's storage as the configuration library exchanges it (configuration code 34): the
// disks with their partitions, read with the disk-information call, and the same record with a
// control block at its end, saved with the disk-control call to change one disk or partition.
// Little-endian, signed 32-bit numbers.
#include <cstddef>
#include <cstdint>

namespace configrecords {

constexpr int kMaxStorageDisks = 16;
constexpr int kMaxDiskPartitions = 4;
// What the disk-information call fills: the head and the first eight disks (and 32 bytes of the
// ninth); the rest of a read record stays zero.
constexpr int kStorageReadBytes = 5224;

// Partition kinds (2 has no name of its own).
enum DiskKind
{
    kDiskReadWrite = 0,
    kDiskReadOnly = 1,
    kDiskRedundant = 3,
    kDiskSnapshot = 4,
};

// Control actions.
enum DiskAction
{
    kDiskSetKind = 0,
    kDiskRecover = 1,
    kDiskPartition = 2,
    kDiskFormat = 3,
};

struct SDK_DiskTime
{
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t unused1;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t unused2;
};

struct SDK_DiskPartition
{
    int32_t kind;
    int32_t reserved1;
    int32_t totalMB;
    int32_t freeMB;
    int32_t reserved2;
    int32_t status; // 0 normal
    SDK_DiskTime recordStart;
    SDK_DiskTime recordEnd;
    uint8_t reserved3[72];
};

struct SDK_StorageDisk
{
    int32_t physicalNo; // the disk's number on the device, from 0
    int32_t partitionCount;
    SDK_DiskPartition partitions[kMaxDiskPartitions];
};

struct SDK_StorageControl
{
    int32_t action;
    int32_t diskIndex; // position in disks, not physicalNo
    int32_t partitionIndex;
    int32_t kind;
    int32_t recordSizeMB;
    int32_t pictureSizeMB;
    uint8_t reserved[8];
};

struct STORAGEDEVICEINFO_CONFIG
{
    uint8_t snapshotSupported;
    uint8_t operationsEnabled;
    uint8_t reserved[2];
    int32_t diskCount;
    SDK_StorageDisk disks[kMaxStorageDisks];
    SDK_StorageControl control;
};

static_assert(sizeof(SDK_DiskTime) == 32, "SDK_DiskTime is 32 bytes");
static_assert(sizeof(SDK_DiskPartition) == 160, "SDK_DiskPartition is 160 bytes");
static_assert(offsetof(SDK_DiskPartition, totalMB) == 8, "total at 8");
static_assert(offsetof(SDK_DiskPartition, freeMB) == 12, "free at 12");
static_assert(offsetof(SDK_DiskPartition, status) == 20, "status at 20");
static_assert(offsetof(SDK_DiskPartition, recordStart) == 24, "oldest recording at 24");
static_assert(offsetof(SDK_DiskPartition, recordEnd) == 56, "newest recording at 56");
static_assert(sizeof(SDK_StorageDisk) == 648, "SDK_StorageDisk is 648 bytes");
static_assert(offsetof(SDK_StorageDisk, partitions) == 8, "partitions at 8");
static_assert(sizeof(SDK_StorageControl) == 32, "SDK_StorageControl is 32 bytes");
static_assert(offsetof(SDK_StorageControl, pictureSizeMB) == 20, "picture size at 20");
static_assert(sizeof(STORAGEDEVICEINFO_CONFIG) == 10408, "STORAGEDEVICEINFO_CONFIG is 10408 bytes");
static_assert(offsetof(STORAGEDEVICEINFO_CONFIG, diskCount) == 4, "disk count at 4");
static_assert(offsetof(STORAGEDEVICEINFO_CONFIG, disks) == 8, "disks at 8");
static_assert(offsetof(STORAGEDEVICEINFO_CONFIG, control) == 10376, "control block at 10376");
static_assert(offsetof(STORAGEDEVICEINFO_CONFIG, disks) + 8 * sizeof(SDK_StorageDisk) + 32 ==
                  kStorageReadBytes,
              "the disk read covers eight disks and 32 bytes of the ninth");

} // namespace configrecords
