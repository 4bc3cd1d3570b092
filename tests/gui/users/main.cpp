// The client settings page's and the users page's tests: the administrator logged in on the demo world, the
// logon entry kept under a temporary config home. "gui_users_test <Class>" runs one class.
#include "tests/support/PageTest.h"

#include <QDir>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    // The page reads and writes the desktop's autostart folder: never the real one.
    QTemporaryDir configHome(QDir::tempPath() + "/pelko-users-config-XXXXXX");
    if (!configHome.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    return pagetest::run(argc, argv, options);
}
