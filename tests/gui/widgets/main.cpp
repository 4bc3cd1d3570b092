// Runs every widget-kit test class in one process, in a fresh application directory that holds
// the sample skin under skin/default, which is where the kit looks by default.
#include "tests/gui/widgets/KitTest.h"
#include "tests/support/QtTestClasses.h"
#include "tools/screens/SampleSkin.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

namespace kittest {
std::vector<Factory>& registry()
{
    static std::vector<Factory> factories;
    return factories;
}

namespace {
QString g_skinDir;
}

QString skinDir()
{
    return g_skinDir;
}
} // namespace kittest

int main(int argc, char** argv)
{
    QTemporaryDir appDir(QDir::tempPath() + "/pelko-widgets-XXXXXX");
    if (!appDir.isValid())
        return 2;
    setenv("PELKO_APP_DIR", appDir.path().toLocal8Bit().constData(), 1);
    kittest::g_skinDir = appDir.path() + "/skin/default";
    if (!sampleskin::write(kittest::g_skinDir))
        return 3;

    QApplication app(argc, argv);
    // "gui_widgets_test TestDrawer [qtest options]" runs one class.
    return pelko::test::runQtTestClasses(argc, argv, kittest::registry(), {},
                                         pelko::test::WholeRun::InThisProcess) == 0
               ? 0
               : 1;
}
