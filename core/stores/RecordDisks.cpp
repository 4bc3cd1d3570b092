#include "core/stores/RecordDisks.h"

#include <mutex>
#include <sys/statvfs.h>

namespace pelko {

namespace {

std::mutex g_probeMutex;
DiskProbe g_probe;

bool statvfsProbe(const QByteArray& root, DiskUsage* out)
{
    struct statvfs fs
    {
    };
    if (root.isEmpty() || statvfs(root.constData(), &fs) != 0)
        return false;
    out->totalBytes = uint64_t(fs.f_blocks) * fs.f_frsize;
    out->freeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    return true;
}

} // namespace

void setDiskProbe(DiskProbe probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_probe = std::move(probe);
}

bool diskUsage(const QByteArray& root, DiskUsage* out)
{
    DiskProbe probe;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        probe = g_probe;
    }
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

int64_t getSpareSpace(const QByteArray& root, int64_t reserveMb)
{
    int64_t freeMb = 0;
    getDiskSpace(&freeMb, root, 1);
    return freeMb - reserveMb;
}

} // namespace pelko
