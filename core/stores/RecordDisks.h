#pragma once
// The size and free space of a record disk. A record disk is a record root directory; what it
// holds is asked of the file system it lies on (statvfs). Tests put a probe of their own in place.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace pelko {

struct DiskUsage
{
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0; // free to this process (not counting blocks kept for the superuser)
};

using DiskProbe = std::function<bool(const QByteArray& root, DiskUsage* out)>;
// Replaces the file-system query; an empty probe puts statvfs back.
void setDiskProbe(DiskProbe probe);
// False when the root cannot be asked (it does not exist, or no file system answers).
bool diskUsage(const QByteArray& root, DiskUsage* out);

// A record disk is a directory: its path ends in one "/", so that what is put after it (the
// record directory "<disk>Records") lies inside it. An empty path stays empty.
QByteArray normaliseRecordDisk(const QByteArray& disk);
QList<QByteArray> normaliseRecordDisks(const QList<QByteArray>& disks);

// Where a window's recordings go: "<root>/<window + 1>", doubled slashes folded.
QString recordWindowDirectory(const QString& root, int window);
// The path of a recording file of a window, as written and as indexed.
QString recordFilePath(const QString& root, int window, const QString& fileName);

// Mode 0: the total size in GB; mode 1: the free space in MB (bytes shifted right by 30 and 20);
// any other mode 0. False, with 0 written, when the disk cannot be asked.
bool getDiskSpace(int64_t* result, const QByteArray& root, int mode);
// Free MB of the disk less the reserve; a disk that cannot be asked counts as having none.
int64_t getSpareSpace(const QByteArray& root, int64_t reserveMb);

} // namespace pelko
