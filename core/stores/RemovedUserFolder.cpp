#include "core/stores/RemovedUserFolder.h"

#include "core/base/WriteLogThread.h"
#include "core/stores/UserInfoManager.h"
#include "core/stores/WriteFaults.h"
#include "platform/sweep/Sweep.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko {

namespace {

QString usersFolder()
{
    return CUserInfoManager::directory();
}

// The user's folder name as the login makes it: the name read in the local code page.
QByteArray folderName(const QByteArray& name)
{
    return QFile::encodeName(QString::fromLocal8Bit(name));
}

// Renames from to to within the folder dirFd without replacing anything at to. Where the file
// system cannot rename without replacing, the name is looked at first: only an empty folder made
// at that very moment could be replaced, and none of the program's names is made by anyone else.
int renameNoReplace(int dirFd, const char* from, const char* to)
{
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat existing;
    if (::fstatat(dirFd, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::renameat(dirFd, from, dirFd, to);
}

class Folder
{
public:
    Folder() : m_fd(::open(QFile::encodeName(usersFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

int refusal(int error)
{
    return storeResult(storeguard::fileWriteFault(error, usersFolder()));
}

} // namespace

SetAsideFolder setAsideUserFolder(const QByteArray& name)
{
    SetAsideFolder outcome;
    const Folder users;
    if (users.fd() < 0) {
        // Without data/users there is no user's folder either.
        outcome.result = errno == ENOENT ? 1 : refusal(errno);
        return outcome;
    }
    const QByteArray entry = folderName(name);
    struct stat folder;
    struct stat entryInfo;
    if (::fstat(users.fd(), &folder) != 0) {
        outcome.result = refusal(errno);
        return outcome;
    }
    if (::fstatat(users.fd(), entry.constData(), &entryInfo, AT_SYMLINK_NOFOLLOW) != 0) {
        outcome.result = errno == ENOENT ? 1 : refusal(errno);
        return outcome;
    }
    // A mount at the folder, also a binding of data/users' own file system, is not the user's to
    // move: it is told by its mount id, not by its device.
    if (pelko::sweep::isMountPoint(users.fd(), entry.constData())) {
        CWriteLogThread::instance()->append(QStringLiteral(
            "Pelko_Client_RemoveUser failed, a file system is mounted at the user's data folder"));
        outcome.result = 0;
        return outcome;
    }
    const QByteArray stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray aside = entry + "..removed-" + stamp;
        if (attempt > 0)
            aside += '-' + QByteArray::number(attempt);
        if (renameNoReplace(users.fd(), entry.constData(), aside.constData()) == 0) {
            // The new names on the disk; a folder that cannot be synced keeps them all the same.
            [[maybe_unused]] const int synced = ::fsync(users.fd());
            CWriteLogThread::instance()->append(
                QStringLiteral("The removed user's data folder was set aside in data/users"));
            outcome.result = 1;
            outcome.aside = aside;
            return outcome;
        }
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    const int error = errno;
    CWriteLogThread::instance()->append(
        QStringLiteral("Pelko_Client_RemoveUser failed, the user's data folder could not be set aside: %1")
            .arg(QString::fromLocal8Bit(::strerror(error))));
    outcome.result = refusal(error);
    return outcome;
}

bool putBackUserFolder(const QByteArray& name, const SetAsideFolder& folder)
{
    if (folder.aside.isEmpty())
        return true;
    const Folder users;
    if (users.fd() >= 0 &&
        renameNoReplace(users.fd(), folder.aside.constData(), folderName(name).constData()) == 0)
        return true;
    CWriteLogThread::instance()->append(
        QStringLiteral("A user's data folder set aside could not be given back: %1")
            .arg(QString::fromLocal8Bit(::strerror(errno))));
    return false;
}

} // namespace pelko
