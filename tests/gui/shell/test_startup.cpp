// The program's start-up and shut-down, driven through runTarvo on the test's world: logging in
// through the dialog reaches the home page; closing ends in the fixed order; a second instance is
// refused before the library starts, a killed one refuses nobody; exit code 799 starts one new
// instance that finds the guard free, with the command line the program was started with; a
// restore that failed since the last run is told at the next start; a download's part file that a
// killed program left behind is removed at the next start.
#include "gui/app/BackgroundTask.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/InstanceGuard.h"
#include "gui/app/PasswordCipher.h"
#include "gui/app/ProgramLog.h"
#include "gui/app/SqlLogManager.h"
#include "gui/app/UnfinishedDownloads.h"
#include "gui/app/UserFolder.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/playback/BackupCopy.h"
#include "gui/playback/CBackupWidget.h"
#include "gui/shell/CHomeWidget.h"
#include "gui/shell/CLoginDlg.h"
#include "gui/shell/CMainTabBar.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/tarvo/TarvoProgram.h"
#include "gui/users/CSysBaseConfig.h"
#include "gui/users/CSystemConfigWidget.h"
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/Choosers.h"
#include "gui/widgets/KitEnvironment.h"
#include "platform/backupfolder/RestoreJournal.h"
#include "platform/devsim/DevSim.h"
#include "platform/fileguard/DownloadFolder.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/PausedRestore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

template <typename T> T* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// Runs then() once a visible top-level T exists; polls on the event loop that start-up runs. A
// poll for a window that may never show is given a scope: it ends with it, so it cannot fire into
// a later test with references to a finished one.
template <typename T> void whenShown(std::function<void(T*)> then, QObject* scope = nullptr)
{
    auto* timer = new QTimer(scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, then] {
        if (T* window = shownWindow<T>()) {
            timer->stop();
            timer->deleteLater();
            then(window);
        }
    });
    timer->start();
}

struct Run
{
    QStringList steps;
    QList<Pelko_LogInfo> rows;
    QStringList previewLoads, previewSaves;
    QList<QPair<QString, QStringList>> restarts;
    bool guardFreeAtRestart = false;
    bool modelsMade = false;

    TarvoServices services()
    {
        TarvoServices s;
        s.trace = [this](const QString& step) { steps << step; };
        s.addLog = [this](const Pelko_LogInfo& r) {
            rows << r;
            return 1;
        };
        s.createModels = [this] { modelsMade = true; };
        s.loadPreview = [this](const QString& dir, QWidget*) { previewLoads << dir; };
        s.savePreview = [this](const QString& dir) { previewSaves << dir; };
        s.startDetached = [this](const QString& program, const QStringList& args) {
            restarts << qMakePair(program, args);
            CInstanceGuard next(QStringLiteral("Tarvo"));
            guardFreeAtRestart = next.acquire();
            return true;
        };
        return s;
    }
    int logouts() const
    {
        int n = 0;
        for (const Pelko_LogInfo& r : rows)
            n += r.LogType == 0 && r.SubLogType == 2;
        return n;
    }
};

void setUserSetting(const QString& user, const QString& key, const QVariant& value)
{
    QSettings settings(userSettingsPath(user), QSettings::IniFormat);
    settings.setValue(key, value);
}

// The shell world with a four-channel recorder beside the door camera.
const char* const kHallWorld = R"({
  "settings": { "failDelayMs": 5, "lanSearchDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "Door", "vendor": 0, "loginType": 0, "address": "127.0.0.41", "port": 34567,
      "cloudSerial": "a3f1c0de11220041", "mac": "00:12:31:a0:00:41", "analogChannels": 2,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 2, "name": "Hall", "vendor": 0, "loginType": 0, "address": "127.0.0.42", "port": 34567,
      "cloudSerial": "a3f1c0de11220042", "mac": "00:12:31:a0:00:42", "analogChannels": 4,
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

CRealPlayWidget* livePage(int id)
{
    CFuncWidgetManager* manager = CFuncWidgetManager::existingInstance();
    return manager ? qobject_cast<CRealPlayWidget*>(manager->existingWidget(id)) : nullptr;
}

// The first live-view page shows the device's channels 0-3 in its four windows, all playing.
bool showsFourChannels(long device)
{
    CRealPlayWidget* page = livePage(FuncWidget_Monitor1);
    if (!page || page->getWindowMode() != 4)
        return false;
    for (int c = 0; c < 4; ++c) {
        long shown = 0;
        int channel = -1;
        if (page->display()->getWindowTag(c) != int(device | c << 24) ||
            Pelko_Client_GetWndChannelInfo(c, &shown, &channel) != 1 || shown != device || channel != c)
            return false;
    }
    return true;
}

// The home page's button of a function page.
QAbstractButton* homeButton(CTarvoMainWidget* window, int id)
{
    for (int group = 0; group < 3; ++group) {
        if (CButtonPanel* panel = window->homeWidget()->panel(group); panel && panel->button(id))
            return panel->button(id);
    }
    return nullptr;
}

void click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// The shipped translation, put in the application folder so the settings offer its language.
bool offerSimpChinese()
{
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/translations/");
    const QString target = appDirectory() + QStringLiteral("/translations/");
    QDir().mkpath(target);
    for (const QString& name : {QStringLiteral("SimpChinese.qm"), QStringLiteral("SimpChinese_Qt.qm")}) {
        QFile::remove(target + name);
        if (!QFile::copy(built + name, target + name))
            return false;
    }
    return true;
}

// The administrator's name and password typed into the login dialog and Login pressed; a password
// remembered by an earlier run of this process is typed over.
void typeTheAdministratorsLogin(CLoginDlg* dialog)
{
    dialog->userEdit()->clear();
    dialog->passwordEdit()->clear();
    QTest::keyClicks(dialog->userEdit(), QStringLiteral("admin"));
    QTest::keyClicks(dialog->passwordEdit(), QString::fromLatin1(shelltest::adminPassword()));
    QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

    // Runs the restore program as the backup page starts it, the program having ended: its exit code.
    static int restoreWithMovako(const QString& backup, const QString& user)
    {
        QProcess movako;
        movako.start(QStringLiteral(PELKO_MOVAKO_PATH), {backup, user});
        if (!movako.waitForFinished(60000))
            return -100;
        return movako.exitCode();
    }

    // Starts the program, leaves at the login, and gives the texts of the boxes shown meanwhile;
    // atLogin runs first at the login, restoreWaitMs bounds the wait for a restore under way, and
    // steps receives the steps of start-up.
    static QStringList boxesAtStart(std::function<void()> atLogin = {}, int restoreWaitMs = 60000,
                                    QStringList* steps = nullptr, QList<Pelko_LogInfo>* rows = nullptr)
    {
        QStringList told;
        CMessageBox::setAnswerHook([&told](CMessageBox* box) {
            told << box->textLabel()->text();
            QTest::mouseClick(box->textButtons().at(0), Qt::LeftButton);
        });
        Run run;
        QObject scope;
        whenShown<CLoginDlg>(
            [atLogin](CLoginDlg* dialog) {
                if (atLogin)
                    atLogin();
                QTest::mouseClick(dialog->exitButton(), Qt::LeftButton);
            },
            &scope);
        TarvoServices services = run.services();
        services.restoreWaitMs = restoreWaitMs;
        const int code =
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services);
        CMessageBox::setAnswerHook(nullptr);
        if (code != 0)
            told << QStringLiteral("exit code %1").arg(code);
        if (steps)
            *steps = run.steps;
        if (rows)
            *rows = run.rows;
        return told;
    }

    // What a restore left beside the users' folders: its journal and its folders.
    static QStringList restoreLeftovers()
    {
        return QDir(appDirectory() + QStringLiteral("/data/users"))
            .entryList({QStringLiteral(".*.restore-*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A user folder of the administrator's with its settings file, and a backup of another one.
    static void prepareRestore(const QString& backup, const QString& user)
    {
        QDir(user).removeRecursively();
        QVERIFY(QDir().mkpath(user));
        QFile::remove(CBackupWidget::restoreReportPath());
        QFile::remove(CBackupWidget::restoreDoneReportPath());
        for (const auto& [path, text] :
             {std::pair{user + QStringLiteral("/config.ini"), QByteArray("[Old]\n")},
              std::pair{backup + QStringLiteral("/config.ini"), QByteArray("[New]\n")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
    }

    // The administrator's user folder, which the restores below write.
    static QString adminFolder() { return appDirectory() + QStringLiteral("/data/users/admin"); }

    // A restore of backup into user (both prepared afresh) started and held at phase.
    static std::unique_ptr<PausedRestore> restoreHeldAt(const QString& backup, const QString& user,
                                                        const QString& phase, bool withoutExchange = false)
    {
        prepareRestore(backup, user);
        return std::make_unique<PausedRestore>(QStringLiteral(PELKO_MOVAKO_PATH), QStringList{backup, user},
                                               phase, withoutExchange);
    }

    static QByteArray settingsOf(const QString& user)
    {
        QFile file(user + QStringLiteral("/config.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void aKilledInstanceRefusesNobody()
    {
        QProcess tarvo;
        tarvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QVERIFY(tarvo.waitForStarted());
        // It holds the guard once its mark exists (looking does not take it).
        CInstanceGuard look(QStringLiteral("Tarvo"));
        QVERIFY(QTest::qWaitFor([&] { return look.anotherRuns(); }, 20000));
        {
            CInstanceGuard second(QStringLiteral("Tarvo"));
            QVERIFY(!second.acquire());
        }
        tarvo.kill(); // SIGKILL: nothing of its own clean-up runs
        QVERIFY(tarvo.waitForFinished());
        CInstanceGuard next(QStringLiteral("Tarvo"));
        QVERIFY(next.acquire());
    }

    // One program per user session: the mark of a session with another runtime directory (another
    // user, or a test run of its own) refuses nobody here, while this session's does.
    void anotherSessionsInstanceRefusesNobody()
    {
        const QByteArray own = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir otherSession;
        QVERIFY(otherSession.isValid());
        CInstanceGuard here(QStringLiteral("Tarvo"));
        QVERIFY(here.acquire());
        qputenv("XDG_RUNTIME_DIR", otherSession.path().toLocal8Bit());
        {
            CInstanceGuard there(QStringLiteral("Tarvo"));
            const bool taken = there.acquire();
            QVERIFY(taken);
        }
        if (own.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", own);
        CInstanceGuard again(QStringLiteral("Tarvo"));
        QVERIFY(!again.acquire());
    }

    void aSecondStartIsRefusedBeforeTheLibrary()
    {
        CInstanceGuard first(QStringLiteral("Tarvo"));
        QVERIFY(first.acquire());
        Run run;
        QString boxText;
        whenShown<QMessageBox>([&boxText](QMessageBox* box) {
            boxText = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                 0);
        QCOMPARE(boxText, QStringLiteral("Tarvo is running"));
        QCOMPARE(run.steps, QStringList{QStringLiteral("refused")});
        QVERIFY(!run.modelsMade);
        QVERIFY(first.held());
    }

    void loggingInThroughTheDialogReachesTheHomePage()
    {
        Run run;
        bool homeShown = false;
        whenShown<CLoginDlg>(typeTheAdministratorsLogin);
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            homeShown = window->currentPage() == window->homeWidget() &&
                        window->tabBar()->tabIds() == QList<int>{0} &&
                        window->windowTitle() == QStringLiteral("Tarvo");
            // The settings page would change this during the run; it decides at the end.
            setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), true);
            window->close();
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                 0);
        QVERIFY(homeShown);
        QVERIFY(run.modelsMade);
        const QStringList order = {
            QStringLiteral("single instance"),    QStringLiteral("library initialised"),
            QStringLiteral("logged in"),          QStringLiteral("main window shown"),
            QStringLiteral("event loop ended 0"), QStringLiteral("main window closed"),
            QStringLiteral("preview saved"),      QStringLiteral("library released"),
            QStringLiteral("settings saved")};
        QCOMPARE(run.steps, order);
        QCOMPARE(run.logouts(), 1);
        QVERIFY(run.previewLoads.isEmpty());
        QCOMPARE(run.previewSaves, QStringList{appDirectory() + QStringLiteral("/data/users/admin")});
        QVERIFY(run.restarts.isEmpty());
        // Nothing of the run is left behind for the next one.
        QVERIFY(!CFuncWidgetManager::existingInstance());
        CInstanceGuard next(QStringLiteral("Tarvo"));
        QVERIFY(next.acquire());
    }

    // A backup still copying when the program ends is completed before the program goes: the
    // backup page's copies run off the GUI thread, held here until the window has been closed.
    void aBackupUnderWayIsCompletedWhenTheProgramEnds()
    {
        Run run;
        QTemporaryDir target;
        QVERIFY(target.isValid());
        QSemaphore reached;
        QSemaphore released;
        BackgroundTask::setWorkHook([&] {
            reached.release();
            released.acquire();
        });
        kit::setChooserHook([&target](const kit::ChooserRequest&) { return target.path(); });
        std::thread letGo;
        bool held = false;
        whenShown<CLoginDlg>(typeTheAdministratorsLogin);
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            window->onSelectedFuction(FuncWidget_Backup);
            auto* page = qobject_cast<CBackupWidget*>(window->currentPage());
            // The page laid out, as the user sees it before clicking.
            if (page)
                (void)QTest::qWaitForWindowExposed(window);
            QTest::qWait(100);
            if (page && page->isVisible()) {
                QToolButton* browse = nullptr;
                QToolButton* backup = nullptr;
                for (QToolButton* b : page->backupPathEdit()->parentWidget()->findChildren<QToolButton*>()) {
                    const bool onRow = qAbs(b->geometry().center().y() -
                                            page->backupPathEdit()->geometry().center().y()) < 10;
                    if (onRow && b->text() == QStringLiteral("Browse"))
                        browse = b;
                    if (onRow && b->text() == QStringLiteral("Backup"))
                        backup = b;
                }
                if (browse && backup) {
                    QTest::mouseClick(browse, Qt::LeftButton);
                    QTest::mouseClick(backup, Qt::LeftButton);
                    held = reached.tryAcquire(1, 20000);
                }
            }
            // Let go only once the window is closing: the program's end awaits the copies.
            letGo = std::thread([&released] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                released.release();
            });
            window->close();
        });
        const int code =
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services());
        if (letGo.joinable())
            letGo.join();
        BackgroundTask::setWorkHook({});
        kit::setChooserHook({});
        QCOMPARE(code, 0);
        QVERIFY(held);
        QCOMPARE(BackgroundTask::runningCount(), 0);
        QFile marker(target.path() + QLatin1Char('/') + CBackupWidget::markerFileName());
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll().trimmed(), QByteArray("admin"));
        QVERIFY(QFileInfo(target.path() + QStringLiteral("/maps")).isDir());
    }

    // The program's own services: the log store keeps the session's records, and the windows of
    // the run are written for the next start.
    void theProgramsOwnPartsKeepTheSessionsRecords()
    {
        TarvoServices services = defaultTarvoServices();
        QStringList steps;
        services.trace = [&steps](const QString& step) { steps << step; };
        whenShown<CLoginDlg>(typeTheAdministratorsLogin);
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), true);
            window->close();
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services), 0);
        QVERIFY(steps.contains(QStringLiteral("preview saved")));
        QVERIFY(!CSqlLogManager::existingInstance()); // released with the facade

        const QString userDir = appDirectory() + QStringLiteral("/data/users/admin");
        QVERIFY(QFile::exists(userDir + QStringLiteral("/preview.xml")));
        int logouts = 0;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("startup-check"));
            db.setDatabaseName(userDir + QStringLiteral("/logs.db"));
            QVERIFY(db.open());
            QSqlQuery q(
                QStringLiteral("select count(*) from operateLogInfo where LogType=0 and SubLogType=2"), db);
            QVERIFY(q.next());
            logouts = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("startup-check"));
        QCOMPARE(logouts, 1);
    }

    void automaticLoginAndRestartOn799()
    {
        setAutoLogin(true);
        setSavePassword(true);
        setLoginInfo(QStringLiteral("admin"),
                     encryptPasswordText(QString::fromLatin1(shelltest::adminPassword())), 0);
        setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), true);
        Run run;
        bool dialogSeen = false;
        QObject dialogWatch;
        whenShown<CLoginDlg>([&](CLoginDlg*) { dialogSeen = true; }, &dialogWatch);
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget*) {
            setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), false);
            qApp->exit(799);
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                 0);
        setAutoLogin(false);
        QVERIFY(!dialogSeen);
        QCOMPARE(run.previewLoads, QStringList{appDirectory() + QStringLiteral("/data/users/admin")});
        QVERIFY(run.previewSaves.isEmpty());
        QCOMPARE(run.restarts.size(), 1);
        QCOMPARE(run.restarts[0].first, QStringLiteral("/opt/tarvo/Tarvo"));
        QCOMPARE(run.restarts[0].second, QStringList());
        QVERIFY(run.guardFreeAtRestart);
        QCOMPARE(run.steps.last(), QStringLiteral("restarted"));
    }

    // The user picks another language in the client settings and restarts: the new instance is a
    // real process, started with the command line this one had (the device world, Qt's options),
    // not the bare program path. Here the "program" records its command line and ends.
    void aLanguageChangeRestartsWithTheSameCommandLine()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString program = bin.path() + QStringLiteral("/Tarvo");
        const QString recorded = bin.path() + QStringLiteral("/restart-command-line.txt");
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(recorded) + ".part\"\n" +
                         "mv \"" + QFile::encodeName(recorded) + ".part\" \"" + QFile::encodeName(recorded) +
                         "\"\n");
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QVERIFY(offerSimpChinese());
        const QString before = getLanguage();
        shelltest::loginAdminAutomatically();

        QString question;
        QString chosen;
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            click(homeButton(window, FuncWidget_SystemConfig));
            auto* settings = qobject_cast<CSystemConfigWidget*>(window->currentPage());
            if (!settings) {
                window->close();
                return;
            }
            QComboBox* languages = settings->basicConfig()->languageBox();
            languages->setFocus();
            QTest::keyClick(languages, Qt::Key_Home);
            chosen = languages->currentData().toString();
            shelltest::answerNextBox(0, &question);
            // Apply ends the event loop with the restart code: clicked from inside the loop.
            QTimer::singleShot(0, settings, [settings] { click(settings->basicConfig()->applyButton()); });
        });
        TarvoServices services = defaultTarvoServices();
        const QStringList commandLine = {QStringLiteral("--world"),
                                         appDirectory() + QStringLiteral("/world.json"),
                                         QStringLiteral("-platform"), QStringLiteral("offscreen")};
        services.arguments = commandLine;
        QStringList steps;
        services.trace = [&steps](const QString& step) { steps << step; };
        QCOMPARE(runTarvo(*qApp, program, QStringLiteral("Tarvo"), std::move(services)), 0);
        setAutoLogin(false);
        const QString chosenLanguage = getLanguage();
        setLanguage(before);
        QCOMPARE(chosen, QStringLiteral("SimpChinese"));
        QCOMPARE(chosenLanguage, QStringLiteral("SimpChinese"));
        QCOMPARE(question, QStringLiteral("Do you want to restart this application immediately?"));
        QVERIFY(steps.contains(QStringLiteral("event loop ended 799")));
        QCOMPARE(steps.last(), QStringLiteral("restarted"));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(recorded); }, 20000));
        QFile file(recorded);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 commandLine);
    }

    // The restore program could not restore (the program that asked for it was still running
    // when it gave up): the next start says so, once, before the login.
    void aRestoreThatFailedIsToldAtTheNextStart()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        QVERIFY(QDir().mkpath(user));
        QProcess stillRunning;
        stillRunning.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        QVERIFY(stillRunning.waitForStarted());
        QProcess movako;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOVAKO_PROGRAM_PID"), QString::number(stillRunning.processId()));
        environment.insert(QStringLiteral("MOVAKO_WAIT_MS"), QStringLiteral("200"));
        movako.setProcessEnvironment(environment);
        movako.start(QStringLiteral(PELKO_MOVAKO_PATH), {backup.path(), user});
        QVERIFY(movako.waitForFinished(30000));
        stillRunning.kill();
        stillRunning.waitForFinished();
        QCOMPARE(movako.exitCode(), 1);
        QVERIFY(QFile::exists(CBackupWidget::restoreReportPath()));

        for (int start = 0; start < 2; ++start) {
            QString told;
            bool boxBeforeLogin = false;
            CMessageBox::setAnswerHook([&](CMessageBox* box) {
                CMessageBox::setAnswerHook(nullptr);
                told = box->textLabel()->text();
                boxBeforeLogin = shownWindow<CLoginDlg>() == nullptr;
                QTest::mouseClick(box->textButtons().at(0), Qt::LeftButton);
            });
            Run run;
            whenShown<CLoginDlg>(
                [](CLoginDlg* dialog) { QTest::mouseClick(dialog->exitButton(), Qt::LeftButton); });
            QCOMPARE(
                runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                0);
            CMessageBox::setAnswerHook(nullptr);
            if (start == 0) {
                QVERIFY2(told.contains(backup.path().toHtmlEscaped()), qPrintable(told));
                QVERIFY2(told.contains(QStringLiteral("the program did not end in time")), qPrintable(told));
                QVERIFY(boxBeforeLogin);
                QVERIFY(!QFile::exists(CBackupWidget::restoreReportPath()));
            } else {
                QVERIFY2(told.isEmpty(), qPrintable(told));
            }
        }
    }

    // What the restore program did is told at the next start: a refused backup changed nothing and
    // its refused file is named; a restore that was done says so. Each report is told once.
    void aRestoreIsToldAsDoneOrAsChangingNothing()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        QVERIFY(QDir().mkpath(user));
        QFile big(backup.path() + QStringLiteral("/config.ini"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(3 << 20));
        big.close();
        QCOMPARE(restoreWithMovako(backup.path(), user), 1);
        QStringList told = boxesAtStart();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("Nothing was changed")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("config.ini: larger than 1048576 bytes")),
                 qPrintable(told.first()));

        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        big.write("[Record]\n");
        big.close();
        QCOMPARE(restoreWithMovako(backup.path(), user), 0);
        told = boxesAtStart();
        QCOMPARE(told, QStringList{CMessageBox::richText(
                           QStringLiteral("The data were restored from the backup %1."), {backup.path()})});
        QVERIFY(boxesAtStart().isEmpty());
    }

    // A restore killed (kill -9) on its way is finished or undone at the next start, before the
    // login, and told as either; nothing of it stays beside the users' folders. Also where the file
    // system cannot swap two folders in one step and the kill comes between the two renames.
    void aRestoreKilledOnItsWayIsFinishedOrUndoneAndTold()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        const struct
        {
            const char* phase;
            bool withoutExchange;
            bool finished;
        } rows[] = {{"staged", false, false}, {"swapped", false, true}, {"aside", true, true}};
        for (const auto& row : rows) {
            const QByteArray what = QByteArray(row.phase) + (row.withoutExchange ? " without exchange" : "");
            prepareRestore(backup.path(), user);
            {
                PausedRestore restore(QStringLiteral(PELKO_MOVAKO_PATH), {backup.path(), user},
                                      QString::fromLatin1(row.phase), row.withoutExchange);
                QVERIFY2(restore.reached(), what.constData());
                QVERIFY2(restore.kill(), what.constData());
            }
            QVERIFY2(!restoreLeftovers().isEmpty(), what.constData());
            const QStringList told = boxesAtStart();
            QVERIFY2(told.size() == 1, qPrintable(what + ": " + told.join(QLatin1Char('|'))));
            if (row.finished) {
                QCOMPARE(told.first(),
                         CMessageBox::richText(QStringLiteral("The data were restored from the backup %1."),
                                               {backup.path()}));
                QCOMPARE(settingsOf(user), QByteArray("[New]\n"));
            } else {
                QVERIFY2(told.first().contains(QStringLiteral("the restore was stopped before it ended")),
                         qPrintable(told.first()));
                QVERIFY2(told.first().contains(QStringLiteral("Nothing was changed")),
                         qPrintable(told.first()));
                QCOMPARE(settingsOf(user), QByteArray("[Old]\n"));
            }
            QVERIFY2(restoreLeftovers().isEmpty(),
                     qPrintable(what + ": " + restoreLeftovers().join(QLatin1Char(' '))));
            QVERIFY(boxesAtStart().isEmpty());
        }
    }

    // The program and a restore never work on the users' folders at once: a start while a restore
    // builds the restored folder waits for it, and starts nothing of the program when it does not
    // end in time; a restore while the program runs changes nothing.
    void theProgramAndARestoreNeverWorkOnTheUsersFoldersAtOnce()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        {
            const std::unique_ptr<PausedRestore> restore =
                restoreHeldAt(backup.path(), user, QStringLiteral("staging"));
            QVERIFY(restore->reached());
            QStringList steps;
            const QStringList told = boxesAtStart({}, 200, &steps);
            QCOMPARE(told,
                     QStringList{QStringLiteral("A restore of the data is under way: start the program again "
                                                "once it has ended.")});
            QVERIFY2(steps.contains(QStringLiteral("restore under way")),
                     qPrintable(steps.join(QLatin1Char(','))));
            QVERIFY2(!steps.contains(QStringLiteral("library initialised")),
                     qPrintable(steps.join(QLatin1Char(','))));
            QCOMPARE(restore->resume(), 0);
        }
        QCOMPARE(settingsOf(user), QByteArray("[New]\n"));
        QCOMPARE(boxesAtStart(),
                 QStringList{CMessageBox::richText(
                     QStringLiteral("The data were restored from the backup %1."), {backup.path()})});

        prepareRestore(backup.path(), user);
        int restoreCode = -1;
        boxesAtStart([&] {
            QProcess movako;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MOVAKO_WAIT_MS"), QStringLiteral("300"));
            movako.setProcessEnvironment(environment);
            movako.start(QStringLiteral(PELKO_MOVAKO_PATH), {backup.path(), user});
            restoreCode = movako.waitForFinished(30000) ? movako.exitCode() : -100;
        });
        QCOMPARE(restoreCode, 1);
        QCOMPARE(settingsOf(user), QByteArray("[Old]\n"));
        QVERIFY(restoreLeftovers().isEmpty());
        QFile::remove(CBackupWidget::restoreReportPath());
    }

    // Where the file system cannot swap two folders in one step, a restore whose user folder can be
    // neither restored nor put back (the users' folders turned read-only between the two renames)
    // is told as a failure that says where the data are, never as changing nothing; once the
    // folders can be written again the next start finishes it.
    void aRestoreThatCanBeNeitherFinishedNorUndoneIsToldAsAFailure()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString users = appDirectory() + QStringLiteral("/data/users");
        const QString user = users + QStringLiteral("/admin");
        prepareRestore(backup.path(), user);
        {
            PausedRestore restore(QStringLiteral(PELKO_MOVAKO_PATH), {backup.path(), user},
                                  QStringLiteral("aside"), true);
            QVERIFY(restore.reached());
            FaultyFolder readOnly(users, FaultyFolder::Kind::ReadOnly);
            QVERIFY(readOnly.mounted() && readOnly.failing());
            QCOMPARE(restore.resume(), 1);
            QFile report(CBackupWidget::restoreReportPath());
            QVERIFY(report.open(QIODevice::ReadOnly));
            QCOMPARE(report.readAll().split('\n').value(2), QByteArray("not undone"));
            report.close();
            for (int start = 0; start < 2; ++start) {
                const QStringList told = boxesAtStart();
                const QStringList aboutRestore = told.filter(backup.path().toHtmlEscaped());
                QVERIFY2(aboutRestore.size() == 1, qPrintable(told.join(QLatin1Char('|'))));
                QVERIFY2(!aboutRestore.first().contains(QStringLiteral("Nothing was changed")),
                         qPrintable(aboutRestore.first()));
                QVERIFY2(aboutRestore.first().contains(QStringLiteral("could not be put back")),
                         qPrintable(aboutRestore.first()));
                QVERIFY2(
                    aboutRestore.first().contains(QStringLiteral(".admin.restore-%1-old").arg(restore.pid())),
                    qPrintable(aboutRestore.first()));
            }
        }
        QCOMPARE(boxesAtStart(),
                 QStringList{CMessageBox::richText(
                     QStringLiteral("The data were restored from the backup %1."), {backup.path()})});
        QCOMPARE(settingsOf(user), QByteArray("[New]\n"));
        QVERIFY(restoreLeftovers().isEmpty());
    }

    // A backup stopped on its way (the program killed while it copied) is told at the next start,
    // with the backup its folder holds whole: the earlier one before the new one was in place, the
    // new one after.
    void aBackupStoppedOnItsWayIsToldAtTheNextStart()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString user = adminFolder();
        QVERIFY(QDir().mkpath(user));
        QFile settings(user + QStringLiteral("/config.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Old]\n");
        settings.close();
        QVERIFY(
            backupcopy::writeBackup(QStringLiteral("admin"), user, folder.path(), QStringLiteral("earlier"))
                .whole());
        for (const bool inPlace : {false, true}) {
            QVERIFY(CBackupWidget::noteBackupUnderWay(folder.path(), QStringLiteral("admin"),
                                                      QStringLiteral("next")));
            if (inPlace)
                QVERIFY(backupcopy::writeBackup(QStringLiteral("admin"), user, folder.path(),
                                                QStringLiteral("next"))
                            .whole());
            const QStringList told = boxesAtStart();
            QVERIFY2(told.size() == 1, qPrintable(told.join('|')));
            QVERIFY2(told.first().contains(folder.path().toHtmlEscaped()), qPrintable(told.first()));
            QVERIFY2(told.first().contains(inPlace ? QStringLiteral("holds the new backup")
                                                   : QStringLiteral("holds the backup it held before")),
                     qPrintable(told.first()));
            QVERIFY(boxesAtStart().isEmpty());
        }
    }

    // The restore program run as the backup page starts it, after the note the page leaves, under
    // strace with the given arguments (a fault, a kill at a call): its exit as QProcess tells it.
    static QProcess::ExitStatus restoreUnderStrace(const QString& backup, const QString& user,
                                                   const QStringList& straceArguments)
    {
        const std::string appDir = QFile::encodeName(appDirectory()).toStdString();
        if (!pelko::backupfolder::writeAskedNote(appDir, QFile::encodeName(backup).toStdString(),
                                                 QFile::encodeName(user).toStdString()))
            return QProcess::CrashExit;
        QProcess movako;
        movako.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        movako.start(QStringLiteral("strace"),
                     QStringList{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null")} +
                         straceArguments + QStringList{QStringLiteral(PELKO_MOVAKO_PATH), backup, user});
        if (!movako.waitForFinished(60000))
            return QProcess::CrashExit;
        return movako.exitStatus() == QProcess::NormalExit && movako.exitCode() == 0 ? QProcess::NormalExit
                                                                                     : QProcess::CrashExit;
    }

    // A restore killed in its first steps (its arguments written, the backup checked, its journal
    // written and flushed) is told at the next start as changing nothing, and nothing of it stays.
    void aRestoreKilledInItsFirstStepsIsToldAtTheNextStart()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        const QString arguments =
            QFileInfo(QStringLiteral(PELKO_MOVAKO_PATH)).absolutePath() + QStringLiteral("/movako-args.txt");
        const auto killAt = [](const QString& call, int when, const QString& path = {}) {
            QStringList options;
            if (!path.isEmpty())
                options << QStringLiteral("-P") << path;
            return options +
                   QStringList{QStringLiteral("-e"), QStringLiteral("trace=") + call, QStringLiteral("-e"),
                               QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call).arg(when)};
        };
        const struct
        {
            const char* what;
            QStringList strace;
        } rows[] = {
            {"at its arguments file", killAt(QStringLiteral("openat"), 1, arguments)},
            {"during the backup checks", killAt(QStringLiteral("openat"), 1, backup.path() + "/config.ini")},
            {"at the journal's flush", killAt(QStringLiteral("fsync"), 1)},
            {"at the journal's rename", killAt(QStringLiteral("rename"), 1)},
            {"at the flush of the journal's folder", killAt(QStringLiteral("fsync"), 2)},
        };
        for (const auto& row : rows) {
            prepareRestore(backup.path(), user);
            QCOMPARE(restoreUnderStrace(backup.path(), user, row.strace), QProcess::CrashExit);
            const QStringList told = boxesAtStart();
            QVERIFY2(told.size() == 1, qPrintable(QString::fromLatin1(row.what) + ": " + told.join('|')));
            QVERIFY2(told.first().contains(backup.path().toHtmlEscaped()), qPrintable(told.first()));
            QVERIFY2(told.first().contains(QStringLiteral("Nothing was changed")), qPrintable(told.first()));
            QCOMPARE(settingsOf(user), QByteArray("[Old]\n"));
            QVERIFY2(restoreLeftovers().isEmpty(),
                     qPrintable(row.what + (": " + restoreLeftovers().join(' '))));
            QVERIFY2(boxesAtStart().isEmpty(), row.what);
        }
    }

    // A restore that could not write its report (the disk full under the report) is told at the
    // next start all the same; so is each of two restores that one start settles.
    void everyRestoreIsTold()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString users = appDirectory() + QStringLiteral("/data/users");
        const QString admin = users + QStringLiteral("/admin");
        const QString ann = users + QStringLiteral("/ann");
        prepareRestore(backup.path(), admin);
        QFile big(backup.path() + QStringLiteral("/config.ini"));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(3 << 20));
        big.close();
        QCOMPARE(restoreUnderStrace(backup.path(), admin,
                                    {QStringLiteral("-P"),
                                     CBackupWidget::restoreReportPath() + QStringLiteral(".part"),
                                     QStringLiteral("-e"), QStringLiteral("trace=openat"),
                                     QStringLiteral("-e"), QStringLiteral("inject=openat:error=ENOSPC")}),
                 QProcess::CrashExit);
        QVERIFY(!QFile::exists(CBackupWidget::restoreReportPath()));
        QStringList told = boxesAtStart();
        QVERIFY2(told.size() == 1, qPrintable(told.join('|')));
        QVERIFY2(told.first().contains(backup.path().toHtmlEscaped()), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("Nothing was changed")), qPrintable(told.first()));
        QVERIFY(boxesAtStart().isEmpty());

        // Two restores stopped, one before its swap (ann's), one after (the administrator's).
        prepareRestore(backup.path(), ann);
        prepareRestore(backup.path(), admin);
        for (const auto& [user, phase] :
             {std::pair{ann, QStringLiteral("staged")}, std::pair{admin, QStringLiteral("swapped")}}) {
            PausedRestore restore(QStringLiteral(PELKO_MOVAKO_PATH), {backup.path(), user}, phase, false);
            QVERIFY(restore.reached());
            QVERIFY(restore.kill());
        }
        told = boxesAtStart();
        QVERIFY2(told.size() == 2, qPrintable(told.join('|')));
        QVERIFY2(told.filter(QStringLiteral("the restore was stopped before it ended")).size() == 1,
                 qPrintable(told.join('|')));
        QVERIFY2(told.contains(CMessageBox::richText(
                     QStringLiteral("The data were restored from the backup %1."), {backup.path()})),
                 qPrintable(told.join('|')));
        QCOMPARE(settingsOf(admin), QByteArray("[New]\n"));
        QCOMPARE(settingsOf(ann), QByteArray("[Old]\n"));
        QVERIFY(restoreLeftovers().isEmpty());
        QVERIFY(boxesAtStart().isEmpty());
    }

    // A restore done whose report says more (the old user folder could not be removed: a file system
    // was bound into it while the restore worked, so the earlier data, passwords and all, still lie
    // there) shows every line of its report in its box, and writes each where the user looks for
    // what went wrong.
    void aRestoreReportShowsEveryLineItHolds()
    {
        QTemporaryDir backup;
        QTemporaryDir elsewhere;
        QVERIFY(backup.isValid() && elsewhere.isValid());
        const QString user = adminFolder();
        QString old;
        {
            const std::unique_ptr<PausedRestore> restore =
                restoreHeldAt(backup.path(), user, QStringLiteral("swapped"));
            QVERIFY(restore->reached());
            old = QFile::decodeName(
                pelko::backupfolder::stagePath(QFile::encodeName(user).toStdString(), long(restore->pid()))
                    .c_str());
            QVERIFY(QDir().mkpath(old + QStringLiteral("/records")));
            QVERIFY2(::mount(QFile::encodeName(elsewhere.path()).constData(),
                             QFile::encodeName(old + QStringLiteral("/records")).constData(), nullptr,
                             MS_BIND, nullptr) == 0,
                     std::strerror(errno));
            QCOMPARE(restore->resume(), 0);
        }
        QList<Pelko_LogInfo> rows;
        const QStringList told = boxesAtStart({}, 60000, nullptr, &rows);
        ::umount2(QFile::encodeName(old + QStringLiteral("/records")).constData(), MNT_DETACH);
        QDir(old).removeRecursively();
        QCOMPARE(settingsOf(user), QByteArray("[New]\n"));
        QVERIFY2(told.size() == 1, qPrintable(told.join('|')));
        QVERIFY2(told.first().startsWith(CMessageBox::richText(
                     QStringLiteral("The data were restored from the backup %1."), {backup.path()})),
                 qPrintable(told.first()));
        const QString left = QDir::toNativeSeparators(old) + QStringLiteral(" could not be removed");
        QVERIFY2(told.first().contains(left.toHtmlEscaped()), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("a file system is mounted")), qPrintable(told.first()));
        bool logged = false;
        for (const Pelko_LogInfo& row : rows)
            logged = logged || QString::fromLocal8Bit(row.Info).contains(
                                   QFileInfo(old).fileName() + QStringLiteral(" could not be removed"));
        QVERIFY(logged);
        QVERIFY(boxesAtStart().isEmpty());
    }

    // A restore refused for many files (a backup of thirty pictures that are links) is told with
    // every refused file, none cut off, in its box and in the client log; the user's data are as
    // they were.
    void aLongRestoreReportIsToldWhole()
    {
        QTemporaryDir backup;
        QTemporaryDir elsewhere;
        QVERIFY(backup.isValid() && elsewhere.isValid());
        const QString user = adminFolder();
        prepareRestore(backup.path(), user);
        QVERIFY(QDir().mkpath(backup.path() + QStringLiteral("/maps")));
        QStringList refused;
        for (int i = 1; i <= 30; ++i) {
            const QString name = QStringLiteral("maps/floor-%1.png").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(QFile::link(elsewhere.path() + QStringLiteral("/plan.png"),
                                backup.path() + QLatin1Char('/') + name));
            refused << name;
        }
        QCOMPARE(restoreWithMovako(backup.path(), user), 1);
        QList<Pelko_LogInfo> rows;
        const QStringList told = boxesAtStart({}, 60000, nullptr, &rows);
        QCOMPARE(settingsOf(user), QByteArray("[Old]\n"));
        QVERIFY2(told.size() == 1, qPrintable(told.join('|')));
        QStringList logged;
        for (const Pelko_LogInfo& row : rows)
            logged << QString::fromLocal8Bit(row.Info);
        for (const QString& name : refused) {
            QVERIFY2(told.first().contains(name + QStringLiteral(": ")),
                     qPrintable(name + " in " + told.first()));
            QVERIFY2(!logged.filter(name + QStringLiteral(": ")).isEmpty(), qPrintable(name));
        }
        QVERIFY(boxesAtStart().isEmpty());
    }

    // A restore whose report could not be written (the disk full under it) keeps its journal; a
    // later restore replaces the user folder again before any start. The next start settles the
    // first one against what is there now (the user folder whole, nothing of its own left): it is
    // told once, without naming folders that are gone or claiming the data were not put back, and
    // its journal ends; the start after that tells nothing.
    void aRestoreALaterRestoreReplacedIsToldOnceAndEnds()
    {
        QTemporaryDir first;
        QTemporaryDir later;
        QVERIFY(first.isValid() && later.isValid());
        const QString user = adminFolder();
        prepareRestore(first.path(), user);
        prepareRestore(later.path(), user);
        // The user folder the first restore found stays open here: its inode number is not given to
        // a folder the later restore makes, which would read as the folder the first one found.
        const int found = ::open(QFile::encodeName(user).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(found >= 0);
        const auto closeFound = qScopeGuard([found] { ::close(found); });
        QCOMPARE(restoreUnderStrace(first.path(), user,
                                    {QStringLiteral("-P"),
                                     CBackupWidget::restoreDoneReportPath() + QStringLiteral(".part"),
                                     QStringLiteral("-e"), QStringLiteral("trace=openat"),
                                     QStringLiteral("-e"), QStringLiteral("inject=openat:error=ENOSPC")}),
                 QProcess::NormalExit);
        QVERIFY(!QFile::exists(CBackupWidget::restoreDoneReportPath()));
        QCOMPARE(restoreLeftovers().filter(QStringLiteral(".journal")).size(), 1);
        QCOMPARE(restoreWithMovako(later.path(), user), 0);
        QCOMPARE(settingsOf(user), QByteArray("[New]\n"));

        for (int start = 0; start < 2; ++start) {
            const QStringList told = boxesAtStart();
            if (start == 1) {
                QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
                break;
            }
            QVERIFY2(told.size() == 2, qPrintable(told.join('|')));
            QVERIFY2(told.contains(CMessageBox::richText(
                         QStringLiteral("The data were restored from the backup %1."), {later.path()})),
                     qPrintable(told.join('|')));
            const QStringList aboutFirst = told.filter(first.path().toHtmlEscaped());
            QVERIFY2(aboutFirst.size() == 1, qPrintable(told.join('|')));
            QVERIFY2(aboutFirst.first().contains(QStringLiteral("was followed by a later restore")),
                     qPrintable(aboutFirst.first()));
            QVERIFY2(!aboutFirst.first().contains(QStringLiteral("could not be put back")),
                     qPrintable(aboutFirst.first()));
            QVERIFY2(restoreLeftovers().isEmpty(), qPrintable(restoreLeftovers().join(' ')));
        }
        QCOMPARE(settingsOf(user), QByteArray("[New]\n"));
    }

    // What a write of the backup's note that was stopped (the program killed) left in the
    // application folder goes at the next start; a file of another name stays.
    void whatAStoppedBackupNoteWriteLeftGoesAtTheNextStart()
    {
        const QString leftover = CBackupWidget::backupNotePath() + QStringLiteral(".Ab12Cd");
        const QString other = CBackupWidget::backupNotePath() + QStringLiteral(".keep");
        for (const QString& path : {leftover, other}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("/media/stick\nadmin\n");
        }
        QVERIFY(boxesAtStart().isEmpty());
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(other));
        QFile::remove(other);
    }

    // The program started as a process of its own: its output (the program's own messages on), and
    // whether it has said what it waits for.
    static bool startTarvoUntil(QProcess& tarvo, const QByteArray& said)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvo.*=true"));
        tarvo.setProcessEnvironment(environment);
        tarvo.setProcessChannelMode(QProcess::MergedChannels);
        tarvo.start(QStringLiteral(PELKO_TARVO_PATH), {});
        QByteArray output;
        return QTest::qWaitFor(
                   [&] {
                       tarvo.waitForReadyRead(50);
                       output += tarvo.readAll();
                       return output.contains(said) || tarvo.state() == QProcess::NotRunning;
                   },
                   30000) &&
               output.contains(said);
    }

    // A start while a restore works says at once that it waits, and a request to end (SIGTERM)
    // ends it as the program ends, not the restore's end nor the bound of a request; so at the box
    // of a restore's report, which then stays for the next start.
    void aStartWaitingForARestoreOrShowingItsReportEndsWhenAsked()
    {
        QTemporaryDir backup;
        QVERIFY(backup.isValid());
        const QString user = adminFolder();
        {
            const std::unique_ptr<PausedRestore> restore =
                restoreHeldAt(backup.path(), user, QStringLiteral("staging"));
            QVERIFY(restore->reached());
            QProcess tarvo;
            QVERIFY(startTarvoUntil(tarvo, "waiting for it to end"));
            ::kill(pid_t(tarvo.processId()), SIGTERM);
            QVERIFY(tarvo.waitForFinished(30000));
            // Its own end, not the bound's signal; the restore still holds at its step.
            QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
            QCOMPARE(tarvo.exitCode(), 0);
            QVERIFY(::kill(restore->pid(), 0) == 0);
            QCOMPARE(restore->resume(), 0);
        }
        QVERIFY(QFile::exists(CBackupWidget::restoreDoneReportPath()));
        QProcess tarvo;
        QVERIFY(startTarvoUntil(tarvo, "telling the restore report"));
        ::kill(pid_t(tarvo.processId()), SIGTERM);
        QVERIFY(tarvo.waitForFinished(30000));
        QCOMPARE(tarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarvo.exitCode(), 0);
        QVERIFY(QFile::exists(CBackupWidget::restoreDoneReportPath()));
        QCOMPARE(boxesAtStart(),
                 QStringList{CMessageBox::richText(
                     QStringLiteral("The data were restored from the backup %1."), {backup.path()})});
        QVERIFY(boxesAtStart().isEmpty());
    }

    // A report in the application folder is read only as the restore program's own file: a link to
    // another file, or a second name of one, does not show that file's text before the login.
    void aRestoreReportIsReadOnlyAsItsOwnFile()
    {
        // Beside the report, so that a second name can be made on the same file system.
        QTemporaryDir elsewhere(appDirectory() + QStringLiteral("/elsewhere-XXXXXX"));
        QVERIFY(elsewhere.isValid());
        const QString secret = elsewhere.path() + QStringLiteral("/secret.txt");
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the secret text\n\nfiles refused\n");
        file.close();
        const QByteArray report = QFile::encodeName(CBackupWidget::restoreReportPath());
        const QByteArray native = QFile::encodeName(secret);
        const struct
        {
            const char* what;
            std::function<int()> make;
        } rows[] = {{"link", [&] { return ::symlink(native.constData(), report.constData()); }},
                    {"second name", [&] { return ::link(native.constData(), report.constData()); }}};
        for (const auto& row : rows) {
            QCOMPARE(row.make(), 0);
            const QStringList told = boxesAtStart();
            QVERIFY2(told.size() == 1, row.what);
            QVERIFY2(!told.first().contains(QStringLiteral("secret")), qPrintable(told.first()));
            QVERIFY2(told.first().contains(QStringLiteral("was not read")), qPrintable(told.first()));
            QVERIFY(!QFileInfo(CBackupWidget::restoreReportPath()).isSymLink());
            QVERIFY(!QFile::exists(CBackupWidget::restoreReportPath()));
            QVERIFY(QFile::exists(secret));
        }
    }

    // The language setting picks the translation built beside the program: the login dialog
    // speaks it, Qt's own texts come with it, and the alarm tones are still found.
    void theChosenLanguageTranslatesTheProgram()
    {
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/translations/");
        QVERIFY2(QFile::exists(built + QStringLiteral("SimpChinese.qm")), qPrintable(built));
        const QString target = appDirectory() + QStringLiteral("/translations/");
        QVERIFY(QDir().mkpath(target));
        for (const QString& name : {QStringLiteral("SimpChinese.qm"), QStringLiteral("SimpChinese_Qt.qm")}) {
            QFile::remove(target + name);
            QVERIFY2(QFile::copy(built + name, target + name), qPrintable(name));
        }
        const QString before = getLanguage();
        setLanguage(QStringLiteral("SimpChinese"));
        Run run;
        QString loginText, qtText;
        whenShown<CLoginDlg>([&](CLoginDlg* dialog) {
            loginText = dialog->loginButton()->text();
            qtText = QCoreApplication::translate("QPlatformTheme", "Cancel");
            QTest::mouseClick(dialog->exitButton(), Qt::LeftButton);
        });
        QString soundDir;
        TarvoServices services = run.services();
        services.setSoundDir = [&](const QString& dir) { soundDir = dir; };
        const int code =
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services);
        setLanguage(before);
        QCOMPARE(code, 0);
        QCOMPARE(loginText, QString::fromUtf8("\xe7\x99\xbb\xe5\xbd\x95"));
        QCOMPARE(qtText, QString::fromUtf8("\xe5\x8f\x96\xe6\xb6\x88"));
        // The language has no tones of its own: the source language's are heard.
        QCOMPARE(soundDir, appDirectory() + QStringLiteral("/sound/en_us/"));
        // Translators leave with the run.
        QCOMPARE(QCoreApplication::translate("CLoginDlg", "Login"), QStringLiteral("Login"));
    }

    void cancelledLoginEndsWithoutAMainWindow()
    {
        Run run;
        whenShown<CLoginDlg>(
            [](CLoginDlg* dialog) { QTest::mouseClick(dialog->exitButton(), Qt::LeftButton); });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                 0);
        QCOMPARE(run.steps,
                 (QStringList{QStringLiteral("single instance"), QStringLiteral("library initialised"),
                              QStringLiteral("login cancelled"), QStringLiteral("library released"),
                              QStringLiteral("settings saved")}));
        QCOMPARE(run.logouts(), 0);
    }

    // With "Monitor/ResumePreview" on, the program closed with four channels playing in a 4-split
    // shows the same split with the same channels playing when it starts again.
    void theLastRunsWindowsPlayAgainAfterARestart()
    {
        std::string error;
        QVERIFY2(devsim::World::instance().loadJson(kHallWorld, {}, &error), error.c_str());
        shelltest::loginAdminAutomatically();
        setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), true);
        const QString preview = appDirectory() + QStringLiteral("/data/users/admin/preview.xml");
        QFile::remove(preview);

        long hall = 0;
        bool playedFirst = false;
        QString hallName;
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            CGlobalLogic* logic = CGlobalLogic::instance();
            hall = logic->addDevice(0, 0, QStringLiteral("127.0.0.42"), 34567, QString(),
                                    QStringLiteral("admin"), QString(), QStringLiteral("Hall"), 0);
            // What the kit's upgrade toasts name the device by.
            hallName = kit::deviceName(hall);
            window->onSelectedFuction(FuncWidget_Monitor1);
            if (CRealPlayWidget* page = livePage(FuncWidget_Monitor1); page && hall > 0) {
                page->setWindowMode(4);
                for (int c = 0; c < 4; ++c)
                    logic->startPreview(hall, c, c, 1);
                playedFirst = QTest::qWaitFor([&] { return showsFourChannels(hall); }, 20000);
            }
            QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        QVERIFY(hall > 0);
        QCOMPARE(hallName, QStringLiteral("Hall"));
        QVERIFY(playedFirst);
        QFile file(preview);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY2(written.contains("<page PageNo=\"0\" WndCount=\"4\""), written.constData());
        QCOMPARE(written.count("<Monitor "), 4);

        // The second start: nothing is opened by the test.
        bool playedAgain = false;
        QList<int> tabs;
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            playedAgain = QTest::qWaitFor([&] { return showsFourChannels(hall); }, 20000);
            tabs = window->tabBar()->tabIds();
            QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
        });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        setAutoLogin(false);
        QVERIFY(playedAgain);
        QVERIFY(tabs.contains(FuncWidget_Monitor1));
    }

    // The user's folder turned read-only (a read-only bind mount over it) while the program ran:
    // the windows to reopen that the program writes as it ends are not kept, and the user is told
    // so, the toast shown its whole time before the program goes; the last run's file stays.
    void windowsToReopenTheFolderDidNotKeepAreTold()
    {
        shelltest::loginAdminAutomatically();
        setUserSetting(QStringLiteral("admin"), QStringLiteral("Monitor/ResumePreview"), true);
        const QString user = adminFolder();
        const QByteArray lastRun = "<preview><page PageNo=\"1\" WndCount=\"9\" Detach=\"0\" Actived=\"0\" />"
                                   "</preview>\n";
        QVERIFY(shelltest::writeAppFile(QStringLiteral("data/users/admin/preview.xml"), lastRun));

        QStringList steps;
        FancyMessageBox* toast = FancyMessageBox::instance();
        QObject scope;
        QObject::connect(toast, &FancyMessageBox::messageShown, &scope,
                         [&steps](const QString& text) { steps << QStringLiteral("shown: ") + text; });
        QObject::connect(toast->fadeAnimation(), &QPropertyAnimation::finished, &scope,
                         [&steps] { steps << QStringLiteral("faded"); });
        std::unique_ptr<FaultyFolder> folder;
        bool reopened = false;
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            // The last run's page is open again; then the folder stops taking writes.
            reopened = QTest::qWaitFor([&] { return livePage(FuncWidget_Monitor2) != nullptr; }, 10000);
            folder = std::make_unique<FaultyFolder>(user, FaultyFolder::Kind::ReadOnly);
            QTest::mouseClick(window->tabBar()->closeButton(), Qt::LeftButton);
        });
        TarvoServices services = defaultTarvoServices();
        services.trace = [&steps](const QString& step) { steps << step; };
        QCOMPARE(
            runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), std::move(services)),
            0);
        setAutoLogin(false);
        QVERIFY(reopened);
        QVERIFY(folder && folder->failing());
        const QString told = QStringLiteral("shown: Not saved because %1: the windows to reopen.")
                                 .arg(folder->expectedReason());
        QVERIFY2(steps.contains(told), qPrintable(steps.join(QLatin1Char('\n'))));
        // Told while the program still ran, and shown its whole time before the facade went.
        const int shown = steps.indexOf(told);
        QVERIFY(steps.indexOf(QStringLiteral("preview saved")) < shown);
        const int faded = steps.indexOf(QStringLiteral("faded"), shown);
        QVERIFY(faded > shown);
        QVERIFY(faded < steps.indexOf(QStringLiteral("library released")));
        folder.reset();
        QFile file(user + QStringLiteral("/preview.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), lastRun);
    }

    // Pipes in place of the program's and the user's config.ini: the program starts, logs in
    // through the dialog and ends as usual, reading neither pipe; their settings are the defaults.
    void pipesInPlaceOfTheSettingsFilesHoldNothingUp()
    {
        // The library's administrator exists with the test's password before its settings go.
        whenShown<CLoginDlg>(
            [](CLoginDlg* dialog) { QTest::mouseClick(dialog->exitButton(), Qt::LeftButton); });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                          defaultTarvoServices()),
                 0);
        QVERIFY(QFile::exists(appDirectory() + QStringLiteral("/data/users/users.db")));

        const QString appFile = clientSettingsPath();
        const QString userFile = userSettingsPath(QStringLiteral("admin"));
        QFile kept(appFile);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        const QByteArray appSettings = kept.readAll();
        kept.close();
        QDir().mkpath(QFileInfo(userFile).absolutePath());
        QFile::remove(appFile);
        QFile::remove(userFile);
        QCOMPARE(::mkfifo(QFile::encodeName(appFile).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(userFile).constData(), 0600), 0);
        // A reader stuck on a pipe is let go after a while, so that a failure ends; it is noted.
        std::atomic<bool> released{false};
        std::atomic<bool> done{false};
        std::thread releaser([&] {
            for (int waited = 0; waited < 20000 && !done; waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            while (!done) {
                for (const QString& pipe : {appFile, userFile}) {
                    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        released = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });

        bool homeShown = false;
        whenShown<CLoginDlg>(typeTheAdministratorsLogin);
        whenShown<CTarvoMainWidget>([&](CTarvoMainWidget* window) {
            homeShown = window->currentPage() == window->homeWidget();
            window->close();
        });
        const int code = runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"),
                                  defaultTarvoServices());
        done = true;
        releaser.join();
        struct stat appInfo, userInfo;
        const bool stillPipes =
            ::stat(QFile::encodeName(appFile).constData(), &appInfo) == 0 && S_ISFIFO(appInfo.st_mode) &&
            ::stat(QFile::encodeName(userFile).constData(), &userInfo) == 0 && S_ISFIFO(userInfo.st_mode);
        QFile::remove(appFile);
        QFile::remove(userFile);
        QVERIFY(shelltest::writeAppFile(QStringLiteral("config.ini"), appSettings));

        QCOMPARE(code, 0);
        QVERIFY(homeShown);
        QVERIFY(!released);
        QVERIFY(stillPipes);
    }

    // A program killed while it downloads leaves the download's part file behind. The next start
    // removes it and says so in the client log; a file of another name, a link of that name, what
    // it points to, a folder of that name and a file outside the download folder all stay. While
    // the download still ran, its part file was not taken for one left behind. A download by time
    // killed in the middle leaves the folder it writes in, which goes the same way; a folder of the
    // user's that bears such a name, a copy of the left folder and a part file the library kept
    // read-only with whole data in it stay.
    void aPartFileLeftByAKilledProgramIsRemovedAtTheNextStart()
    {
        QTemporaryDir probeApp;
        QTemporaryDir downloads;
        QTemporaryDir outside;
        QVERIFY(probeApp.isValid() && downloads.isValid() && outside.isValid());
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(probeApp.filePath(QStringLiteral("config.ini")),
                      "[Secrets]\ndefaultAdminPassword=probe-pass-3\n"));
        QVERIFY(write(probeApp.filePath(QStringLiteral("world.json")), R"({
          "settings": { "failDelayMs": 5, "downloadSpeed": 1 },
          "devices": [ { "id": 1, "name": "Hall", "vendor": 0, "address": "127.0.0.43", "port": 34567,
            "analogChannels": 1, "users": [ { "name": "admin", "password": "" } ],
            "recordings": [ { "channel": 0, "type": "R", "begin": 1709287200, "end": 1709287800 } ] } ]
        })"));

        // Another program downloads into the folder, and is killed in the middle.
        QProcess probe;
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PELKO_APP_DIR"), probeApp.path());
        environment.insert(QStringLiteral("PELKO_WORLD"), probeApp.filePath(QStringLiteral("world.json")));
        probe.setProcessEnvironment(environment);
        // A download by time beside it, in another program with a data folder of its own: its file
        // lies in the folder it is written in.
        QTemporaryDir probeApp2;
        QVERIFY(probeApp2.isValid());
        for (const QString& name : {QStringLiteral("config.ini"), QStringLiteral("world.json")})
            QVERIFY(QFile::copy(probeApp.filePath(name), probeApp2.filePath(name)));
        QProcess spanProbe;
        spanProbe.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment spanEnvironment = environment;
        spanEnvironment.insert(QStringLiteral("PELKO_APP_DIR"), probeApp2.path());
        spanEnvironment.insert(QStringLiteral("PELKO_WORLD"),
                               probeApp2.filePath(QStringLiteral("world.json")));
        spanProbe.setProcessEnvironment(spanEnvironment);
        probe.start(QStringLiteral(PELKO_DOWNLOAD_PROBE_PATH),
                    {downloads.path(), QStringLiteral("probe-pass-3")});
        spanProbe.start(QStringLiteral(PELKO_DOWNLOAD_PROBE_PATH),
                        {downloads.path(), QStringLiteral("probe-pass-3"), QStringLiteral("time")});
        for (QProcess* p : {&probe, &spanProbe}) {
            QVERIFY(p->waitForStarted());
            QVERIFY2(
                QTest::qWaitFor([&] { return p->canReadLine() || p->state() != QProcess::Running; }, 60000),
                p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("writing"));
        }
        const QStringList parts =
            QDir(downloads.path()).entryList({QStringLiteral("*.h264.part")}, QDir::Files | QDir::Hidden);
        QCOMPARE(parts.size(), 1);
        const QString part = parts[0];
        QVERIFY2(isDownloadPartName(QFile::encodeName(part)), qPrintable(part));
        const QStringList spanFolders =
            QDir(downloads.path())
                .entryList({QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "*")},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(spanFolders.size(), 1);
        const QString spanFolder = spanFolders[0];
        QVERIFY2(isSpanFolderName(QFile::encodeName(spanFolder)), qPrintable(spanFolder));
        // Downloads that still run are not ones left behind.
        QCOMPARE(removeUnfinishedDownloads(downloads.path()), QStringList());
        for (QProcess* p : {&probe, &spanProbe}) {
            p->kill(); // SIGKILL: nothing of the library's own end runs
            QVERIFY(p->waitForFinished());
        }
        QVERIFY(QFileInfo(downloads.filePath(part)).size() > 0);
        QStringList spanFiles = QDir(downloads.filePath(spanFolder)).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(spanFiles.removeOne(QString::fromLatin1(pelko::downloadfolder::kMarkerName)));
        QCOMPARE(spanFiles.size(), 1);
        QVERIFY(QFileInfo(downloads.filePath(spanFolder + QLatin1Char('/') + spanFiles[0])).size() > 0);
        // Of that naming, but not such a folder: a plain file, a link to a folder outside.
        QVERIFY(write(downloads.filePath(QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "file00")), "x"));
        QVERIFY(QFile::link(outside.path(),
                            downloads.filePath(QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "link00"))));
        QVERIFY(QDir(downloads.path()).mkdir(QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "longer0")));
        // Of that naming but not the library's: the user's own folder, and a copy of the left one,
        // marker and all (the marker names the folder it was written in).
        const QString mine = QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "MINE01");
        QVERIFY(QDir(downloads.path()).mkdir(mine));
        QVERIFY(write(downloads.filePath(mine + QStringLiteral("/mine.txt")), "the user's"));
        const QString copy = QStringLiteral(PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX "COPY01");
        QVERIFY(QDir(downloads.path()).mkdir(copy));
        for (const QString& file : QDir(downloads.filePath(spanFolder)).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(downloads.filePath(spanFolder + QLatin1Char('/') + file),
                                downloads.filePath(copy + QLatin1Char('/') + file)));
        // Whole data the library could not name, kept read-only where it was written.
        const QString keptPart = QStringLiteral("Hall_1_20240301130000.h264" PELKO_DOWNLOAD_PART_SUFFIX);
        QVERIFY(write(downloads.filePath(keptPart), "whole"));
        QVERIFY(QFile::setPermissions(downloads.filePath(keptPart), QFile::ReadOwner | QFile::ReadGroup));

        // What stays: not of the library's naming, not a plain file directly in the folder.
        const QString stem = QStringLiteral("Hall_1_20240301120000.h264");
        QVERIFY(write(downloads.filePath(stem + QStringLiteral(".partial")), "x"));
        QVERIFY(write(downloads.filePath(QStringLiteral("Hall_1_2024.h264.part")), "x"));
        QVERIFY(write(downloads.filePath(QStringLiteral(".") + stem + QStringLiteral(".part")), "x"));
        QVERIFY(write(downloads.filePath(QStringLiteral("Hall_1_20241399120000.h264.part")), "x"));
        QVERIFY(QDir(downloads.path()).mkdir(QStringLiteral("Yard_1_20240301120000.h264.part")));
        QVERIFY(write(outside.filePath(stem + QStringLiteral(".part")), "outside"));
        QVERIFY(QFile::link(outside.filePath(stem + QStringLiteral(".part")),
                            downloads.filePath(QStringLiteral("Gate_2_20240301120000_2.h264.part"))));
        const QStringList before =
            QDir(downloads.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        setUserSetting(QStringLiteral("admin"), QStringLiteral("Path/DownloadPath"), downloads.path());
        Run run;
        whenShown<CLoginDlg>(typeTheAdministratorsLogin);
        whenShown<CTarvoMainWidget>([](CTarvoMainWidget* window) { window->close(); });
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), run.services()),
                 0);
        {
            QSettings settings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
            settings.remove(QStringLiteral("Path/DownloadPath"));
        }

        QStringList expected = before;
        expected.removeOne(part);
        expected.removeOne(spanFolder);
        QCOMPARE(QDir(downloads.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 expected);
        QFile kept(outside.filePath(stem + QStringLiteral(".part")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("outside"));
        QFile user(downloads.filePath(mine + QStringLiteral("/mine.txt")));
        QVERIFY(user.open(QIODevice::ReadOnly));
        QCOMPARE(user.readAll(), QByteArray("the user's"));
        QCOMPARE(QDir(downloads.filePath(copy)).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QStringList told;
        for (const Pelko_LogInfo& r : run.rows) {
            if (r.LogType == 0 && r.SubLogType == kProgramWarningLog)
                told << QString::fromLocal8Bit(r.Info);
        }
        QStringList toldOf{QStringLiteral("Unfinished download removed: ") + part,
                           QStringLiteral("Unfinished download removed: ") + spanFolder + QLatin1Char('/') +
                               spanFiles[0]};
        toldOf.sort();
        told.sort();
        QCOMPARE(told, toldOf);
    }

    void namesAndOptions()
    {
        QCOMPARE(applicationNameFromPath(QStringLiteral("C:/apps/Viewer.exe")), QStringLiteral("Viewer"));
        QCOMPARE(applicationNameFromPath(QStringLiteral("C:/apps/Viewer.EXE")), QStringLiteral("Viewer.EXE"));
        QCOMPARE(applicationNameFromPath(QStringLiteral("/usr/bin/Tarvo")), QStringLiteral("Tarvo"));
        const QString users = appDirectory() + QStringLiteral("/data/users/");
        QCOMPARE(userFolder(QStringLiteral("admin")), users + QStringLiteral("admin"));
        QCOMPARE(userSettingsPath(QStringLiteral("admin")), users + QStringLiteral("admin/config.ini"));
        for (const char* bad : {"", ".", "..", "../x", "a..b", "a/b", "a\\b", "a\tb", "a\nb"}) {
            QVERIFY2(userFolder(QString::fromLatin1(bad)).isEmpty(), bad);
            QVERIFY2(userSettingsPath(QString::fromLatin1(bad)).isEmpty(), bad);
        }
        QCOMPARE(worldOption({QStringLiteral("Tarvo")}), QString());
        QCOMPARE(
            worldOption({QStringLiteral("Tarvo"), QStringLiteral("--world"), QStringLiteral("/w/demo.json")}),
            QStringLiteral("/w/demo.json"));
        QCOMPARE(worldOption({QStringLiteral("Tarvo"), QStringLiteral("--world=/w/a.json")}),
                 QStringLiteral("/w/a.json"));
    }
};

SHELL_TEST(TestStartup);
#include "test_startup.moc"
