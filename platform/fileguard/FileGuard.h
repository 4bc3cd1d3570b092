#pragma once
// Files of the program's and the library's folders are read only when they are regular files
// within a size bound. Anything else in their place (a pipe, a device, a directory) would block a
// reader forever or feed it without end, and a file of many gigabytes would be read into memory
// whole. The type is checked on the opened descriptor itself, opened without waiting, so a file
// swapped between a check and the read cannot slip through. Header only, below every layer: the
// core and the program use this one copy.
#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pelko::fileguard {

// Size bounds by kind of file (docs/platform.md): settings files of a few hundred keys, and the
// pictures of the e-map (a 5600 x 5600 picture as an uncompressed bitmap is about 90 MiB).
constexpr qint64 kSettingsFileBytes = qint64(1) << 20;
constexpr qint64 kPictureFileBytes = qint64(256) << 20;
// XML documents (platform/xmlguard reads them): the small ones, and the tables that hold a row per
// device channel of up to 1000 devices.
constexpr qint64 kSmallXmlBytes = qint64(1) << 20;
constexpr qint64 kLargeXmlBytes = qint64(8) << 20;
constexpr qint64 kAnySize = std::numeric_limits<qint64>::max();

// The largest file of a user's data folder, named by its file name, that the file's reader takes:
// what a backup may bring back into that folder. The readers of the small XML documents take their
// bound from here. A database has no bound (its store checks that it is one).
inline qint64 userFileBound(const QString& name)
{
    const auto endsWith = [&name](const char* tail) {
        return name.endsWith(QLatin1String(tail), Qt::CaseInsensitive);
    };
    if (endsWith(".ini"))
        return kSettingsFileBytes;
    if (endsWith(".xml")) {
        for (const char* small : {"backupPeriod.xml", "DecoderXml.xml", "preview.xml"}) {
            if (name == QLatin1String(small))
                return kSmallXmlBytes;
        }
        return kLargeXmlBytes;
    }
    if (endsWith(".jpg") || endsWith(".png") || endsWith(".bmp"))
        return kPictureFileBytes;
    return kAnySize;
}

enum class Status
{
    Loaded,
    Absent,  // no file of that name
    Refused, // something else than a regular file within the bound; the reason says what
};

struct Outcome
{
    Status status = Status::Refused;
    QString reason;
    qint64 size = 0; // the file's size when it was found usable
    int error = 0;   // the system's error (errno) of a write that failed, where one did

    bool loaded() const { return status == Status::Loaded; }
    bool absent() const { return status == Status::Absent; }
    bool refused() const { return status == Status::Refused; }
    // The one line a refused file is reported with; kind names the file ("XML file").
    QString report(const QString& kind, const QString& path) const
    {
        return QStringLiteral("%1 %2 not read, treated as absent: %3").arg(kind, path, reason);
    }
};

inline Outcome refusal(const QString& reason)
{
    return {Status::Refused, reason, 0};
}

namespace detail {

inline QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens path for reading without waiting; Loaded with *fd set for a regular file within the bound.
// ownOnly takes only a file of the process's own user with no other name (no link to it, hard or
// symbolic), as a report another program leaves for this one.
inline Outcome openRegular(const char* path, qint64 maxBytes, int* fd, bool ownOnly = false)
{
    *fd = -1;
    if (!path || !*path)
        return {Status::Absent, QString(), 0};
    const int opened =
        ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (ownOnly ? O_NOFOLLOW : 0));
    if (opened < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {Status::Absent, QString(), 0};
        if (error == ELOOP && ownOnly)
            return refusal(QStringLiteral("a link"));
        return refusal(QStringLiteral("cannot be opened (%1)").arg(errorText(error)));
    }
    struct stat info;
    Outcome outcome{Status::Loaded, QString(), 0};
    if (::fstat(opened, &info) != 0 || !S_ISREG(info.st_mode))
        outcome = refusal(QStringLiteral("not a regular file"));
    else if (ownOnly && (info.st_nlink != 1 || info.st_uid != ::geteuid()))
        outcome = refusal(QStringLiteral("not a file of its own"));
    else if (info.st_size > maxBytes)
        outcome = refusal(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    else
        outcome.size = info.st_size;
    if (!outcome.loaded()) {
        ::close(opened);
        return outcome;
    }
    *fd = opened;
    return outcome;
}

} // namespace detail

// Whether path names a regular file of at most maxBytes (Loaded), nothing (Absent) or something
// else (Refused). Nothing is read and nothing waits.
inline Outcome check(const char* path, qint64 maxBytes)
{
    int fd = -1;
    Outcome outcome = detail::openRegular(path, maxBytes, &fd);
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

inline Outcome check(const QString& path, qint64 maxBytes)
{
    return check(QFile::encodeName(path).constData(), maxBytes);
}

// Opens file for reading on the file at path when it is a regular file of at most maxBytes; the
// file is then read as usual (a file read as a stream from there takes kAnySize as the bound).
inline Outcome openForReading(QFile* file, const QString& path, qint64 maxBytes)
{
    int fd = -1;
    Outcome outcome = detail::openRegular(QFile::encodeName(path).constData(), maxBytes, &fd);
    if (fd < 0)
        return outcome;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refusal(QStringLiteral("cannot be opened"));
    }
    return outcome;
}

// Reads a regular file of at most maxBytes whole. Directories, devices and pipes are refused
// without blocking.
inline Outcome readRegularFile(const char* path, qint64 maxBytes, QByteArray* out, bool ownOnly = false)
{
    int fd = -1;
    Outcome outcome = detail::openRegular(path, maxBytes, &fd, ownOnly);
    if (fd < 0)
        return outcome;
    QByteArray bytes;
    while (outcome.loaded()) {
        // A byte more than allowed tells a file that grew after the check.
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            outcome = refusal(QStringLiteral("read failed (%1)").arg(detail::errorText(errno)));
        if (n <= 0)
            break;
        bytes.append(chunk, int(n));
        if (bytes.size() > maxBytes)
            outcome = refusal(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    ::close(fd);
    if (outcome.loaded()) {
        outcome.size = bytes.size();
        *out = std::move(bytes);
    }
    return outcome;
}

inline Outcome readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out)
{
    return readRegularFile(QFile::encodeName(path).constData(), maxBytes, out);
}

// readRegularFile for a file that must be the process user's own, under its one name, not reached
// through a link: a report another program of ours leaves in the application folder.
inline Outcome readOwnRegularFile(const QString& path, qint64 maxBytes, QByteArray* out)
{
    return readRegularFile(QFile::encodeName(path).constData(), maxBytes, out, true);
}

// Copies a regular file of at most maxBytes to target, which must not exist yet (as QFile::copy).
// The outcome is the source's; a target that cannot be written is refused with its reason.
inline Outcome copyRegularFile(const QString& source, const QString& target, qint64 maxBytes)
{
    QByteArray bytes;
    Outcome outcome = readRegularFile(source, maxBytes, &bytes);
    if (!outcome.loaded())
        return outcome;
    const QByteArray name = QFile::encodeName(target);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const int error = errno;
        Outcome refused =
            refusal(QStringLiteral("%1 cannot be made (%2)").arg(target, detail::errorText(error)));
        refused.error = error;
        return refused;
    }
    // Why a write fell short goes with the refusal (the disk full, most often).
    int error = 0;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (written != bytes.size() || error != 0) {
        ::unlink(name.constData());
        Outcome refused = refusal(
            QStringLiteral("%1 not written whole (%2)").arg(target, detail::errorText(error ? error : EIO)));
        refused.error = error;
        return refused;
    }
    return outcome;
}

// The name to give QSettings for the INI file at path: the path itself when there is no file, a
// regular one within the bound, or a directory (which QSettings never opens). For anything else a
// name below the path is returned: no call can open or make it, the path being no folder, so the
// settings read as defaults, a write fails without waiting, and two refused files never share
// QSettings' cache as they would under one empty name. The file is left as it is; problem, when
// given, receives why it was refused.
inline QString settingsPath(const QString& path, QString* problem = nullptr)
{
    const Outcome outcome = check(path, kSettingsFileBytes);
    if (!outcome.refused())
        return path;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return path;
    if (problem)
        *problem = outcome.reason;
    return path + QStringLiteral("/-");
}

// True the first time a path is named in this process (and binary): a refused settings file is
// told once per run, however often it is read.
inline bool firstTellingOf(const QString& path)
{
    static std::mutex mutex;
    static QSet<QString> told;
    std::lock_guard<std::mutex> lock(mutex);
    if (told.contains(path))
        return false;
    told.insert(path);
    return true;
}

} // namespace pelko::fileguard
