#include "gui/app/AppVersionInfo.h"

#include "gui/app/AppDirectory.h"
#include "gui/app/AppLog.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/CrossThreadFence.h"
#include "gui/app/SettingsFile.h"

#include "PelkoClient.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

CAppVersionInfo* g_versionInfo = nullptr;
CAppVersionInfo::UpdateCheck g_updateCheck;

// The tick counter starts ten ticks short of a check: the first check comes about one second after
// start, later ones every 6001 ticks (about ten minutes).
std::atomic<int> g_tick{5990};
constexpr int kCheckTick = 6000;

} // namespace

CAppVersionInfo* CAppVersionInfo::instance()
{
    if (!g_versionInfo)
        g_versionInfo = new CAppVersionInfo;
    return g_versionInfo;
}

void CAppVersionInfo::releaseInstance()
{
    delete g_versionInfo;
    g_versionInfo = nullptr;
    g_updateCheck = UpdateCheck();
    g_tick = kCheckTick - 10;
}

void CAppVersionInfo::setUpdateCheck(UpdateCheck check)
{
    g_updateCheck = std::move(check);
}

QString CAppVersionInfo::updaterPath()
{
    return appDirectory() + QStringLiteral("/Lofter");
}

CAppVersionInfo::CAppVersionInfo()
{
    readVersionFile();
    // The update announcement is emitted on the check thread.
    CCrossThreadFence::install();
    m_threadEnd.watch(this);
    m_tickMs = waitMs(QStringLiteral("VersionTickMs"), 100);
    m_running = true;
    m_updateAvailable = false;
    start(QThread::InheritPriority);
}

CAppVersionInfo::~CAppVersionInfo()
{
    stopChecking();
}

void CAppVersionInfo::readVersionFile()
{
    const QString path = appDirectory() + QStringLiteral("/version.txt");
    m_versionFileExists = QFileInfo::exists(path);
    QSettings file(settingsFile(path), QSettings::IniFormat);
    m_local.versionText = file.value(QStringLiteral("info/version")).toString();
    const QStringList parts = m_local.versionText.split(QLatin1Char('.'));
    if (parts.size() > 4) {
        QString first = parts[0];
        if (first.startsWith(QLatin1Char('V')))
            first = first.mid(1);
        m_local.number[0] = first.toUInt();
        for (int i = 1; i < 5; ++i)
            m_local.number[i] = parts[i].toUInt();
    }
    m_local.releaseDate =
        QDateTime(QDate::fromString(file.value(QStringLiteral("info/releasedate")).toString(),
                                    QStringLiteral("yyyyMMdd")),
                  QTime(0, 0));
    m_local.email = file.value(QStringLiteral("info/email")).toString();
    m_local.homepage = file.value(QStringLiteral("info/homepage")).toString();
    m_local.whatsNew = file.value(QStringLiteral("info/whatsnew")).toString();
    m_local.appName = file.value(QStringLiteral("info/appname")).toString();
    m_updatable = file.value(QStringLiteral("info/updatable"), false).toBool();
}

sVersionRecord CAppVersionInfo::offeredVersion() const
{
    std::lock_guard<std::mutex> lock(m_offeredMutex);
    return m_offered;
}

bool CAppVersionInfo::checkUpdate()
{
    char info[PELKO_APP_UPDATE_INFO_SIZE];
    std::memset(info, 0, sizeof info);
    std::snprintf(info, 32, "%d.%d.%d.%d", int(m_local.number[0]) - 1, 20, int(m_local.number[2]),
                  int(m_local.number[3]));
    // The facade's wrapper is this very call; it is made here without the facade so that the
    // check thread never creates it.
    const bool available = g_updateCheck ? g_updateCheck(info) : Pelko_Client_CheckAppUpdate(info) > 0;
    m_updateAvailable = available;

    const QStringList parts = QString::fromLocal8Bit(info, int(strnlen(info, 32))).split(QLatin1Char('.'));
    sVersionRecord offered;
    offered.number[0] = m_local.number[0];
    offered.number[1] = 20;
    // An answer with fewer than four parts names no minor numbers: they read as 0.
    offered.number[2] = parts.size() > 2 ? parts[2].toUInt() : 0;
    offered.number[3] = parts.size() > 3 ? parts[3].toUInt() : 0;
    offered.downloadAddress = QString::fromLocal8Bit(info + 32, int(strnlen(info + 32, 128)));
    offered.whatsNew = QString::fromLocal8Bit(info + 160, int(strnlen(info + 160, 1024)));
    offered.versionText = QStringLiteral("V%1.%2.%3.%4")
                              .arg(offered.number[0])
                              .arg(offered.number[1])
                              .arg(offered.number[2])
                              .arg(offered.number[3]);
    {
        std::lock_guard<std::mutex> lock(m_offeredMutex);
        m_offered = offered;
    }
    // Counted once the offered record is there: whoever sees the count reads this check's record.
    ++m_checksRun;
    return available;
}

void CAppVersionInfo::run()
{
    // The thread sleeps in its own event loop; a timer brings each check. The tick count carries
    // over a stop and a restart, as the check's schedule does.
    const qint64 tickMs = std::max(1, m_tickMs.load());
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire a little early; a check is never due before its ticks have passed.
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer armed;
    const auto arm = [&] {
        const qint64 ticks = std::max(0, kCheckTick - g_tick.load());
        timer.start(int(std::min<qint64>(ticks * tickMs, std::numeric_limits<int>::max())));
        armed.start();
    };
    connect(&timer, &QTimer::timeout, [&] {
        if (!m_running.load()) {
            quit();
            return;
        }
        if (checkUpdate() && m_updatable) {
            CCrossThreadFence::Guard fence;
            emit appUpdated(true);
        }
        // The next check comes one tick later than a whole round of ticks after this one.
        g_tick = -1;
        arm();
    });
    arm();
    if (m_running.load())
        exec();
    if (timer.isActive())
        g_tick += int(std::min<qint64>(armed.elapsed() / tickMs, kCheckTick));
}

bool CAppVersionInfo::runUpdater()
{
    if (!m_updateAvailable.load())
        return false;
    qCDebug(lcTarvo) << "start run update";
    const QString dir = appDirectory();
    QDir(dir).mkpath(QStringLiteral("updates"));
    const sVersionRecord offered = offeredVersion();
    const QString appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const QStringList arguments{offered.downloadAddress, dir + QStringLiteral("/updates/"), appName, dir};
    const bool started = QProcess::startDetached(updaterPath(), arguments, dir);
    m_updateAvailable = false;
    m_running = false;
    quit();
    emit appUpdated(false);
    return started;
}

void CAppVersionInfo::startChecking()
{
    m_running = true;
    if (!isRunning()) {
        // A stopped check thread may still be inside Qt's end of it, which the restart reuses.
        m_threadEnd.take();
        m_tickMs = waitMs(QStringLiteral("VersionTickMs"), 100);
        start(QThread::InheritPriority);
    }
}

void CAppVersionInfo::stopChecking()
{
    m_running = false;
    quit();
    if (!wait(200)) {
        // A check still waiting on the network is left to end on its own rather than being
        // killed mid-call; the loop ends after it.
        wait();
    }
    m_threadEnd.take();
}
