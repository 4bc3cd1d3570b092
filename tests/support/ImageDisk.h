#pragma once
// A disk of the kinds users record, back up and download to, made from an image file in the test's
// own folder while an ImageDisk lives: ext4 (mounted by the kernel), NTFS as Debian mounts it
// (ntfs-3g) and exFAT (exfat-fuse), each on a loop device of its own. The image is made and
// formatted, attached to a free loop device and mounted at a folder beside it; the end of the
// object unmounts it (lazily when something still holds it) and detaches the loop device, also when
// the test failed, so that nothing is left mounted or attached. Loop devices are taken as losetup
// finds them free, again when another test took the one found meanwhile, so tests that use loop
// devices may run side by side.
//
// What the file systems do differently, as measured: ntfs-3g and exfat-fuse refuse the no-replace
// rename (EINVAL) and keep no modes (every file reads 0777); exfat-fuse refuses hard links (EPERM)
// and symbolic links (ENOSYS); exfat-fuse numbers files anew at each mount.
//
// Needs root, the loop driver, FUSE, e2fsprogs, ntfs-3g, exfat-fuse and exfatprogs (the Makefile's
// DEB_PACKAGES); ready() is false, and failure() says why, where any is missing.
#include "tests/support/StraceInject.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class ImageDisk
{
public:
    enum class Kind
    {
        Ext4,
        Ntfs,
        Exfat,
    };
    static const char* name(Kind kind)
    {
        switch (kind) {
        case Kind::Ext4:
            return "ext4";
        case Kind::Ntfs:
            return "ntfs-3g";
        case Kind::Exfat:
            return "exfat-fuse";
        }
        return "?";
    }
    // What the file system refuses, as measured.
    static bool hasHardLinks(Kind kind) { return kind != Kind::Exfat; }
    static bool hasSymbolicLinks(Kind kind) { return kind != Kind::Exfat; }
    static bool keepsModes(Kind kind) { return kind == Kind::Ext4; }

    // Makes a disk of kind of the given size in folder (which must exist) and mounts it.
    ImageDisk(Kind kind, const QString& folder, int megabytes = 32)
        : m_kind(kind), m_image(folder + QStringLiteral("/%1.img").arg(QLatin1String(name(kind)))),
          m_mountPoint(folder + QStringLiteral("/%1").arg(QLatin1String(name(kind))))
    {
        if (!QDir().mkpath(m_mountPoint)) {
            m_failure = QStringLiteral("no folder to mount at: ") + m_mountPoint;
            return;
        }
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) << 20)) {
            m_failure = QStringLiteral("no image file: ") + image.errorString();
            return;
        }
        image.close();
        bool formatted = false;
        switch (kind) {
        case Kind::Ext4:
            formatted =
                run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), m_image});
            break;
        case Kind::Ntfs:
            formatted = run(QStringLiteral("mkntfs"),
                            {QStringLiteral("-F"), QStringLiteral("-q"), QStringLiteral("-f"), m_image});
            break;
        case Kind::Exfat:
            formatted = run(QStringLiteral("mkfs.exfat"), {m_image});
            break;
        }
        if (formatted && attach())
            mount();
    }
    ~ImageDisk()
    {
        unmount();
        if (!m_loop.isEmpty())
            run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

    Kind kind() const { return m_kind; }
    bool ready() const { return m_mounted; }
    // Why the disk is not ready: the command that failed and what it said.
    const QString& failure() const { return m_failure; }
    // The folder the disk is mounted at.
    const QString& path() const { return m_mountPoint; }

    // The disk taken away and brought back, as between two runs of the program: unmounted (what the
    // file system kept is on the image) and mounted again.
    bool remount() { return unmount() && mount(); }

private:
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool done = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                          process.exitCode() == 0;
        m_output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (!done)
            m_failure =
                program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                (process.error() == QProcess::FailedToStart ? QStringLiteral("not installed") : m_output);
        return done;
    }
    bool attach()
    {
        // Another test may take the device losetup found free before it is set up: it looks again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (run(QStringLiteral("losetup"),
                    {QStringLiteral("--find"), QStringLiteral("--show"), m_image})) {
                m_loop = m_output.section(QLatin1Char('\n'), -1).trimmed();
                return m_loop.startsWith(QStringLiteral("/dev/loop"));
            }
        }
        return false;
    }
    // Whether a file system is mounted at the mount point (its device differs from its folder's,
    // or the system says it is a mount's root).
    bool mountedNow() const
    {
        struct statx at
        {
        };
        struct statx parent
        {
        };
        const QByteArray point = QFile::encodeName(m_mountPoint);
        const QByteArray folder = QFile::encodeName(m_mountPoint + QStringLiteral("/.."));
        if (::statx(AT_FDCWD, point.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID,
                    &at) != 0 ||
            ::statx(AT_FDCWD, folder.constData(), 0, STATX_BASIC_STATS | STATX_MNT_ID, &parent) != 0)
            return false;
        if ((at.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
            return (at.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return at.stx_dev_major != parent.stx_dev_major || at.stx_dev_minor != parent.stx_dev_minor ||
               ((at.stx_mask & STATX_MNT_ID) != 0 && at.stx_mnt_id != parent.stx_mnt_id);
    }
    bool mount()
    {
        const QByteArray at = QFile::encodeName(m_mountPoint);
        bool done = false;
        switch (m_kind) {
        case Kind::Ext4:
            done = ::mount(QFile::encodeName(m_loop).constData(), at.constData(), "ext4", 0, nullptr) == 0;
            if (!done)
                m_failure = QStringLiteral("mount ext4: ") + QString::fromLocal8Bit(std::strerror(errno));
            break;
        case Kind::Ntfs:
            done = run(QStringLiteral("ntfs-3g"), {m_loop, m_mountPoint});
            break;
        case Kind::Exfat:
            done = run(QStringLiteral("mount.exfat-fuse"), {m_loop, m_mountPoint});
            break;
        }
        // Whatever came to be mounted is unmounted at the end, also after a mount told as failed.
        m_mounted = mountedNow();
        if (done && !m_mounted)
            m_failure = QStringLiteral("nothing mounted at ") + m_mountPoint;
        return done && m_mounted;
    }
    bool unmount()
    {
        if (!m_mounted)
            return true;
        const QByteArray at = QFile::encodeName(m_mountPoint);
        // A file system still busy a moment after the test let go of it (a program ending) is
        // waited for; one held for longer goes lazily.
        if (!pelko::test::waitUntil(
                [&] {
                    ::umount2(at.constData(), 0);
                    return !mountedNow();
                },
                std::chrono::seconds(10)))
            ::umount2(at.constData(), MNT_DETACH);
        m_mounted = mountedNow();
        return !m_mounted;
    }

    const Kind m_kind;
    const QString m_image;
    const QString m_mountPoint;
    QString m_loop;
    QString m_output;
    QString m_failure;
    bool m_mounted = false;
};

// A row of the tables that run the program's operations over every disk a user may have: the file
// system, and whether RENAME_NOREPLACE is refused as NFS refuses it (on ext4: strace fails every
// renameat2 of the test process, and of the programs it starts meanwhile, with EINVAL).
struct DiskRow
{
    ImageDisk::Kind kind;
    bool flagRefused;

    // A name fit for a test's name: letters, digits and underscores.
    std::string name() const
    {
        std::string named;
        for (const char* c = ImageDisk::name(kind); *c; ++c)
            if (*c != '-')
                named += *c;
        return named + (flagRefused ? "_renameFlagRefused" : "");
    }
    // Refuses the rename flag as the row says while the returned object lives (nothing for the
    // rows that do not): take it once the disk is ready and what the test makes there is made.
    std::unique_ptr<StraceInject> refuseRenameFlag() const
    {
        if (!flagRefused)
            return nullptr;
        return std::make_unique<StraceInject>("", "renameat2", "error=EINVAL");
    }
};

inline const std::vector<DiskRow>& diskRows()
{
    static const std::vector<DiskRow> rows = {
        {ImageDisk::Kind::Ext4, false},
        {ImageDisk::Kind::Ntfs, false},
        {ImageDisk::Kind::Exfat, false},
        {ImageDisk::Kind::Ext4, true},
    };
    return rows;
}
