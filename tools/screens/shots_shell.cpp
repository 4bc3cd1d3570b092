// Pictures of the program's shell on the demo world: the login dialog and the main window with
// its home page, drawn with the program's own default skin.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/widgets/KitEnvironment.h"
#include "tools/screens/SampleSkin.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <cstdlib>
#include <memory>

namespace {

bool copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

} // namespace

PELKO_SCREENS(shell)
{
    // The program's skin under a theme of its own, so the kit's sample skin stays for the others.
    const QString appDir = appDirectory();
    if (!copyTree(QStringLiteral(PELKO_SOURCE_SKIN_DIR) + QStringLiteral("/default"),
                  appDir + "/skin/tarvo")) {
        book.addImage("shell-missing-skin", "The program's skin could not be copied", QImage());
        return;
    }
    {
        QSettings settings(clientSettingsPath(), QSettings::IniFormat);
        settings.setValue("GUI/theme", "tarvo");
    }
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    loadClientSettings();
    installSkin();
    kit::setSkinPathProvider([] { return skinPath(); });
    kit::setSkinColorProvider([](int role) { return skinColor(role); });

    CGlobalLogic* logic = CGlobalLogic::instance();
    {
        CLoginDlg dialog;
        book.addWidget("shell-login", "Login dialog as it opens, the remembered user filled in", &dialog);
        dialog.passwordEdit()->setText("secret");
        dialog.userEdit()->setFocus();
        book.addWidget("shell-login-filled", "Login dialog with a password typed", &dialog);
    }
    {
        setLoginInfo("demo", QString(), 1);
        CLoginDlg dialog;
        book.addWidget("shell-login-cloud",
                       "Login dialog for a remembered cloud account: the register link shows", &dialog);
        setLoginInfo("admin", QString(), 0);
    }

    if (logic->userLogin("admin", "plume", 0, nullptr) == 1) {
        auto window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        window->resize(1080, 720);
        book.addWidget("shell-main-home", "Main window after the administrator's login: the home page",
                       window.get());
        window->onSelectedFuction(7);
        book.addWidget("shell-main-unbuilt", "Main window with the Playback tab, a page not in this build",
                       window.get());
        window->onSelectedFuction(0);
        window->close();
        window.reset();
        CFuncWidgetManager::releaseInstance();
        if (logic->addUser("guard", "guard1", 0x3FF) >= 1 &&
            logic->userLogin("guard", "guard1", 0, nullptr) == 1) {
            CTarvoMainWidget other(nullptr, Qt::FramelessWindowHint, false);
            other.resize(1080, 720);
            book.addWidget("shell-main-user", "Home page of an added user: no User Manager", &other);
            other.close();
        }
        CFuncWidgetManager::releaseInstance();
    } else {
        book.addImage("shell-login-failed", "The administrator's login failed", QImage());
    }
    CGlobalLogic::releaseInstance();

    // Back to the sample skin for the areas that come after.
    qApp->setStyleSheet(QString());
    kit::setSkinPathProvider({});
    kit::setSkinColorProvider(&sampleskin::skinColour);
}
