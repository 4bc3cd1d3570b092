/*
 * Finds the volumes that can take recordings and measures them. candidates() lists the mount
 * points and adds the data folder, writable() keeps those that pass the write probe, and space()
 * supplies the sizes of each. The mount list and the size query come from two replaceable
 * functions shared by the whole program, which setSources() exchanges.
 */
#include "gui/playback/RecordVolumes.h"

#include "gui/app/AppDirectory.h"

#include <QDir>
#include <QFile>
#include <sys/statvfs.h>

namespace recordvolumes {
namespace {

MountLister& mountSource()
{
    static MountLister source;
    return source;
}

SizeQuery& sizeSource()
{
    static SizeQuery source;
    return source;
}

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Mount points of file systems that hold data: those on a device node, and the root whatever it
// lies on (a container's overlay). Pseudo file systems and read-only mounts are left out.
QStringList systemMounts()
{
    QStringList mounts;
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // The fields used are the device, the mount point and the options. The empty piece after
        // the last newline has too few fields and is skipped here.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        // The table writes a blank in a path as an octal escape.
        QString point = QString::fromLocal8Bit(fields[1]);
        point.replace(QStringLiteral("\\040"), QStringLiteral(" "));
        const bool onDevice = fields[0].startsWith('/');
        // Options are compared whole, so "errors=remount-ro" does not make a mount read-only.
        const bool readOnly = fields[3].split(',').contains("ro");
        if ((onDevice || point == QLatin1String("/")) && !readOnly)
            mounts << withSlash(point);
    }
    return mounts;
}

bool systemSizes(const QString& path, VolumeBytes* out)
{
    struct statvfs info = {};
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    out->total = quint64(info.f_blocks) * info.f_frsize;
    out->free = quint64(info.f_bfree) * info.f_frsize;
    return true;
}

int gib(quint64 bytes)
{
    // Rounds down: 1.5 GiB gives 1, and anything under 1 GiB gives 0.
    return int(bytes >> 30);
}

} // namespace

void setSources(MountLister mounts, SizeQuery sizes)
{
    mountSource() = std::move(mounts);
    sizeSource() = std::move(sizes);
}

QStringList candidates()
{
    QStringList list = mountSource() ? mountSource()() : systemMounts();
    for (QString& path : list)
        path = withSlash(path);
    // The slash is added before duplicates are dropped, so "/mnt/a" and "/mnt/a/" count as one
    // volume.
    list << withSlash(appDirectory() + QStringLiteral("/data"));
    list.removeDuplicates();
    return list;
}

bool isSystem(const QString& path)
{
    return path == QLatin1String("/");
}

bool probeWritable(const QString& path)
{
    const QString probe = path + QStringLiteral("tulvtest/");
    QDir dir;
    // One level only: a volume whose folder is missing is not made by the probe.
    if (!dir.mkdir(probe))
        return false;
    dir.rmdir(probe);
    return true;
}

QList<RecordVolume> writable()
{
    QList<RecordVolume> volumes;
    for (const QString& path : candidates()) {
        if (!probeWritable(path))
            continue;
        RecordVolume volume;
        volume.path = path;
        volume.system = isSystem(path);
        volume.queryFailed = !space(path, &volume.totalGB, &volume.usedGB, &volume.freeGB);
        volumes << volume;
    }
    return volumes;
}

bool space(const QString& path, int* totalGB, int* usedGB, int* freeGB)
{
    VolumeBytes bytes;
    const bool read = sizeSource() ? sizeSource()(path, &bytes) : systemSizes(path, &bytes);
    // Free above total would wrap around in the unsigned subtraction below, so such a reading
    // becomes zeros. Each size is rounded down by itself: 10.5 GiB with 5.7 free gives 10, 4 and
    // 5, so used and free need not add up to the total.
    if (!read || bytes.free > bytes.total)
        bytes = VolumeBytes();
    *totalGB = gib(bytes.total);
    *usedGB = gib(bytes.total - bytes.free);
    *freeGB = gib(bytes.free);
    return read;
}

int freeGB(const QString& path)
{
    int total = 0;
    int used = 0;
    int free = 0;
    // The -1 keeps a failed query apart from a full volume, which gives 0.
    return space(path, &total, &used, &free) ? free : -1;
}

} // namespace recordvolumes
