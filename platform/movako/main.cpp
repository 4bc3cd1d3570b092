// Stand-in restore program. Started detached as Movako <backup folder> <user folder> by the program
// that then ends, it:
//   1. writes its arguments, one a line, to movako-args.txt in its own folder;
//   2. waits until no Tarvo from its own folder runs any more (at most MOVAKO_WAIT_MS, default
//      30000 ms; it restores nothing when the program is still running then);
//   3. copies the backup's *.db, *.ini and *.xml files and the pictures (*.jpg, *.png, *.bmp) of its
//      "maps" folder into the user folder and its "maps" folder.
// Only regular files are read and no link is followed, on either side; names are taken one level
// deep, so nothing is written outside the user folder. Each file is written under a temporary name
// and renamed over the old one when complete; what it writes is owner-only (files 0600, the maps
// folder 0700), as the program keeps a user's files. Exit code: 0 all restored, 1 something was not, 2 a
// wrong command line.
#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

std::string realPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool tarvoRunning(const std::string& ownFolder)
{
    const std::string tarvo = realPath(ownFolder) + "/Tarvo";
    DIR* proc = opendir("/proc");
    if (!proc)
        return false;
    bool running = false;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char target[PATH_MAX];
        const std::string link = std::string("/proc/") + entry->d_name + "/exe";
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = 0;
        if (tarvo == target)
            running = true;
    }
    closedir(proc);
    return running;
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

    const char* waitText = std::getenv("MOVAKO_WAIT_MS");
    const long waitMs = waitText ? std::strtol(waitText, nullptr, 10) : 30000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (tarvoRunning(ownFolder)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (log)
                std::fprintf(log, "the program is still running: nothing restored\n"), std::fclose(log);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    if (!isRealFolder(backup) || !isRealFolder(user)) {
        if (log)
            std::fprintf(log, "not a folder: nothing restored\n"), std::fclose(log);
        return 1;
    }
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
    if (log)
        std::fclose(log);
    return all ? 0 : 1;
}
