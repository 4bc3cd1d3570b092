#pragma once
// The idle benchmarks' meter: the CPU time (user and system, from /proc/self/stat) of the whole
// process between start() and report(), as a share of one core over the wall time, and the
// threads that used it, summed by name.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pelko::bench {

struct ThreadTicks
{
    std::string name;
    long long ticks = 0;
};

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
        ThreadTicks t;
        if (readStat(std::string("/proc/self/task/") + entry->d_name + "/stat", &t))
            out[std::atoi(entry->d_name)] = t;
    }
    closedir(dir);
    return out;
}

class IdleMeter
{
public:
    void start()
    {
        m_threads = threadTicks();
        readStat("/proc/self/stat", &m_process);
        m_wall = std::chrono::steady_clock::now();
    }

    // Prints "<what> idle: ... CPU x.xxx% of one core" and the busiest threads; the share.
    double report(const char* what, int devices) const
    {
        ThreadTicks process;
        readStat("/proc/self/stat", &process);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
        const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
        const double cpu = tick * double(process.ticks - m_process.ticks);
        const double share = wall > 0 ? 100.0 * cpu / wall : 0.0;
        std::printf("%s idle: %d devices online, no window, %.1f s: CPU %.3f%% of one core (%.0f ms)\n", what,
                    devices, wall, share, 1000.0 * cpu);

        const std::map<int, ThreadTicks> after = threadTicks();
        std::map<std::string, std::pair<long long, int>> byName;
        for (const auto& [tid, t] : after) {
            auto it = m_threads.find(tid);
            auto& sum = byName[t.name];
            sum.first += t.ticks - (it == m_threads.end() ? 0 : it->second.ticks);
            ++sum.second;
        }
        std::vector<std::pair<long long, std::string>> ranked;
        for (const auto& [name, sum] : byName)
            ranked.emplace_back(sum.first, name + " x" + std::to_string(sum.second));
        std::sort(ranked.rbegin(), ranked.rend());
        std::printf("      threads: %zu; busiest:", after.size());
        for (size_t i = 0; i < ranked.size() && i < 6; ++i)
            std::printf(" %s %.0f ms;", ranked[i].second.c_str(), 1000.0 * tick * double(ranked[i].first));
        std::printf("\n");
        std::fflush(stdout);
        return share;
    }

private:
    std::map<int, ThreadTicks> m_threads;
    ThreadTicks m_process;
    std::chrono::steady_clock::time_point m_wall;
};

} // namespace pelko::bench
