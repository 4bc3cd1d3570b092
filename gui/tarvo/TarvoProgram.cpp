#include "gui/tarvo/TarvoProgram.h"

#include "gui/alarms/AlarmPages.h"
#include "gui/app/AppDirectory.h"
#include "gui/app/AutoCapture.h"
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/EndRequests.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/InstanceGuard.h"
#include "gui/app/ModelManager.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/SetAsideNames.h"
#include "gui/app/SettingsFile.h"
#include "gui/app/Skin.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/StoreNotice.h"
#include "gui/app/UnfinishedDownloads.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/DevicePages.h"
#include "gui/emap/CEMapWidget.h"
#include "gui/liveview/CAboutDialog.h"
#include "gui/liveview/CCaptureDialog.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CTourConfigWidget.h"
#include "gui/logs/CLogInfoWidget.h"
#include "gui/playback/CBackupWidget.h"
#include "gui/playback/CPlaybackWidget.h"
#include "gui/playback/CRecordSettings.h"
#include "gui/playback/recordplan/CRecordPlanWidget.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/shell/CWizardDlg.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/users/UserPages.h"
#include "gui/widgets/EnterPresses.h"
#include "gui/widgets/FancyMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "gui/widgets/WindowStacking.h"
#include "platform/backupfolder/RestoreJournal.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <cstring>
#include <memory>

namespace {

void step(const TarvoServices& services, const QString& name)
{
    if (services.trace)
        services.trace(name);
}

// What the notice has gathered of writes the folder did not keep (preview.xml, written as the
// program ends) goes out before the facade that carries it goes, and the program ends only once
// the toast has shown it its whole time: there is no later moment for the user to see it.
void tellWhatWasNotKept()
{
    if (!CStoreNotice::flush())
        return;
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    if (!toast)
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!toast->isVisible() && toast->waitingCount() == 0)
            loop.quit();
    });
    poll.start(20);
    // However many texts wait for their turn, the end is not held past their fades.
    QTimer::singleShot(toast->fadeAnimation()->duration() * (toast->waitingCount() + 2), &loop,
                       &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool userSetting(const QString& userDir, const QString& key)
{
    if (userDir.isEmpty())
        return false;
    QSettings settings(settingsFile(userDir + QStringLiteral("/config.ini")), QSettings::IniFormat);
    return settings.value(key, false).toBool();
}

// The desktop the window is centred on: the primary screen.
QSize desktopSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1920, 1080);
}

void connectKit()
{
    kit::setSkinPathProvider([] { return skinPath(); });
    kit::setSkinColorProvider([](int role) { return skinColor(role); });
    kit::setHasFrameProvider([] { return getHasFrame(); });
    // Every dialog and message box comes up in front of a window of the program.
    kit::keepDialogsWithTheirWindows();
    // Enter on a dialog's focused button presses that button, not the dialog's OK.
    kit::enterPressesTheFocusedButton();
    // Qt places menus and lists where the window manager really put each window.
    kit::keepWindowPlacesInStep();
    // Upgrade toasts name the device as the device list does.
    kit::setDeviceNameProvider([](long device) {
        Pelko_DeviceInfo info;
        initDeviceInfo(&info);
        if (CGlobalLogic::instance()->getDeviceInfo(device, &info) != 1)
            return QString();
        return QString::fromLocal8Bit(info.Name, int(strnlen(info.Name, sizeof info.Name)));
    });
}

// Dialogs a request to end finds open close as their own close button would close them (a
// bounded number: one that will not close stays).
void closeModalWindows()
{
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            return;
    }
}

} // namespace

// What the window reopening and the automatic tour may do with the main window's pages.
static PreviewPages previewPages(QWidget* mainWindow)
{
    PreviewPages pages;
    pages.hasPower = [](int id) { return CFuncWidgetManager::instance()->hasPower(id); };
    pages.selectPage = [mainWindow](int id) {
        if (auto* window = qobject_cast<CTarvoMainWidget*>(mainWindow))
            window->onSelectedFuction(id);
    };
    pages.setWindowMode = [](int id, int windowCount) {
        if (auto* page = qobject_cast<CRealPlayWidget*>(CFuncWidgetManager::instance()->existingWidget(id)))
            page->setWindowMode(windowCount);
    };
    pages.startTour = [](int id) {
        if (auto* page = qobject_cast<CRealPlayWidget*>(CFuncWidgetManager::instance()->existingWidget(id)))
            page->onTriggerFunction(2);
    };
    return pages;
}

void registerAreaPages()
{
    CRealPlayWidget::registerPages();
    registerTourConfigPage();
    CLogInfoWidget::registerPage();
    registerAlarmPages();
    registerUserPages();
    registerDevicePages();
    CDeviceConfigWidget::registerPage();
    CPlaybackWidget::registerPage();
    CRecordSettings::registerPage();
    CBackupWidget::registerPage();
    CRecordPlanWidget::registerPage();
    CDecCofingPanel::registerPage();
    CEMapWidget::registerPage();
}

TarvoServices defaultTarvoServices()
{
    TarvoServices services;
    services.createLogStore = [] { CSqlLogManager::instance(); };
    services.openLogStore = [] { CSqlLogManager::instance()->open(); };
    // Records come from library threads too: they go to a store that exists, never make one.
    services.addLog = [](const Pelko_LogInfo& record) {
        CSqlLogManager* store = CSqlLogManager::existingInstance();
        return store ? store->addLog(record) : -1;
    };
    services.releaseLogStore = [] { CSqlLogManager::releaseInstance(); };
    services.createModels = [] { CModelManager::instance(); };
    services.releaseModels = [] { CModelManager::releaseInstance(); };
    services.setSoundDir = [](const QString& dir) { CGlobalData::instance()->setSoundDir(dir); };
    // The saved views as the library has them now; the facade reads them again when the user's
    // data has been reloaded, so the list is whole whichever comes first.
    services.loadViewProjects = [] { CGlobalLogic::instance()->loadViewProjects(); };
    services.loadPreview = [](const QString& userDir, QWidget* mainWindow) {
        // The windows read wait for their devices: the facade reopens them as each comes online.
        CGlobalData* data = CGlobalData::instance();
        data->setResumePreview(true);
        loadPreview(userDir, previewPages(mainWindow));
        // A device that logged in before the list was read has told so already.
        QList<long> devices;
        for (const sMonitorInfo& m : data->getResumeList()) {
            if (!devices.contains(m.deviceID))
                devices << m.deviceID;
        }
        CGlobalLogic* logic = CGlobalLogic::instance();
        for (long device : devices) {
            Pelko_DeviceInfo info;
            std::memset(&info, 0, sizeof info);
            if (logic->getDeviceInfo(device, &info) > 0 && info.LoginHandle > 0)
                logic->resumeDevicePreview(device);
        }
    };
    services.savePreview = [](const QString& userDir) { savePreview(userDir); };
    services.autoStartTour = [](QWidget* mainWindow) { autoStartTour(previewPages(mainWindow)); };
    services.showWizard = [](QWidget* mainWindow) {
        auto* wizard = new CWizardDlg(mainWindow);
        if (auto* window = qobject_cast<CTarvoMainWidget*>(mainWindow))
            QObject::connect(wizard, &CWizardDlg::sig_action, window, &CTarvoMainWidget::onSelectedFuction);
        wizard->show();
    };
    services.connectAlarmTip = [](QWidget* tip) {
        if (auto* alarmTip = qobject_cast<CDesktopInfoTipWidget*>(tip))
            QObject::connect(CModelManager::instance(), &CModelManager::updateUnprocessedAlarmNum, alarmTip,
                             &CDesktopInfoTipWidget::onUpdateUnprocessedInfoNum);
    };
    services.autoCapture = [](bool on, int seconds) { CAutoCapture::instance()->onAutoCapture(on, seconds); };
    services.releaseAutoCapture = [] { CAutoCapture::releaseInstance(); };
    return services;
}

QString worldOption(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--world") && i + 1 < arguments.size())
            return QFileInfo(arguments[i + 1]).absoluteFilePath();
        if (a.startsWith(QLatin1String("--world=")))
            return QFileInfo(a.mid(8)).absoluteFilePath();
    }
    return {};
}

int runTarvo(QApplication& app, const QString& executablePath, const QString& applicationName,
             TarvoServices services)
{
    const QString appDir = appDirectory();
    app.setApplicationName(applicationName);

    // Translations; a missing file leaves its translator empty.
    const QString language = getLanguage();
    QTranslator translator, qtTranslator;
    if (translator.load(appDir + QStringLiteral("/translations/") + language + QStringLiteral(".qm")))
        app.installTranslator(&translator);
    if (qtTranslator.load(appDir + QStringLiteral("/translations/") + language + QStringLiteral("_Qt.qm")))
        app.installTranslator(&qtTranslator);
    // Only the source language has its own tones; another language (or a locale name such as
    // "en_US" or "C") hears those rather than nothing.
    QString soundDir = appDir + QStringLiteral("/sound/") + language + QStringLiteral("/");
    if (!QFileInfo(soundDir).isDir())
        soundDir = appDir + QStringLiteral("/sound/en_us/");
    if (services.setSoundDir)
        services.setSoundDir(soundDir);

    CInstanceGuard guard(applicationName);
    if (!guard.acquire()) {
        step(services, QStringLiteral("refused"));
        // An OK button: under X11 a box without one cannot be closed at all.
        QMessageBox box(
            QMessageBox::Information, QString(),
            QStringLiteral("%1 %2").arg(applicationName, QApplication::translate("main", "is running")),
            QMessageBox::Ok);
        box.setWindowIcon(QIcon(QStringLiteral("tarvo.png")));
        box.setObjectName(QStringLiteral("InstanceRunningBox"));
        box.exec();
        return 0;
    }
    step(services, QStringLiteral("single instance"));

    QCoreApplication::addLibraryPath(appDir + QStringLiteral("/plugins"));
    registerAreaPages();
    installSkin();
    connectKit();
    FancyMessageBox::instance();
    // No restore works on the users' folders while the program runs, and what a stopped one left is
    // finished or undone before anything of a user's is read.
    const std::unique_ptr<pelko::backupfolder::UsersFolderLock> usersFolderLock =
        CBackupWidget::holdUsersFolder(services.restoreWaitMs);
    if (!usersFolderLock) {
        step(services, QStringLiteral("restore under way"));
        return 0;
    }

    registerShellPages();
    CMainTabBar::setVersionSource(services.versionInfo ? services.versionInfo() : nullptr);
    CMainTabBar::setAboutBox([](QWidget* parent) {
        CAboutDialog about(parent);
        about.exec();
    });
    if (services.createModels)
        services.createModels();
    CGlobalLogic* logic = CGlobalLogic::instance();
    {
        // The facade starts with the program's own parts; start-up adds what it was given.
        CGlobalLogic::Hooks hooks = logic->hooks();
        if (services.addLog)
            hooks.addLog = services.addLog;
        if (services.releaseLogStore)
            hooks.releaseLogStore = services.releaseLogStore;
        hooks.postMessage = [](const QString& text) { postMessage(text); };
        hooks.soundDir = [soundDir] { return soundDir; };
        if (services.facadeHooks)
            services.facadeHooks(hooks);
        logic->setHooks(std::move(hooks));
    }
    // Removed devices leave no camera on the user's maps, also while the map page is not made.
    CEMapWidget::followDeviceRemovals();
    setProgramLogSink(services.addLog);
    step(services, QStringLiteral("library initialised"));

    // The store is there before the login, so the login's own record is kept.
    if (services.createLogStore)
        services.createLogStore();
    // A broken install is told where the user looks for what went wrong: one row a start.
    if (!skinProblem().isEmpty())
        queueProgramLog(programWarningRecord(skinProblem()));
    // A restore asked for in the last run, done or refused by the restore program, is told first.
    CBackupWidget::reportRestore(nullptr);
    // A backup stopped on its way (the program killed, the machine off) is told too.
    CBackupWidget::reportInterruptedBackup(nullptr);

    // A request to end from outside (a logout, a shutdown, Ctrl+C) is an ordinary end. While
    // logging in it ends as a cancelled login; while the main window runs, as its close button
    // does (the windows to reopen written, recordings stopped, the logout logged); once the end
    // has begun it changes nothing. What it cannot end in time, the bound ends.
    enum class Stage
    {
        LoggingIn,
        Opening,
        Running,
        Ending
    };
    Stage stage = Stage::LoggingIn;
    QPointer<CTarvoMainWidget> shownWindow;
    const auto endSession = [&shownWindow] {
        closeModalWindows();
        if (shownWindow)
            shownWindow->tabBar()->onClose();
        QApplication::closeAllWindows();
    };
    QObject endRequestScope;
    if (CEndRequests* ends = CEndRequests::instance()) {
        QObject::connect(ends, &CEndRequests::requested, &endRequestScope, [&](int signal) {
            step(services, QStringLiteral("asked to end (%1)").arg(signal));
            if (stage == Stage::LoggingIn) {
                closeModalWindows();
                QCoreApplication::exit(0);
            } else if (stage == Stage::Running) {
                endSession();
                // Every loop ends, a dialog's or a wait's too, and the program with 0: no restart.
                QCoreApplication::exit(0);
            }
            // Opening: start-up looks once the main window is up. Ending: already so.
        });
    }

    auto login = std::make_unique<CLoginDlg>();
    bool loggedIn = !CEndRequests::requestedSignal() && getAutoLogin() && login->onAccept();
    if (!loggedIn && !CEndRequests::requestedSignal())
        loggedIn = login->exec() == QDialog::Accepted;
    stage = Stage::Opening;

    int exitCode = 0;
    QString userDir;
    if (loggedIn && CEndRequests::requestedSignal()) {
        // Asked to end while the login went through: the session ends before any window opened,
        // and the windows the last run left to reopen are not written over.
        if (services.openLogStore)
            services.openLogStore();
        queueProgramLog(operationLogRecord(2));
        step(services, QStringLiteral("ended before the main window"));
    } else if (loggedIn) {
        step(services, QStringLiteral("logged in"));
        if (services.openLogStore)
            services.openLogStore();
        app.setQuitOnLastWindowClosed(true);
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QObject::connect(manager, &CFuncWidgetManager::closeAllWidget, &app, &QApplication::closeAllWindows);
        manager->setSnapshotViewer(std::make_unique<CCaptureViewer>());

        auto mainWindow = std::make_unique<CTarvoMainWidget>(
            nullptr, getHasFrame() ? Qt::WindowFlags() : Qt::WindowFlags(Qt::FramelessWindowHint), false);
        CTarvoMainWidget* window = mainWindow.get();
        kit::setMainWindowProvider([window] { return static_cast<QWidget*>(window); });
        logic->loadDevices();
        // The user's settings are in by now (the device list waits for their reload): what the
        // downloads of a run that ended without ending them left in the user's download folder
        // goes, each one told in the client log.
        clearUnfinishedDownloads(logic->getDownloadPath());
        // What removals of an earlier run set aside and left in the user folder and on the record
        // disks is settled before anything removes there again.
        {
            Pelko_UserInfo owner;
            std::memset(&owner, 0, sizeof owner);
            logic->getLoginedUser(&owner);
            Pelko_RecordSettings record;
            std::memset(&record, 0, sizeof record);
            QStringList disks;
            if (logic->getRecordSettings(&record) != 0) {
                for (int n = 0; n < record.DiskCount && n < PELKO_MAX_RECORD_DISKS; ++n)
                    disks << QString::fromLocal8Bit(record.Disks[n]);
            }
            settleSetAsideNamesAtStart(userFolder(QString::fromLocal8Bit(owner.Name)), disks);
        }
        if (services.loadViewProjects)
            services.loadViewProjects();
        window->setWindowTitle(applicationName);
        window->setMinimumSize(getMinimizeSize());
        const QSize size = getWindowSize();
        const QSize desktop = desktopSize();
        window->setGeometry((desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2,
                            size.width(), size.height());
        switch (getWindowStatus()) {
        case 2:
            window->showMaximized();
            break;
        case 1:
            window->showMinimized();
            break;
        default:
            window->show();
            break;
        }
        QObject::connect(manager, &CFuncWidgetManager::activated, window,
                         &CTarvoMainWidget::OnSystemTrayClicked);

        QWidget* tip = manager->getWidget(FuncWidget_DesktopTip);
        if (tip) {
            if (tip->metaObject()->indexOfSignal("showFunction(int)") >= 0)
                QObject::connect(tip, SIGNAL(showFunction(int)), window, SLOT(onSelectedFuction(int)));
            if (services.connectAlarmTip)
                services.connectAlarmTip(tip);
            QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), desktop);
            tip->move(alarmTipPlace(area, tip->size(), window->tabBar()));
            tip->show();
        }
        step(services, QStringLiteral("main window shown"));

        Pelko_UserInfo user;
        std::memset(&user, 0, sizeof user);
        logic->getLoginedUser(&user);
        userDir = userFolder(QString::fromLocal8Bit(user.Name));
        if (userSetting(userDir, QStringLiteral("Monitor/ResumePreview")) && services.loadPreview)
            services.loadPreview(userDir, window);
        if (QSettings(settingsFile(clientSettingsPath()), QSettings::IniFormat)
                .value(QStringLiteral("Gui/AutoStartTour"), false)
                .toBool() &&
            services.autoStartTour)
            services.autoStartTour(window);
        logic->enableAutoModDeviceIP(userSetting(userDir, QStringLiteral("System/automodifyip")) ? 1 : 0);
        if (getShowWizard() && user.AccountType == 0 && services.showWizard)
            services.showWizard(window);
        if (services.autoCapture)
            services.autoCapture(getAutoCapture(), getAutoCaptureTime());

        shownWindow = window;
        if (CEndRequests::requestedSignal()) {
            // Asked to end while the window opened: it closes before the loop would run.
            stage = Stage::Ending;
            endSession();
        } else {
            stage = Stage::Running;
            exitCode = app.exec();
            stage = Stage::Ending;
        }
        step(services, QStringLiteral("event loop ended %1").arg(exitCode));
        // Copies still under way (a backup, a map picture) end whole before the pages go.
        BackgroundTask::finishAll();

        if (CFuncWidgetManager* m = CFuncWidgetManager::existingInstance())
            delete m->existingWidget(FuncWidget_DesktopTip);
        kit::setMainWindowProvider({});
        mainWindow.reset();
        step(services, QStringLiteral("main window closed"));
        // The settings page may have changed it during the run: read it afresh.
        if (userSetting(userDir, QStringLiteral("Monitor/ResumePreview")) && services.savePreview) {
            services.savePreview(userDir);
            step(services, QStringLiteral("preview saved"));
        }
    } else {
        step(services, QStringLiteral("login cancelled"));
    }
    stage = Stage::Ending;

    if (services.releaseAutoCapture)
        services.releaseAutoCapture();
    // No search may still run when the library goes.
    if (CFuncWidgetManager* m = CFuncWidgetManager::existingInstance())
        m->waitSearchFinished();
    setProgramLogSink({});
    tellWhatWasNotKept();
    CGlobalLogic::releaseInstance();
    step(services, QStringLiteral("library released"));
    saveClientSettings();
    step(services, QStringLiteral("settings saved"));
    CFuncWidgetManager::releaseInstance();
    if (services.releaseModels)
        services.releaseModels();

    if (exitCode == 799) {
        // The next instance must find the guard free, or it would refuse itself.
        guard.release();
        const bool started = services.startDetached
                                 ? services.startDetached(executablePath, services.arguments)
                                 : QProcess::startDetached(executablePath, services.arguments);
        step(services, started ? QStringLiteral("restarted") : QStringLiteral("restart failed"));
    }
    login.reset();
    return 0;
}
