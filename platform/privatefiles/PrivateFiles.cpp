/*
 * Creates, narrows, copies and replaces files so that they end with mode 0600, and directories
 * with 0700. Files used in place go through openPrivate, which checks and narrows the very
 * descriptor it opened. Whole-file writes go to an mkstemp temporary that is narrowed, filled,
 * synced and closed before it is renamed over the target, and unlinked when a step fails. No state
 * is kept between calls.
 */
#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko {

namespace {

// An open that creates with 0600 (the umask can only narrow it) and narrows an existing file.
int openPrivate(const QString& path, int flags)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without waiting and kept only when it is a regular file: a pipe in its place would
    // block the opener, and a device's mode is not ours to change.
    const int fd = ::open(native.constData(), flags | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    struct stat info;
    const int status = ::fcntl(fd, F_GETFL);
    // The checks and the mode change use the descriptor, so they concern the file that was opened
    // even if the path is replaced meanwhile. O_NONBLOCK is cleared again unless the caller asked
    // for it, so the descriptor for appending has ordinary blocking writes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, (flags & O_NONBLOCK) ? status : status & ~O_NONBLOCK) != 0 ||
        ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t size)
{
    // write may take fewer bytes than offered: if 40000 of 65536 go out, the next turn offers the
    // remaining 25536. A size of 0 succeeds without a call.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

bool makePrivateDirectories(const QString& base, const QStringList& components)
{
    QString path = base;
    for (const QString& component : components) {
        path += QLatin1Char('/') + component;
        const QByteArray native = QFile::encodeName(path);
        // EEXIST also comes back when a plain file has the name; the S_ISDIR test below refuses
        // that.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        // mkdir's mode passes through the umask, and an existing directory keeps its own mode.
        struct stat info;
        if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        // The mask 07777 includes the setuid, setgid and sticky bits, so 02700 is reset too. A
        // directory already at 0700 is left alone.
        if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
            return false;
    }
    return true;
}

bool makePrivateFile(const QString& path)
{
    // Without O_TRUNC an existing file keeps its content.
    const int fd = openPrivate(path, O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool makePrivateDatabase(const QString& path)
{
    if (!makePrivateFile(path))
        return false;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QByteArray native = QFile::encodeName(path + QLatin1String(suffix));
        struct stat info;
        // A missing companion file makes lstat fail and is simply passed over.
        if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0)
            return false;
    }
    return true;
}

bool copyPrivateFile(const QString& source, const QString& target)
{
    // The temporary shares target's directory because rename cannot cross file systems.
    return copyPrivateFile(source, target, target + QStringLiteral(".XXXXXX"));
}

QString makePrivateTemporary(const QString& temporaryTemplate)
{
    QByteArray temporary = QFile::encodeName(temporaryTemplate);
    // mkstemp writes the chosen name over the X's in this buffer, which is why the path is read
    // back from it below.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return {};
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    // close stands first so that it runs even when the narrowing failed.
    if (::close(fd) != 0 || !narrowed) {
        ::unlink(temporary.constData());
        return {};
    }
    return QFile::decodeName(temporary);
}

bool copyPrivateFile(const QString& source, const QString& target, const QString& temporaryTemplate)
{
    const int in =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat info;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    QByteArray temporary = QFile::encodeName(temporaryTemplate);
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, 0600) == 0;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the source and leaves ok true; a negative count is a read error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer, size_t(n));
    }
    ::close(in);
    ok = ok && ::fsync(out) == 0;
    // close is on the left of && so that the descriptor is released even when ok is already false.
    ok = ::close(out) == 0 && ok;
    // rename replaces a link at the target itself; it never writes through it.
    if (!ok || std::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

int openPrivateFileForAppend(const QString& path)
{
    return openPrivate(path, O_WRONLY | O_APPEND);
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    // mkstemp makes the file with mode 0600 and a name nobody else holds.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // Synced before the rename, so that the final name is not given to data still waiting to reach
    // the disk.
    const bool written =
        ::fchmod(fd, 0600) == 0 && writeAll(fd, data.constData(), size_t(data.size())) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

} // namespace pelko
