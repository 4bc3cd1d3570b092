// The device configuration window without devices: crafted answers and save results through the
// facade's seam, the page table, the selector of alarm-input reads and the panel's rules.
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "PelkoClient.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/system/CToolManagerConfig.h"
#include "gui/widgets/CButtonPanel.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <vector>

using namespace rctest;

namespace {

// A device the library does not know: read as the record's defaults (type 2, vendor 0).
constexpr long kDevice = 7;

} // namespace

// Drives one shared window through its signals and through feedRead() and feedSaved(), which stand
// in for the library's answers. The bound device is unknown to the library, so nothing arrives
// unless a case feeds it, and cases enable the panel by hand where they need to click.
class TestConfigWindow : public QObject
{
    Q_OBJECT

private slots:
    // The window outlives a case, so each one starts from the same state: no toast, device 7 on
    // channel 0 bound, and the panel in front whatever page the last case left open.
    void init()
    {
        clearToast();
        CDeviceConfigWidget* w = window();
        emit w->bindDeviceChannel(kDevice, 0);
        w->onReturnMainPanel();
    }

    // A window opened shows its panel at once; its pages are made afterwards, one per turn of the
    // event loop, and a function chosen before its page was made opens it at once.
    void thePagesAreMadeAfterTheWindowShowsAcrossTurns()
    {
        // A window kept from an earlier case may already have its pages, so this case needs a new
        // one, and the new one needs its own binding because init() bound the old one.
        dropWindow();
        CDeviceConfigWidget* w = window();
        emit w->bindDeviceChannel(kDevice, 0);
        QStackedLayout* stack = w->pageStack();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        // No ability answer comes for this device, and a click on a disabled button does nothing,
        // so the panel and its storage group are enabled by hand.
        w->panel()->setEnabled(true);
        w->panel()->group(5)->setEnabled(true);
        QTest::mouseClick(w->panel()->group(5)->button(28), Qt::LeftButton);
        QVERIFY(w->currentPage());
        QCOMPARE(w->currentPage()->objectName(), QStringLiteral("CSnapConfig"));
        // Choosing the function made its page ahead of its turn without making the rest.
        QVERIFY(!w->allPagesBuilt());
        // The others come over several turns, not in one.
        QList<int> counts{stack->count()};
        const QDeadlineTimer deadline(30000);
        // Each pass handles the events that are pending and notes the stack's size when it has
        // grown. If all the remaining pages came in one turn, the list would hold two entries, the
        // size at the start and the final 17; more than two proves separate turns.
        while (!w->allPagesBuilt() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (counts.last() != stack->count())
                counts << stack->count();
        }
        QVERIFY(w->allPagesBuilt());
        QVERIFY2(counts.size() > 2, qPrintable(QString::number(counts.size())));
        // The panel and sixteen function pages. Making the rest must not take the user away from
        // the page already open.
        QCOMPARE(stack->count(), 17);
        QCOMPARE(w->currentPage()->objectName(), QStringLiteral("CSnapConfig"));
    }

    // The position in the stack has to be the same whether a page was made in its turn or early by
    // a click, so the order is compared only when all pages are there.
    void thePagesAreStackedInTheirOrder()
    {
        CDeviceConfigWidget* w = window();
        QStackedLayout* stack = w->pageStack();
        QVERIFY(stack);
        QTRY_VERIFY_WITH_TIMEOUT(w->allPagesBuilt(), 30000);
        const QStringList expected = {"DeviceConfigPanel",  "CNetworkConfig",       "CEncodeConfig",
                                      "COutputModeConfig",  "CCameraParamConfig",   "CPTZConfig",
                                      "CSystemVersion",     "CSystemConfig",        "CExceptionHandling",
                                      "CVideoDetectConfig", "CAlarmInputConfig",    "CAlarmOutputConfig",
                                      "CDiskConfig",        "CRecordConfig",        "CSnapConfig",
                                      "CToolManagerConfig", "CChannelManagerConfig"};
        QStringList names;
        for (int i = 0; i < stack->count(); ++i)
            names << stack->widget(i)->objectName();
        QCOMPARE(names, expected);
        // The uart page is kept outside the stack, so it has no index there and is not counted
        // among the 17.
        QVERIFY(w->uartPage()->isHidden());
        QCOMPARE(stack->indexOf(w->uartPage()), -1);
        QCOMPARE(w->uartPage()->configType(), 65);
    }

    // Code 21 is the uart page's function and 99 belongs to none; selecting either leaves the
    // current page, here that of function 26, in front. The uart form's cancel button still leads
    // back to the panel, although its page is not in the stack.
    void code21ChangesNothing()
    {
        CDeviceConfigWidget* w = window();
        w->onFunctionSelected(26);
        QWidget* before = w->currentPage();
        w->onFunctionSelected(21);
        QCOMPARE(w->currentPage(), before);
        w->onFunctionSelected(99);
        QCOMPARE(w->currentPage(), before);
        w->uartPage()->form().toolButtonCancel->click();
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
    }

    // The table pairs each button with its group and code. The visible text and the "what's this"
    // text are checked apart because they may differ: 22 reads "Abnormality" but carries
    // "Exception Handling", and 32 has a line break only in its visible text.
    void theButtonsCarryTheirTextsAndCodes()
    {
        CDeviceConfigWidget* w = window();
        struct Expected
        {
            int group;
            int code;
            QString text;
            QString whatsThis;
        };
        const Expected buttons[] = {
            {3, 29, "System Config", "System Config"},
            {3, 17, "Network", "Network"},
            {3, 18, "Encode Config", "Encode Config"},
            {3, 20, "Camera Param", "Camera Param"},
            {3, 33, "Overlay", "Overlay"},
            {3, 19, "PTZ Config", "PTZ Config"},
            {3, 32, "Channel\n Manager", "Channel Manager"},
            {3, 31, "Tool Manager", "Tool Manager"},
            {3, 30, "Version Info", "Version Info"},
            {4, 22, "Abnormality", "Exception Handling"},
            {4, 23, "Video Detect", "Video Detect"},
            {4, 24, "Alarm Input", "Alarm Input"},
            {4, 25, "Alarm Output", "Alarm Output"},
            {5, 26, "Disk Manager", "Disk Manager"},
            {5, 27, "Record Config", "Record Config"},
            {5, 28, "Snap Config", "Snap Config"},
        };
        QSignalSpy selected(w->panel(), &CDeviceConfigPanel::functionSelected);
        for (const Expected& e : buttons) {
            QAbstractButton* button = w->panel()->group(e.group)->button(e.code);
            QVERIFY2(button, qPrintable(e.text));
            QCOMPARE(button->text(), e.text);
            QCOMPARE(button->whatsThis(), e.whatsThis);
            QCOMPARE(button->size(), QSize(100, 100));
            QVERIFY(!button->icon().isNull());
        }
        // A click opens the function's page.
        w->panel()->setEnabled(true);
        // The group is enabled as well as the panel, since a button takes clicks only when
        // everything it lies in is enabled.
        w->panel()->group(4)->setEnabled(true);
        QTest::mouseClick(w->panel()->group(4)->button(22), Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), 22);
        QCOMPARE(w->currentPage(), w->page(22));
    }

    // Group and code must both match. Button 24 is in the alarm group, so showing 24 through the
    // general group leaves it hidden, and a group number that does not exist changes nothing.
    void theHideButtonMethodReachesOneGroup()
    {
        CDeviceConfigPanel* panel = window()->panel();
        panel->setFunctionButtonHidden(CDeviceConfigPanel::GroupAlarm, 24, true);
        QVERIFY(panel->group(4)->button(24)->isHidden());
        panel->setFunctionButtonHidden(CDeviceConfigPanel::GroupGeneral, 24, false);
        QVERIFY(panel->group(4)->button(24)->isHidden());
        panel->setFunctionButtonHidden(CDeviceConfigPanel::GroupAlarm, 24, false);
        QVERIFY(!panel->group(4)->button(24)->isHidden());
        panel->setFunctionButtonHidden(9, 24, true); // no such group
        QVERIFY(!panel->group(4)->button(24)->isHidden());
    }

    // Type 44 needs exactly 12828 bytes. With 12827 the answer is dropped without a signal and the
    // page stays disabled under its overlay; one byte more and it is delivered and the page opens
    // up.
    void anExceptionAnswerGetsThroughOnlyAtItsLength()
    {
        CDeviceConfigWidget* w = window();
        auto* page = qobject_cast<CConfigPageBase*>(w->page(22));
        QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
        // Opening the page starts its read, which disables it until an answer is accepted.
        w->onFunctionSelected(22);
        QVERIFY(!page->isEnabled());
        feedRead(kDevice, 0, 44, page->configBuffer(), 12827, 1);
        QCOMPARE(updates.count(), 0);
        QVERIFY(!page->isEnabled());
        QVERIFY(page->overlay()->isVisible());
        feedRead(kDevice, 0, 44, page->configBuffer(), 12828, 1);
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), 44);
        QCOMPARE(updates.at(0).at(1).toLongLong(), qlonglong(kDevice));
        QVERIFY(page->isEnabled());
        QVERIFY(!page->overlay()->isVisible());
    }

    // An answer normally has to match both the bound device and the bound channel. Type 62 is the
    // exception among these rows and gets through for channel 3 while 0 is bound. Each length is
    // the required one, so the binding alone decides.
    void answersForOtherBindingsAreDropped_data()
    {
        QTest::addColumn<long>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("remote channel, other channel") << kDevice << 3 << 62 << 216 << true;
        QTest::newRow("alarm output, other channel") << kDevice << 3 << 49 << 528 << false;
        QTest::newRow("alarm output, other device") << kDevice + 1 << 0 << 49 << 528 << false;
        QTest::newRow("alarm output, bound") << kDevice << 0 << 49 << 528 << true;
        // Type 69 has no required length, so even 5 bytes are passed on.
        QTest::newRow("unlisted type, any length") << kDevice << 0 << 69 << 5 << true;
    }

    void answersForOtherBindingsAreDropped()
    {
        QFETCH(long, device);
        QFETCH(int, channel);
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(bool, delivered);
        CDeviceConfigWidget* w = window();
        QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
        QSignalSpy remote(w, &CDeviceConfigWidget::updateDigRemoteChannelConfig);
        std::vector<char> buffer(size_t(length), 1);
        feedRead(device, channel, type, buffer.data(), length, 1);
        // The two signals are added up, so a delivered answer must show on exactly one of them,
        // whichever its type is routed to.
        QCOMPARE(updates.count() + remote.count(), delivered ? 1 : 0);
    }

    // Type 67 is sent out twice, first as an export and then as an ordinary update, while type 20
    // goes to the wifi signal and not to the pages.
    void routedAnswers()
    {
        CDeviceConfigWidget* w = window();
        QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
        QSignalSpy exported(w, &CDeviceConfigWidget::updateDeviceExportConfig);
        QSignalSpy wifi(w, &CDeviceConfigWidget::getSeviceWifiDevices);
        // The lambdas below write to this list by reference. It is declared before the context
        // object, so it is destroyed after the connections are gone.
        QList<QString> order;
        QObject context; // the two connections end with this case
        connect(w, &CDeviceConfigWidget::updateDeviceExportConfig, &context, [&] { order << "export"; });
        connect(w, &CDeviceConfigWidget::updateConfig, &context, [&] { order << "update"; });
        std::vector<char> record(65604, 7);
        feedRead(kDevice, 0, 67, record.data(), 65604, 1);
        QCOMPARE(order, (QList<QString>{"export", "update"}));
        // The very buffer, by address: the record is not a text.
        QCOMPARE(static_cast<void*>(exported.at(0).at(3).value<char*>()), static_cast<void*>(record.data()));
        std::vector<char> search(4484, 0);
        feedRead(kDevice, 0, 20, search.data(), 4484, 1);
        QCOMPARE(wifi.count(), 1);
        // Still the one from the export, so the wifi search result was not sent as an update as
        // well.
        QCOMPARE(updates.count(), 1); // the export's only
        // One byte short of 65604: the length is checked before the export signal too, not only
        // before the update.
        feedRead(kDevice, 0, 67, record.data(), 65603, 1);
        QCOMPARE(exported.count(), 1);
    }

    // For type 48, -1 counts as data just as 1 does, while 0 and -4 are failures.
    void alarmInputResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("data");
        QTest::newRow("-1 is the device's answer") << -1 << true;
        QTest::newRow("0 failed") << 0 << false;
        QTest::newRow("-4 timed out") << -4 << false;
        QTest::newRow("1") << 1 << true;
    }

    void alarmInputResults()
    {
        QFETCH(int, result);
        QFETCH(bool, data);
        CDeviceConfigWidget* w = window();
        QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
        QSignalSpy failed(w, &CDeviceConfigWidget::notifyUpdateConfigResult);
        // The full required length, so that the result code alone decides between data and
        // failure.
        std::vector<char> record(166432, 0);
        feedRead(kDevice, 0, 48, record.data(), 166432, result);
        // Exactly one of the two signals comes: the record on success, or the type with its result
        // on failure.
        QCOMPARE(updates.count(), data ? 1 : 0);
        QCOMPARE(failed.count(), data ? 0 : 1);
        if (!data)
            QCOMPARE(failed.at(0), (QVariantList{48, result}));
    }

    // The spies are shared by all the steps, so the counts add up from one to the next. Types 55
    // and 67 reach both their own signal and the general one; 64, 34, 23 and 6 reach only their
    // own.
    void saveResults()
    {
        CDeviceConfigWidget* w = window();
        QSignalSpy notified(w, &CDeviceConfigWidget::notifySaveConfigResult);
        QSignalSpy users(w, &CDeviceConfigWidget::updateUserManagerResult);
        QSignalSpy modifyIp(w, &CDeviceConfigWidget::updateDigitalChannelModifyDeviceIP);
        QSignalSpy storage(w, &CDeviceConfigWidget::updateSaveOpertionStorageInfoResult);
        QSignalSpy phones(w, &CDeviceConfigWidget::updateNetPMSClearPhoneInfoNum);
        QSignalSpy email(w, &CDeviceConfigWidget::updateNetEmailTestResult);
        QSignalSpy imported(w, &CDeviceConfigWidget::updateDeviceImportConfigResult);

        // For type 40 the result -40 is answered with a toast in place of the general
        // notification; the same type with result 1 is notified as usual.
        feedSaved(kDevice, 0, 40, -40);
        QCOMPARE(toast(), QString("channel name is too long"));
        QCOMPARE(notified.count(), 0);
        feedSaved(kDevice, 0, 40, 1);
        QCOMPARE(notified.count(), 1);
        feedSaved(kDevice, 0, 55, 1);
        QCOMPARE(users.count(), 1);
        QCOMPARE(notified.count(), 2);
        feedSaved(kDevice, 0, 64, 1);
        QCOMPARE(modifyIp.count(), 1);
        feedSaved(kDevice, 0, 34, -4);
        QCOMPARE(storage.count(), 1);
        // Here the result is itself the value handed on: the signal carries the 5.
        feedSaved(kDevice, 0, 23, 5);
        QCOMPARE(phones.at(0).at(0).toInt(), 5);
        feedSaved(kDevice, 0, 6, 1);
        QCOMPARE(email.count(), 1);
        // Still 2, from types 40 and 55: the four results fed since then did not reach the general
        // signal.
        QCOMPARE(notified.count(), 2);
        // Another device's result is passed on all the same.
        feedSaved(kDevice + 5, 2, 67, 1);
        QCOMPARE(notified.count(), 3);
        QCOMPARE(imported.count(), 1);
    }

    // The same result -40 that gives the channel name text for type 40 has another text for type
    // 35. The record page is opened first so that it is there to show it.
    void theRecordPageShowsItsOwnTextForMinus40()
    {
        CDeviceConfigWidget* w = window();
        w->onFunctionSelected(27);
        feedSaved(kDevice, 0, 35, -40);
        QCOMPARE(toast(), QString("this time  must be greater than 0 seconds"));
    }

    // Any alarm inputs of the device's own give 0, whatever the channel. Without them a channel
    // past the analog ones gives 1, provided the device has digital channels, and everything else
    // gives -1.
    void alarmInputSelector_data()
    {
        QTest::addColumn<int>("alarmInputs");
        QTest::addColumn<int>("analog");
        QTest::addColumn<int>("digital");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("selector");
        QTest::newRow("local inputs") << 4 << 4 << 2 << 5 << 0;
        QTest::newRow("digital channel") << 0 << 4 << 2 << 5 << 1;
        // The boundary: channels count from 0, so four analog ones are 0 to 3 and channel 4 is
        // already digital.
        QTest::newRow("first digital channel") << 0 << 4 << 2 << 4 << 1;
        QTest::newRow("analog channel") << 0 << 4 << 2 << 2 << -1;
        QTest::newRow("no digital channels") << 0 << 4 << 0 << 5 << -1;
    }

    void alarmInputSelector()
    {
        QFETCH(int, alarmInputs);
        QFETCH(int, analog);
        QFETCH(int, digital);
        QFETCH(int, channel);
        QFETCH(int, selector);
        Pelko_DeviceInfo info;
        // Fills the record first; only the three counts that decide the selector are then set for
        // the row.
        initDeviceInfo(&info);
        info.AlarmInputChan = alarmInputs;
        info.AnalogChan = analog;
        info.DigitalChan = digital;
        QCOMPARE(CDeviceConfigWidget::alarmInputSelector(info, channel), selector);
    }

    // A length of 0 means that no particular length is required, which is how the codes in the
    // loop are to be read; it does not mean an empty answer.
    void replyLengths()
    {
        QCOMPARE(CDeviceConfigWidget::replyLength(0), 150);
        QCOMPARE(CDeviceConfigWidget::replyLength(44), 12828);
        QCOMPARE(CDeviceConfigWidget::replyLength(39), 3915212);
        QCOMPARE(CDeviceConfigWidget::replyLength(67), 65604);
        for (int free : {6, 12, 13, 23, 33, 50, 51, 53, 59, 63, 64, 69, 100})
            QCOMPARE(CDeviceConfigWidget::replyLength(free), 0);
    }

    // Binding a real device refills the target, while binding device 0 only resets its channel to
    // -1 and switches the groups off. The target then still names device 7, although boundDevice()
    // is 0, so the two must not be taken for the same thing.
    void bindingDevice0DisablesTheGroupsAndKeepsTheTarget()
    {
        CDeviceConfigWidget* w = window();
        // A planted value that shows whether the target is refilled: the first binding replaces it
        // with the unknown device's 0, and the second must leave the 3 planted again below.
        ConfigTarget.AnalogChan = 3;
        emit w->bindDeviceChannel(kDevice, -1);
        QCOMPARE(enabledGroups(w), 3);
        QCOMPARE(ConfigTarget.lDeviceID, kDevice);
        QCOMPARE(ConfigTarget.DeviceType, 2);
        QCOMPARE(ConfigTarget.AnalogChan, 0);
        ConfigTarget.AnalogChan = 3;
        emit w->bindDeviceChannel(0, 0);
        QCOMPARE(enabledGroups(w), 0);
        QCOMPARE(ConfigTarget.lDeviceID, kDevice);
        QCOMPARE(ConfigTarget.nChannel, -1);
        QCOMPARE(ConfigTarget.AnalogChan, 3);
        QCOMPARE(w->boundDevice(), 0L);
    }

    // Returning to the panel asks for the abilities and disables it until they come. Only an
    // answer for the bound device and channel copies the panel's buffer into the target and
    // enables the panel.
    void anAbilityAnswerForTheTargetEnablesThePanel()
    {
        CDeviceConfigWidget* w = window();
        w->onReturnMainPanel();
        QVERIFY(!w->panel()->isEnabled());
        // The pages see the abilities once the answer is in, not while the library writes them.
        std::memset(ConfigTarget.pSystemFunction, 0, sizeof(SDK_SystemFunction));
        // Written straight into the panel's buffer, as the library would do, to show that the
        // target does not follow before the answer is accepted.
        w->panel()->configBuffer()[kAbilityPtz] = 1;
        QVERIFY(!ConfigTarget.pSystemFunction->has(kAbilityPtz));
        // Right device, length and result, but channel 1 while 0 is bound, so neither the panel
        // nor the target changes.
        feedRead(kDevice, 1, 0, w->panel()->configBuffer(), 150, 1);
        QVERIFY(!w->panel()->isEnabled()); // another channel
        QVERIFY(!ConfigTarget.pSystemFunction->has(kAbilityPtz));
        feedRead(kDevice, 0, 0, w->panel()->configBuffer(), 150, 1);
        QVERIFY(w->panel()->isEnabled());
        QVERIFY(ConfigTarget.pSystemFunction->has(kAbilityPtz));
        QVERIFY(!w->panel()->overlay()->isVisible());
        // A failed ability read: enabled, with the unnamed read toast.
        w->onFunctionSelected(26);
        // Leaving the panel and coming back starts a new ability read, which is the one that fails
        // here. The toast begins with a space because the name in front of it is empty.
        w->onReturnMainPanel();
        feedRead(kDevice, 0, 0, w->panel()->configBuffer(), 150, -3);
        QVERIFY(w->panel()->isEnabled());
        QCOMPARE(toast(), QString(" Get Config Offline"));
    }

    // Covers three things in a row on the same page: which tabs the abilities give, what its three
    // buttons do, and which page a captured picture goes to. Later steps rely on the tabs and the
    // binding left by earlier ones.
    void theVideoDetectPageOffersTabsByAbility()
    {
        CDeviceConfigWidget* w = window();
        auto* page = qobject_cast<CVideoDetectConfig*>(w->page(23));
        SDK_SystemFunction& ability = *ConfigTarget.pSystemFunction;
        // Cleared so that only the flags set here decide the tabs.
        std::memset(&ability, 0, sizeof ability);
        ability.flags[kAbilityMotionDetect] = 1;
        ability.flags[kAbilityVideoLoss] = 1;
        w->onFunctionSelected(23);
        QCOMPARE(page->tabs()->count(), 2);
        QCOMPARE(page->tabs()->tabText(0), QString("Motion Detect"));
        QCOMPARE(page->tabs()->tabText(1), QString("Video Loss"));
        QVERIFY(!page->blindPage()); // made the first time a device offers it
        w->onReturnMainPanel();
        ability.flags[kAbilityCameraMasking] = 1;
        // The tabs are worked out again each time the page is opened, so a new ability shows
        // without a new window. Camera Masking goes between the two existing tabs, not at the end.
        w->onFunctionSelected(23);
        QCOMPARE(page->tabs()->count(), 3);
        QCOMPARE(page->tabs()->tabText(1), QString("Camera Masking"));

        QSignalSpy saves(w->page(23)->findChild<CVDMotionDetect*>(), &CConfigPageBase::saveConfig);
        QSignalSpy returned(page, &CVideoDetectConfig::returnToMainPanel);
        // Apply and OK save the tab in front, so the motion page is chosen and given its answer
        // first.
        page->tabs()->setCurrentIndex(0);
        feedRead(kDevice, 0, 45, page->motionPage()->configBuffer(), 2720, 1); // a page saves once loaded
        page->applyButton()->click();
        QCOMPARE(saves.count(), 1);
        // Apply saves and stays on the page, OK saves and returns to the panel, and cancel returns
        // without a save, which is why the count stays at 2 below.
        QCOMPARE(returned.count(), 0);
        page->okButton()->click();
        QCOMPARE(saves.count(), 2);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        w->onFunctionSelected(23);
        page->cancelButton()->click();
        QCOMPARE(saves.count(), 2);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));

        // A picture reaches the page that asked, only for the device and channel asked for.
        QSignalSpy pictures(page, &CVideoDetectConfig::updateCapturePic);
        QSignalSpy windowPictures(w, &CDeviceConfigWidget::updateCapturePic);
        w->onCapturePictureByDeviceConfig(kDevice, 0, -1, "/tmp/unasked.jpg");
        QCOMPARE(pictures.count(), 0);
        // Asking arms one delivery for the bound device and channel. The picture of device 8 is
        // dropped without using the request up, the next matching one is delivered, and a further
        // one finds no request left.
        emit page->catchPicture();
        w->onCapturePictureByDeviceConfig(kDevice + 1, 0, -1, "/tmp/other.jpg");
        QCOMPARE(pictures.count(), 0);
        w->onCapturePictureByDeviceConfig(kDevice, 0, -1, "/tmp/x.jpg");
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(pictures.at(0).at(0).toString(), QString("/tmp/x.jpg"));
        QCOMPARE(windowPictures.count(), 0);
        w->onCapturePictureByDeviceConfig(kDevice, 0, -1, "/tmp/again.jpg");
        QCOMPARE(pictures.count(), 1);
        // The overlay page's picture goes to the overlay page only.
        emit w->findChild<COutputModeConfig*>()->capture();
        w->onCapturePictureByDeviceConfig(kDevice, 0, -1, "/tmp/overlay.jpg");
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(windowPictures.count(), 1);
        QCOMPARE(w->findChild<COutputModeConfig*>()->lastCapturePicture(), QString("/tmp/overlay.jpg"));
        // The abilities belong to the shared target, not to this case, so they are cleared again
        // for the cases that follow.
        std::memset(&ability, 0, sizeof ability);
    }

    void theToolPageAsksForTheBoundDevice()
    {
        CDeviceConfigWidget* w = window();
        auto* tool = qobject_cast<CToolManagerConfig*>(w->page(31));
        // The signal takes its argument by reference and the window writes the answer into it
        // during the emit. The start value is no device's number, so an unanswered question would
        // show.
        long device = -5;
        emit tool->getCurrentDeviceID(device);
        QCOMPARE(device, kDevice);
    }
};

// Checks the rule behind the panel's buttons as a plain function of its input, with no window
// involved.
class TestPanelRules : public QObject
{
    Q_OBJECT

private slots:
    // The bytes are the ability flags set to 1. Codes that a row lists neither as shown nor as
    // hidden are not checked by it.
    void rules_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("analog");
        QTest::addColumn<int>("alarmInputs");
        QTest::addColumn<int>("alarmOutputs");
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<bool>("afterReply");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QList<int>>("hidden");
        // Channel 5 lies past the four analog channels. This row and the next differ only in the
        // moment asked about: functions 18 and 28 are shown at binding and hidden once the
        // abilities are in.
        QTest::newRow("channel 5 of 4 analog, after reply")
            << 5 << 0 << 4 << 2 << 0 << QList<int>{10, 119} << true << QList<int>{24}
            << QList<int>{18, 19, 32, 25, 28};
        QTest::newRow("channel 5 of 4 analog, at binding")
            << 5 << 0 << 4 << 2 << 0 << QList<int>{10, 119} << false << QList<int>{18, 24, 23, 27, 28, 33}
            << QList<int>{29, 17, 20, 19, 32, 31, 30, 22, 25, 26};
        // With byte 74 in place of 119, function 19 turns from hidden to shown, while 18 stays
        // hidden.
        QTest::newRow("channel 5 with byte 74")
            << 5 << 0 << 4 << 2 << 0 << QList<int>{10, 74} << true << QList<int>{19, 24} << QList<int>{18};
        // Channel -1 stands for the device as a whole: functions that belong to a single channel,
        // such as 18 and 23, are hidden, and those of the device are shown.
        QTest::newRow("whole multi-channel device")
            << -1 << 0 << 8 << 8 << 4 << QList<int>{10} << false
            << QList<int>{29, 17, 33, 32, 31, 30, 22, 25, 26} << QList<int>{18, 20, 19, 23, 24, 27, 28};
        // A device with one channel offers device-wide and channel functions together, leaving out
        // only the channel manager, 32.
        QTest::newRow("single-channel device on channel 0")
            << 0 << 2 << 1 << 1 << 1 << QList<int>{2, 7, 10, 74} << false
            << QList<int>{29, 17, 18, 20, 33, 19, 31, 30, 22, 23, 24, 25, 26, 27, 28} << QList<int>{32};
        QTest::newRow("single-channel device after reply")
            << 0 << 2 << 1 << 1 << 1 << QList<int>{2, 7, 10, 74} << true << QList<int>{18, 19, 23, 24, 25, 28}
            << QList<int>{32};
        QTest::newRow("no video detect ability")
            << 0 << 0 << 4 << 0 << 0 << QList<int>{} << true << QList<int>{18} << QList<int>{23, 24, 28};
        // Channel 3 is analog here, since 3 is below 4, but the device has only two alarm inputs,
        // 0 and 1, so function 24 has none for it.
        QTest::newRow("alarm input below the channel, analog")
            << 3 << 0 << 4 << 2 << 0 << QList<int>{11} << false << QList<int>{} << QList<int>{24};
    }

    void rules()
    {
        QFETCH(int, channel);
        QFETCH(int, deviceType);
        QFETCH(int, analog);
        QFETCH(int, alarmInputs);
        QFETCH(int, alarmOutputs);
        QFETCH(QList<int>, bytes);
        QFETCH(bool, afterReply);
        QFETCH(QList<int>, shown);
        QFETCH(QList<int>, hidden);
        // The input below holds only a pointer to this record, so it has to live as long as the
        // rules are being asked.
        SDK_SystemFunction ability;
        std::memset(&ability, 0, sizeof ability);
        for (int byte : bytes)
            ability.flags[byte] = 1;
        PanelRuleInput in;
        in.channel = channel;
        in.deviceType = deviceType;
        in.analogChan = analog;
        in.alarmInputChan = alarmInputs;
        in.alarmChan = alarmOutputs;
        in.ability = &ability;
        const PanelRuleColumn column =
            afterReply ? PanelRuleColumn::AfterAbilityReply : PanelRuleColumn::AtBinding;
        // The rule answers 1 for shown and 0 for hidden; the third answer, -1, is covered by the
        // next case.
        for (int code : shown)
            QVERIFY2(panelButtonRule(code, in, column) == 1, qPrintable(QString("code %1 shown").arg(code)));
        for (int code : hidden)
            QVERIFY2(panelButtonRule(code, in, column) == 0, qPrintable(QString("code %1 hidden").arg(code)));
    }

    // For these codes the ability reply has no say: -1 tells the caller to leave the button as the
    // binding set it. Code 21, which has no button on the panel, gives the same answer.
    void codesWithoutAReplyRuleKeepTheirState()
    {
        PanelRuleInput in;
        for (int code : {29, 17, 20, 33, 31, 30, 22, 26, 27, 21})
            QCOMPARE(panelButtonRule(code, in, PanelRuleColumn::AfterAbilityReply), -1);
    }
};

LIVEVIEW_TEST(TestConfigWindow);
LIVEVIEW_TEST(TestPanelRules);
#include "test_config_window.moc"
