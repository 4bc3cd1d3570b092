// Resident memory of the program with the live-view page playing.
//
// Reconnects (the default): 32 windows (64 with --wide) play while their devices go offline and
// come back, cycle after cycle; the program reopens the windows itself. The memory after each
// cycle is read from VmRSS; the last cycle must end within 10 MB of where the first ended.
//
// Soak (--soak): 64 windows play steadily for PELKO_SOAK_SECONDS (600 unless set, or the number
// given); after the first minute the memory must stay within 10 MB of where that minute ended.
//
// Closing (--close): 64 windows play and then all close, twice; the memory once it has settled
// must be within 20 MB of what the program held before they first opened.
//
// --detail adds where the memory lies after each reading: by mapping (the main heap, the other
// heaps, stacks, shared memory, files) and per heap of the C library what it holds, what of it is
// free and its free top.
//
// Needs an X display (run under xvfb-run): the library draws into the page's native windows. Exit
// status 0 when the memory stays within the bound, 1 when it grows, 2 when the run could not be
// made.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/reconnect_memory_bench [cycles] [--wide]
//       [--soak [seconds]] [--close] [--detail] [--report file.md]
#include "bench/ReportSection.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "platform/devsim/DevSim.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr int kChannels = 16;
constexpr long kBoundKb = 10 * 1024;
constexpr long kClosedBoundKb = 20 * 1024;
constexpr int kSoakSampleMs = 10000;
constexpr int kSoakSettleMs = 60000;

bool g_detail = false; // --detail: where the memory lies after each reading

// A field of /proc/self/status in kB ("VmRSS:", "RssAnon:"), -1 when missing.
long statusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Page faults of the process so far: fresh memory touched (or memory handed back and touched again).
long pageFaults()
{
    struct rusage u = {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

long residentKb()
{
    return statusKb("VmRSS:");
}

// The resident memory by kind: the heaps and other private memory, mapped files (the libraries'
// pages touched), shared memory (the pictures' MIT-SHM segments).
QString kindsText()
{
    return QStringLiteral(" (anonymous %1, files %2, shared %3 MB)")
        .arg(statusKb("RssAnon:") / 1024.0, 0, 'f', 1)
        .arg(statusKb("RssFile:") / 1024.0, 0, 'f', 1)
        .arg(statusKb("RssShmem:") / 1024.0, 0, 'f', 1);
}

// The C heap: bytes handed out and not yet freed, and what the allocator holds from the system for
// them (its arenas and mapped blocks). The difference is freed memory it keeps.
struct HeapFigures
{
    double inUseMb;
    double heldMb;
};

HeapFigures heapFigures()
{
    const struct mallinfo2 m = mallinfo2();
    return {double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0),
            double(m.arena + m.hblkhd) / (1024.0 * 1024.0)};
}

// The player's hand-backs of the decode threads' heaps while windows play, looked up in the
// process (the library loads the player): the program has no link of its own to it.
QString trimText()
{
    using GetHeapTrims = int (*)(uint64_t*, int64_t*, int64_t*);
    const auto get = reinterpret_cast<GetHeapTrims>(dlsym(RTLD_DEFAULT, "PelkoPlayer_GetHeapTrims"));
    uint64_t count = 0;
    int64_t last = 0;
    int64_t longest = 0;
    if (!get || get(&count, &last, &longest) != 1)
        return QString();
    return QStringLiteral(", heap trims %1 (last %2 ms, longest %3 ms)")
        .arg(count)
        .arg(last / 1000.0, 0, 'f', 1)
        .arg(longest / 1000.0, 0, 'f', 1);
}

QString heapText()
{
    const HeapFigures h = heapFigures();
    return QStringLiteral("heap in use %1 MB, held %2 MB%3")
        .arg(h.inUseMb, 0, 'f', 1)
        .arg(h.heldMb, 0, 'f', 1)
        .arg(trimText());
}

// Where the resident memory lies, by mapping (/proc/self/smaps), with --detail: the main heap,
// the other heaps of the C library (one per group of threads, each mapped at a 64 MB boundary),
// thread stacks, other private memory, shared memory and files; and the heaps' count, what they
// hold from the system and what of it is free (malloc_info).
QString detailText()
{
    struct Kind
    {
        const char* name;
        long kb = 0;
        int maps = 0;
    };
    Kind kinds[] = {{"main heap"}, {"heaps"}, {"stacks"}, {"other private"}, {"shared"}, {"files"}};
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return QString();
    Kind* current = nullptr;
    for (QByteArray line = smaps.readLine(); !line.isEmpty(); line = smaps.readLine()) {
        if (line.startsWith("Rss:")) {
            if (current)
                current->kb += line.mid(4).trimmed().split(' ').value(0).toLong();
            continue;
        }
        // A mapping's first line: "start-end perms offset dev inode [path]".
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5 || !f.at(0).contains('-') || f.at(1).size() != 4)
            continue;
        const QByteArray path = f.size() > 5 ? f.at(5) : QByteArray();
        const QList<QByteArray> range = f.at(0).split('-');
        const quint64 start = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        const quint64 size = end - start;
        int k;
        if (path == "[heap]")
            k = 0;
        else if (path.startsWith("/memfd:") || path.startsWith("/SYSV") || path.startsWith("/dev/shm"))
            k = 4;
        else if (!path.isEmpty() && !path.startsWith('['))
            k = 5;
        else if (path.startsWith("[stack") || (size >= (8u << 20) && size <= (8u << 20) + (64u << 10)))
            k = 2;
        else if (path.isEmpty() && start % (64u << 20) == 0)
            k = 1;
        else
            k = 3;
        current = &kinds[k];
        ++current->maps;
    }
    QString text = QStringLiteral("      ");
    for (const Kind& kind : kinds)
        text += QStringLiteral("%1 %2 MB (%3), ")
                    .arg(QLatin1String(kind.name))
                    .arg(kind.kb / 1024.0, 0, 'f', 1)
                    .arg(kind.maps);
    // malloc_info: per heap, what it holds from the system and its free blocks.
    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (!out)
        return text;
    malloc_info(0, out);
    std::fclose(out);
    const QByteArray xml(buffer, int(length));
    std::free(buffer);
    int heaps = 0;
    double system = 0, free = 0, tops = 0, smalls = 0;
    QString each;
    int from = 0;
    for (;;) {
        const int heap = xml.indexOf("<heap nr=", from);
        if (heap < 0)
            break;
        const int endHeap = xml.indexOf("</heap>", heap);
        const QByteArray h = xml.mid(heap, endHeap - heap);
        from = endHeap;
        ++heaps;
        auto attr = [&h](const char* tag) {
            const int at = h.indexOf(tag);
            if (at < 0)
                return 0.0;
            const int size = h.indexOf("size=\"", at) + 6;
            return h.mid(size, h.indexOf('"', size) - size).toDouble();
        };
        const double held = attr("<system type=\"current\"");
        const double unused = attr("<total type=\"fast\"") + attr("<total type=\"rest\"");
        // The free blocks by size ("<size from= to= total= count=/>", "<unsorted .../>"); what
        // the totals hold beyond them is the heap's free top.
        double small = 0, binned = 0;
        for (int at = h.indexOf("<size from="); at >= 0; at = h.indexOf("<size from=", at + 1)) {
            const int fromAt = at + 12;
            const double lower = h.mid(fromAt, h.indexOf('"', fromAt) - fromAt).toDouble();
            const int totalAt = h.indexOf("total=\"", at) + 7;
            const double total = h.mid(totalAt, h.indexOf('"', totalAt) - totalAt).toDouble();
            binned += total;
            if (lower < 4096)
                small += total;
        }
        const int unsortedAt = h.indexOf("<unsorted ");
        if (unsortedAt >= 0) {
            const int totalAt = h.indexOf("total=\"", unsortedAt) + 7;
            binned += h.mid(totalAt, h.indexOf('"', totalAt) - totalAt).toDouble();
        }
        system += held;
        free += unused;
        tops += unused - binned;
        smalls += small;
        each += QStringLiteral(" %1/%2/%3")
                    .arg(held / 1048576.0, 0, 'f', 1)
                    .arg(unused / 1048576.0, 0, 'f', 1)
                    .arg((unused - binned) / 1048576.0, 0, 'f', 1);
    }
    // The databases' memory (the log's page cache among it), looked up in the process as the
    // player's figures are.
    using MemoryUsed = long long (*)();
    void* sqlite = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    const auto sqliteUsed =
        reinterpret_cast<MemoryUsed>(dlsym(sqlite ? sqlite : RTLD_DEFAULT, "sqlite3_memory_used"));
    if (sqlite)
        dlclose(sqlite);
    if (sqliteUsed)
        text += QStringLiteral("databases %1 MB, ").arg(double(sqliteUsed()) / 1048576.0, 0, 'f', 2);
    return text +
           QStringLiteral("\n      %1 heaps: held %2 MB, free in them %3 MB (tops %4, blocks under 4 KB "
                          "%5), threads %6; each held/free/top:%7")
               .arg(heaps)
               .arg(system / 1048576.0, 0, 'f', 1)
               .arg(free / 1048576.0, 0, 'f', 1)
               .arg(tops / 1048576.0, 0, 'f', 1)
               .arg(smalls / 1048576.0, 0, 'f', 1)
               .arg(statusKb("Threads:"))
               .arg(each);
}

// The machine's load when the figures were taken: other programs share the cores.
QString loadText()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

bool waitUntil(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

QByteArray worldJson(int devices)
{
    QByteArray json = R"({ "devices": [)";
    for (int id = 1; id <= devices; ++id)
        json += QStringLiteral(R"(%1{ "id": %2, "name": "Cycle%2", "address": "127.0.4.%2", "port": 34567,)"
                               R"( "analogChannels": %3, "users": [ { "name": "admin", "password": "" } ] })")
                    .arg(id > 1 ? "," : "")
                    .arg(id)
                    .arg(kChannels)
                    .toUtf8();
    return json + "] }";
}

QString megabytes(long kb)
{
    return QString::number(kb / 1024.0, 'f', 1);
}

// The program on a world of `devices` recorders of 16 channels, logged in, with the live-view page
// showing one window per channel.
class PlayingPage
{
public:
    explicit PlayingPage(int devices) : m_devices(devices) {}
    ~PlayingPage()
    {
        if (!m_page)
            return;
        closeWindows();
        delete m_page;
        CGlobalLogic::releaseInstance();
        CModelManager::releaseInstance();
        CSqlLogManager::releaseInstance();
    }

    int windows() const { return m_devices * kChannels; }

    void closeWindows() const
    {
        for (int w = 0; w < windows(); ++w)
            CGlobalLogic::instance()->stopPreviewByWnd(w);
    }

    // Writes the world, logs in and starts every window; false (with a line said) when it fails.
    bool start(const QTemporaryDir& appDir) { return connect(appDir) && play(); }

    // Writes the world, logs in and shows the page with its devices online, no window playing.
    bool connect(const QTemporaryDir& appDir)
    {
        QFile world(appDir.filePath(QStringLiteral("world.json")));
        QFile config(appDir.filePath(QStringLiteral("config.ini")));
        if (!world.open(QIODevice::WriteOnly) || world.write(worldJson(m_devices)) <= 0 ||
            !config.open(QIODevice::WriteOnly) ||
            config.write("[Secrets]\ndefaultAdminPassword=cycle-bench-5\n") <= 0)
            return false;
        world.close();
        config.close();
        qputenv("PELKO_APP_DIR", appDir.path().toLocal8Bit());
        qputenv("PELKO_WORLD", world.fileName().toLocal8Bit());

        CSqlLogManager::instance();
        CModelManager::instance();
        CGlobalLogic* logic = CGlobalLogic::instance();
        if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("cycle-bench-5"), 0, nullptr) != 1)
            return false;
        CSqlLogManager::instance()->open();
        int connected = 0;
        QObject context;
        QObject::connect(logic, &CGlobalLogic::deviceConnected, &context, [&connected] { ++connected; });
        const int group = logic->addGroup(QStringLiteral("Site"));
        for (int d = 1; d <= m_devices; ++d) {
            const QString address = QStringLiteral("127.0.4.%1").arg(d);
            m_ids << logic->addDevice(group, 0, address, 34567, QString(), QStringLiteral("admin"), QString(),
                                      address, 0);
        }
        m_page = new CRealPlayWidget(nullptr, 0);
        m_page->setWindowFlags(Qt::FramelessWindowHint);
        m_page->setGeometry(0, 0, 1400, 900);
        m_page->show();
        m_page->setWindowMode(windows() <= 36 ? 36 : 64);
        if (!waitUntil([&] { return connected >= m_devices; }, 30000)) {
            std::fprintf(stderr, "reconnect_memory_bench: the devices did not come online\n");
            return false;
        }
        return true;
    }

    // Starts every window and waits until all play.
    bool play()
    {
        for (int w = 0; w < windows(); ++w)
            CGlobalLogic::instance()->startPreview(m_ids[w / kChannels], w % kChannels, w, 1);
        if (!waitUntil([&] { return playing(true); }, 60000)) {
            std::fprintf(stderr, "reconnect_memory_bench: %d windows did not start\n", windows());
            return false;
        }
        return true;
    }

    // Whether every window plays (or every window stands still).
    bool playing(bool want) const
    {
        CVideoWnd* grid = m_page->display()->grid();
        for (int w = 0; w < windows(); ++w)
            if (grid->widgetByWnd(grid->wndAt(w))->isPlaying() != want)
                return false;
        return true;
    }

    void setOnline(bool online) const
    {
        for (int d = 1; d <= m_devices; ++d)
            devsim::World::instance().setOnline(d, online);
    }

private:
    int m_devices;
    QList<long> m_ids;
    CRealPlayWidget* m_page = nullptr;
};

// Each line to standard error as it comes, all of them kept for the report.
class Lines
{
public:
    void add(const QString& line)
    {
        m_text += line + QLatin1Char('\n');
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

bool runCycles(int cycles, int devices, Lines* out)
{
    QTemporaryDir appDir(QDir::tempPath() + QStringLiteral("/pelko-reconnect-bench-XXXXXX"));
    PlayingPage page(devices);
    if (!appDir.isValid() || !page.start(appDir))
        std::exit(2);
    out->add(QStringLiteral("  %1 windows playing: resident %2 MB, %3")
                 .arg(page.windows())
                 .arg(megabytes(residentKb()), heapText()));
    if (g_detail)
        out->add(detailText());
    QList<long> after;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        page.setOnline(false);
        const bool stopped = waitUntil([&] { return page.playing(false); }, 30000);
        page.setOnline(true);
        const bool back = stopped && waitUntil([&] { return page.playing(true); }, 90000);
        // A few seconds of play, so that what a cycle leaves is read, not what it is still doing.
        waitUntil([] { return false; }, 3000);
        after << residentKb();
        out->add(QStringLiteral("  cycle %1: %2, resident %3 MB, %4")
                     .arg(cycle, 2)
                     .arg(back ? QStringLiteral("all back") : QStringLiteral("NOT all back"))
                     .arg(megabytes(after.last()), heapText()));
        if (g_detail)
            out->add(detailText());
        if (!back) {
            std::fprintf(stderr, "reconnect_memory_bench: cycle %d: windows did not come back\n", cycle);
            std::exit(2);
        }
    }
    const long growth = after.last() - after.first();
    const bool flat = growth <= kBoundKb;
    out->add(QStringLiteral("  last cycle against the first: %1%2 MB (bound 10 MB): %3")
                 .arg(growth >= 0 ? "+" : "")
                 .arg(megabytes(growth))
                 .arg(flat ? QStringLiteral("flat") : QStringLiteral("GROWS")));
    return flat;
}

bool runSoak(int seconds, Lines* out)
{
    QTemporaryDir appDir(QDir::tempPath() + QStringLiteral("/pelko-soak-bench-XXXXXX"));
    PlayingPage page(4);
    if (!appDir.isValid() || !page.start(appDir))
        std::exit(2);
    QElapsedTimer clock;
    clock.start();
    out->add(QStringLiteral("  start   0 s: %1 windows playing, resident %2 MB, %3")
                 .arg(page.windows())
                 .arg(megabytes(residentKb()), heapText()));
    long settled = -1;
    long highest = 0;
    long lastFaults = pageFaults();
    bool allPlayed = true;
    for (qint64 next = kSoakSampleMs; next <= qint64(seconds) * 1000; next += kSoakSampleMs) {
        waitUntil([&] { return clock.elapsed() >= next; }, int(next - clock.elapsed()) + 1000);
        const long now = residentKb();
        const bool played = page.playing(true);
        allPlayed = allPlayed && played;
        if (next == kSoakSettleMs)
            settled = now;
        else if (next > kSoakSettleMs)
            highest = std::max(highest, now);
        const long faults = pageFaults();
        out->add(QStringLiteral("  %1 s: %2resident %3 MB, page faults %4/s, %5")
                     .arg(next / 1000, 5)
                     .arg(played ? QString() : QStringLiteral("NOT all playing, "))
                     .arg(megabytes(now))
                     .arg((faults - lastFaults) * 1000 / kSoakSampleMs)
                     .arg(heapText()));
        lastFaults = faults;
        if (g_detail)
            out->add(detailText());
    }
    if (settled < 0) {
        out->add(QStringLiteral("  shorter than the first minute: no verdict"));
        return allPlayed;
    }
    const long growth = std::max(highest, settled) - settled;
    const bool flat = growth <= kBoundKb && allPlayed;
    out->add(QStringLiteral("  after the first minute: highest %1 MB, +%2 MB over the minute's end (bound "
                            "10 MB): %3")
                 .arg(megabytes(std::max(highest, settled)), megabytes(growth))
                 .arg(flat ? QStringLiteral("flat") : QStringLiteral("GROWS")));
    return flat;
}

// Reads the resident memory every half second until two readings a second apart differ by less
// than 1 MB (the decode threads end a second after their last work, the last one handing the
// memory back), at most `deadlineMs`.
long settledResidentKb(int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    long previous = residentKb();
    long latest = previous;
    int steady = 0;
    while (clock.elapsed() < deadlineMs && steady < 2) {
        waitUntil([] { return false; }, 500);
        latest = residentKb();
        steady = std::labs(latest - previous) < 1024 ? steady + 1 : 0;
        previous = latest;
    }
    return latest;
}

bool runClose(Lines* out)
{
    QTemporaryDir appDir(QDir::tempPath() + QStringLiteral("/pelko-close-bench-XXXXXX"));
    PlayingPage page(4);
    if (!appDir.isValid() || !page.connect(appDir))
        std::exit(2);
    const long before = settledResidentKb(10000);
    out->add(QStringLiteral("  before opening: resident %1 MB%2, %3")
                 .arg(megabytes(before), kindsText(), heapText()));
    // Twice: what the first opening makes once for good (tables, caches, library pages) shows as
    // the first round's rest; a second round that leaves more would be memory kept per opening.
    long after = before;
    for (int round = 1; round <= 2; ++round) {
        if (!page.play())
            std::exit(2);
        waitUntil([] { return false; }, 3000);
        out->add(QStringLiteral("  round %1, %2 windows playing: resident %3 MB%4, %5")
                     .arg(round)
                     .arg(page.windows())
                     .arg(megabytes(residentKb()), kindsText(), heapText()));
        page.closeWindows();
        if (!waitUntil([&] { return page.playing(false); }, 30000)) {
            std::fprintf(stderr, "reconnect_memory_bench: the windows did not stop\n");
            std::exit(2);
        }
        after = settledResidentKb(15000);
        out->add(QStringLiteral("  round %1, all closed: resident %2 MB%3, %4")
                     .arg(round)
                     .arg(megabytes(after), kindsText(), heapText()));
    }
    const long left = after - before;
    const bool back = left <= kClosedBoundKb;
    out->add(QStringLiteral("  after closing against before opening: %1%2 MB (bound 20 MB): %3")
                 .arg(left >= 0 ? "+" : "")
                 .arg(megabytes(left))
                 .arg(back ? QStringLiteral("back") : QStringLiteral("KEPT")));
    return back;
}

// The run's own section of the report (`name`: reconnects, the soak or the closing), the others kept.
void writeReport(const QString& path, const QString& name, const QString& title, const QString& lines)
{
    if (path.isEmpty())
        return;
    QString section;
    QTextStream r(&section);
    r << "## " << title << " ("
      << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm")) << " UTC, load "
      << loadText() << ")\n\n```\n"
      << lines << "```\n";
    r.flush();
    if (!bench::writeReportSection(path.toStdString(), name.toStdString(), section.toStdString()))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = 10;
    int soakSeconds = 0;
    bool closing = false;
    bool wide = false; // reconnects of 64 windows instead of 32
    QString reportPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--report") && i + 1 < argc) {
            reportPath = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--wide")) {
            wide = true;
        } else if (arg == QLatin1String("--detail")) {
            g_detail = true;
        } else if (arg == QLatin1String("--close")) {
            closing = true;
        } else if (arg == QLatin1String("--soak")) {
            soakSeconds = qEnvironmentVariableIntValue("PELKO_SOAK_SECONDS");
            if (soakSeconds <= 0)
                soakSeconds = 600;
            if (i + 1 < argc && QByteArray(argv[i + 1]).toInt() > 0)
                soakSeconds = QByteArray(argv[++i]).toInt();
        } else if (arg.toInt() > 0) {
            cycles = arg.toInt();
        }
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "reconnect_memory_bench: no X display (run it under xvfb-run)\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    Lines lines;
    bool flat;
    QString title, name;
    if (closing) {
        flat = runClose(&lines);
        name = QStringLiteral("closing");
        title = QStringLiteral("Closing: 64 windows opened, then all closed, twice");
    } else if (soakSeconds > 0) {
        flat = runSoak(soakSeconds, &lines);
        name = QStringLiteral("program-soak");
        title = QStringLiteral("Soak of the program: 64 windows playing for %1 s").arg(soakSeconds);
    } else {
        flat = runCycles(cycles, wide ? 4 : 2, &lines);
        name = QStringLiteral("reconnects");
        title = QStringLiteral("Reconnects: %1 windows, %2 offline/online cycles")
                    .arg(wide ? 64 : 32)
                    .arg(cycles);
    }
    std::fputs(qPrintable(lines.text()), stdout);
    writeReport(reportPath, name, title, lines.text());
    return flat ? 0 : 1;
}
