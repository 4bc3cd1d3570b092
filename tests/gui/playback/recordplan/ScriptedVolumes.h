#pragma once
// Record volumes for the pages' tests: temporary folders as mount points with scripted sizes, and
// the data folder's volume that is always listed.
#include "gui/app/AppDirectory.h"
#include "gui/playback/RecordVolumes.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace recordplantest {

constexpr quint64 kGiB = quint64(1) << 30;

class ScriptedVolumes
{
public:
    ScriptedVolumes()
    {
        QDir().mkpath(dataVolume());
        recordvolumes::setSources([this] { return m_mounts; },
                                  [this](const QString& path, VolumeBytes* out) {
                                      auto it = m_sizes.constFind(path);
                                      if (it == m_sizes.constEnd())
                                          return false;
                                      *out = *it;
                                      return true;
                                  });
    }
    ~ScriptedVolumes() { recordvolumes::setSources({}, {}); }

    // The volume that holds the program's data folder, as the pages name it.
    static QString dataVolume() { return appDirectory() + QStringLiteral("/data/"); }

    // A writable volume (a folder) with its sizes in bytes; its path with the trailing "/".
    QString addWritable(const QString& name, quint64 total, quint64 free)
    {
        const QString path = m_root.path() + QLatin1Char('/') + name + QLatin1Char('/');
        QDir().mkpath(path);
        m_mounts << path;
        setSizes(path, total, free);
        return path;
    }
    // A volume nothing can be written in, whoever runs the test: its path lies under a plain file.
    QString addUnwritable(const QString& name)
    {
        QFile file(m_root.path() + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        const QString path = file.fileName() + QStringLiteral("/mnt/");
        m_mounts << path;
        setSizes(path, 100 * kGiB, 90 * kGiB);
        return path;
    }
    void addMount(const QString& path) { m_mounts << path; }
    void setSizes(const QString& path, quint64 total, quint64 free)
    {
        m_sizes[path] = VolumeBytes{total, free};
    }
    void dropSizes(const QString& path) { m_sizes.remove(path); }

private:
    QTemporaryDir m_root;
    QStringList m_mounts;
    QMap<QString, VolumeBytes> m_sizes;
};

} // namespace recordplantest
