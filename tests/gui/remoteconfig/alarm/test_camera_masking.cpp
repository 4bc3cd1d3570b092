// The camera masking tab of the video detection page, bound to the hybrid recorder's second
// channel: sensitivity, the detection's switch, the period and what the saves store.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/alarm/CAlarmPeriod.h"
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "platform/configrecords/AlarmRecords.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace alarmpages;

namespace {

constexpr int kCode = 23;
constexpr int kChannel = 1;
// Byte offset of the period block in the record. Day d starts at kPeriod + d * kDayBytes, so day 2
// covers bytes 1528 to 1695.
constexpr int kPeriod = 1192;
constexpr int kDayBytes = 168;

SHELTER_ALARM_CONFIG_INFO* shelter(char* buffer)
{
    return reinterpret_cast<SHELTER_ALARM_CONFIG_INFO*>(buffer);
}

// Fetches the stored bytes anew at each call, so a result taken before a save doesn't reflect that
// save.
std::vector<uint8_t> held()
{
    return devsim::World::instance().configRecord(kHybridInWorld, SENDRA_CMD_SHELTER_ALARM, kChannel);
}

} // namespace

// The page under test is one tab of a container, so cases reach it in two steps: the container
// from the window, then the tab from the container. The device and channel are bound once for the
// class, and each case that needs certain values stores its own record through shownWith before it
// checks the form or the saved bytes.
class TestCameraMasking : public QObject
{
    Q_OBJECT

private:
    confighost::ConfigPageHarness* m_host = nullptr;

    CVideoDetectConfig* container() const
    {
        return qobject_cast<CVideoDetectConfig*>(m_host->window()->page(kCode));
    }
    CVDBlindDetect* page() const { return qobject_cast<CVDBlindDetect*>(container()->blindPage()); }
    // Returns the record bytes that storeRecord gives back, or nothing if another tab answered.
    // The container is shown before its tab is chosen, and the tab must be current before
    // showLoaded, since that call hands back the page being shown.
    QByteArray shownWith(const std::function<void(SHELTER_ALARM_CONFIG_INFO*)>& edit)
    {
        m_host->showFunction(kCode);
        container()->tabs()->setCurrentWidget(page());
        CConfigPageBase* shown = showLoaded(*m_host, kCode);
        if (shown != page())
            return {};
        return storeRecord(*m_host, kCode, shown, [&](char* buffer) { edit(shelter(buffer)); });
    }
    // Clicks the container's Apply button, not one of the tab's own, and returns the number of
    // saves seen.
    int apply()
    {
        return waitSaved([&] { container()->applyButton()->click(); });
    }

private slots:
    void initTestCase()
    {
        m_host = new confighost::ConfigPageHarness;
        QVERIFY(m_host->bind(hybrid(), kChannel));
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theTabIsOfferedByItsAbility()
    {
        m_host->showFunction(kCode);
        QCOMPARE(container()->tabs()->indexOf(page()), 1);
        QCOMPARE(container()->tabs()->tabText(1), QString("Camera Masking"));
        // A reference into the shared target, so the write below changes the ability the container
        // itself reads.
        SDK_SystemFunction& ability = *ConfigTarget.pSystemFunction;
        ability.flags[kAbilityCameraMasking] = 0;
        m_host->showFunction(kCode);
        QCOMPARE(container()->tabs()->indexOf(page()), -1);
        // Put back for the cases that follow, which need the tab. The change shows once the
        // function is shown again.
        ability.flags[kAbilityCameraMasking] = 1;
        m_host->showFunction(kCode);
        QCOMPARE(container()->tabs()->indexOf(page()), 1);
    }

    void theSensitivityIsShownAndSaved()
    {
        QVERIFY(!shownWith([](SHELTER_ALARM_CONFIG_INFO* r) { r->Sensitivity = 3; }).isEmpty());
        auto* sensitivity = page()->findChild<QComboBox*>("comboBoxSensitivity");
        QCOMPARE(sensitivity->currentText(), QString("Middle"));
        sensitivity->setCurrentIndex(sensitivity->findText("Highest"));
        // Drops messages left by loading and storing the record, so the success text waited for
        // below must come from this save.
        pagetest::toasts().clear();
        QCOMPARE(apply(), 1);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().contains("Camera Masking Save Config Success"); }, kWait));
        // The list position isn't what is stored: "Highest" goes into byte 24 as 6, as 3 was shown
        // as "Middle".
        QCOMPARE(held()[24], uint8_t(6));

        // A value outside the list goes back as it came.
        QVERIFY(!shownWith([](SHELTER_ALARM_CONFIG_INFO* r) { r->Sensitivity = 9; }).isEmpty());
        // With no entry matching 9 the box has no selection, and the save must then leave the byte
        // alone instead of writing something derived from index -1.
        QCOMPARE(sensitivity->currentIndex(), -1);
        QCOMPARE(apply(), 1);
        QCOMPARE(held()[24], uint8_t(9));
    }

    void theSwitchDisablesEverythingButItself()
    {
        QVERIFY(!shownWith([](SHELTER_ALARM_CONFIG_INFO* r) { r->Enable = 0; }).isEmpty());
        auto* enable = page()->findChild<QCheckBox*>("checkBoxEnable");
        QVERIFY(!enable->isChecked());
        QVERIFY(enable->isEnabled());
        // Checks what a user could reach: hidden widgets are passed over, and so are children that
        // are windows of their own, such as a popup.
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            // The loading overlay is the page base's, not the form's.
            if (w != enable && w->window() == page()->window() && !w->isHidden() &&
                w->objectName() != QLatin1String("PageDisabledForwordPic"))
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        }
        // Switching on must enable the controls again, and switching off before Apply makes the
        // stored byte 20 a 0.
        enable->setChecked(true);
        QVERIFY(page()->findChild<QComboBox*>("comboBoxSensitivity")->isEnabled());
        QVERIFY(page()->findChild<QComboBox*>("comboBoxRecordChannel")->isEnabled());
        enable->setChecked(false);
        QCOMPARE(apply(), 1);
        QCOMPARE(held()[20], uint8_t(0));
    }

    void anEditedPeriodChangesItsDayOnly()
    {
        const QByteArray read = shownWith([](SHELTER_ALARM_CONFIG_INFO* r) { r->Enable = 1; });
        QVERIFY(!read.isEmpty());
        // Stays -1 if the dialog doesn't open, which the range check below then reports.
        int day = -1;
        // Registered before the click, because the click opens the dialog that this hook has to
        // answer. The day is read from the dialog, so the case doesn't depend on which day it
        // opens with.
        pagetest::answerNextDialog<CAlarmPeriod>([&](CAlarmPeriod* dialog) {
            day = dialog->shownDay();
            dialog->findChild<QCheckBox*>("checkBoxTime3")->setChecked(true);
            dialog->findChild<QToolButton*>("toolButtonOK")->click();
        });
        page()->findChild<QToolButton*>("toolButtonPeriodSetting")->click();
        // No hook left over means that the dialog really appeared and was answered.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(day >= 0 && day < kAlarmPeriodDays);
        QCOMPARE(apply(), 1);
        const QList<int> changed = differences(read, held());
        QVERIFY(!changed.isEmpty());
        for (int at : changed) {
            // Just the period block is held to the edited day; changes elsewhere in the record are
            // let through here.
            if (at >= kPeriod && at < kPeriod + int(sizeof(ALARM_PERIOD_INFO)))
                QVERIFY2(at >= kPeriod + day * kDayBytes && at < kPeriod + (day + 1) * kDayBytes,
                         qPrintable(QString("period byte %1 changed").arg(at)));
        }
        SHELTER_ALARM_CONFIG_INFO stored;
        std::memcpy(&stored, held().data(), sizeof stored);
        // The third check box is the third time span of the day, hence index 2.
        QCOMPARE(stored.EventLink.Period.Day[day][2].Enable, 1);
    }
};

PAGE_TEST(TestCameraMasking);
#include "test_camera_masking.moc"
