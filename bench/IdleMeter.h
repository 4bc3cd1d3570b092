#pragma once
// The idle benchmarks' meter: the CPU time of the process over a span, as a share of one core over
// the wall time: to the nanosecond from the process CPU clock, less the meter's own thread (which
// only sleeps through the span and then reads /proc), and in clock ticks from /proc/self/stat
// (utime and stime, the whole process); per thread name the CPU time (from schedstat) and the
// wake-ups (voluntary context switches), which show a thread that polls.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelko::bench {

struct ThreadTicks
{
    std::string name;
    long long ticks = 0;
    long long runNs = 0; // from schedstat
    long long wakes = 0; // voluntary context switches
};

inline long long firstNumber(const std::string& path)
{
    std::ifstream in(path);
    long long value = 0;
    in >> value;
    return value;
}

inline long long statusValue(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0)
            return std::atoll(line.c_str() + key.size());
    }
    return 0;
}

inline double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// utime + stime of one /proc stat line; the name (in parentheses) may hold spaces.
inline bool readStat(const std::string& path, ThreadTicks* out)
{
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    out->name = line.substr(open + 1, close - open - 1);
    out->ticks = 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields after the name: state is the first; utime and stime are the 12th and 13th.
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i == 12 || i == 13)
            out->ticks += std::atoll(field.c_str());
    }
    return true;
}

inline std::map<int, ThreadTicks> threadTicks()
{
    std::map<int, ThreadTicks> out;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return out;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        ThreadTicks t;
        if (!readStat(task + "/stat", &t))
            continue;
        t.runNs = firstNumber(task + "/schedstat");
        t.wakes = statusValue(task + "/status", "voluntary_ctxt_switches:");
        out[std::atoi(entry->d_name)] = t;
    }
    closedir(dir);
    return out;
}

class IdleMeter
{
public:
    // Sleeps through the span on the calling thread, then prints "<what> idle: ... CPU x.xxx% of
    // one core" and the threads that woke; returns the share.
    double measure(double seconds, const char* what, int devices)
    {
        const pid_t self = pid_t(gettid());
        const std::map<int, ThreadTicks> before = threadTicks();
        ThreadTicks processBefore;
        readStat("/proc/self/stat", &processBefore);
        const double cpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double ownBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto wallBefore = std::chrono::steady_clock::now();

        timespec span{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
        while (nanosleep(&span, &span) != 0) {
        }

        const double own = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownBefore;
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - own;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        ThreadTicks processAfter;
        readStat("/proc/self/stat", &processAfter);
        const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
        const double ticked = tick * double(processAfter.ticks - processBefore.ticks);
        const double share = wall > 0 ? 100.0 * cpu / wall : 0.0;
        std::printf("%s idle: %d devices online, no window, %.1f s: CPU %.3f%% of one core (%.2f ms; "
                    "utime+stime of the whole process %.0f ms, %.3f%%)\n",
                    what, devices, wall, share, 1000.0 * cpu, 1000.0 * ticked,
                    wall > 0 ? 100.0 * ticked / wall : 0.0);

        const std::map<int, ThreadTicks> after = threadTicks();
        struct Sum
        {
            long long runNs = 0;
            long long wakes = 0;
            int threads = 0;
        };
        std::map<std::string, Sum> byName;
        long long wakes = 0;
        for (const auto& [tid, t] : after) {
            if (tid == self)
                continue;
            auto it = before.find(tid);
            const bool old = it != before.end();
            Sum& sum = byName[t.name];
            sum.runNs += t.runNs - (old ? it->second.runNs : 0);
            sum.wakes += t.wakes - (old ? it->second.wakes : 0);
            wakes += t.wakes - (old ? it->second.wakes : 0);
            ++sum.threads;
        }
        std::vector<std::pair<std::pair<long long, long long>, std::string>> ranked;
        for (const auto& [name, sum] : byName)
            ranked.push_back({{sum.wakes, sum.runNs}, name + " x" + std::to_string(sum.threads)});
        std::sort(ranked.rbegin(), ranked.rend());
        std::printf("      threads besides the meter: %zu, wake-ups: %lld (%.2f/s); most awake:",
                    after.size() - 1, wakes, wall > 0 ? double(wakes) / wall : 0.0);
        for (size_t i = 0; i < ranked.size() && i < 5; ++i)
            std::printf(" %s %lld wakes %.2f ms;", ranked[i].second.c_str(), ranked[i].first.first,
                        double(ranked[i].first.second) / 1e6);
        std::printf("\n");
        std::fflush(stdout);
        return share;
    }
};

} // namespace pelko::bench
