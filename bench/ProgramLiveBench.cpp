// The whole program's live view against the library alone, and the program's memory after closing.
//
// CPU: Tarvo as it runs (start-up, automatic login, a 1920 x 1080 main window, its first live view
// page) on simulated own-protocol devices plays a 16-split of 16 CIF H.264 channels and a 64-split
// of 64; over a steady span the CPU per picture shown is read (the program's process, the
// simulated cameras in it, plus the X server's). Against it, the live view benchmark's
// "16 x CIF H.264 in 16-split cells" and "64 x CIF H.264 in 64-split cells" cases: the library
// alone drawing the same streams into windows of the program's cell sizes, counted the same way.
// Each side runs in a process of its own, the two interleaved, three times: each run's pair gives a
// ratio (program / library), and the bound is judged on the median of the pairs' ratios (one run's
// ratio is noise on a shared machine); min / median / max of each side beside it.
//
// Memory: in the running program the live view page shows at its first split, then at 64, and 64
// windows open, play and all close, twice; once the memory has settled its VmRSS is compared with
// what the program held before they first opened: with the page at its first split (bound:
// 20 MB), and with the 64-split already shown (what the playing windows leave). The second round
// must end where the first did.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/program_live_bench [seconds] [--runs n]
//                                                                       [--no-memory] [--report file.md]
// (live_view_bench must sit beside it.) Exit status 0 when the median pair is within 1.05x of the
// library and the memory is back within 20 MB, 1 when not, 2 when a run could not be made.
// For a profile of one side: `program_live_bench --program 16 [seconds]` runs the program alone
// (PELKO_BENCH_PERF_CTL / PELKO_BENCH_PERF_PHASE=steady as with live_view_bench).
#include "PelkoClient.h"
#include "PelkoPlayer.h"
#include "bench/BenchText.h"
#include "bench/ProcessFigures.h"
#include "bench/ProgramFiles.h"
#include "bench/ReportSection.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/PasswordCipher.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/support/GuiTestTools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::say;

using bench::writeFile;
using pelko::test::copyTree;

using pelko::bench::footprint;
using pelko::bench::perfControl;
using pelko::bench::pidCpu;
using pelko::bench::processCpu;
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 16;
constexpr int kDevices = 4;
constexpr double kProgramBound = 1.05; // the program against the library alone
constexpr long kClosedBoundKb = 20 * 1024;
const char* const kAdminPassword = "live-bench-3";
const char* const kClip = "sub-352x288.h264";

std::string world()
{
    std::string json = R"({ "devices": [)";
    for (int d = 1; d <= kDevices; ++d)
        json += (d > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(d) + R"(, "name": "Live)" +
                std::to_string(d) + R"(", "address": "127.0.5.)" + std::to_string(d) +
                R"(", "port": 34567, "analogChannels": 16, "streams": { "main": ")" + kClip +
                R"(", "sub": ")" + kClip + R"(" }, "users": [ { "name": "admin", "password": "" } ] })";
    return json + "] }";
}

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("CTarvoMainWidget"))
            return w;
    return nullptr;
}

PelkoPlayerDiagnostics diagnostics(int port)
{
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    return d;
}

uint64_t totalDecoded(int windows)
{
    uint64_t decoded = 0;
    for (int w = 0; w < windows; ++w)
        decoded += diagnostics(w).framesDecoded;
    return decoded;
}

// CPU seconds of one thread of this process, to the nanosecond.
double taskCpu(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return double(ns) / 1e9;
}

// CPU seconds of this process's threads that are not the library's live view pipeline (its
// threads are named "live-view"), the calling thread left out: the GUI thread, Qt's and the
// program's own, the library's other modules.
double besidePipelineCpu()
{
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    const long self = long(gettid());
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || std::atol(e->d_name) == self)
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("live-view", 0) != 0)
            total += taskCpu(std::atoi(e->d_name));
    }
    closedir(dir);
    return total;
}

long residentKb()
{
    return footprint().rssKb;
}

// The resident memory by kind and the C heap, for the memory lines.
std::string kinds()
{
    long anon = 0, file = 0, shmem = 0;
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("RssAnon:", 0) == 0)
            anon = std::atol(line.c_str() + 8);
        else if (line.rfind("RssFile:", 0) == 0)
            file = std::atol(line.c_str() + 8);
        else if (line.rfind("RssShmem:", 0) == 0)
            shmem = std::atol(line.c_str() + 9);
    }
    const struct mallinfo2 m = mallinfo2();
    char text[200];
    std::snprintf(text, sizeof text,
                  " (anonymous %.1f, files %.1f, shared %.1f MB; heap in use %.1f, held %.1f MB)",
                  anon / 1024.0, file / 1024.0, shmem / 1024.0, double(m.uordblks + m.hblkhd) / 1048576.0,
                  double(m.arena + m.hblkhd) / 1048576.0);
    return text;
}

// Drives one run of the program from its own event loop: the main window at 1920 x 1080 on its
// first live view page, the devices added and online, the split set; then either the CPU span of
// `windows` playing windows or the memory rounds of 64.
class Driver : public QObject
{
public:
    Driver(int windows, double seconds, bool memory)
        : m_windows(windows), m_seconds(seconds), m_memory(memory)
    {
        m_poll.setInterval(50);
        connect(&m_poll, &QTimer::timeout, this, [this] { step(); });
        m_poll.start();
        m_clock.start();
    }
    ~Driver() override
    {
        if (m_meter.joinable())
            m_meter.join();
    }
    int result() const { return m_result; }

private:
    void fail(const char* why)
    {
        std::printf("program live: %s\n", why);
        std::fflush(stdout);
        m_poll.stop();
        m_result = 2;
        qApp->exit(0);
    }

    void step()
    {
        if (m_clock.elapsed() > 120000)
            return fail("the run did not get going within 120 s");
        switch (m_stage) {
        case Stage::Start: {
            QWidget* window = mainWindow();
            if (!window)
                return;
            window->setGeometry(0, 0, 1920, 1080);
            for (int d = 1; d <= kDevices; ++d) {
                const std::string address = "127.0.5." + std::to_string(d);
                const std::string name = "Live" + std::to_string(d);
                const int id =
                    Pelko_Client_AddDeviceByIP(address.c_str(), 34567, "admin", "", 0, name.c_str(), 0);
                if (id <= 0)
                    return fail("a device was refused");
                m_ids.push_back(id);
            }
            m_stage = Stage::Online;
            return;
        }
        case Stage::Online: {
            for (long id : m_ids) {
                Pelko_DeviceInfo info{};
                if (Pelko_Client_GetDeviceInfo(id, &info) != 1 || info.LoginHandle <= 0)
                    return;
            }
            // The memory rounds read the program before the page is made, then show it.
            if (!m_memory && !showSplit(m_windows))
                return fail("the live view page is not there");
            m_stage = Stage::Split;
            m_since.start();
            return;
        }
        case Stage::Split:
            // The split laid out and painted before anything is measured.
            if (m_since.elapsed() < 1000)
                return;
            m_poll.stop();
            m_meter = std::thread([this] { m_memory ? memoryRounds() : cpuSpan(); });
            return;
        }
    }

    // The main window's first live view page, showing a split of `windows` (0: the split it has),
    // on the GUI thread.
    bool showSplit(int windows)
    {
        QMetaObject::invokeMethod(mainWindow(), "onSelectedFuction", Q_ARG(int, FuncWidget_Monitor1));
        m_page = qobject_cast<CRealPlayWidget*>(
            CFuncWidgetManager::instance()->existingWidget(FuncWidget_Monitor1));
        if (m_page && windows > 0)
            m_page->setWindowMode(windows);
        return m_page != nullptr;
    }

    // Runs `what` on the GUI thread and waits for it.
    void onGui(const std::function<void()>& what)
    {
        QMetaObject::invokeMethod(qApp, what, Qt::BlockingQueuedConnection);
    }

    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline)
    {
        const auto end = Clock::now() + deadline;
        while (!done()) {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    bool openAll(int windows)
    {
        onGui([&] {
            for (int w = 0; w < windows; ++w)
                CGlobalLogic::instance()->startPreview(m_ids[size_t(w / kChannels)], w % kChannels, w, 1);
        });
        return waitFor(
            [&] {
                for (int w = 0; w < windows; ++w)
                    if (diagnostics(w).framesDrawn == 0)
                        return false;
                return true;
            },
            std::chrono::seconds(60));
    }

    bool closeAll(int windows)
    {
        onGui([&] {
            for (int w = 0; w < windows; ++w)
                CGlobalLogic::instance()->stopPreviewByWnd(w);
        });
        return waitFor(
            [&] {
                for (int w = 0; w < windows; ++w)
                    if (PelkoPlayer_GetSource(PELKO_PLAYER_FAMILY_DUNMO, w) != PELKO_PLAYER_SOURCE_NONE)
                        return false;
                return true;
            },
            std::chrono::seconds(30));
    }

    void finish(int result)
    {
        m_result = result;
        QMetaObject::invokeMethod(
            qApp, [] { qApp->exit(0); }, Qt::QueuedConnection);
    }

    // The steady span: the burst of the openings over (each stream back at its own rate), then
    // `seconds` read from the outside of the program's threads: this one only sleeps.
    void cpuSpan()
    {
        const int windows = m_windows;
        if (!openAll(windows)) {
            std::printf("program live: not every window showed a picture within 60 s\n");
            return finish(2);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto settleEnd = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < settleEnd) {
            const uint64_t start = totalDecoded(windows);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (double(totalDecoded(windows) - start) / 0.5 / windows <= 26.0)
                break;
        }
        const int xPid = pelko::bench::xServerPid();
        uint64_t decodedBefore = 0, droppedBefore = 0;
        for (int w = 0; w < windows; ++w) {
            const PelkoPlayerDiagnostics d = diagnostics(w);
            decodedBefore += d.framesDecoded;
            droppedBefore += d.framesDropped;
        }
        PelkoPlayerEngineCounters countersBefore{};
        PelkoPlayer_GetEngineCounters(&countersBefore);
        const double own = pelko::bench::threadCpu();
        const double cpuStart = processCpu();
        const double guiStart = taskCpu(int(getpid()));
        const double besideStart = besidePipelineCpu();
        const double xStart = pidCpu(xPid);
        const auto wallStart = Clock::now();
        perfControl("enable", true);
        std::this_thread::sleep_for(std::chrono::duration<double>(m_seconds));
        perfControl("disable", true);
        const double xCpu = pidCpu(xPid) - xStart;
        const double gui = taskCpu(int(getpid())) - guiStart;
        const double beside = besidePipelineCpu() - besideStart;
        const double cpu = processCpu() - cpuStart - (pelko::bench::threadCpu() - own);
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        PelkoPlayerEngineCounters counters{};
        PelkoPlayer_GetEngineCounters(&counters);
        uint64_t decoded = 0, dropped = 0;
        for (int w = 0; w < windows; ++w) {
            const PelkoPlayerDiagnostics d = diagnostics(w);
            decoded += d.framesDecoded;
            dropped += d.framesDropped;
        }
        decoded -= decodedBefore;
        dropped -= droppedBefore;
        const PelkoPlayerDiagnostics first = diagnostics(0);
        const double per = decoded ? 1000.0 / double(decoded) : 0.0;
        const double puts = double(counters.picturesPut - countersBefore.picturesPut);
        std::printf("program: %d windows, cells %dx%d, %.3f ms/picture (process %.3f + X server %.3f; of the "
                    "process the GUI thread %.3f, every thread beside the live view pipeline's %.3f), %.1f "
                    "pictures/s per stream, dropped %llu; per picture put %.2f flushes, "
                    "%.2f replies waited, %.0f%% decoded on the receiving thread\n",
                    windows, first.drawWidth, first.drawHeight, per * (cpu + xCpu), per * cpu, per * xCpu,
                    per * gui, per * beside, double(decoded) / wall / windows,
                    static_cast<unsigned long long>(dropped),
                    puts > 0 ? double(counters.flushes - countersBefore.flushes) / puts : 0.0,
                    puts > 0 ? double(counters.repliesWaited - countersBefore.repliesWaited) / puts : 0.0,
                    100.0 * double(counters.turnsInline - countersBefore.turnsInline) /
                        std::max(1.0, double(counters.turnsInline - countersBefore.turnsInline +
                                             counters.turnsOnWorkers - countersBefore.turnsOnWorkers)));
        std::printf("RESULT %.4f %.4f %.4f %d %d %llu\n", per * (cpu + xCpu), per * cpu, per * xCpu,
                    first.drawWidth, first.drawHeight, static_cast<unsigned long long>(decoded));
        std::fflush(stdout);
        closeAll(windows);
        finish(decoded ? 0 : 2);
    }

    // Reads the resident memory every half second until two readings a second apart differ by
    // less than 1 MB (the decode threads end a second after their last work), at most 15 s.
    static long settledResidentKb()
    {
        const auto end = Clock::now() + std::chrono::seconds(15);
        long previous = residentKb();
        long latest = previous;
        for (int steady = 0; Clock::now() < end && steady < 2;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            latest = residentKb();
            steady = std::labs(latest - previous) < 1024 ? steady + 1 : 0;
            previous = latest;
        }
        return latest;
    }

    void memoryRounds()
    {
        const int windows = kDevices * kChannels;
        const long start = settledResidentKb();
        std::printf("memory: devices online, no live view page yet: resident %.1f MB%s\n", start / 1024.0,
                    kinds().c_str());
        // The page first at the split it opens with, then at 64: what its cells hold, apart from
        // what playing leaves.
        bool shown = false;
        onGui([&] { shown = showSplit(0); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long page = settledResidentKb();
        std::printf("memory: the live view page shown at its first split: resident %.1f MB%s\n",
                    page / 1024.0, kinds().c_str());
        onGui([&] { shown = shown && showSplit(windows); });
        if (!shown) {
            std::printf("program live: the live view page is not there\n");
            return finish(2);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long before = settledResidentKb();
        std::printf("memory: the page's 64-split shown, before opening: resident %.1f MB%s\n",
                    before / 1024.0, kinds().c_str());
        long ends[2] = {};
        for (int round = 0; round < 2; ++round) {
            if (!openAll(windows)) {
                std::printf("program live: not every window showed a picture within 60 s\n");
                return finish(2);
            }
            std::this_thread::sleep_for(std::chrono::seconds(3));
            std::printf("memory: round %d, %d windows playing: resident %.1f MB%s\n", round + 1, windows,
                        residentKb() / 1024.0, kinds().c_str());
            if (!closeAll(windows)) {
                std::printf("program live: the windows did not close\n");
                return finish(2);
            }
            ends[round] = settledResidentKb();
            std::printf("memory: round %d, all closed: resident %.1f MB%s\n", round + 1, ends[round] / 1024.0,
                        kinds().c_str());
        }
        std::printf("MEMORY %ld %ld %ld %ld\n", page, before, ends[0], ends[1]);
        std::fflush(stdout);
        finish(0);
    }

    enum class Stage
    {
        Start,
        Online,
        Split
    };
    int m_windows;
    double m_seconds;
    bool m_memory;
    Stage m_stage = Stage::Start;
    QTimer m_poll;
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
    std::vector<long> m_ids;
    CRealPlayWidget* m_page = nullptr;
    std::thread m_meter;
    int m_result = 0;
};

// One run of the whole program in this process: `windows` playing for `seconds`, or (memory) the
// closing rounds.
int runProgram(int argc, char** argv, int windows, double seconds, bool memory)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-program-live-XXXXXX");
    if (!appDir.isValid())
        return 2;
    const QString dir = appDir.path();
    setenv("PELKO_APP_DIR", dir.toLocal8Bit().constData(), 1);
    // The single-instance guard keeps its keys in the temporary folder: one of its own.
    QDir().mkpath(dir + "/tmp");
    QFile::setPermissions(dir + "/tmp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("TMPDIR", (dir + "/tmp").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (dir + "/tmp").toLocal8Bit().constData(), 1);
    setenv("PELKO_WORLD", (dir + "/world.json").toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!copyTree(QStringLiteral(PELKO_SKIN_DIR), dir + "/skin") ||
        !writeFile(dir + "/world.json", QByteArray::fromStdString(world())) ||
        !writeFile(dir + "/config.ini",
                   QByteArray("[Secrets]\ndefaultAdminPassword=") + kAdminPassword + "\n"))
        return 2;

    QApplication app(argc, argv);
    registerAreaPages();
    setAutoLogin(true);
    setSavePassword(true);
    setLoginInfo(QStringLiteral("admin"), encryptPasswordText(QString::fromLatin1(kAdminPassword)), 0);

    Driver driver(windows, seconds, memory);
    TarvoServices services = defaultTarvoServices();
    services.versionInfo = nullptr; // no update checks in the span
    runTarvo(app, QCoreApplication::applicationFilePath(), QStringLiteral("Tarvo"), std::move(services));
    return driver.result();
}

// ---- The comparison, from a process of its own ---------------------------------------------------

std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command (with a deadline) and hands each line of its output to `line`, the lines also
// kept indented in the log. False when it did not end well.
bool runCommand(const std::string& command, const std::function<void(const char*)>& line)
{
    std::FILE* p = popen(("timeout -k 10 300 " + command + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    char text[2048];
    while (std::fgets(text, sizeof text, p)) {
        bench::printed() += std::string("    | ") + text;
        line(text);
    }
    return pclose(p) == 0;
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::string loadText()
{
    double load[3] = {};
    getloadavg(load, 3);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

struct Side
{
    std::vector<double> total, process, server;
};

// One run of both sides, interleaved: the program's and the library's figures of that run.
struct Pair
{
    int run = 0;
    double program = 0, library = 0;
    double ratio() const { return library > 0 ? program / library : 0.0; }
};

int compare(const std::string& self, double seconds, int runs, bool memory, const char* report)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "program_live_bench: no X display (run it under xvfb-run)\n");
        return 2;
    }
    const std::string dir = self.substr(0, self.rfind('/') + 1);
    const std::string library = dir + "live_view_bench";
    struct Case
    {
        int windows;
        const char* libraryCase;
        Side program, alone;
        int cellW = 0, cellH = 0;
        std::vector<Pair> pairs;
    };
    Case cases[] = {{16, "16 x CIF H.264 in 16-split cells", {}, {}, 0, 0, {}},
                    {64, "64 x CIF H.264 in 64-split cells", {}, {}, 0, 0, {}}};
    const std::time_t startedAt = std::time(nullptr);
    char started[64];
    std::strftime(started, sizeof started, "%Y-%m-%d %H:%M UTC", std::gmtime(&startedAt));
    say("program against the library alone: %.1f s per span, %d interleaved runs, %u cores, load %s\n",
        seconds, runs, std::thread::hardware_concurrency(), loadText().c_str());
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%g", seconds);
    bool made = true;
    for (int run = 1; run <= runs; ++run) {
        for (Case& c : cases) {
            Pair pair;
            pair.run = run;
            // The order turns each run, so neither side always follows the other.
            for (int side = 0; side < 2; ++side) {
                const bool programFirst = run % 2 == 1;
                const bool program = (side == 0) == programFirst;
                double t = 0, p = 0, x = 0;
                unsigned long long pictures = 0;
                int w = 0, h = 0;
                bool got = false;
                // The program's own cells when known (its first run goes first).
                const std::string cells = c.cellW > 0 && c.cellH > 0 ? " --cells " + std::to_string(c.cellW) +
                                                                           "x" + std::to_string(c.cellH)
                                                                     : std::string();
                const std::string command =
                    program ? quoted(self) + " --program " + std::to_string(c.windows) + " " + secondsText
                            : quoted(library) + " " + secondsText + " " + quoted(c.libraryCase) +
                                  " --runs 1" + cells;
                const bool ok = runCommand(command, [&](const char* l) {
                    if (program &&
                        std::sscanf(l, "RESULT %lf %lf %lf %d %d %llu", &t, &p, &x, &w, &h, &pictures) == 6)
                        got = true;
                    else if (program && !std::strncmp(l, "program", 7))
                        say("  run %d %s", run, l);
                    else if (!program &&
                             std::sscanf(l, " pipeline %lf ms/picture (process %lf + X server %lf)", &t, &p,
                                         &x) == 3) {
                        got = true;
                        say("  run %d library alone, %s:%s", run, c.libraryCase,
                            std::strchr(l, ':') ? std::strchr(l, ':') + 1 : l);
                    }
                });
                if (!ok || !got) {
                    say("  run %d: %s gave no figure\n", run, program ? "the program" : "the library alone");
                    made = false;
                    continue;
                }
                Side& into = program ? c.program : c.alone;
                (program ? pair.program : pair.library) = t;
                into.total.push_back(t);
                into.process.push_back(p);
                into.server.push_back(x);
                if (program) {
                    c.cellW = w;
                    c.cellH = h;
                }
            }
            if (pair.program > 0 && pair.library > 0) {
                c.pairs.push_back(pair);
                say("  run %d, %d windows: program %.3f / library %.3f ms/picture = %.2fx\n", run, c.windows,
                    pair.program, pair.library, pair.ratio());
            }
        }
    }
    bool within = true;
    std::string table = "| windows | program's cells | program ms/picture min / median / max | library alone "
                        "ms/picture min / median / max | each run's pair, program / library | median pair "
                        "(bound 1.05x) |\n"
                        "|---|---|---|---|---|---|\n";
    for (const Case& c : cases) {
        const Spread p = spreadOf(c.program.total), a = spreadOf(c.alone.total);
        const Spread pp = spreadOf(c.program.process), px = spreadOf(c.program.server);
        const Spread ap = spreadOf(c.alone.process), ax = spreadOf(c.alone.server);
        std::vector<double> ratios;
        std::string each;
        for (const Pair& pair : c.pairs) {
            ratios.push_back(pair.ratio());
            char one[48];
            std::snprintf(one, sizeof one, "%s%.2fx", each.empty() ? "" : ", ", pair.ratio());
            each += one;
        }
        const double ratio = ratios.empty() ? 0.0 : spreadOf(ratios).median;
        within = within && ratio > 0 && ratio <= kProgramBound;
        say("%d windows (program's cells %dx%d): program %.3f / %.3f / %.3f ms/picture (median process %.3f "
            "+ X server %.3f); library alone (%s) %.3f / %.3f / %.3f (median process %.3f + X server %.3f); "
            "pairs %s; median pair %.2fx (bound %.2fx)\n",
            c.windows, c.cellW, c.cellH, p.min, p.median, p.max, pp.median, px.median, c.libraryCase, a.min,
            a.median, a.max, ap.median, ax.median, each.c_str(), ratio, kProgramBound);
        char row[512];
        std::snprintf(row, sizeof row,
                      "| %d | %dx%d | %.3f / %.3f / %.3f | %.3f / %.3f / %.3f | %s | %.2fx |\n", c.windows,
                      c.cellW, c.cellH, p.min, p.median, p.max, a.min, a.median, a.max, each.c_str(), ratio);
        table += row;
    }
    bool back = true;
    std::string memoryLine;
    if (memory) {
        long page = 0, before = 0, first = 0, second = 0;
        bool got = false;
        const bool ok = runCommand(quoted(self) + " --memory", [&](const char* l) {
            if (std::sscanf(l, "MEMORY %ld %ld %ld %ld", &page, &before, &first, &second) == 4)
                got = true;
            else if (!std::strncmp(l, "memory", 6))
                say("  %s", l);
        });
        if (!ok || !got) {
            say("memory: the run gave no figure\n");
            made = false;
        } else {
            // Opening 64 windows from the page as it first shows takes its 64-split too: the bound
            // holds against the page before that. The split's own cells stay while it shows them;
            // against the split already shown is what the playing windows leave.
            back = second - page <= kClosedBoundKb;
            char text[600];
            std::snprintf(
                text, sizeof text,
                "memory after closing 64 windows: the page at its first split %.1f MB, its 64-split "
                "shown %.1f MB (%+.1f); all closed after the first round %.1f MB, after the second "
                "%.1f MB (%+.1f against the first). Against the page before the 64-split %+.1f MB: "
                "%s (bound 20 MB); against the 64-split shown before opening %+.1f MB\n",
                page / 1024.0, before / 1024.0, (before - page) / 1024.0, first / 1024.0, second / 1024.0,
                (second - first) / 1024.0, (second - page) / 1024.0, back ? "back" : "KEPT",
                (second - before) / 1024.0);
            say("%s", text);
            memoryLine = text;
        }
    }
    say("load at the end %s\n", loadText().c_str());
    if (report) {
        std::ostringstream out;
        out << "## The whole program against the library alone (" << started << ", load at the end "
            << loadText() << ")\n\n"
            << "Written by `program_live_bench` (bench/ProgramLiveBench.cpp): Tarvo's own live view page\n"
               "at 1920 x 1080 against `live_view_bench`'s case of the same cells, process plus X server\n"
               "per picture, "
            << runs << " interleaved runs.\n\n"
            << table << "\n"
            << memoryLine << "\n```\n"
            << bench::printed() << "```\n";
        if (!bench::writeReportSection(report, "program-vs-library", out.str()))
            std::fprintf(stderr, "could not write %s\n", report);
    }
    if (!made)
        return 2;
    return within && back ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // --program <windows> [seconds] | --memory | [seconds] [--runs n] [--no-memory] [--report file]
    if (argc > 2 && !std::strcmp(argv[1], "--program"))
        return runProgram(argc, argv, std::max(1, std::min(64, std::atoi(argv[2]))),
                          argc > 3 ? std::atof(argv[3]) : 4.0, false);
    if (argc > 1 && !std::strcmp(argv[1], "--memory"))
        return runProgram(argc, argv, 64, 0, true);
    double seconds = 4.0;
    int runs = 3;
    bool memory = true;
    const char* report = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--report") && i + 1 < argc)
            report = argv[++i];
        else if (!std::strcmp(argv[i], "--no-memory"))
            memory = false;
        else if (std::atof(argv[i]) > 0)
            seconds = std::atof(argv[i]);
    }
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 2;
    return compare(std::string(self, size_t(n)), seconds, runs, memory, report);
}
