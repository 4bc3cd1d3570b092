// Stand-in restore program. Started detached as Movako <backup folder> <user folder> by the program
// that then ends, it:
//   1. writes its arguments, one a line, to movako-args.txt in its own folder;
//   2. waits until the program instance that asked for the restore has ended: the process named by
//      MOVAKO_PROGRAM_PID, watched through a pidfd (at most MOVAKO_WAIT_MS, default 30000 ms; it
//      restores nothing when that program still runs then). Other instances of the program, this
//      user's or another's, are none of its business. Without MOVAKO_PROGRAM_PID it waits for
//      nothing: whoever started it by hand has ended the program first;
//   3. copies the backup's *.db, *.ini and *.xml files and the pictures (*.jpg, *.png, *.bmp) of its
//      "maps" folder into the user folder and its "maps" folder.
// Only regular files are read and no link is followed, on either side; names are taken one level
// deep, so nothing is written outside the user folder. Each file is written under a temporary name
// and renamed over the old one when complete; what it writes is owner-only (files 0600, the maps
// folder 0700), as the program keeps a user's files.
// When something was not restored it leaves restore-failed.txt in the application folder
// (PELKO_APP_DIR, or its own folder): the backup folder, the user folder and the reason, one a
// line ("program still running", "not a folder", "files refused"); the program's next start tells
// the user and removes it. A restore that succeeds removes an older report.
// Exit code: 0 all restored, 1 something was not, 2 a wrong command line.
#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool endsWith(const std::string& text, const char* tail)
{
    const std::string t(tail);
    return text.size() > t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// A real folder, not a link to one.
bool isRealFolder(const std::string& path)
{
    struct stat info = {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Waits until the process ends or the deadline passes; true when it has ended (or never ran).
bool waitForExit(pid_t pid, long waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const auto remainingMs = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    };
#ifdef SYS_pidfd_open
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        bool ended = false;
        for (;;) {
            pollfd watch = {pidfd, POLLIN, 0};
            const int ready = poll(&watch, 1, remainingMs());
            if (ready > 0) {
                ended = true;
                break;
            }
            if (ready == 0 || errno != EINTR)
                break;
        }
        close(pidfd);
        return ended;
    }
    if (errno == ESRCH)
        return true;
#endif
    // A kernel without pidfds: ask the process itself, ten times a second.
    while (kill(pid, 0) == 0 || errno == EPERM) {
        if (remainingMs() == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The report the program's next start reads; written whole under a temporary name.
void writeReport(const std::string& path, const std::string& backup, const std::string& user,
                 const char* reason)
{
    const std::string temporary = path + ".part";
    unlink(temporary.c_str());
    const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    const std::string text = backup + "\n" + user + "\n" + reason + "\n";
    const bool written = write(out, text.data(), text.size()) == ssize_t(text.size());
    if (close(out) == 0 && written && rename(temporary.c_str(), path.c_str()) == 0)
        return;
    unlink(temporary.c_str());
}

// Copies one regular file (never through a link) to target via a temporary beside it, owner-only
// as the program keeps the user's files.
bool copyFile(const std::string& source, const std::string& target)
{
    return pelko::copyPrivateFile(QFile::decodeName(source.c_str()), QFile::decodeName(target.c_str()));
}

// Copies the files of one folder whose names end in one of the tails; false when one failed or
// was refused (a link, or not a regular file).
bool copyMatching(const std::string& from, const std::string& to, const std::vector<const char*>& tails,
                  std::FILE* log)
{
    DIR* dir = opendir(from.c_str());
    if (!dir)
        return true; // nothing to restore from here
    bool all = true;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        bool wanted = false;
        for (const char* tail : tails)
            wanted = wanted || endsWith(name, tail);
        if (!wanted)
            continue;
        const bool copied = copyFile(from + "/" + name, to + "/" + name);
        if (log)
            std::fprintf(log, "%s %s\n", copied ? "restored" : "refused", (from + "/" + name).c_str());
        all = all && copied;
    }
    closedir(dir);
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string ownFolder = folderOf(argv[0]);
    std::FILE* log = std::fopen((ownFolder + "/movako-args.txt").c_str(), "w");
    if (log) {
        for (int i = 1; i < argc; ++i)
            std::fprintf(log, "%s\n", argv[i]);
        std::fflush(log);
    }
    if (argc != 3) {
        if (log)
            std::fclose(log);
        return 2;
    }
    const std::string backup = argv[1];
    const std::string user = argv[2];
    const char* appDirText = std::getenv("PELKO_APP_DIR");
    const std::string report =
        (appDirText && *appDirText ? std::string(appDirText) : ownFolder) + "/restore-failed.txt";
    const auto fail = [&](const char* reason) {
        writeReport(report, backup, user, reason);
        if (log) {
            std::fprintf(log, "not restored whole: %s\n", reason);
            std::fclose(log);
        }
        return 1;
    };

    const char* pidText = std::getenv("MOVAKO_PROGRAM_PID");
    const long pid = pidText ? std::strtol(pidText, nullptr, 10) : 0;
    const char* waitText = std::getenv("MOVAKO_WAIT_MS");
    const long waitMs = waitText ? std::strtol(waitText, nullptr, 10) : 30000;
    if (pid > 0 && !waitForExit(pid_t(pid), waitMs))
        return fail("program still running");

    if (!isRealFolder(backup) || !isRealFolder(user))
        return fail("not a folder");
    bool all = copyMatching(backup, user, {".db", ".ini", ".xml"}, log);
    const std::string maps = backup + "/maps";
    const std::string userMaps = user + "/maps";
    if (isRealFolder(maps)) {
        if (pelko::makePrivateDirectories(QFile::decodeName(user.c_str()), {QStringLiteral("maps")}) &&
            isRealFolder(userMaps))
            all = copyMatching(maps, userMaps, {".jpg", ".png", ".bmp"}, log) && all;
        else
            all = false;
    }
    if (!all)
        return fail("files refused");
    unlink(report.c_str());
    if (log)
        std::fclose(log);
    return 0;
}
