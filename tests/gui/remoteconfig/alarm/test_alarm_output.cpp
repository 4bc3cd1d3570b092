// The alarm output page in the configuration window, bound to the hybrid recorder (4 outputs) and
// the camera (1 output): the modes shown, the "All" column, what a save stores, and records the
// page cannot show. And the alarm input / output tab container.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CAlarmInputConfig.h"
#include "gui/remoteconfig/alarm/CAlarmOutputConfig.h"
#include "platform/configrecords/AlarmRecords.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace alarmpages;

namespace {

constexpr int kCode = 25;

ALARM_OUT_CONFIG_INFO* out(char* buffer)
{
    return reinterpret_cast<ALARM_OUT_CONFIG_INFO*>(buffer);
}

// Reads a 32-bit word of the record as the simulator holds it, so a check sees what a save really
// stored and not what the page shows. The offset counts bytes from the start of the record.
int32_t storedWord(int at)
{
    const std::vector<uint8_t> held =
        devsim::World::instance().configRecord(kHybridInWorld, SENDRA_CMD_ALARM_OUT, -1);
    int32_t value = -1;
    // A record too short to hold four bytes at this offset leaves value at -1, which equals none
    // of the expected modes or statuses, so a missing record fails the comparison.
    if (size_t(at) + 4 <= held.size())
        std::memcpy(&value, held.data() + at, 4);
    return value;
}

} // namespace

// Most cases run the same path: bind a device, load the page, store an edited record through it,
// then look at the widgets, and for saves at the simulator's bytes. One harness serves the whole
// class, and each case that shows the page binds its own device first. The order of the slots
// matters, because the case with refused counts leaves the page disabled; the container case can
// follow it since it builds its own widgets.
class TestAlarmOutput : public QObject
{
    Q_OBJECT

private:
    confighost::ConfigPageHarness* m_host = nullptr;

    // The page is looked up in the window at each call instead of being kept, and the cast gives
    // null if the window holds no output page under this code.
    CAlarmOutputConfig* page() const
    {
        return qobject_cast<CAlarmOutputConfig*>(m_host->window()->page(kCode));
    }
    // False means either that the bind failed or that storeRecord gave back nothing, so callers
    // wrap the call in QVERIFY before they touch the page. The edit receives the raw buffer viewed
    // as an output record.
    bool boundWith(long device, const std::function<void(ALARM_OUT_CONFIG_INFO*)>& edit)
    {
        if (!m_host->bind(device, -1))
            return false;
        CConfigPageBase* shown = showLoaded(*m_host, kCode);
        return !storeRecord(*m_host, kCode, shown, [&](char* buffer) { edit(out(buffer)); }).isEmpty();
    }
    // Turns the mode buttons into one comparable string. An output with no checked button gives
    // "-", so modes 0, 1, 2 and nothing read as "Auto,Manual,Closed,-". Were two buttons checked
    // in one column, the later mode would be reported.
    QString checkedModes(int outputs) const
    {
        static const char* names[3] = {"Auto", "Manual", "Closed"};
        QStringList modes;
        for (int i = 0; i < outputs; ++i) {
            QString mode = "-";
            for (int m = 0; m < 3; ++m) {
                if (page()->modeButton(i, m)->isChecked())
                    mode = names[m];
            }
            modes << mode;
        }
        return modes.join(',');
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

    void theListedOutputsShowTheirModes()
    {
        QVERIFY(boundWith(hybrid(), [](ALARM_OUT_CONFIG_INFO* r) {
            r->AlarmOutNum = 4;
            // All three modes occur, and the first one twice, so a page that mixed up columns or
            // mode values would give another string.
            const int32_t modes[4] = {0, 1, 2, 0};
            for (int i = 0; i < 4; ++i) {
                r->Output[i].Mode = modes[i];
                r->Output[i].Status = i == 1 ? 1 : 0;
            }
        }));
        QCOMPARE(checkedModes(4), QString("Auto,Manual,Closed,Auto"));
        // The loop runs over every column the page can have, not just the four listed, so the
        // columns from index 4 on must exist and be hidden.
        for (int i = 0; i < CAlarmOutputConfig::kOutputs; ++i) {
            QCOMPARE(page()->columnLabel(i)->isHidden(), i >= 4);
            QCOMPARE(page()->modeButton(i, 0)->isHidden(), i >= 4);
            QCOMPARE(page()->statusBox(i)->isHidden(), i >= 4);
            // The status boxes stay disabled for listed and hidden outputs alike: they display the
            // status and take no input.
            QVERIFY(!page()->statusBox(i)->isEnabled());
        }
        QVERIFY(page()->statusBox(1)->isChecked());
        QVERIFY(!page()->statusBox(0)->isChecked());
        QVERIFY(!page()->allLabel()->isHidden());
        // Column -1 is the "All" column. With mixed modes no single one applies to every output,
        // so none of its three buttons may be checked.
        for (int m = 0; m < 3; ++m)
            QVERIFY(!page()->modeButton(-1, m)->isChecked());
    }

    void allSetsEveryOutputAndASaveClearsTheStatus()
    {
        QVERIFY(boundWith(hybrid(), [](ALARM_OUT_CONFIG_INFO* r) {
            r->AlarmOutNum = 4;
            for (int i = 0; i < 4; ++i) {
                // Gives modes 0, 1, 2, 0, so each of the two "All" clicks below has at least two
                // outputs to change.
                r->Output[i].Mode = i % 3;
                r->Output[i].Status = 1;
            }
            r->Output[4].Mode = 2; // not listed: goes back as it came
        }));
        page()->modeButton(-1, 0)->setChecked(true);
        QCOMPARE(checkedModes(4), QString("Auto,Auto,Auto,Auto"));
        page()->modeButton(-1, 1)->setChecked(true);
        QCOMPARE(checkedModes(4), QString("Manual,Manual,Manual,Manual"));
        QVERIFY(!page()->modeButton(-1, 0)->isChecked());
        QVERIFY(!page()->modeButton(-1, 2)->isChecked());
        QCOMPARE(waitSaved([&] { page()->applyButton()->click(); }), 1);
        // Each output takes 8 bytes from byte 16 on, the mode first and the status 4 bytes later.
        // Output 3 thus has its mode at 40 and its status at 44. The status was loaded as 1 and
        // must be stored as 0.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(storedWord(16 + 8 * i), 1);
            QCOMPARE(storedWord(20 + 8 * i), 0);
        }
        // Output 4 lies past AlarmOutNum, so its mode at byte 48 keeps the 2 from the edit
        // although "All" was set to Manual, which is 1.
        QCOMPARE(storedWord(16 + 8 * 4), 2);
        QCOMPARE(storedWord(20 + 8 * 4), 0);

        // The "All" column also follows the single outputs: taking output 2 out of the common mode
        // unchecks it, and putting the output back checks it again.
        page()->modeButton(2, 0)->setChecked(true);
        QVERIFY(!page()->modeButton(-1, 1)->isChecked());
        QVERIFY(!page()->modeButton(2, 1)->isChecked());
        page()->modeButton(2, 1)->setChecked(true);
        QVERIFY(page()->modeButton(-1, 1)->isChecked());
    }

    void oneOutputHasNoAllColumn()
    {
        QVERIFY(m_host->bind(gate(), -1));
        QVERIFY(showLoaded(*m_host, kCode));
        QVERIFY(page()->allLabel()->isHidden());
        for (int m = 0; m < 3; ++m)
            QVERIFY(page()->modeButton(-1, m)->isHidden());
        QVERIFY(!page()->columnLabel(0)->isHidden());
        QVERIFY(page()->columnLabel(1)->isHidden());
        // The spy must exist before the click, or the signal sent by OK would go uncounted. OK has
        // to do both things: save once and return once.
        QSignalSpy returned(page(), &CAlarmOutputConfig::returnToMainPanel);
        QCOMPARE(waitSaved([&] { page()->okButton()->click(); }), 1);
        QCOMPARE(returned.count(), 1);
    }

    // Last: the page stays disabled under its overlay.
    void aRecordOfNoneOrMoreThanEightOutputsIsNotShown_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("nine") << 9;
        QTest::newRow("none") << 0;
    }
    void aRecordOfNoneOrMoreThanEightOutputsIsNotShown()
    {
        QFETCH(int, count);
        QVERIFY(m_host->bind(hybrid(), -1));
        // The page's read answered, whether or not the page could show the record.
        auto showAnswered = [&] {
            // Created before the page is shown, so that an answer arriving early is still
            // recorded.
            QSignalSpy answers(m_host->window(), &CDeviceConfigWidget::updateConfig);
            m_host->showFunction(kCode);
            return pagetest::waitUntil(
                [&] {
                    for (const QList<QVariant>& a : answers) {
                        // An answer whose first argument is another number doesn't end the wait.
                        if (a.at(0).toInt() == 49)
                            return true;
                    }
                    return false;
                },
                kWait);
        };
        // The first show fills the page's buffer with a valid record. The count is then
        // overwritten in that buffer, so the rest of the record stays as the device sent it.
        QVERIFY(showAnswered());
        out(page()->configBuffer())->AlarmOutNum = count;
        // The qualified name calls the base class's save directly, passing by any override in the
        // page, so the buffer goes out with the count just written into it.
        QCOMPARE(waitSaved([&] { page()->CConfigPageBase::onSaveConfig(); }), 1);
        QVERIFY(showAnswered());
        QVERIFY(!page()->isEnabled());
        QVERIFY(!page()->recordLoaded());
    }

    void theContainerMakesFreshTabsAtEveryShow()
    {
        QWidget parent;
        // The parent on the stack owns the container, so both go away when the case ends.
        auto* io = new CAlarmIOConfig(&parent);
        parent.show();
        QCOMPARE(io->tabs()->count(), 2);
        QCOMPARE(io->tabs()->tabText(0), QString("Alarm Input"));
        QCOMPARE(io->tabs()->tabText(1), QString("Alarm Output"));
        QCOMPARE(io->tabs()->currentIndex(), 0);
        QVERIFY(qobject_cast<CAlarmInputConfig*>(io->tabs()->widget(0)));
        QVERIFY(qobject_cast<CAlarmOutputConfig*>(io->tabs()->widget(1)));
        QWidget* first = io->tabs()->widget(0);
        io->hide();
        io->show();
        QCOMPARE(io->tabs()->count(), 2);
        // The old tab is hidden but still alive as a child of the container, which is why the
        // pointers can be compared and why two input pages are found below: one old, one new.
        QVERIFY(io->tabs()->widget(0) != first);
        QVERIFY(first->isHidden());
        QCOMPARE(io->findChildren<CAlarmInputConfig*>().size(), 2);
        QSignalSpy returned(io, &CAlarmIOConfig::returnToMainPanel);
        io->onOk();
        QCOMPARE(returned.count(), 1);
    }
};

PAGE_TEST(TestAlarmOutput);
#include "test_alarm_output.moc"
