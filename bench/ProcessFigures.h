#pragma once
// What the live view benchmarks read about processes: CPU time of this process and thread, of
// another process (the X server of DISPLAY) in clock ticks or to the nanosecond, resident memory
// and threads, and perf's control pipe. Shared by the library's and the whole program's live view
// benchmarks, so both sides of a comparison count alike.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace pelko::bench {

// CPU seconds of the whole process, every thread.
inline double processCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the calling thread.
inline double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The X server of DISPLAY when it runs on this machine (Xvfb, Xorg), else 0.
inline int xServerPid()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !std::strchr(display, ':'))
        return 0;
    std::string number = display;
    number = number.substr(number.find(':'));
    number = number.substr(0, number.find('.'));
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    int found = 0;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::stringstream split(all);
        for (std::string a; std::getline(split, a, '\0');)
            args.push_back(a);
        if (args.empty())
            continue;
        const std::string& program = args[0];
        const bool server =
            program.find("Xvfb") != std::string::npos || program.find("Xorg") != std::string::npos;
        if (server && std::find(args.begin(), args.end(), number) != args.end()) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

// CPU seconds of a process on this machine from /proc/<pid>/stat (utime + stime, clock ticks).
inline double pidCpu(int pid)
{
    if (pid <= 0)
        return 0.0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::stringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of a process on this machine, to the nanosecond: the scheduler's figure of each of
// its threads (clock ticks are too coarse for a few dozen puts).
inline double pidCpuPrecise(int pid)
{
    if (pid <= 0)
        return 0.0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return 0.0;
    unsigned long long ns = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        unsigned long long onCpu = 0;
        if (in >> onCpu)
            ns += onCpu;
    }
    closedir(dir);
    return double(ns) / 1e9;
}

struct Footprint
{
    long rssKb = 0;
    long anonKb = 0; // of it, the process's own memory (not the libraries' code and files)
    int threads = 0;
};

inline Footprint footprint()
{
    Footprint f;
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            f.rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("RssAnon:", 0) == 0)
            f.anonKb = std::atol(line.c_str() + 8);
        else if (line.rfind("Threads:", 0) == 0)
            f.threads = std::atoi(line.c_str() + 8);
    }
    return f;
}

// perf's control pipe (perf record -D -1 --control=fifo:PATH): with PELKO_BENCH_PERF_CTL=PATH the
// profile covers only the openings, from the first StartPreview to the last first picture drawn;
// with PELKO_BENCH_PERF_PHASE=steady as well, only the measured steady seconds instead.
inline void perfControl(const char* command, bool steady = false)
{
    static const char* path = std::getenv("PELKO_BENCH_PERF_CTL");
    static const char* phase = std::getenv("PELKO_BENCH_PERF_PHASE");
    if (!path || !*path || steady != (phase && !std::strcmp(phase, "steady")))
        return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%s\n", command);
        std::fclose(f);
    }
}

} // namespace pelko::bench
