#pragma once
// bench/REPORT.md is written by several benchmarks, each run on its own or all by `make bench`:
// each replaces only its own section, found between two markers of its name, and keeps the
// others' as they are; a section not there yet goes at the end. A partial run drops nothing.
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace bench {

// Puts `text` as the report's section `name` (a word of the benchmark's own, kept from run to
// run while titles change). False when the report could not be written.
inline bool writeReportSection(const std::string& path, const std::string& name, const std::string& text)
{
    // Two benchmarks finishing together take turns: the report's folder is their lock.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock >= 0)
        flock(lock, LOCK_EX);
    std::string report;
    {
        std::ifstream in(path);
        std::ostringstream read;
        read << in.rdbuf();
        report = read.str();
    }
    const std::string begin = "<!-- section " + name + " -->\n";
    const std::string end = "<!-- end of section " + name + " -->\n";
    std::string section = begin + text;
    if (!text.empty() && text.back() != '\n')
        section += '\n';
    section += end;
    const size_t from = report.find(begin);
    const size_t to = from == std::string::npos ? std::string::npos : report.find(end, from);
    if (to != std::string::npos) {
        report.replace(from, to + end.size() - from, section);
    } else {
        if (!report.empty() && report.back() != '\n')
            report += '\n';
        if (!report.empty())
            report += '\n';
        report += section;
    }
    // Written whole beside it and moved over it: a report is never left half written.
    const std::string fresh = path + ".new";
    bool written = false;
    {
        std::ofstream out(fresh, std::ios::trunc);
        out << report;
        written = bool(out.flush());
    }
    written = written && std::rename(fresh.c_str(), path.c_str()) == 0;
    if (!written)
        std::remove(fresh.c_str());
    if (lock >= 0) {
        flock(lock, LOCK_UN);
        ::close(lock);
    }
    return written;
}

} // namespace bench
