// Pictures of the program's shell on the demo world: the login dialog, the main window with its
// home page, tab overflow and a torn-off window, the desktop alarm tip and the start-up wizard,
// drawn with the program's own default skin.
#include "gui/app/AppDirectory.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/logs/CLogInfoWidget.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/shell/CWizardDlg.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "tests/support/GuiTestTools.h"
#include "tools/screens/SampleSkin.h"
#include "tools/screens/ScreenBook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <cstdlib>
#include <memory>

namespace {

// The toast fully faded in and held there for a picture.
void holdToast()
{
    // The animation is paused before its time is moved to 1500 ms. If it kept running, the event
    // loop that turns while the picture is taken would carry the toast on towards its fade-out.
    FancyMessageBox* toast = FancyMessageBox::instance();
    toast->fadeAnimation()->pause();
    toast->fadeAnimation()->setCurrentTime(1500);
}

// Undoes holdToast. The toast is one shared object held in a paused animation, so without this it
// would still be there in the next picture of the whole screen.
void hideToast()
{
    FancyMessageBox* toast = FancyMessageBox::instance();
    toast->fadeAnimation()->stop();
    toast->hide();
}

// The main window centred on the screen as start-up places it, with what opens over it: a toast,
// the message box's dimmed backdrop, the strip's skin and overflow menus.
void screenShots(ScreenBook& book, CTarvoMainWidget* window)
{
    // The available area leaves out panels and docks, and its own origin is added back because it
    // need not be 0, 0. With 1920 x 1040 available at the origin and a window of 1080 x 720, the
    // window goes to (1920 - 1080) / 2 = 420 and (1040 - 720) / 2 = 160.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2,
                 area.y() + (area.height() - window->height()) / 2);
    // Pictures of the whole screen show what is really on it, so the window has to be shown,
    // active and settled before the first one.
    window->show();
    window->activateWindow();
    ScreenBook::settle();

    showMessage(QObject::tr("Save Config Success!"));
    holdToast();
    book.addScreen("shell-screen-toast",
                   "The whole screen: a toast centred near the bottom of the main window");
    hideToast();

    CMessageBox::setAnswerHook([&book](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        book.addScreen(
            "shell-screen-message-box",
            "The whole screen, no compositor: the question box over its parent, dimmed, not blacked out");
        // The click closes the box and lets question() return. Its answer is not used, so nothing
        // is restarted.
        box->textButtons().last()->click();
    });
    // The hook has to be set before this call, because the hook is where the box is handed over to
    // be pictured and answered.
    CMessageBox::question(window, QObject::tr("Prompt"),
                          QObject::tr("Do you want to restart this application immediately?"),
                          QObject::tr("Yes"), QObject::tr("No"));

    CMainTabBar* strip = window->tabBar();
    // The skin menu opens at the cursor, so the cursor is put over the window first, 160 from its
    // right edge and 30 down: at a width of 1080 that is x = 920. setPos wants screen coordinates,
    // hence mapToGlobal.
    QCursor::setPos(window->mapToGlobal(QPoint(window->width() - 160, 30)));
    strip->onSkin();
    book.addScreen("shell-screen-skin-menu",
                   "The whole screen: the skin menu open under the cursor, readable");
    // An open menu would lie over the pictures that follow.
    if (QMenu* menu = strip->skinMenu())
        menu->hide();
}

} // namespace

// The order matters throughout: the skin and settings are in place before any dialog is built, the
// login dialogs come before the first login, and each main window is gone before the widget
// manager is released. The last lines hand the kit back to the sample skin, whether or not the
// login worked.
PELKO_SCREENS(shell)
{
    // The program's skin under a theme of its own, so the kit's sample skin stays for the others.
    const QString appDir = appDirectory();
    // A failed copy ends the area with an empty image under a name that says why. This comes
    // before the theme, the environment and the kit's providers are touched, so there is nothing
    // to put back.
    if (!pelko::test::copyTree(QStringLiteral(PELKO_SKIN_DIR) + QStringLiteral("/default"),
                               appDir + "/skin/tarvo")) {
        book.addImage("shell-missing-skin", "The program's skin could not be copied", QImage());
        return;
    }
    {
        // The block makes the settings object go out of scope, which writes the theme to the file.
        // loadClientSettings below reads the settings and would otherwise risk missing it.
        QSettings settings(clientSettingsPath(), QSettings::IniFormat);
        settings.setValue("GUI/theme", "tarvo");
    }
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // The settings are loaded before the skin is installed, because the theme just written is what
    // selects it.
    loadClientSettings();
    installSkin();
    // The kit's widgets ask these two functions for their path and colours. They are set globally,
    // so the end of this area has to replace them again.
    kit::setSkinPathProvider([] { return skinPath(); });
    kit::setSkinColorProvider([](int role) { return skinColor(role); });

    CGlobalLogic* logic = CGlobalLogic::instance();
    {
        CLoginDlg dialog;
        book.addWidget("shell-login", "Login dialog as it opens, the remembered user filled in", &dialog);
        dialog.activateWindow();
        const QString remembered = dialog.userEdit()->text();
        // An empty user name makes the login refuse, which raises the toast for the next picture.
        // The remembered name is kept aside and put back afterwards.
        dialog.userEdit()->clear();
        dialog.loginButton()->click();
        // Held straight after the click, while the toast's animation is still under way.
        holdToast();
        book.addScreen("shell-screen-login",
                       "The whole screen at start: the login dialog centred, its refusal toast over it");
        hideToast();
        dialog.userEdit()->setText(remembered);
        dialog.passwordEdit()->setText("secret");
        dialog.userEdit()->setFocus();
        book.addWidget("shell-login-filled", "Login dialog with a password typed", &dialog);
    }
    {
        // The account is stored before the dialog is built, so that the dialog opens with it. The
        // last argument is 1 for the cloud account and 0 for the local administrator, who is put
        // back below.
        setLoginInfo("demo", QString(), 1);
        CLoginDlg dialog;
        book.addWidget("shell-login-cloud",
                       "Login dialog for a remembered cloud account: the register link shows", &dialog);
        setLoginInfo("admin", QString(), 0);
    }

    // Only a result of 1 counts as logged in. Anything else leads to the empty image in the else
    // branch, so a failed login is visible among the pictures.
    if (logic->userLogin("admin", "plume", 0, nullptr) == 1) {
        auto window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        window->resize(1080, 720);
        book.addWidget("shell-main-home", "Main window after the administrator's login: the home page",
                       window.get());
        screenShots(book, window.get());

        // Four pages on a strip 1000 wide: the oldest went into the overflow menu. The Log page is
        // the program's own, as the program registers it.
        CLogInfoWidget::registerPage();
        // Narrowing the window from 1080 to 1000 before the four pages are opened is what makes
        // the strip too short for all their tabs.
        window->resize(1000, 720);
        for (int id : {6, 7, 8, 9})
            window->onSelectedFuction(id);
        book.addWidget("shell-tabs-overflow",
                       "Strip 1000 wide with four pages open: the oldest tab overflowed, its button shows",
                       window.get());
        window->tabBar()->onShowHidenTab();
        if (QMenu* menu = window->tabBar()->overflowMenu()) {
            book.addWidget("shell-tabs-overflow-menu", "The overflow menu with the hidden tab", menu);
            book.addScreen("shell-screen-overflow-menu",
                           "The whole screen: the tab overflow menu open under its button, readable");
            menu->hide();
        }

        // The Log tab torn off: a window of its own with Home and that page.
        window->resize(1080, 720);
        // 9 is the Log page opened in the loop above. Without its tab there is nothing to tear
        // off, and both pictures are left out.
        if (CMainTab* tab = window->tabBar()->tab(9)) {
            // The tab's description is copied before removeTab, so the drop below does not depend
            // on the tab object still being there.
            const sTabInfo info = tab->tabInfo();
            window->tabBar()->removeTab(9, true);
            window->onDropWidget(info, 0);
            // Nothing else has been torn off in this area, so the first entry is the window just
            // dropped.
            const QList<QWidget*> torn = CFuncWidgetManager::instance()->dropWidgets();
            if (!torn.isEmpty()) {
                torn.first()->resize(800, 500);
                book.addWidget("shell-torn-off", "A torn-off window: its own Home tab and the Log page",
                               torn.first());
                book.addWidget("shell-main-after-tear-off", "The main window without the torn-off tab",
                               window.get());
            }
        }

        // The desktop alarm tip with alarms waiting and with none.
        registerShellPages();
        // The manager can only hand out page 34 once registerShellPages has run. The same widget
        // serves both pictures, first with 3 of 5 alarms waiting and then with 0 of 5, and is
        // deleted here afterwards.
        if (auto* tip = qobject_cast<CDesktopInfoTipWidget*>(CFuncWidgetManager::instance()->getWidget(34))) {
            tip->onUpdateUnprocessedInfoNum(5, 3);
            book.addWidget("shell-alarm-tip-3", "Desktop alarm tip: 3 of 5 alarms unprocessed, red, animated",
                           tip);
            tip->onUpdateUnprocessedInfoNum(5, 0);
            book.addWidget("shell-alarm-tip-0", "Desktop alarm tip: nothing unprocessed, black, still", tip);
            delete tip;
        }

        // The start-up wizard and its countdown.
        {
            // The wizard lives on the stack but has the main window as its parent, and a Qt parent
            // deletes its children. The inner block ends the wizard before window.reset(), which
            // keeps the window from deleting it.
            CWizardDlg wizard(window.get());
            book.addWidget("shell-wizard", "Start-up wizard after a local login", &wizard);
            wizard.waitingWidget()->startCountdown();
            book.addWidget("shell-wizard-countdown",
                           "The wizard's countdown before it adds the devices found", wizard.waitingWidget());
            // When the countdown runs out the wizard adds the devices it found, so it is stopped
            // as soon as the picture is taken.
            wizard.waitingWidget()->stopCountdown();
        }
        window->close();
        // The window is destroyed before the manager is released, and the next user starts with a
        // new manager instead of the administrator's pages.
        window.reset();
        CFuncWidgetManager::releaseInstance();
        // The user is added while the administrator is still logged in, and the login is tried
        // only if that worked. 0x3FF sets bits 0 to 9, so the user lacks bit 10, which the 0x7FF
        // further down includes.
        if (logic->addUser("guard", "guard1", 0x3FF) >= 1 &&
            logic->userLogin("guard", "guard1", 0, nullptr) == 1) {
            CTarvoMainWidget other(nullptr, Qt::FramelessWindowHint, false);
            other.resize(1080, 720);
            book.addWidget("shell-main-user", "Home page of an added user: no User Manager", &other);
            // The mask starts from the eleven bits of 0x7FF and clears the single
            // device-management bit, which is the difference the wizard's picture is about.
            if (logic->addUser("viewer", "viewer1", 0x7FF & ~(1 << Pelko_UserRight_DeviceManger)) >= 1 &&
                logic->userLogin("viewer", "viewer1", 0, nullptr) == 1) {
                // Built after the viewer's login, so it follows the viewer's rights. The window
                // behind it was built for the user before and serves here just as the parent.
                CWizardDlg wizard(&other);
                book.addWidget("shell-wizard-no-right",
                               "Wizard for a user without the device-management right: only the manual way",
                               &wizard);
            }
            other.close();
        }
        CFuncWidgetManager::releaseInstance();
    } else {
        book.addImage("shell-login-failed", "The administrator's login failed", QImage());
    }
    // The logic pointer must not be used beyond this point.
    CGlobalLogic::releaseInstance();

    // Back to the sample skin for the areas that come after.
    qApp->setStyleSheet(QString());
    // An empty function takes the program's path provider away, while the colours go back to the
    // sample skin's own function.
    kit::setSkinPathProvider({});
    kit::setSkinColorProvider(&sampleskin::skinColour);
}
