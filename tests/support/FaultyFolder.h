#pragma once
// A folder whose file system stops taking writes, for tests that inject the faults of a user's data
// folder while the program works:
// - ReadOnly: the folder bound over itself and the binding made read-only ("mount --bind" then
//   "mount -o remount,ro,bind"). Its files stay readable. A file opened for writing before keeps its
//   writable handle, so make the folder read-only before the program opens its files.
// - Full: a 1 MB tmpfs mounted over the folder (hiding what was in it) and filled to the last byte
//   by a file of its own. With Contents::Carried the tmpfs is larger and starts with a copy of what
//   the folder held, so that a whole user folder can be made full and the program still finds its
//   files there (what it writes meanwhile goes with the mount).
// The folder fails from its making on, or (failNow false) from fail() on: a tmpfs that the program
// has filled with its files first, a binding that turns read-only once the program has closed
// what it wrote (a file open for writing keeps the binding from turning read-only: fail() is then
// false). restore() gives writing back with the mount in place (the binding made read-write again,
// the filler deleted); the end of the object takes the mount away, lazily, so that files the
// program still holds do not stop it.
//
// Mounting needs the right to (the tests run as root). Where it is not granted the folder falls
// back to what any process can do, and still fails the writes: ReadOnly takes the write permission
// away from the folder and its files (a write is then refused for permission), Full lets no file of
// the process grow past its first byte (DiskFull.h). mounted() and expected() say which fault the
// program meets.
#include "PelkoClient.h"
#include "tests/support/DiskFull.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

class FaultyFolder
{
public:
    enum class Kind
    {
        ReadOnly,
        Full,
    };
    // The fault the program should name.
    enum class Fault
    {
        ReadOnly,
        Full,
        Denied,
    };

    // What a Full folder's tmpfs starts with.
    enum class Contents
    {
        Hidden,  // nothing: what the folder held is hidden under the mount
        Carried, // a copy of what the folder held
    };

    static constexpr const char* kFillerName = ".filler";

    FaultyFolder(QString folder, Kind kind, bool failNow = true, Contents contents = Contents::Hidden)
        : m_folder(std::move(folder)), m_kind(kind)
    {
        QDir().mkpath(m_folder);
        const QByteArray path = QFile::encodeName(m_folder);
        if (kind == Kind::ReadOnly) {
            m_mounted =
                ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 && probeRemount();
        } else if (contents == Contents::Carried) {
            namespace fs = std::filesystem;
            const auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
            QTemporaryDir stash;
            std::error_code error;
            fs::copy(path.constData(), QFile::encodeName(stash.path()).constData(), options, error);
            m_mounted = !error && ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=64m,mode=0700") == 0;
            if (m_mounted)
                fs::copy(QFile::encodeName(stash.path()).constData(), path.constData(), options, error);
        } else {
            m_mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        }
        if (failNow)
            fail();
    }

    ~FaultyFolder()
    {
        restore();
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    FaultyFolder(const FaultyFolder&) = delete;
    FaultyFolder& operator=(const FaultyFolder&) = delete;

    const QString& folder() const { return m_folder; }
    bool mounted() const { return m_mounted; }
    // Whether writes fail now.
    bool failing() const { return m_failing; }

    // Writes fail from now on; false when the fault could not be put in place.
    bool fail()
    {
        if (m_failing)
            return true;
        if (!m_mounted)
            applyFallback();
        else if (m_kind == Kind::Full)
            fill();
        else
            m_failing = remount(true);
        return m_failing;
    }
    Fault expected() const
    {
        if (m_kind == Kind::Full)
            return Fault::Full;
        return m_mounted ? Fault::ReadOnly : Fault::Denied;
    }
    // The library's result for a write refused for that fault.
    int expectedResult() const
    {
        switch (expected()) {
        case Fault::Full:
            return PELKO_CLIENT_ERROR_STORE_FULL;
        case Fault::ReadOnly:
            return PELKO_CLIENT_ERROR_STORE_READONLY;
        case Fault::Denied:
            return PELKO_CLIENT_ERROR_STORE_DENIED;
        }
        return PELKO_CLIENT_ERROR_UNKNOWN;
    }
    // How the program words that fault ("Not saved because <it>: ...").
    QString expectedReason() const
    {
        switch (expected()) {
        case Fault::Full:
            return QStringLiteral("the disk is full");
        case Fault::ReadOnly:
            return QStringLiteral("the data folder is read-only");
        case Fault::Denied:
            return QStringLiteral("there is no permission to write the data folder");
        }
        return {};
    }

    // A full tmpfs given bytes of room back (a block is a page: 4096 bytes), so that a small
    // write still fits and a larger one fills the disk part way; false where the folder is no
    // full tmpfs of its own.
    bool leaveFree(qint64 bytes)
    {
        if (m_kind != Kind::Full || !m_mounted || !m_failing)
            return false;
        const QString filler = m_folder + QLatin1Char('/') + QLatin1String(kFillerName);
        const qint64 size = QFileInfo(filler).size();
        return size >= bytes && ::truncate(QFile::encodeName(filler).constData(), size - bytes) == 0;
    }

    // Writing works again; the mount stays.
    void restore()
    {
        if (!m_failing)
            return;
        m_failing = false;
        if (m_kind == Kind::ReadOnly && m_mounted) {
            remount(false);
        } else if (m_kind == Kind::Full && m_mounted) {
            QFile::remove(m_folder + QLatin1Char('/') + QLatin1String(kFillerName));
        } else if (m_kind == Kind::ReadOnly) {
            for (const auto& entry : m_modes)
                ::chmod(QFile::encodeName(entry.first).constData(), entry.second);
            m_modes.clear();
        } else {
            m_limit.reset();
        }
    }

private:
    // Whether the binding can be made read-only here (mounting may be granted and remounting not):
    // tried once on the fresh binding, then undone; without it the binding goes and the fallback
    // stands in.
    bool probeRemount()
    {
        const QByteArray path = QFile::encodeName(m_folder);
        if (remount(true) && remount(false))
            return true;
        ::umount2(path.constData(), MNT_DETACH);
        return false;
    }

    bool remount(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, QFile::encodeName(m_folder).constData(), nullptr, flags, nullptr) == 0;
    }

    // Writes the filler until the file system takes no more: whole pages, then single bytes.
    void fill()
    {
        const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(kFillerName));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return;
        std::vector<char> block(64 * 1024, 'x');
        for (size_t size : {block.size(), size_t(4096), size_t(1)}) {
            for (;;) {
                const ssize_t wrote = ::write(fd, block.data(), size);
                if (wrote <= 0)
                    break;
            }
        }
        ::fsync(fd);
        ::close(fd);
        m_failing = true;
    }

    void applyFallback()
    {
        if (m_kind == Kind::Full) {
            m_limit = std::make_unique<DiskFullAt>(1);
            m_failing = m_limit->isSet();
            return;
        }
        // Files first, the folder last, each given back its own mode by restore().
        QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        std::vector<QString> paths;
        while (it.hasNext())
            paths.push_back(it.next());
        paths.push_back(m_folder);
        for (const QString& p : paths) {
            struct stat info;
            const QByteArray native = QFile::encodeName(p);
            if (::stat(native.constData(), &info) != 0)
                continue;
            m_modes.emplace_back(p, info.st_mode & 07777);
            ::chmod(native.constData(), info.st_mode & 07555);
        }
        m_failing = true;
    }

    QString m_folder;
    Kind m_kind;
    bool m_mounted = false;
    bool m_failing = false;
    std::vector<std::pair<QString, mode_t>> m_modes;
    std::unique_ptr<DiskFullAt> m_limit;
};
