/*
 * Turns three text files under /proc into label texts, keeping counters between readings because
 * both processor loads are differences. The constructor builds the labels, takes the first
 * baselines and starts a one-second timer; each tick runs refresh(), which reads, computes, moves
 * a baseline on when its reading succeeded, and sets the labels. The static readers and load rules
 * report failure as false or -1, so a bad reading travels to refresh() as a plain value and is
 * sorted out there.
 */
#include "gui/liveview/CSystemState.h"

#include "gui/app/AppVersionInfo.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QTimerEvent>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty array. The readers need no separate check for that:
// an empty text has no "cpu" field, no ')' and no VmRSS line, so each of them ends in its own
// failure return.
QByteArray readProcFile(const char* path)
{
    // /proc files report size 0: read until the end instead of by size.
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

CSystemState::CSystemState(QWidget* parent) : QWidget(parent)
{
    setFixedSize(210, 65);
    m_processLoad = new QLabel(this);
    m_systemLoad = new QLabel(this);
    m_memory = new QLabel(this);
    m_processCaption = new QLabel(
        CAppVersionInfo::instance()->localVersion().appName + QLatin1Char(' ') + tr("CPU State: "), this);
    auto* systemCaption = new QLabel(tr("ALL CPU State: "), this);
    auto* memoryCaption = new QLabel(tr("Memory State: "), this);

    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, Qt::black);
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::black);
    for (QLabel* label :
         {m_processCaption, m_processLoad, systemCaption, m_systemLoad, memoryCaption, m_memory}) {
        label->setPalette(palette);
        label->setFixedHeight(18);
    }
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    // Three rows of 18 fit the strip's 65 only with thin top and bottom margins.
    grid->setContentsMargins(grid->contentsMargins().left(), 4, grid->contentsMargins().right(), 4);
    grid->addWidget(m_processCaption, 0, 0);
    grid->addWidget(m_processLoad, 0, 1);
    grid->addWidget(systemCaption, 1, 0);
    grid->addWidget(m_systemLoad, 1, 1);
    grid->addWidget(memoryCaption, 2, 0);
    grid->addWidget(m_memory, 2, 1);

    // refresh() sets the real count before it divides by it; a count of 0 would make processLoad()
    // answer -1.
    m_processors = 0;
    m_lastTick.start();
    // The first reading measures from here, not from the process's start.
    m_previousProcessMs = std::max<int64_t>(0, readProcessMilliseconds());
    readSystemTimes(&m_previousSystem);
    m_timerId = startTimer(1000);
}

void CSystemState::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    refresh();
}

void CSystemState::refresh()
{
    // Asked again on each tick, since processors can go on or off line while the program runs.
    // sysconf gives -1 on failure, and the lower bound of 1 keeps the divisor valid.
    m_processors = std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN)));
    const int64_t elapsed = m_lastTick.restart();
    const int64_t processMs = readProcessMilliseconds();
    int process = -1;
    if (processMs >= 0) {
        process = processLoad(m_previousProcessMs, processMs, elapsed, m_processors);
        m_previousProcessMs = processMs;
    }

    int system = -1;
    SystemTimes now;
    // A failed reading leaves the old baseline in place. The next difference then spans both
    // intervals and is still a correct ratio, because busy and total time come from the same
    // counters.
    if (readSystemTimes(&now)) {
        system = systemLoad(m_previousSystem, now);
        m_previousSystem = now;
    }

    const QString memory = memoryText(readResidentKilobytes());
    // A load of -1 leaves the last good figure on its label, whereas a failed memory reading gives
    // an empty text that clears the memory label.
    if (process >= 0)
        m_processLoad->setText(loadText(process));
    if (system >= 0)
        m_systemLoad->setText(loadText(system));
    m_memory->setText(memory);
}

int CSystemState::processLoad(int64_t previousMs, int64_t currentMs, int64_t elapsedMs, int processors)
{
    if (elapsedMs <= 0 || processors <= 0)
        return -1;
    // Multiplying by 100 comes first because the divisions drop fractions. From 1000 to 1400 busy
    // ms in 1000 ms on 4 processors: 40000 / 1000 = 40, and 40 / 4 = 10 per cent.
    const int64_t load = (currentMs - previousMs) * 100 / elapsedMs / processors;
    if (load < 0)
        return -1;
    return load > 100 ? 0 : int(load);
}

int CSystemState::systemLoad(const SystemTimes& previous, const SystemTimes& current)
{
    // Counters that went backwards (a wrapped or reset reading) give no load.
    if (current.total < previous.total || current.idle < previous.idle)
        return -1;
    const uint64_t total = current.total - previous.total;
    const uint64_t idle = current.idle - previous.idle;
    if (total == 0 || idle > total)
        return -1;
    // With total up by 400 ticks and idle up by 300, this gives 100 * 100 / 400 = 25 per cent. The
    // checks above keep the unsigned subtraction from wrapping and the divisor from being 0.
    const uint64_t load = (total - idle) * 100 / total;
    return load > 100 ? -1 : int(load);
}

QString CSystemState::loadText(int load)
{
    return QStringLiteral("   %1%").arg(load);
}

QString CSystemState::memoryText(int64_t residentKilobytes)
{
    if (residentKilobytes < 0)
        return {};
    // 153600 kB becomes 150MB, and so does anything below 154624 kB.
    return QStringLiteral("   %1MB").arg(residentKilobytes * 1024 / 1048576);
}

bool CSystemState::readSystemTimes(SystemTimes* out)
{
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"; guest time is
    // already counted in user time, so the sum stops at steal.
    const QByteArray text = readProcFile("/proc/stat");
    const int end = text.indexOf('\n');
    const QList<QByteArray> fields = text.left(end < 0 ? text.size() : end).simplified().split(' ');
    // Five fields are the name, user, nice, system and idle. Counters missing after those stay 0
    // in values and add nothing to the sums.
    if (fields.size() < 5 || fields.at(0) != "cpu")
        return false;
    uint64_t values[8] = {};
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        bool ok = false;
        values[i - 1] = fields.at(i).toULongLong(&ok);
        if (!ok)
            return false;
    }
    // The result is written only after every field has parsed, so a failed call leaves the
    // caller's struct as it was.
    out->idle = values[3] + values[4];
    out->total = 0;
    for (uint64_t v : values)
        out->total += v;
    return true;
}

int64_t CSystemState::readProcessMilliseconds()
{
    // The command name (field 2) is in parentheses and may hold blanks: count from its end.
    const QByteArray text = readProcFile("/proc/self/stat");
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // Fields after the name start at 3 (state); utime and stime are fields 14 and 15.
    constexpr int kUtime = 14 - 3;
    constexpr int kStime = 15 - 3;
    if (fields.size() <= kStime)
        return -1;
    bool okUser = false, okSystem = false;
    const int64_t ticks = fields.at(kUtime).toLongLong(&okUser) + fields.at(kStime).toLongLong(&okSystem);
    const long hz = sysconf(_SC_CLK_TCK);
    if (!okUser || !okSystem || hz <= 0)
        return -1;
    // Ticks become milliseconds through the system's tick rate: 250 ticks at 100 per second are
    // 2500 ms.
    return ticks * 1000 / hz;
}

int64_t CSystemState::readResidentKilobytes()
{
    const QByteArray text = readProcFile("/proc/self/status");
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // The rest of the line is a number and its unit, so the first part is the figure. value(0)
        // yields an empty array if nothing follows the colon, which fails to parse and returns -1.
        const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
        bool ok = false;
        const int64_t kb = parts.value(0).toLongLong(&ok);
        return ok ? kb : -1;
    }
    return -1;
}
