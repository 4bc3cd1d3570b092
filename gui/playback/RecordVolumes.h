#pragma once
// The volumes the record settings page and the record plan's disk tab offer for recording: the
// mount points of real writable file systems, each with a trailing "/", and always the volume
// that holds the program's data folder. A user can seldom write a mount root, so that volume is
// named by the data folder itself ("<app dir>/data/"): its records and its write probe live there.
// A volume counts as writable when the folder "tulvtest/" can be made in it (it is removed at once).
// Sizes are whole GiB (bytes shifted right by 30); free space counts every free block, also those
// kept for the super-user.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct RecordVolume
{
    QString path;             // with a trailing "/"
    bool system = false;      // mounted at "/"; never offered for recording
    bool queryFailed = false; // the sizes could not be read; they are 0
    int totalGB = 0;
    int usedGB = 0;
    int freeGB = 0;
};

struct VolumeBytes
{
    quint64 total = 0;
    quint64 free = 0;
};

namespace recordvolumes {

// Where the list and the sizes come from. Tests put their own in place; an empty function puts the
// system's back (the mount table and statvfs).
using MountLister = std::function<QStringList()>;
using SizeQuery = std::function<bool(const QString& path, VolumeBytes* out)>;
void setSources(MountLister mounts, SizeQuery sizes);

// The candidates in order: the mount points, then the data folder's volume, each once.
QStringList candidates();
// The system volume: the one mounted at "/" (compared whole, not as a prefix).
bool isSystem(const QString& path);
// Makes and removes "tulvtest/" in the volume; true when it could be made.
bool probeWritable(const QString& path);
// The writable candidates with their sizes, in candidate order.
QList<RecordVolume> writable();
// The three sizes in GiB; false and zeros when the query fails.
bool space(const QString& path, int* totalGB, int* usedGB, int* freeGB);
// Free GiB, or -1 when the query fails.
int freeGB(const QString& path);

} // namespace recordvolumes
