// Tarvo: the program. Builds the application object, arms crash handling, names the device world
// when asked (--world <file>) and hands over to the start-up in TarvoProgram.
#include "gui/app/AppLog.h"
#include "gui/app/AppVersionInfo.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/CrashHandler.h"
#include "gui/app/EndRequests.h"
#include "gui/app/InstanceGuard.h"
#include "gui/tarvo/TarvoProgram.h"

#include <QApplication>
#include <QStringList>
#include <cstdlib>

int main(int argc, char** argv)
{
    // The command line as given, before the application object takes Qt's options out of it: a
    // restart hands it on whole.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    useProgramMessagePattern();
    QApplication app(argc, argv);
    const QString executable = QCoreApplication::applicationFilePath();
    const QString name = applicationNameFromPath(executable);
    installCrashHandler(defaultCrashReportSetup(executable, name));
    // A logout, a shutdown or Ctrl+C ends the program as its close does, within the bound.
    CEndRequests::arm(waitMs(QStringLiteral("endRequest"), 10000));
    // The stand-ins read the world when the library first starts them, which is after this.
    const QString world = worldOption(QCoreApplication::arguments());
    if (!world.isEmpty())
        setenv("PELKO_WORLD", world.toLocal8Bit().constData(), 1);
    TarvoServices services = defaultTarvoServices();
    services.arguments = arguments;
    services.versionInfo = [] { return static_cast<QObject*>(CAppVersionInfo::instance()); };
    const int result = runTarvo(app, executable, name, std::move(services));
    // The update checks end with the program, not during the process's own clean-up.
    CAppVersionInfo::instance()->stopChecking();
    return result;
}
