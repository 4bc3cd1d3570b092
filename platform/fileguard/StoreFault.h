#pragma once
// Why a write to a store file was not kept. SQLite says what went wrong with the file (full,
// read-only, could not open, input/output); the file system under the store's folder says why: a
// file system mounted read-only, no permission for this process, no free space left. The library's
// stores and the program's log store both ask here, so that the user is told the same reasons
// for the same faults. A statement that fails for its data (a constraint, a missing row) is no
// fault of the file and gives None. The library's other files (its XML documents, the user's
// settings file) name their faults here too, from the system's error of the failed write.
// Header only, below every layer.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QString>
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pelko::storeguard {

enum class Fault
{
    None,     // not a fault of the file (or no failure at all)
    Full,     // no space left on the disk that holds it
    ReadOnly, // its folder lies on a file system mounted read-only, or the file is read-only
    Denied,   // this process may not write its folder or file
    Other,    // the file cannot be written and the folder does not say why
};

inline const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Full:
        return "disk full";
    case Fault::ReadOnly:
        return "read-only";
    case Fault::Denied:
        return "permission denied";
    case Fault::Other:
        return "cannot be written";
    }
    return "cannot be written";
}

namespace detail {

// SQLite's primary result codes that concern the file rather than the statement.
enum : int
{
    kSqlitePerm = 3,
    kSqliteReadOnly = 8,
    kSqliteIoErr = 10,
    kSqliteFull = 13,
    kSqliteCantOpen = 14,
    kSqliteAuth = 23,
};

// The nearest folder of path that exists (the file itself may not yet).
inline QString existingFolder(const QString& path)
{
    QFileInfo info(path);
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

} // namespace detail

// What the file system says about writing the store file at path (or a file of that folder):
// read-only mount, no space (or no file slots) left, no permission; Other when it says nothing.
inline Fault probeFolder(const QString& path)
{
    const QString folder = detail::existingFolder(path);
    if (folder.isEmpty())
        return Fault::Other;
    const QByteArray native = QFile::encodeName(folder);
    struct statvfs fs;
    if (::statvfs(native.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return Fault::ReadOnly;
        if (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0))
            return Fault::Full;
    }
    const QByteArray file = QFile::encodeName(path);
    const bool fileThere = QFileInfo::exists(path) && !QFileInfo(path).isDir();
    if (::access(native.constData(), W_OK) != 0 || (fileThere && ::access(file.constData(), W_OK) != 0)) {
        if (errno == EROFS)
            return Fault::ReadOnly;
        if (errno == EACCES || errno == EPERM)
            return Fault::Denied;
    }
    return Fault::Other;
}

// Why a write of the file at path failed with the system's error (errno): no space left, a
// read-only file system, no permission, as the error names it; else what the folder says.
inline Fault fileWriteFault(int error, const QString& path)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // past the process's file size limit: as full for this process
        return Fault::Full;
    case EROFS:
        return Fault::ReadOnly;
    case EACCES:
    case EPERM: {
        const Fault probed = probeFolder(path);
        return probed == Fault::Other ? Fault::Denied : probed;
    }
    default:
        return probeFolder(path);
    }
}

// Why a statement on the store file at path failed: None when SQLite blames the statement, else
// what the folder says, with SQLite's own word where the folder says nothing.
inline Fault writeFault(const QSqlError& error, const QString& path)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok)
        return Fault::None;
    switch (code) {
    case detail::kSqliteFull:
        return Fault::Full;
    case detail::kSqliteReadOnly: {
        const Fault probed = probeFolder(path);
        return probed == Fault::Other ? Fault::ReadOnly : probed;
    }
    case detail::kSqlitePerm:
    case detail::kSqliteAuth: {
        const Fault probed = probeFolder(path);
        return probed == Fault::Other ? Fault::Denied : probed;
    }
    case detail::kSqliteIoErr:
    case detail::kSqliteCantOpen:
        return probeFolder(path);
    default:
        return Fault::None;
    }
}

// Why a COMMIT of the store file at path failed. Whatever its statements wrote is lost with it, and
// nothing of the commit's own is refused for its data, so a failed commit is always a fault of the
// file: the journal or write-ahead file, or the file itself, that the disk did not take. Qt's error
// for a failed commit carries no SQLite code (only the driver's text), so the folder says why, and
// Other when even it says nothing. Never None. The connection is best opened again before the next
// write, as after a fault needsReopen() names.
inline Fault commitFault(const QSqlError& error, const QString& path)
{
    const Fault fault = writeFault(error, path);
    return fault == Fault::None ? probeFolder(path) : fault;
}

// SQLite keeps a file it could only open for reading so for as long as it is open: a store whose
// write failed so reopens its file before the next one, which then finds the folder writable again.
inline bool needsReopen(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == detail::kSqliteReadOnly || code == detail::kSqliteIoErr ||
                  code == detail::kSqliteCantOpen);
}

} // namespace pelko::storeguard
