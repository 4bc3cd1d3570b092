/*
 * Measures record disks through one query, diskUsage, which asks an installed probe or else
 * statvfs; getDiskSpace cuts its bytes down to whole units and getSpareSpace builds on that. The
 * path helpers work on strings alone and ask the file system nothing.
 */
#include "core/stores/RecordDisks.h"

#include "core/base/LibraryParts.h"

#include <mutex>
#include <sys/statvfs.h>

namespace pelko {

namespace {

bool statvfsProbe(const QByteArray& root, DiskUsage* out)
{
    struct statvfs fs
    {
    };
    if (root.isEmpty() || statvfs(root.constData(), &fs) != 0)
        return false;
    // Blocks are counted in units of f_frsize; widening to 64 bits before the multiplication keeps
    // large disks from overflowing it.
    out->totalBytes = uint64_t(fs.f_blocks) * fs.f_frsize;
    out->freeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    return true;
}

} // namespace

void setDiskProbe(DiskProbe probe)
{
    setLibrarySeam(&LibraryParts::diskProbe, std::move(probe));
}

bool diskUsage(const QByteArray& root, DiskUsage* out)
{
    const DiskProbe probe = librarySeam(&LibraryParts::diskProbe);
    DiskUsage usage;
    const bool ok = probe ? probe(root, &usage) : statvfsProbe(root, &usage);
    if (out)
        *out = ok ? usage : DiskUsage{};
    return ok;
}

bool getDiskSpace(int64_t* result, const QByteArray& root, int mode)
{
    DiskUsage usage;
    const bool ok = diskUsage(root, &usage);
    int64_t value = 0;
    if (ok && mode == 0)
        value = int64_t(usage.totalBytes >> 30);
    else if (ok && mode == 1)
        value = int64_t(usage.freeBytes >> 20);
    if (result)
        *result = value;
    return ok;
}

QByteArray normaliseRecordDisk(const QByteArray& disk)
{
    QByteArray path = disk;
    // Chops one slash at a time while two end the path: "/a///" becomes "/a/" and "//" becomes
    // "/".
    while (path.endsWith("//"))
        path.chop(1);
    if (!path.isEmpty() && !path.endsWith('/'))
        path.append('/');
    return path;
}

QList<QByteArray> normaliseRecordDisks(const QList<QByteArray>& disks)
{
    QList<QByteArray> out;
    out.reserve(disks.size());
    for (const QByteArray& disk : disks)
        out.append(normaliseRecordDisk(disk));
    return out;
}

namespace {

QString withoutDoubledSlashes(QString path)
{
    // One pass turns "a////b" into "a//b", so it repeats until no pair is left.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

} // namespace

QString recordWindowDirectory(const QString& root, int window)
{
    return withoutDoubledSlashes(QStringLiteral("%1/%2").arg(root).arg(window + 1));
}

QString recordFilePath(const QString& root, int window, const QString& fileName)
{
    return withoutDoubledSlashes(QStringLiteral("%1/%2/%3").arg(root).arg(window + 1).arg(fileName));
}

int64_t getSpareSpace(const QByteArray& root, int64_t reserveMb)
{
    int64_t freeMb = 0;
    getDiskSpace(&freeMb, root, 1);
    // Negative when less is free than the reserve: 500 free with 800 reserved gives -300.
    return freeMb - reserveMb;
}

} // namespace pelko
