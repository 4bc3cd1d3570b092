// What the whole program costs when nothing happens: Tarvo as it runs (start-up, automatic login,
// main window, event loop, update checks, the library and four simulated own-protocol devices),
// with its devices online and no live window open. The CPU time of the whole process over the
// span, from /proc/self/stat, as a share of one core, and the busiest threads by name.
//
//   program_idle_bench [idle seconds]
#include "PelkoClient.h"
#include "bench/IdleMeter.h"
#include "bench/ProgramFiles.h"
#include "gui/app/AppVersionInfo.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/PasswordCipher.h"
#include "gui/tarvo/TarvoProgram.h"
#include "tests/support/GuiTestTools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using bench::writeFile;
using pelko::test::copyTree;

constexpr int kDevices = 4;
const char* const kAdminPassword = "idle-bench-7";

std::string world()
{
    std::string json = R"({ "devices": [)";
    for (int d = 1; d <= kDevices; ++d) {
        json += (d > 1 ? "," : "") + std::string(R"({ "id": )") + std::to_string(d) + R"(, "name": "Idle)" +
                std::to_string(d) + R"(", "address": "127.0.0.12)" + std::to_string(d) +
                R"(", "port": 34567, "analogChannels": 16, "streams": { "main": "sub-352x288.h264" }, )"
                R"("users": [ { "name": "admin", "password": "" } ] })";
    }
    return json + "] }";
}

int onlineDevices()
{
    int online = 0;
    Pelko_DeviceInfo device;
    for (int more = Pelko_Client_GetFirstDevice(&device, 0); more == 1;
         more = Pelko_Client_GetNextDevice(&device, 0))
        online += device.LoginResult == 1;
    return online;
}

bool mainWindowShown()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("CTarvoMainWidget"))
            return true;
    }
    return false;
}

// Drives the run from the program's own event loop: devices added once the library runs, the wait
// for them to come online, a settling second, the measured span, then the program's normal end.
class Driver : public QObject
{
public:
    explicit Driver(double seconds) : m_seconds(seconds)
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
    void step()
    {
        if (m_clock.elapsed() > 60000) {
            std::printf("program idle: the devices did not come online within 60 s\n");
            m_poll.stop();
            m_result = 1;
            qApp->exit(0);
            return;
        }
        if (!m_added) {
            // The main window shows once the automatic login is through.
            if (!mainWindowShown())
                return;
            for (int d = 1; d <= kDevices; ++d) {
                const std::string address = "127.0.0.12" + std::to_string(d);
                const std::string name = "Idle" + std::to_string(d);
                if (Pelko_Client_AddDeviceByIP(address.c_str(), 34567, "admin", "", 0, name.c_str(), 0) <=
                    0) {
                    std::printf("program idle: device %s was refused\n", address.c_str());
                    m_result = 1;
                }
            }
            m_added = true;
            return;
        }
        if (onlineDevices() < kDevices)
            return;
        // Nothing of the bench's own runs during the span.
        m_poll.stop();
        // The meter sleeps on a thread of its own, so the program's threads, the GUI thread among
        // them, run as they would.
        QTimer::singleShot(1000, this, [this] {
            m_meter = std::thread([this] {
                pelko::bench::IdleMeter().measure(m_seconds, "program", kDevices);
                QMetaObject::invokeMethod(
                    qApp, [] { qApp->exit(0); }, Qt::QueuedConnection);
            });
        });
    }

    double m_seconds;
    QTimer m_poll;
    QElapsedTimer m_clock;
    std::thread m_meter;
    bool m_added = false;
    int m_result = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-program-idle-XXXXXX");
    if (!appDir.isValid())
        return 2;
    const QString dir = appDir.path();
    setenv("PELKO_APP_DIR", dir.toLocal8Bit().constData(), 1);
    // The single-instance guard keeps its keys in the temporary folder: one of its own.
    QDir().mkpath(dir + "/tmp");
    setenv("TMPDIR", (dir + "/tmp").toLocal8Bit().constData(), 1);
    setenv("PELKO_WORLD", (dir + "/world.json").toLocal8Bit().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!copyTree(QStringLiteral(PELKO_SKIN_DIR), dir + "/skin") ||
        !writeFile(dir + "/world.json", QByteArray::fromStdString(world())) ||
        !writeFile(dir + "/config.ini",
                   QByteArray("[Secrets]\ndefaultAdminPassword=") + kAdminPassword + "\n"))
        return 3;

    QApplication app(argc, argv);
    registerAreaPages();
    setAutoLogin(true);
    setSavePassword(true);
    setLoginInfo(QStringLiteral("admin"), encryptPasswordText(QString::fromLatin1(kAdminPassword)), 0);

    Driver driver(seconds);
    TarvoServices services = defaultTarvoServices();
    services.versionInfo = [] { return static_cast<QObject*>(CAppVersionInfo::instance()); };
    runTarvo(app, QCoreApplication::applicationFilePath(), QStringLiteral("Tarvo"), std::move(services));
    CAppVersionInfo::instance()->stopChecking();
    return driver.result();
}
