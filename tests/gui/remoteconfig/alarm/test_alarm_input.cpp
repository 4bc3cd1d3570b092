// The alarm input page in the configuration window, bound to channels of the hybrid recorder and
// of the one-channel camera: which input it offers, what it shows of it and what its saves do to
// the device's record.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "platform/configrecords/AlarmRecords.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstddef>
#include <cstring>

using namespace alarmpages;

namespace {

constexpr int kCode = 24;
// Start of the camera entries in the record; with the size of one below, entry 1 runs from
// kIpcEntry + kEntrySize up to, but not including, kIpcEntry + 2 * kEntrySize.
constexpr int kIpcEntry = int(offsetof(ALARM_IN_CONFIG_INFO, IPCAlarm));
constexpr int kEntrySize = int(sizeof(ALARM_IN_CHANNEL));

ALARM_IN_CONFIG_INFO* in(char* buffer)
{
    return reinterpret_cast<ALARM_IN_CONFIG_INFO*>(buffer);
}

// Asks the simulated device and not the page, so a test sees what was really stored. The device is
// named by its world id, such as kHybridInWorld, not by the handle that hybrid() returns.
std::vector<uint8_t> held(int device, int channel)
{
    return devsim::World::instance().configRecord(device, SENDRA_CMD_ALARM_IN, channel);
}

QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Each test starts from a record edited, saved and read back through boundWith(), then checks the
// page's controls or works them and compares what the device holds. One harness, made in
// initTestCase(), serves them all.
class TestAlarmInput : public QObject
{
    Q_OBJECT

private:
    confighost::ConfigPageHarness* m_host = nullptr;

    CAlarmInputConfig* page() const
    {
        return qobject_cast<CAlarmInputConfig*>(m_host->window()->page(kCode));
    }
    template <typename W> W* control(const char* name) const { return page()->findChild<W*>(name); }
    // The page's tool buttons share one object name, so the text tells them apart; null when none
    // matches.
    QToolButton* button(const QString& text) const
    {
        for (QToolButton* b : page()->findChildren<QToolButton*>("CommonToolButton")) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // The page bound to a channel with its record edited as the test needs and read back.
    QByteArray boundWith(long device, int channel, const std::function<void(ALARM_IN_CONFIG_INFO*)>& edit)
    {
        // Failures end in an empty array: a failed bind here, and a page that did not load because
        // storeRecord() accepts null.
        if (!m_host->bind(device, channel))
            return {};
        CConfigPageBase* shown = showLoaded(*m_host, kCode);
        return storeRecord(*m_host, kCode, shown, [&](char* buffer) { edit(in(buffer)); });
    }

private slots:
    void initTestCase() { m_host = new confighost::ConfigPageHarness; }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // The local and the camera entry get different intervals, 111 and 222, so the number on the
    // page tells which of them it shows.
    void theInputOfferedFollowsTheChannel_data()
    {
        QTest::addColumn<int>("alarmInputs");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("interval");
        // Channel 2 lies below the 4 inputs, so it has a terminal on the recorder; as one of the 4
        // analog channels it has no camera entry.
        QTest::newRow("local terminal") << 4 << 2 << QStringList{"Local Alarm"} << 111;
        // Channel 5 is past the 4 inputs, so only the camera's own is left: 5 less 4 analog
        // channels gives entry 1.
        QTest::newRow("camera input") << 4 << 5 << QStringList{"IPC Alarm"} << 222;
        // With 8 inputs channel 5 has a terminal too, and the local one is shown first, hence 111.
        QTest::newRow("both") << 8 << 5 << QStringList{"Local Alarm", "IPC Alarm"} << 111;
    }
    void theInputOfferedFollowsTheChannel()
    {
        QFETCH(int, alarmInputs);
        QFETCH(int, channel);
        QFETCH(QStringList, offered);
        QFETCH(int, interval);
        const QByteArray read = boundWith(hybrid(), channel, [&](ALARM_IN_CONFIG_INFO* r) {
            r->HasAlarmType = 1;
            r->AlarmInNum = alarmInputs;
            r->LocalAlarm.EventLink.Interval = 111;
            r->IPCAlarm[1].EventLink.Interval = 222;
            r->IPCAlarm[1].Enable = 1;
        });
        QVERIFY(!read.isEmpty());
        auto* alarmType = control<QComboBox>("comboBoxAlarmType");
        QCOMPARE(items(alarmType), offered);
        QCOMPARE(control<QLineEdit>("lineEditInterval")->text(), QString::number(interval));
        QCOMPARE(page()->hasIPCAlarm(), offered.contains("IPC Alarm"));
        if (channel == 5)
            QCOMPARE(page()->ipcAlarmIndex(), 1);
        if (offered.size() < 2)
            return;
        // Choosing the camera's input and applying changes its entry only.
        alarmType->setCurrentIndex(1);
        QCOMPARE(control<QLineEdit>("lineEditInterval")->text(), QString("222"));
        control<QLineEdit>("lineEditInterval")->setText("30");
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        const QList<int> changed = differences(read, held(kHybridInWorld, channel));
        // An empty list would let the loop below pass without a check. Records of different size
        // give -1, which fails the range test.
        QVERIFY(!changed.isEmpty());
        for (int at : changed)
            QVERIFY2(at >= kIpcEntry + kEntrySize && at < kIpcEntry + 2 * kEntrySize,
                     qPrintable(QString("byte %1 changed").arg(at)));
        ALARM_IN_CONFIG_INFO stored;
        std::memcpy(&stored, held(kHybridInWorld, channel).data(), sizeof stored);
        QCOMPARE(stored.IPCAlarm[1].EventLink.Interval, 30);
    }

    void theSensorTypeIsShownAndSaved()
    {
        QVERIFY(
            !boundWith(hybrid(), 2, [](ALARM_IN_CONFIG_INFO* r) { r->LocalAlarm.SensorType = 1; }).isEmpty());
        auto* type = control<QComboBox>("comboBoxType");
        QCOMPARE(type->currentText(), QString("Normal Open"));
        type->setCurrentIndex(0);
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        int32_t stored = -1;
        // Read at a fixed offset and not through the struct, so a field that moved within the
        // struct would fail here.
        std::memcpy(&stored, held(kHybridInWorld, 2).data() + 163872, 4);
        QCOMPARE(stored, 0);

        // A type outside the list shows no item and goes back as it came.
        CConfigPageBase* shown = page();
        QVERIFY(
            !storeRecord(*m_host, kCode, shown, [](char* b) { in(b)->LocalAlarm.SensorType = 9; }).isEmpty());
        // With no item selected the index is -1; the save must not put that in place of the 9.
        QCOMPARE(type->currentIndex(), -1);
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        std::memcpy(&stored, held(kHybridInWorld, 2).data() + 163872, 4);
        QCOMPARE(stored, 9);
    }

    // IPCEnableEditable 0 locks the box for the camera input alone, and the box still shows that
    // input's state. Going back to the local input has to unlock it, or the local alarm could no
    // longer be switched.
    void theEnableBoxOfACameraInputFollowsTheDevice()
    {
        QVERIFY(!boundWith(hybrid(), 5, [](ALARM_IN_CONFIG_INFO* r) {
                     r->HasAlarmType = 1;
                     r->AlarmInNum = 8;
                     r->IPCEnableEditable = 0;
                     r->LocalAlarm.Enable = 1;
                     r->IPCAlarm[1].Enable = 1;
                 }).isEmpty());
        auto* enable = control<QCheckBox>("checkBoxEnable");
        QVERIFY(enable->isEnabled());
        control<QComboBox>("comboBoxAlarmType")->setCurrentIndex(1);
        QVERIFY(page()->showingIPCAlarm());
        QVERIFY(enable->isChecked());
        QVERIFY(!enable->isEnabled());
        control<QComboBox>("comboBoxAlarmType")->setCurrentIndex(0);
        QVERIFY(enable->isEnabled());
    }

    // The values 7 and 9 belong to fields whose boxes are hidden; they must come through the save
    // untouched while Enable goes from 1 to 0.
    void switchingTheInputOffDisablesTheFormButStillSaves()
    {
        QVERIFY(!boundWith(hybrid(), 2, [](ALARM_IN_CONFIG_INFO* r) {
                     r->HasAlarmType = 1;
                     r->LocalAlarm.Enable = 1;
                     r->LocalAlarm.EventLink.MobileMsg = 7;
                     r->LocalAlarm.EventLink.MultiMedia = 9;
                 }).isEmpty());
        control<QCheckBox>("checkBoxEnable")->setChecked(false);
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QToolButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QCheckBox*>(w);
            // Widgets in a window of their own, such as a combo box's popup, are left out, as are
            // containers and helpers that are none of the five kinds.
            if (w->window() != page()->window() || !control)
                continue;
            const QString name = w->objectName();
            // The choice of input, the enable box and the tool buttons stay usable; otherwise the
            // input could not be switched on again or the change saved. The comparison below works
            // both ways and also fails if one of these is disabled.
            const bool stays = name == "labelAlarmType" || name == "comboBoxAlarmType" ||
                               name == "checkBoxEnable" || name == "CommonToolButton";
            QVERIFY2(w->isEnabled() == stays, qPrintable(name));
        }
        for (const char* hidden : {"comboBoxMobileMsg", "comboBoxMultiMedia"})
            QVERIFY(control<QComboBox>(hidden)->isHidden());
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        ALARM_IN_CONFIG_INFO stored;
        std::memcpy(&stored, held(kHybridInWorld, 2).data(), sizeof stored);
        QCOMPARE(stored.LocalAlarm.Enable, uint8_t(0));
        QCOMPARE(stored.LocalAlarm.EventLink.MobileMsg, uint8_t(7));
        QCOMPARE(stored.LocalAlarm.EventLink.MultiMedia, uint8_t(9));
    }

    void aShortRecordDelayStopsOkButReturns()
    {
        QVERIFY(!boundWith(hybrid(), 2, [](ALARM_IN_CONFIG_INFO* r) { r->LocalAlarm.Enable = 1; }).isEmpty());
        control<QLineEdit>("lineEditRecordDelay")->setText("5");
        // Taken after boundWith(), whose own save also counts as a write.
        const int writes = devsim::World::instance().stats(kHybridInWorld).configWrites;
        // The signal shows whether the page asked for a save, the write counter whether the device
        // got one.
        QSignalSpy sent(page(), &CConfigPageBase::saveConfig);
        pagetest::toasts().clear();
        button("OK")->click();
        QCOMPARE(pagetest::toasts().last(), QString("The time of record delay must be more than the 10!"));
        // OK goes back to the panel even though the delay of 5 was refused and nothing was sent.
        QCOMPARE(m_host->window()->currentPage(), static_cast<QWidget*>(m_host->window()->panel()));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(devsim::World::instance().stats(kHybridInWorld).configWrites, writes);
    }

    void aSingleChannelDeviceShowsNoMessageRow()
    {
        // Channel 0 is below the 1 input and, with no analog channels, maps to camera entry 0, so
        // both inputs are offered. The message row has to stay hidden for either of them.
        QVERIFY(!boundWith(gate(), 0, [](ALARM_IN_CONFIG_INFO* r) {
                     r->HasAlarmType = 1;
                     r->AlarmInNum = 1;
                     r->AnalogChanNum = 0;
                     r->DigitalChanNum = 1;
                 }).isEmpty());
        QCOMPARE(items(control<QComboBox>("comboBoxAlarmType")), (QStringList{"Local Alarm", "IPC Alarm"}));
        QVERIFY(control<QComboBox>("comboBoxShowMessage")->isHidden());
        control<QComboBox>("comboBoxAlarmType")->setCurrentIndex(1);
        QVERIFY(page()->showingIPCAlarm());
        QVERIFY(control<QComboBox>("comboBoxShowMessage")->isHidden());
    }

    // Neither input of the bound channel (no local terminal, and a camera entry past the 64th):
    // nothing is sent, and OK still returns.
    void withoutAnInputNothingIsSaved()
    {
        // With 0 inputs channel 5 has no terminal, and 5 - (-60) gives 65, beyond the last camera
        // entry, 63.
        QVERIFY(!boundWith(hybrid(), 5, [](ALARM_IN_CONFIG_INFO* r) {
                     r->AlarmInNum = 0;
                     r->AnalogChanNum = -60;
                 }).isEmpty());
        QCOMPARE(control<QComboBox>("comboBoxAlarmType")->count(), 0);
        QVERIFY(!page()->hasLocalAlarm() && !page()->hasIPCAlarm());
        // The index has to stay within the entries even when there is no camera input, so that it
        // cannot point outside the array.
        QVERIFY(page()->ipcAlarmIndex() >= 0 && page()->ipcAlarmIndex() < kAlarmInIpcEntries);
        const std::vector<uint8_t> before = held(kHybridInWorld, 5);
        const int writes = devsim::World::instance().stats(kHybridInWorld).configWrites;
        QSignalSpy sent(page(), &CConfigPageBase::saveConfig);
        pagetest::toasts().clear();
        button("Apply")->click();
        QCOMPARE(pagetest::toasts().last(), CAlarmInputConfig::nothingToSaveText());
        button("OK")->click();
        QCOMPARE(m_host->window()->currentPage(), static_cast<QWidget*>(m_host->window()->panel()));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(devsim::World::instance().stats(kHybridInWorld).configWrites, writes);
        QCOMPARE(held(kHybridInWorld, 5), before);
    }
};

PAGE_TEST(TestAlarmInput);
#include "test_alarm_input.moc"
