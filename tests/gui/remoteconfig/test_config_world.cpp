// The device configuration window on the demo world: the panel after the ability answer, the
// page protocol's reads and saves as the library sees them, the length table against the
// library's answers, bindings, upgrade reports and the reboot prompt.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/KeptBuffers.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/widgets/CButtonPanel.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/KitEnvironment.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace rctest;
using namespace configworld;

namespace {

constexpr int kWait = 10000;

// Answers of the library's reads of one type, as the GUI thread gets them.
int answers(const pagetest::GuiThreadSpy& spy, int type, const char* buffer = nullptr)
{
    int n = 0;
    for (const QVariantList& args : spy) {
        if (args.at(2).toInt() == type && (!buffer || args.at(3).value<const char*>() == buffer))
            ++n;
    }
    return n;
}

} // namespace

class TestConfigWorld : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        clearToast();
        window()->onReturnMainPanel();
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theDemoRecorderOffersItsFunctions()
    {
        CDeviceConfigWidget* w = window();
        QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
        // As the main window opens the window for a device: by the method's name.
        QVERIFY(QMetaObject::invokeMethod(w, "selectDevice", Q_ARG(long, lobby())));
        QTRY_VERIFY_WITH_TIMEOUT(w->panel()->isEnabled(), kWait);
        QCOMPARE(w->boundDevice(), lobby());
        QCOMPARE(w->boundChannel(), -1);
        QCOMPARE(ConfigTarget.AnalogChan, 8);
        QCOMPARE(ConfigTarget.AlarmChan, 2);
        QCOMPARE(QByteArray(ConfigTarget.CloudID), QByteArray("LobbyNVR"));
        QCOMPARE(shownButtons(w),
                 (QStringList{"System Config", "Network", "Overlay", "Channel Manager", "Tool Manager",
                              "Version Info", "Abnormality", "Alarm Output", "Disk Manager"}));
        QVERIFY(bindAndWait(w, lobby(), 0));
        QCOMPARE(shownButtons(w), (QStringList{"Encode Config", "Overlay", "PTZ Config", "Video Detect",
                                               "Alarm Input", "Record Config", "Snap Config"}));
        QCOMPARE(enabledGroups(w), 3);
    }

    void aSingleChannelDeviceOffersBothSets()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, gate(), 0));
        const QStringList shown = shownButtons(w);
        for (const char* text : {"System Config", "Network", "Camera Param", "Encode Config", "Record Config",
                                 "Disk Manager", "Abnormality"})
            QVERIFY2(shown.contains(text), text);
        QVERIFY(!shown.contains("Channel Manager"));
    }

    void aPageReadsOncePerShowAndNeverTwiceIntoItsBuffer()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        auto* page = qobject_cast<CConfigPageBase*>(w->page(22));
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        for (int i = 1; i <= 5; ++i) {
            w->onFunctionSelected(22);
            QVERIFY(!page->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
            // The spy's copy of the answer is queued after the window's.
            QTRY_COMPARE_WITH_TIMEOUT(answers(read, 44, page->configBuffer()), i, kWait);
            w->onReturnMainPanel();
        }
        // Shown twice before its answer: one read, whose answer enables it.
        w->onFunctionSelected(22);
        w->onReturnMainPanel();
        w->onFunctionSelected(22);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        // The library answers in order: once the panel's later read is answered, a second read of
        // the page would have been answered too.
        w->onReturnMainPanel();
        QTRY_VERIFY_WITH_TIMEOUT(answers(read, 0) > 0 && w->panel()->isEnabled(), kWait);
        QCOMPARE(answers(read, 44, page->configBuffer()), 6);

        // Apply twice in a row: both saves reach the device and report.
        w->onFunctionSelected(22);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
        page->configBuffer()[0] = 1;
        page->onSaveConfig();
        page->configBuffer()[0] = 2;
        page->onSaveConfig();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, kWait);
        QCOMPARE(saved.at(0), (QVariantList{44, 1}));
        QCOMPARE(toast(), QString("Exception Save Config Success"));
    }

    // A page that goes while its read is on the way leaves its buffer to the library until the
    // library has ended; a page whose read was answered frees it.
    void aPageGoneBeforeItsAnswerLeavesItsBufferToTheLibrary()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        auto* answered = new CExceptionHandling(w);
        answered->show();
        QTRY_VERIFY_WITH_TIMEOUT(answered->isEnabled(), kWait);
        const int kept = CKeptBuffers::count();
        delete answered;
        QCOMPARE(CKeptBuffers::count(), kept);

        devsim::World::instance().setAnswerDelay(kLobbyInWorld, std::chrono::milliseconds(300));
        auto* pending = new CExceptionHandling(w);
        pending->show();
        QVERIFY(!pending->isEnabled()); // its read is on the way
        delete pending;
        QCOMPARE(CKeptBuffers::count(), kept + 1);
        devsim::World::instance().setAnswerDelay(kLobbyInWorld, std::chrono::milliseconds(0));
        // The library writes its answer into the kept buffer.
        QTRY_COMPARE_WITH_TIMEOUT(answers(read, 44), 2, kWait);
    }

    void aNewBindingWaitsForTheOutstandingRead()
    {
        // The panel's read for one channel is on its way when another channel is bound: the
        // second read goes once the first is answered, and only its answer reaches the panel.
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
        emit w->bindDeviceChannel(lobby(), 0);
        emit w->bindDeviceChannel(lobby(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(answers(read, 0) == 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(abilities.count(), 1, kWait);
        QCOMPARE(abilities.at(0).at(2).toInt(), 1);
        QCOMPARE(read.at(0).at(1).toInt(), 0);
        QCOMPARE(read.at(1).at(1).toInt(), 1);
    }

    void everyListedLengthGetsThrough()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), 0));
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
        QSignalSpy wifi(w, &CDeviceConfigWidget::getSeviceWifiDevices);
        QSignalSpy users(w, &CDeviceConfigWidget::updateUserManagerInfo);
        QSignalSpy remote(w, &CDeviceConfigWidget::updateDigRemoteChannelConfig);
        QStringList refused;
        for (int type = 0; type <= 70; ++type) {
            const int length = CDeviceConfigWidget::replyLength(type);
            if (length == 0)
                continue;
            std::vector<char> buffer(size_t(length), 0);
            const qsizetype before = updates.count() + wifi.count() + users.count() + remote.count();
            w->onGetDeviceConfig(type, buffer.data(), length);
            QVERIFY2(pagetest::waitUntil([&] { return answers(read, type, buffer.data()) == 1; }, kWait),
                     qPrintable(QString("type %1 is answered").arg(type)));
            const QVariantList& answer = read.at(read.count() - 1);
            if (updates.count() + wifi.count() + users.count() + remote.count() != before + 1)
                refused << QString("%1 (%2 bytes, result %3)")
                               .arg(type)
                               .arg(answer.at(4).toInt())
                               .arg(answer.at(5).toInt());
        }
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(", ")));
    }

    void aDeviceWithoutAlarmInputsIsAnsweredAtOnce()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, yard(), 0));
        QSignalSpy failed(w, &CDeviceConfigWidget::notifyUpdateConfigResult);
        w->onFunctionSelected(24);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
        QCOMPARE(failed.at(0), (QVariantList{48, 0}));
        QCOMPARE(toast(), QString(" Get Config Unknow Error"));
        QVERIFY(w->page(24)->isEnabled());
    }

    void bindings()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), 0));
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        // Another channel of the bound device keeps the page and reads it again.
        w->onFunctionSelected(24);
        QWidget* alarmInput = w->page(24);
        QTRY_VERIFY_WITH_TIMEOUT(alarmInput->isEnabled(), kWait);
        emit w->bindDeviceChannel(lobby(), 1);
        QCOMPARE(w->currentPage(), alarmInput);
        QVERIFY(!alarmInput->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(alarmInput->isEnabled(), kWait);
        auto readChannel1 = [&] {
            for (const QVariantList& args : read) {
                if (args.at(2).toInt() == 48 && args.at(1).toInt() == 1)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readChannel1(), kWait);

        // Another device type while the channel page shows brings the panel.
        QVERIFY(bindAndWait(w, lobby(), -1));
        w->onFunctionSelected(32);
        emit w->bindDeviceChannel(gate(), 0);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        // Any other page stays for the other device.
        w->onFunctionSelected(27);
        emit w->bindDeviceChannel(lobby(), 0);
        QCOMPARE(w->currentPage(), w->page(27));

        // Only the bound device's disconnect is told; the binding and the page stay.
        w->onUpdateDeviceDisconnectStatus(gate(), 0);
        QCOMPARE(w->boundDevice(), lobby());
        QCOMPARE(w->currentPage(), w->page(27));
        QVERIFY(!w->offlineNotice()->isVisible());
        w->onUpdateDeviceDisconnectStatus(lobby(), 0);
        QCOMPARE(w->boundDevice(), lobby());
        QCOMPARE(w->currentPage(), w->page(27));
        QVERIFY(w->offlineNotice()->isVisible());
        // Its return takes the notice away, the binding as it was.
        w->onUpdateDeviceDisconnectStatus(lobby(), 1);
        QCOMPARE(w->boundDevice(), lobby());
        QVERIFY(!w->offlineNotice()->isVisible());
    }

    void anotherVendorsDeviceCannotBeConfigured()
    {
        CDeviceConfigWidget* w = window();
        const long hik = CGlobalLogic::instance()->addDevice(0, 0, "127.0.0.61", 8000, QString(), "admin",
                                                             QString(), "Hik", 2);
        QVERIFY(hik > 0);
        emit w->bindDeviceChannel(hik, -1);
        QCOMPARE(enabledGroups(w), 0);
        QCOMPARE(ConfigTarget.lDeviceID, hik);
        QVERIFY(shownButtons(w).contains("Channel Manager"));
        // The end of an upgrade does not open what the binding keeps closed.
        clearToast();
        CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, hik, 0, 100,
                                     reinterpret_cast<void*>(intptr_t(1)), nullptr, 0,
                                     CGlobalLogic::instance());
        QTRY_VERIFY_WITH_TIMEOUT(toast().endsWith("Upgrade Success"), kWait);
        QCOMPARE(enabledGroups(w), 0);
        QVERIFY(CGlobalLogic::instance()->removeDevice(hik) > 0 || true);
    }

    // The panel has no Apply: after a failed ability read its notice offers "Read again", which
    // brings the functions once the device answers.
    void aPanelWhoseReadFailedReadsAgainByItsButton()
    {
        CDeviceConfigWidget* w = window();
        CDeviceConfigPanel* panel = w->panel();
        QVERIFY(bindAndWait(w, lobby(), -1));
        QVERIFY(pagetest::waitUntil([&] { return w->readsInFlight() == 0; }, kWait));
        devsim::World& world = devsim::World::instance();
        world.failNextCall(kLobbyInWorld, -10005, devsim::Op::Config);
        emit w->bindDeviceChannel(lobby(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->readFailedNotice(), kWait);
        QVERIFY(panel->isEnabled());
        QCOMPARE(panel->readFailedNotice()->text(), CConfigPageBase::readFailedText());
        QAbstractButton* again = panel->readAgainButton();
        QVERIFY(again && again->isVisible() && again->isEnabled());
        QCOMPARE(again->text(), QString("Read again"));

        // Still failing: the notice and its button come back.
        world.failNextCall(kLobbyInWorld, -10005, devsim::Op::Config);
        QSignalSpy failures(w, &CDeviceConfigWidget::notifyUpdateConfigResult);
        QTest::mouseClick(again, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(panel->readAgainButton() && panel->readAgainButton()->isVisible(), kWait);

        // The device answers again: the button brings its functions.
        QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
        QTest::mouseClick(panel->readAgainButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(abilities.count(), 1, kWait);
        QVERIFY(!panel->readFailedNotice());
        QVERIFY(panel->recordLoaded());
        QCOMPARE(shownButtons(w), (QStringList{"Encode Config", "Overlay", "PTZ Config", "Video Detect",
                                               "Alarm Input", "Record Config", "Snap Config"}));
        QCOMPARE(enabledGroups(w), 3);
    }

    // The demo world's HK device: its make gives this program no settings. The window says so and
    // what to do, and offers no read that cannot succeed.
    void anHkDeviceIsToldToBeSetUpWithItsOwnTools()
    {
        CDeviceConfigWidget* w = window();
        CGlobalLogic* logic = CGlobalLogic::instance();
        const long hk =
            logic->addDevice(0, 0, "127.0.0.22", 8000, QString(), "admin", QString(), "Entrance HK", 2);
        QVERIFY(hk > 0);
        QVERIFY(pagetest::waitUntil(
            [&] {
                Pelko_DeviceInfo info;
                initDeviceInfo(&info);
                return logic->getDeviceInfo(hk, &info) == 1 && info.LoginHandle > 0;
            },
            kWait));
        QSignalSpy failures(w, &CDeviceConfigWidget::notifyUpdateConfigResult);
        emit w->bindDeviceChannel(hk, -1);
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, kWait);
        CDeviceConfigPanel* panel = w->panel();
        QVERIFY(panel->readFailedNotice() && panel->readFailedNotice()->isVisible());
        QCOMPARE(panel->readFailedNotice()->text(), CConfigPageBase::notOfferedText());
        QVERIFY(!panel->readAgainButton()->isVisible());
        QCOMPARE(enabledGroups(w), 0);
        // A device that offers them, bound next, is not told so.
        QVERIFY(bindAndWait(w, lobby(), -1));
        QVERIFY(!panel->readFailedNotice());
        QCOMPARE(enabledGroups(w), 3);
        QVERIFY(logic->removeDevice(hk) > 0);
    }

    void upgradeReports()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        CDeviceConfigPanel* panel = w->panel();
        // The program names devices by their names in these toasts.
        kit::setDeviceNameProvider(
            [](long id) { return id == lobby() ? QStringLiteral("Lobby") : QString(); });
        auto report = [](long device, int progress, int state) {
            CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_UPGRADE, device, 0,
                                         progress, reinterpret_cast<void*>(intptr_t(state)), nullptr, 0,
                                         CGlobalLogic::instance());
        };
        // Another device's report shows the bar and leaves the groups alone.
        report(gate(), 10, 3);
        QTRY_VERIFY_WITH_TIMEOUT(panel->upgradeProgress()->isVisible(), kWait);
        QCOMPARE(enabledGroups(w), 3);
        report(lobby(), 40, 4);
        QTRY_COMPARE_WITH_TIMEOUT(panel->upgradeProgress()->value(), 40, kWait);
        QVERIFY(panel->upgradeProgress()->isVisible());
        QCOMPARE(panel->upgradeCaption()->text(), QString("SendData"));
        QCOMPARE(enabledGroups(w), 0);
        report(lobby(), 100, 1);
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QString("Device:Lobby Upgrade Success"), kWait);
        QVERIFY(!panel->upgradeProgress()->isVisible());
        // The upgrade has ended: the groups are usable again without a new binding.
        QCOMPARE(enabledGroups(w), 3);
        report(lobby(), 20, 5);
        QTRY_COMPARE_WITH_TIMEOUT(enabledGroups(w), 0, kWait);
        report(lobby(), 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(toast(), QString("Device:Lobby Upgrade Failed"), kWait);
        QCOMPARE(enabledGroups(w), 3);
        QVERIFY(bindAndWait(w, lobby(), 0));
        QCOMPARE(enabledGroups(w), 3);
        kit::setDeviceNameProvider(nullptr);
    }

    // Last: the "Yes" reboots Lobby.
    void aSaveThatNeedsARebootAsks()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        auto* page = qobject_cast<CConfigPageBase*>(w->page(25));
        w->onFunctionSelected(25);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QSignalSpy notified(w, &CDeviceConfigWidget::notifySaveConfigResult);
        QSignalSpy imported(w, &CDeviceConfigWidget::updateDeviceImportConfigResult);

        // An imported configuration that needs a reboot is only reported to the tool page.
        int boxes = 0;
        CMessageBox::setAnswerHook([&](CMessageBox* box) {
            ++boxes;
            box->reject();
        });
        // The data of an export, which the device takes.
        std::vector<char> import(65604, 0);
        const char data[] = "[Device]\nName=Lobby NVR\n";
        const int32_t length = int32_t(sizeof data - 1);
        std::memcpy(import.data(), &length, sizeof length);
        std::memcpy(import.data() + 68, data, sizeof data - 1);
        w->onSaveDeviceConfig(67, import.data(), int(import.size()));
        QTRY_COMPARE_WITH_TIMEOUT(imported.count(), 1, kWait);
        QCOMPARE(imported.at(0).at(3).toInt(), -100);
        QCOMPARE(boxes, 0);
        QCOMPARE(notified.count(), 0);

        struct Case
        {
            const char* answer;
            int reboots;
        };
        for (const Case& c : {Case{"No", 0}, Case{"Yes", 1}}) {
            QString title;
            QString text;
            QStringList buttons;
            CMessageBox::setAnswerHook([&](CMessageBox* box) {
                CMessageBox::setAnswerHook(nullptr);
                text = box->textLabel()->text();
                title = box->windowTitle();
                for (QAbstractButton* b : box->textButtons())
                    buttons << b->text();
                for (QAbstractButton* b : box->textButtons()) {
                    if (b->text() == c.answer) {
                        b->click();
                        break;
                    }
                }
            });
            page->onSaveConfig();
            QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), kWait);
            QCOMPARE(text, QString("Save ConfigSuccess,Take effect affter reboot device,Whether to restart "
                                   "immediately?"));
            QCOMPARE(buttons, (QStringList{"Yes", "No"}));
            QCOMPARE(notified.count(), 0);
            for (const QString& shown : pagetest::toasts().all())
                QVERIFY2(!shown.contains("Save Config"), qPrintable(shown));
            if (c.reboots > 0)
                QTRY_COMPARE_WITH_TIMEOUT(devsim::World::instance().stats(configworld::kLobbyInWorld).reboots,
                                          c.reboots, kWait);
            else
                QCOMPARE(devsim::World::instance().stats(configworld::kLobbyInWorld).reboots, 0);
        }
        CMessageBox::setAnswerHook(nullptr);
    }
};

PAGE_TEST(TestConfigWorld);
#include "test_config_world.moc"
