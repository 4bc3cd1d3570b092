// The start-up wizard on the demo world after a first local login: the automatic way asks, writes
// "System/automodifyip" at once, counts down and adds the LAN search's own-protocol devices by
// their serial_MAC key; Cancel in the countdown adds nothing; every way ends on the device
// manager page; a user without the device-management right only gets the manual way.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/ModelManager.h"
#include "gui/app/StoreNotice.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/shell/CDesktopInfoTipWidget.h"
#include "gui/shell/CTarvoMainWidget.h"
#include "gui/shell/CWizardDlg.h"
#include "gui/tarvo/TarvoProgram.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/shell/ShellTest.h"
#include "tests/support/DesktopInput.h"
#include "tests/support/FaultyFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

QStandardItemModel* lanModel()
{
    return CModelManager::instance()->getModel(MODEL_LAN_SEARCH);
}

// serial_MAC of the own-protocol rows of the LAN search list.
QSet<QString> ownProtocolRows()
{
    QSet<QString> keys;
    for (int row = 0; row < lanModel()->rowCount(); ++row) {
        const QStandardItem* item = lanModel()->item(row, 0);
        if (item && item->data(ModelRole::Vendor).toInt() == 0)
            keys << item->data(ModelRole::CloudId).toString() + QLatin1Char('_') +
                        item->data(ModelRole::Mac).toString();
    }
    return keys;
}

// serial_MAC of the library's own-protocol devices.
QSet<QString> managedOwnProtocolDevices()
{
    QSet<QString> keys;
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    for (int found = CGlobalLogic::instance()->getFirstDevice(&device); found > 0;
         found = CGlobalLogic::instance()->getNextDevice(&device)) {
        if (device.Vendor == 0)
            keys << QString::fromLatin1(device.CloudID) + QLatin1Char('_') + QString::fromLatin1(device.MAC);
    }
    return keys;
}

int managedDevices()
{
    int n = 0;
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    for (int found = CGlobalLogic::instance()->getFirstDevice(&device); found > 0;
         found = CGlobalLogic::instance()->getNextDevice(&device))
        ++n;
    return n;
}

QVariant userKey(const QString& user, const QString& key)
{
    return QSettings(userSettingsPath(user), QSettings::IniFormat).value(key);
}

// Runs then() once, while the countdown dialog shows (it runs modally inside the wizard's Ok).
void whileCountingDown(CWizardDlg* wizard, std::function<void()> then)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, wizard, then] {
        if (wizard->waitingWidget()->isVisible()) {
            timer->stop();
            timer->deleteLater();
            then();
        }
    });
    timer->start();
}

// The demo world with quick searches and failures, and the wizard's and the main window's waits
// shortened.
bool loadQuickDemoWorld(std::string* error)
{
    if (!devsim::World::instance().load(PELKO_DEMO_WORLD, error))
        return false;
    devsim::Settings settings = devsim::World::instance().settings();
    settings.lanSearchDelayMs = 5;
    settings.failDelayMs = 5;
    devsim::World::instance().setSettings(settings);
    shelltest::setAppSetting(QStringLiteral("Timing/WizardTick"), 5);
    shelltest::setAppSetting(QStringLiteral("Timing/MainWindowSearch"), 200);
    return true;
}

// Ends what a case of the wizard built: the wizard, the main window, and the program's and the
// library's singletons, so that the next case starts them afresh.
void releaseWizardAndWindow(std::unique_ptr<CWizardDlg>& wizard, std::unique_ptr<CTarvoMainWidget>& window)
{
    CMessageBox::setAnswerHook(nullptr);
    wizard.reset();
    window.reset();
    CFuncWidgetManager::releaseInstance();
    CModelManager::releaseInstance();
    CGlobalLogic::releaseInstance();
}

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> m_window;
    std::unique_ptr<CWizardDlg> m_wizard;

    // The main window (whose LAN search fills the list) and the wizard over it.
    void open(bool waitForSearch)
    {
        CModelManager::instance();
        m_window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        m_window->resize(1080, 720);
        m_window->show();
        if (waitForSearch)
            QTRY_VERIFY_WITH_TIMEOUT(ownProtocolRows().contains(QStringLiteral("LobbyNVR_00:12:31:a0:00:01")),
                                     20000);
        m_wizard = std::make_unique<CWizardDlg>(m_window.get());
        connect(m_wizard.get(), &CWizardDlg::sig_action, m_window.get(),
                &CTarvoMainWidget::onSelectedFuction);
        m_wizard->show();
    }

private slots:
    void initTestCase()
    {
        std::string error;
        QVERIFY2(loadQuickDemoWorld(&error), error.c_str());
    }
    void cleanup()
    {
        CMessageBox::setAnswerHook(nullptr);
        m_wizard.reset();
        m_window.reset();
        CFuncWidgetManager::releaseInstance();
        CModelManager::releaseInstance();
    }
    void cleanupTestCase() { CGlobalLogic::releaseInstance(); }

    // The countdown's texts show whole: "8(Seconds)" beside the message, and every line the
    // message wraps to.
    void theCountdownsTextsShowWhole()
    {
        CWaitingWidget waiting(
            10, QStringLiteral("Please wait for the program to automatically add nearby devices"));
        waiting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&waiting));
        QLabel* timer = waiting.timerLabel();
        for (int step = 0; step < 3; ++step) {
            QCoreApplication::processEvents();
            QVERIFY2(timer->contentsRect().width() >= timer->fontMetrics().horizontalAdvance(timer->text()),
                     qPrintable(timer->text()));
            QTimerEvent tick(0);
            QCoreApplication::sendEvent(&waiting, &tick);
        }
        QCOMPARE(timer->text(), QStringLiteral("7(Seconds)"));
        QLabel* message = waiting.contentLabel();
        QVERIFY(message->wordWrap());
        QVERIFY2(message->height() >= message->heightForWidth(message->width()),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(message->height())
                                .arg(message->heightForWidth(message->width()))));
        QVERIFY(waiting.rect().contains(waiting.cancelButton()->geometry()));
    }

    void theFormAsItOpens()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        open(false);
        QCOMPARE(m_wizard->size(), QSize(400, 179));
        QVERIFY(m_wizard->autoAddButton()->isChecked());
        QVERIFY(m_wizard->autoAddButton()->isEnabled());
        QCOMPARE(m_wizard->okButton()->text(), QStringLiteral("Ok"));
        QCOMPARE(m_wizard->waitingWidget()->timerLabel()->text(), QStringLiteral("10(Seconds)"));
        // Ticking "Do not show next time" is stored at once; unticking stores it back.
        m_wizard->dontShowBox()->setChecked(true);
        QCOMPARE(QSettings(clientSettingsPath(), QSettings::IniFormat).value("GUI/showwizard").toBool(),
                 false);
        m_wizard->dontShowBox()->setChecked(false);
        QCOMPARE(QSettings(clientSettingsPath(), QSettings::IniFormat).value("GUI/showwizard").toBool(),
                 true);
        // Cancel closes the wizard and opens nothing.
        QSignalSpy action(m_wizard.get(), &CWizardDlg::sig_action);
        QTest::mouseClick(m_wizard->cancelButton(), Qt::LeftButton);
        QVERIFY(!m_wizard->isVisible());
        QCOMPARE(action.count(), 0);
    }

    // The ways that add nothing: each ends on the device manager page with nothing written.
    void waysThatAddNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("manual") << "manual";
        QTest::newRow("automatic, No") << "no";
        QTest::newRow("automatic, Yes, Cancel in the countdown") << "cancel";
    }
    void waysThatAddNothing()
    {
        QFETCH(QString, way);
        QCOMPARE(shelltest::loginAdmin(), 1);
        QSettings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat)
            .remove("System/automodifyip");
        open(way == QLatin1String("cancel"));
        QSignalSpy action(m_wizard.get(), &CWizardDlg::sig_action);
        QString question;
        if (way == QLatin1String("manual"))
            m_wizard->manualAddButton()->setChecked(true);
        else
            shelltest::answerNextBox(way == QLatin1String("no") ? 1 : 0, &question);
        bool writtenAtOnce = false;
        if (way == QLatin1String("cancel")) {
            CWizardDlg* wizard = m_wizard.get();
            whileCountingDown(wizard, [wizard, &writtenAtOnce] {
                writtenAtOnce =
                    userKey(QStringLiteral("admin"), QStringLiteral("System/automodifyip")).toBool();
                QTest::mouseClick(wizard->waitingWidget()->cancelButton(), Qt::LeftButton);
            });
        }
        QTest::mouseClick(m_wizard->okButton(), Qt::LeftButton);
        QCOMPARE(action.count(), 1);
        QCOMPARE(action.first().first().toInt(), 6);
        QVERIFY(!m_wizard->isVisible());
        QCOMPARE(m_window->tabBar()->currentId(), 6);
        QCOMPARE(managedDevices(), 0);
        if (way == QLatin1String("manual")) {
            QVERIFY(question.isEmpty());
            QVERIFY(!userKey(QStringLiteral("admin"), QStringLiteral("System/automodifyip")).isValid());
        } else {
            QCOMPARE(question, QStringLiteral(
                                   "This operation may modify the device's IP address,whether to continue?"));
            QCOMPARE(userKey(QStringLiteral("admin"), QStringLiteral("System/automodifyip")).isValid(),
                     way == QLatin1String("cancel"));
            QCOMPARE(writtenAtOnce, way == QLatin1String("cancel"));
        }
    }

    // Its buttons are tool buttons: Enter presses Ok, from the way chosen as from the box.
    void enterPressesOk()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        open(false);
        m_wizard->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_wizard.get()));
        QSignalSpy action(m_wizard.get(), &CWizardDlg::sig_action);
        m_wizard->manualAddButton()->setChecked(true);
        m_wizard->manualAddButton()->setFocus();
        QCOMPARE(QApplication::focusWidget(), m_wizard->manualAddButton());
        QTest::keyClick(m_wizard->manualAddButton(), Qt::Key_Return);
        QCOMPARE(action.count(), 1);
        QCOMPARE(action.first().first().toInt(), 6);
        QVERIFY(!m_wizard->isVisible());
        // The way chosen stays: Enter is not taken by the focused radio button.
        QVERIFY(m_wizard->manualAddButton()->isChecked());
        QCOMPARE(managedDevices(), 0);
    }

    void aUserWithoutTheDeviceRightGetsTheManualWay()
    {
        QVERIFY(shelltest::loginWithRights(QStringLiteral("viewer"),
                                           0x7FF & ~(1 << Pelko_UserRight_DeviceManger)));
        open(false);
        QVERIFY(m_wizard->manualAddButton()->isChecked());
        QVERIFY(!m_wizard->autoAddButton()->isEnabled());
        // Even when the automatic way is forced on, no question comes and nothing is written.
        m_wizard->autoAddButton()->setChecked(true);
        bool asked = false;
        CMessageBox::setAnswerHook([&asked](CMessageBox* box) {
            asked = true;
            box->reject();
        });
        shelltest::clearToast();
        QTest::mouseClick(m_wizard->okButton(), Qt::LeftButton);
        QVERIFY(!asked);
        QVERIFY(!userKey(QStringLiteral("viewer"), QStringLiteral("System/automodifyip")).isValid());
        QCOMPARE(managedDevices(), 0);
        // The device manager page is behind the same right.
        QCOMPARE(shelltest::toastText(), QStringLiteral("No Power!"));
    }

    void theAutomaticWayAddsTheOwnProtocolDevicesBySerialAndMac()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        open(true);
        const QSet<QString> offered = ownProtocolRows();
        QVERIFY(offered.size() >= 3);
        QSignalSpy action(m_wizard.get(), &CWizardDlg::sig_action);
        shelltest::answerNextBox(0);
        bool writtenAtOnce = false;
        int managedWhileCounting = -1;
        whileCountingDown(m_wizard.get(), [&] {
            writtenAtOnce = userKey(QStringLiteral("admin"), QStringLiteral("System/automodifyip")).toBool();
            managedWhileCounting = managedDevices();
        });
        QTest::mouseClick(m_wizard->okButton(), Qt::LeftButton);
        QVERIFY(writtenAtOnce);
        QCOMPARE(managedWhileCounting, 0);
        QCOMPARE(managedOwnProtocolDevices(), offered);
        QVERIFY(ownProtocolRows().isEmpty());
        QCOMPARE(action.count(), 1);
        QCOMPARE(m_window->tabBar()->currentId(), 6);
    }

    // What a newcomer meets: the wizard adds the demo world's devices under names that say what
    // they are, nearly all of them log in and play, and the one with another password says so in
    // its tree row.
    void theDemoWorldPlaysAfterTheWizard()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        // A newcomer has no devices yet (a case before may have added some).
        CGlobalLogic* logic = CGlobalLogic::instance();
        QList<long> earlier;
        Pelko_DeviceInfo device;
        std::memset(&device, 0, sizeof device);
        for (int found = logic->getFirstDevice(&device); found > 0; found = logic->getNextDevice(&device))
            earlier << device.ID;
        for (long id : earlier)
            logic->removeDevice(id);
        QCOMPARE(managedDevices(), 0);
        open(true);
        // As start-up does once the main window is there: the trees get the groups.
        logic->loadDevices();
        const auto lanRowWith = [](const QString& serial) {
            for (int row = 0; row < lanModel()->rowCount(); ++row) {
                const QStandardItem* item = lanModel()->item(row, 0);
                if (item && item->data(ModelRole::CloudId).toString() == serial)
                    return true;
            }
            return false;
        };
        // The search finds the other makers' devices too (a Dahua device by its MAC address).
        QTRY_VERIFY_WITH_TIMEOUT(lanRowWith(QStringLiteral("ParkingONVIF")) &&
                                     lanRowWith(QStringLiteral("00:12:31:d0:00:01")),
                                 20000);
        shelltest::answerNextBox(0);
        QTest::mouseClick(m_wizard->okButton(), Qt::LeftButton);

        QMap<QString, Pelko_DeviceInfo> added;
        const auto readAdded = [&] {
            added.clear();
            Pelko_DeviceInfo device;
            std::memset(&device, 0, sizeof device);
            for (int found = logic->getFirstDevice(&device); found > 0; found = logic->getNextDevice(&device))
                added.insert(QString::fromLocal8Bit(device.Name), device);
        };
        // Every device has had its first login: logged in, or refused.
        const bool settled = (QTest::qWaitFor(
            [&] {
                readAdded();
                for (const Pelko_DeviceInfo& d : added)
                    if (d.LoginHandle <= 0 && d.LoginResult >= 0)
                        return false;
                return !added.isEmpty();
            },
            20000));
        QVERIFY(settled);
        for (const char* name :
             {"LobbyNVR", "GateCamera", "YardCamera", "WarehouseDVR", "ParkingONVIF", "00:12:31:d0:00:01"})
            QVERIFY2(added.contains(QString::fromLatin1(name)), name);

        // The one with another password is offline, and its row says why. The camera that does
        // not answer at its address is moved by the automatic IP change the wizard turned on
        // (TestWizardMove follows it); it is left out here.
        const Pelko_DeviceInfo yard = added.value(QStringLiteral("YardCamera"));
        const Pelko_DeviceInfo moved = added.value(QStringLiteral("MovedCamera"));
        QCOMPARE(yard.LoginResult, PELKO_CLIENT_ERROR_INVALID_PASSWORD);
        QVERIFY(moved.ID > 0);
        const auto rowText = [](long id) {
            QStandardItem* row = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, id);
            return row ? row->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(rowText(yard.ID), QStringLiteral("YardCamera (Invalid Password)"), 5000);

        // Everything else plays: each channel in a window of the first live-view page.
        m_window->onSelectedFuction(FuncWidget_Monitor1);
        auto* page = qobject_cast<CRealPlayWidget*>(CFuncWidgetManager::instance()->existingWidget(2));
        QVERIFY(page);
        page->setWindowMode(25);
        QList<QPair<long, int>> channels;
        for (const Pelko_DeviceInfo& d : added) {
            if (d.ID == yard.ID || d.ID == moved.ID)
                continue;
            QVERIFY2(d.LoginHandle > 0, d.Name);
            QTRY_COMPARE_WITH_TIMEOUT(rowText(d.ID), QString::fromLocal8Bit(d.Name), 5000);
            for (int c = 0; c < d.AnalogChan + d.DigitalChan; ++c)
                channels << qMakePair(long(d.ID), c);
        }
        QVERIFY2(channels.size() >= 15, qPrintable(QString::number(channels.size())));
        QVERIFY(channels.size() <= page->getWindowMode());
        for (int w = 0; w < channels.size(); ++w)
            logic->startPreview(channels[w].first, channels[w].second, w, 1);
        for (int w = 0; w < channels.size(); ++w) {
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    long device = 0;
                    int channel = -1;
                    return Pelko_Client_GetWndChannelInfo(w, &device, &channel) == 1 &&
                           device == channels[w].first && channel == channels[w].second;
                }(),
                qPrintable(QStringLiteral("window %1").arg(w)), 20000);
        }
        for (int w = 0; w < channels.size(); ++w)
            logic->stopPreviewByWnd(w);
    }

    // Start-up shows the wizard over the main window after a local login, and the alarm tip at
    // the desktop's top right, in the main window's caption where no tab or button is.
    void startUpShowsTheWizardAndTheTip()
    {
        CGlobalLogic::releaseInstance();
        setShowWizard(true);
        TarvoServices services = defaultTarvoServices();
        services.startDetached = [](const QString&, const QStringList&) { return true; };
        bool wizardOverMain = false;
        QPoint tipAt;
        QSize desktop;
        bool tipInCaption = false;
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* wizard = qobject_cast<CWizardDlg*>(w);
                if (!wizard || !wizard->isVisible())
                    continue;
                timer->stop();
                timer->deleteLater();
                wizardOverMain = qobject_cast<CTarvoMainWidget*>(wizard->parentWidget()) != nullptr;
                auto* main = qobject_cast<CTarvoMainWidget*>(wizard->parentWidget());
                if (QWidget* tip = CFuncWidgetManager::instance()->existingWidget(34); tip && main) {
                    tipAt = tip->pos();
                    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
                    desktop = screen.size();
                    tipAt -= alarmTipPlace(screen, tip->size(), main->tabBar());
                    tipInCaption = tip->geometry().bottom() < screen.top() + 70;
                }
                QTest::mouseClick(wizard->cancelButton(), Qt::LeftButton);
                wizard->parentWidget()->close();
                return;
            }
        });
        timer->start();
        shelltest::loginAdminAutomatically();
        QCOMPARE(runTarvo(*qApp, QStringLiteral("/opt/tarvo/Tarvo"), QStringLiteral("Tarvo"), services), 0);
        setAutoLogin(false);
        QVERIFY(wizardOverMain);
        QVERIFY(desktop.isValid());
        QCOMPARE(tipAt, QPoint(0, 0));
        QVERIFY(tipInCaption);
    }
};

// The automatic way while the user's data folder takes no writes: read-only (a read-only bind
// mount over the folder, which holds the files of an earlier session) or full (a 1 MB tmpfs over
// it, filled up). No device shows as added, the ones not kept stay in the found list, and one
// message names them and why; once the folder takes writes again the same wizard adds them, without
// a restart.
class TestWizardStoreFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> m_window;
    std::unique_ptr<CWizardDlg> m_wizard;
    std::mutex m_toastMutex;
    QStringList m_toasts;

    QStringList toasts()
    {
        std::lock_guard<std::mutex> lock(m_toastMutex);
        return m_toasts;
    }
    // Every toast of the program, as the user sees it, and the list of them.
    void watchToasts()
    {
        CGlobalLogic::Hooks hooks = CGlobalLogic::instance()->hooks();
        hooks.postMessage = [this](const QString& text) {
            {
                std::lock_guard<std::mutex> lock(m_toastMutex);
                m_toasts << text;
            }
            postMessage(text);
        };
        CGlobalLogic::instance()->setHooks(hooks);
    }
    // The toasts that name devices not added.
    QStringList deviceToasts()
    {
        QStringList found;
        for (const QString& t : toasts()) {
            if (t.contains(QLatin1String("(not added)")) || t.contains(QLatin1String("device list")))
                found << t;
        }
        return found;
    }

    // The automatic way, answered Yes, to its end.
    void runAutomaticWay()
    {
        shelltest::answerNextBox(0);
        QTest::mouseClick(m_wizard->okButton(), Qt::LeftButton);
        QCOMPARE(m_window->tabBar()->currentId(), 6);
    }

private slots:
    void initTestCase()
    {
        std::string error;
        QVERIFY2(loadQuickDemoWorld(&error), error.c_str());
    }
    void cleanup()
    {
        // Each case starts the library afresh on the folder as it leaves it.
        releaseWizardAndWindow(m_wizard, m_window);
        std::lock_guard<std::mutex> lock(m_toastMutex);
        m_toasts.clear();
    }

    void devicesTheFolderDoesNotKeepStayFoundAndAreNamed_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("read-only data folder") << false;
        QTest::newRow("full data folder") << true;
    }
    void devicesTheFolderDoesNotKeepStayFoundAndAreNamed()
    {
        QFETCH(bool, full);
        const QString folderPath = appDirectory() + QStringLiteral("/data/users/admin");
        std::unique_ptr<FaultyFolder> folder;
        if (full) {
            // Full from before the login: the session cannot write a byte there.
            folder = std::make_unique<FaultyFolder>(folderPath, FaultyFolder::Kind::Full);
        } else {
            // The user's folder with the files of an earlier session, made read-only between two runs.
            QCOMPARE(shelltest::loginAdmin(), 1);
            CGlobalLogic::releaseInstance();
            folder = std::make_unique<FaultyFolder>(folderPath, FaultyFolder::Kind::ReadOnly);
        }
        QVERIFY(folder->failing());
        QCOMPARE(shelltest::loginAdmin(), 1);
        watchToasts();
        CModelManager::instance();
        m_window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        m_window->resize(1080, 720);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(ownProtocolRows().contains(QStringLiteral("LobbyNVR_00:12:31:a0:00:01")),
                                 20000);
        m_wizard = std::make_unique<CWizardDlg>(m_window.get());
        connect(m_wizard.get(), &CWizardDlg::sig_action, m_window.get(),
                &CTarvoMainWidget::onSelectedFuction);
        m_wizard->show();
        // The search lists what it found at once.
        const QSet<QString> offered = ownProtocolRows();
        const int found = lanModel()->rowCount();
        QVERIFY(offered.size() >= 3);
        QCOMPARE(managedDevices(), 0);

        runAutomaticWay();
        // Nothing shows as added: not in the library, not in the device manager's list.
        QCOMPARE(managedDevices(), 0);
        QCOMPARE(CModelManager::instance()->getModel(MODEL_DEVICE_LIST)->rowCount(), 0);
        // Every device not kept is still among the found ones.
        QCOMPARE(lanModel()->rowCount(), found);
        QCOMPARE(ownProtocolRows(), offered);
        // One message names them and why.
        QTRY_VERIFY_WITH_TIMEOUT(!deviceToasts().isEmpty(), 5000);
        CStoreNotice::flush();
        const QStringList told = deviceToasts();
        QCOMPARE(told.size(), 1);
        const QString reason = folder->expectedReason();
        QVERIFY2(told.first().contains(QStringLiteral("Not saved because %1: ").arg(reason)),
                 qPrintable(told.first()));
        for (const QString& key : offered) {
            const QString serial = key.section(QLatin1Char('_'), 0, 0);
            QVERIFY2(told.first().contains(serial),
                     qPrintable(serial + QStringLiteral(" in ") + told.first()));
        }
        QVERIFY2(!told.first().contains(QLatin1String("changes to the device list")),
                 qPrintable(told.first()));

        // The folder takes writes again: the same wizard adds the devices, in this run.
        folder->restore();
        m_wizard->show();
        runAutomaticWay();
        QCOMPARE(managedOwnProtocolDevices(), offered);
        QVERIFY(ownProtocolRows().isEmpty());
        QCOMPARE(CModelManager::instance()->getModel(MODEL_DEVICE_LIST)->rowCount(), managedDevices());
        CStoreNotice::flush();
        QCOMPARE(deviceToasts().size(), 1);
    }
};

SHELL_TEST(TestWizard);
SHELL_TEST(TestWizardStoreFaults);

// The automatic way on a desktop, with a user's clicks through the X server: "Ok", then "Yes" in
// the question. The automatic IP change is in force at once: the device manager's box shows it
// ticked, and the camera that no longer answers at its address is moved without a restart.
class TestWizardMove : public QObject
{
    Q_OBJECT

    std::unique_ptr<CTarvoMainWidget> m_window;
    std::unique_ptr<CWizardDlg> m_wizard;

private slots:
    void initTestCase()
    {
        std::string error;
        QVERIFY2(loadQuickDemoWorld(&error), error.c_str());
    }
    void cleanupTestCase() { releaseWizardAndWindow(m_wizard, m_window); }

    void theCameraMovesOnceTheWizardTurnsTheChangeOn()
    {
        QCOMPARE(shelltest::loginAdmin(), 1);
        QSettings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat)
            .remove("System/automodifyip");
        CModelManager::instance();
        m_window = std::make_unique<CTarvoMainWidget>(nullptr, Qt::FramelessWindowHint, false);
        m_window->resize(1080, 720);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(ownProtocolRows().contains(QStringLiteral("MovedCamera_00:12:31:a0:00:07")),
                                 20000);
        m_wizard = std::make_unique<CWizardDlg>(m_window.get());
        connect(m_wizard.get(), &CWizardDlg::sig_action, m_window.get(),
                &CTarvoMainWidget::onSelectedFuction);
        m_wizard->show();
        QVERIFY(m_wizard->autoAddButton()->isChecked());

        // The question is answered as a user does: "Yes", clicked where the box shows it.
        bool yesClicked = false;
        CMessageBox::setAnswerHook([&yesClicked](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            yesClicked = box->textButtons().size() == 2 &&
                         box->textButtons().at(0)->text() == QLatin1String("Yes") &&
                         pelko::test::clickOnScreen(box->textButtons().at(0));
            if (!yesClicked) {
                box->reject();
                return;
            }
            // A press sent through the server is now and then not taken by Qt on a busy machine
            // (the box stays open under the pointer): the user clicks again.
            QPointer<CMessageBox> open(box);
            for (int attempt = 1; attempt < 3; ++attempt) {
                if (pelko::test::waitRunningEvents([&open] { return !open || !open->isVisible(); }, 3000))
                    return;
                if (!pelko::test::clickOnScreen(open->textButtons().at(0))) {
                    open->reject();
                    return;
                }
            }
            // A click that never arrives fails the test instead of holding it in the box.
            QTimer::singleShot(20000, box, [box] { box->reject(); });
        });
        QSignalSpy action(m_wizard.get(), &CWizardDlg::sig_action);
        QVERIFY(pelko::test::clickOnScreen(m_wizard->okButton()));
        // The question, the countdown and the adding run inside the click.
        QVERIFY(pelko::test::waitRunningEvents([&] { return action.count() == 1; }, 30000));
        QVERIFY(yesClicked);
        QCOMPARE(m_window->tabBar()->currentId(), 6);
        auto* manager =
            qobject_cast<CDeviceManagerWidget*>(CFuncWidgetManager::instance()->existingWidget(6));
        QVERIFY(manager);
        QVERIFY(manager->autoModifyIpBox()->isChecked());
        QVERIFY(userKey(QStringLiteral("admin"), QStringLiteral("System/automodifyip")).toBool());

        // The camera the wizard added does not answer at 127.0.0.17: the library moves it to an
        // address nobody holds, and the world's camera is there.
        CGlobalLogic* logic = CGlobalLogic::instance();
        const auto movedCamera = [logic] {
            Pelko_DeviceInfo device;
            std::memset(&device, 0, sizeof device);
            for (int found = logic->getFirstDevice(&device); found > 0;
                 found = logic->getNextDevice(&device)) {
                if (QByteArray(device.CloudID) == "MovedCamera")
                    return device;
            }
            std::memset(&device, 0, sizeof device);
            return device;
        };
        QVERIFY(movedCamera().ID > 0);
        QString address;
        const bool moved = pelko::test::waitRunningEvents(
            [&] {
                address = QString::fromLatin1(movedCamera().Address);
                return !address.isEmpty() && address != QLatin1String("127.0.0.17");
            },
            60000);
        QVERIFY2(moved, qPrintable(address));
        QCOMPARE(QString::fromStdString(devsim::World::instance().device(7)->address), address);
        // And it logs in there, still without a restart.
        QVERIFY(pelko::test::waitRunningEvents([&] { return movedCamera().LoginHandle > 0; }, 30000));
    }
};
SHELL_TEST(TestWizardMove);
#include "test_wizard.moc"
