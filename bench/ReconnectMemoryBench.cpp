// Resident memory of the program across reconnects: the live-view page with 32 windows playing
// while both devices go offline and come back, cycle after cycle; the program reopens the windows
// itself. The memory after each cycle is read from VmRSS; the last cycle must end within 10 MB of
// where the first ended. Needs an X display (run under xvfb-run): the library draws into the
// page's native windows. Exit status 0 when the memory stays within the bound, 1 when it grows,
// 2 when the run could not be made.
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/reconnect_memory_bench [cycles] [--report file.md]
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
#include <cstdio>
#include <functional>

namespace {

constexpr int kDevices = 2;
constexpr int kChannels = 16;
constexpr int kWindows = kDevices * kChannels;
constexpr long kBoundKb = 10 * 1024;

long residentKb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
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

QByteArray worldJson()
{
    QByteArray json = R"({ "devices": [)";
    for (int id = 1; id <= kDevices; ++id)
        json += QStringLiteral(R"(%1{ "id": %2, "name": "Cycle%2", "address": "127.0.4.%2", "port": 34567,)"
                               R"( "analogChannels": %3, "users": [ { "name": "admin", "password": "" } ] })")
                    .arg(id > 1 ? "," : "")
                    .arg(id)
                    .arg(kChannels)
                    .toUtf8();
    return json + "] }";
}

} // namespace

int main(int argc, char** argv)
{
    int cycles = 10;
    QString reportPath;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--report") && i + 1 < argc)
            reportPath = QString::fromLocal8Bit(argv[++i]);
        else if (arg.toInt() > 0)
            cycles = arg.toInt();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "reconnect_memory_bench: no X display (run it under xvfb-run)\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QTemporaryDir appDir(QDir::tempPath() + QStringLiteral("/pelko-reconnect-bench-XXXXXX"));
    QFile world(appDir.filePath(QStringLiteral("world.json")));
    QFile config(appDir.filePath(QStringLiteral("config.ini")));
    if (!appDir.isValid() || !world.open(QIODevice::WriteOnly) || world.write(worldJson()) <= 0 ||
        !config.open(QIODevice::WriteOnly) ||
        config.write("[Secrets]\ndefaultAdminPassword=cycle-bench-5\n") <= 0)
        return 2;
    world.close();
    config.close();
    qputenv("PELKO_APP_DIR", appDir.path().toLocal8Bit());
    qputenv("PELKO_WORLD", world.fileName().toLocal8Bit());

    QApplication app(argc, argv);
    CSqlLogManager::instance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("cycle-bench-5"), 0, nullptr) != 1)
        return 2;
    CSqlLogManager::instance()->open();
    int connected = 0;
    QObject::connect(logic, &CGlobalLogic::deviceConnected, &app, [&connected] { ++connected; });
    const int group = logic->addGroup(QStringLiteral("Site"));
    QList<long> devices;
    for (int d = 1; d <= kDevices; ++d) {
        const QString address = QStringLiteral("127.0.4.%1").arg(d);
        devices << logic->addDevice(group, 0, address, 34567, QString(), QStringLiteral("admin"), QString(),
                                    address, 0);
    }
    auto* page = new CRealPlayWidget(nullptr, 0);
    page->setWindowFlags(Qt::FramelessWindowHint);
    page->setGeometry(0, 0, 1400, 900);
    page->show();
    page->setWindowMode(36);
    CVideoWnd* grid = page->display()->grid();
    auto playing = [&](bool want) {
        for (int w = 0; w < kWindows; ++w)
            if (grid->widgetByWnd(grid->wndAt(w))->isPlaying() != want)
                return false;
        return true;
    };
    const bool online = waitUntil([&] { return connected >= kDevices; }, 30000);
    if (!online) {
        std::fprintf(stderr, "reconnect_memory_bench: the devices did not come online\n");
        return 2;
    }
    for (int w = 0; w < kWindows; ++w)
        logic->startPreview(devices[w / kChannels], w % kChannels, w, 1);
    if (!waitUntil([&] { return playing(true); }, 60000)) {
        std::fprintf(stderr, "reconnect_memory_bench: %d windows did not start\n", kWindows);
        return 2;
    }

    QString lines;
    QTextStream out(&lines);
    const long before = residentKb();
    out << QStringLiteral("  %1 windows playing: resident %2 MB\n")
               .arg(kWindows)
               .arg(before / 1024.0, 0, 'f', 1);
    QList<long> after;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        for (int d = 1; d <= kDevices; ++d)
            devsim::World::instance().setOnline(d, false);
        const bool stopped = waitUntil([&] { return playing(false); }, 30000);
        for (int d = 1; d <= kDevices; ++d)
            devsim::World::instance().setOnline(d, true);
        const bool back = stopped && waitUntil([&] { return playing(true); }, 90000);
        // A few seconds of play, so that what a cycle leaves is read, not what it is still doing.
        waitUntil([] { return false; }, 3000);
        after << residentKb();
        out << QStringLiteral("  cycle %1: %2, resident %3 MB\n")
                   .arg(cycle, 2)
                   .arg(back ? QStringLiteral("all back") : QStringLiteral("NOT all back"))
                   .arg(after.last() / 1024.0, 0, 'f', 1);
        if (!back) {
            std::fputs(qPrintable(lines), stdout);
            std::fprintf(stderr, "reconnect_memory_bench: cycle %d: windows did not come back\n", cycle);
            return 2;
        }
    }
    const long growth = after.last() - after.first();
    const bool flat = growth <= kBoundKb;
    out << QStringLiteral("  last cycle against the first: %1%2 MB (bound 10 MB): %3\n")
               .arg(growth >= 0 ? "+" : "")
               .arg(growth / 1024.0, 0, 'f', 1)
               .arg(flat ? QStringLiteral("flat") : QStringLiteral("GROWS"));
    std::fputs(qPrintable(lines), stdout);

    if (!reportPath.isEmpty()) {
        QFile report(reportPath);
        if (report.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QTextStream r(&report);
            r << "\n## Reconnects: " << kWindows << " windows, " << cycles << " offline/online cycles ("
              << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm"))
              << " UTC)\n\n```\n"
              << lines << "```\n";
        }
    }
    for (int w = 0; w < kWindows; ++w)
        logic->stopPreviewByWnd(w);
    delete page;
    CGlobalLogic::releaseInstance();
    CModelManager::releaseInstance();
    CSqlLogManager::releaseInstance();
    return flat ? 0 : 1;
}
