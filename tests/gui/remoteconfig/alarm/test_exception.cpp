// The exception handling page in the configuration window, bound to the hybrid recorder (4 analog
// channels): the events it offers, the lower limit, the network abort's record channels and what
// its saves store.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/alarm/CExceptionHandling.h"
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
#include <cstring>

using namespace alarmpages;

namespace {

constexpr int kCode = 22;
// Byte offset of the network abort's record mask, which has one byte per channel: the third
// channel is at 7722.
constexpr int kNetAbortMask = 7720;

ABNORMAL_ALARM_CONFIG_INFO* abnormal(char* buffer)
{
    return reinterpret_cast<ABNORMAL_ALARM_CONFIG_INFO*>(buffer);
}

std::vector<uint8_t> held()
{
    return devsim::World::instance().configRecord(kHybridInWorld, SENDRA_CMD_ABNORMAL_ALARM, -1);
}

// Keeps the order of the box, so a comparison checks the order of the entries as well as their
// texts.
QStringList items(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// The hybrid recorder is bound once, and the cases share the window and the page. Each loads the
// record, often after storing an edited one, picks an event in the combo box to bring up that
// event's controls, and clicks Apply. The stored result is then read from the simulator at fixed
// byte offsets, so the checks don't rely on the page's own view of the record.
class TestExceptionHandling : public QObject
{
    Q_OBJECT

private:
    confighost::ConfigPageHarness* m_host = nullptr;

    CExceptionHandling* page() const
    {
        return qobject_cast<CExceptionHandling*>(m_host->window()->page(kCode));
    }
    // Finds a widget by type and object name together, and gives null if either doesn't match.
    template <typename W> W* control(const char* name) const { return page()->findChild<W*>(name); }
    QComboBox* events() const { return control<QComboBox>("comboBoxExceptionHandlingEvent"); }
    // The page's tool buttons share one object name, so the text is what tells them apart. Null
    // means no button has that text.
    QToolButton* button(const QString& text) const
    {
        for (QToolButton* b : page()->findChildren<QToolButton*>("CommonToolButton")) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // The returned bytes are the reference that later comparisons with the stored record use; an
    // empty array means the record could not be set up.
    QByteArray shownWith(const std::function<void(ABNORMAL_ALARM_CONFIG_INFO*)>& edit)
    {
        CConfigPageBase* shown = showLoaded(*m_host, kCode);
        return storeRecord(*m_host, kCode, shown, [&](char* buffer) { edit(abnormal(buffer)); });
    }
    // An event that isn't offered gives index -1, which leaves the box with no event selected.
    void choose(const QString& event) { events()->setCurrentIndex(events()->findText(event)); }

private slots:
    void initTestCase()
    {
        m_host = new confighost::ConfigPageHarness;
        QVERIFY(m_host->bind(hybrid(), -1));
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void aFailedReadIsToasted()
    {
        // Brings the window and the page up with a good read, so that the failure below hits a
        // later read.
        QVERIFY(showLoaded(*m_host, kCode));
        // The panel reads the abilities when it comes to the front; then the page reads.
        m_host->window()->onReturnMainPanel();
        // The panel's own read has to finish before the failure is queued, because the failure is
        // meant for the next config call and the panel would otherwise use it up.
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(m_host->window()->panel(), kWait));
        devsim::World::instance().failNextCall(kHybridInWorld, -11301, devsim::Op::Config);
        m_host->window()->onFunctionSelected(kCode);
        QVERIFY2(pagetest::waitUntil(
                     [] { return pagetest::toasts().last().startsWith("Exception Get Config"); }, kWait),
                 qPrintable(pagetest::toasts().all().join('|')));
        // A failed read must leave the page without a loaded record, even though an earlier one
        // had succeeded.
        QVERIFY(!page()->recordLoaded());
    }

    void theOfferedEventsAreListedInOrderAndTheLowerLimitSaved()
    {
        QVERIFY(showLoaded(*m_host, kCode));
        QCOMPARE(items(events()), (QStringList{"Storage Device Not Exist", "Storage Space Lack Alarm",
                                               "Storage Failure", "IP Conflict", "Network Abort"}));
        QCOMPARE(events()->currentIndex(), 0);
        // The first event is the selected one and has no limit, so the field appears only after
        // the low space event is chosen.
        QVERIFY(control<QLineEdit>("lineEditLowerLimit")->isHidden());
        QVERIFY(control<QCheckBox>("checkBoxWriteLog")->isHidden());
        choose("Storage Space Lack Alarm");
        QVERIFY(!control<QLineEdit>("lineEditLowerLimit")->isHidden());
        QCOMPARE(control<QLineEdit>("lineEditLowerLimit")->text(), QString("10"));
        control<QLineEdit>("lineEditLowerLimit")->setText("35");
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        int32_t limit = 0;
        // The limit is a 32-bit integer at byte 5144, copied out bytewise because the buffer is
        // plain bytes.
        std::memcpy(&limit, held().data() + 5144, 4);
        QCOMPARE(limit, 35);
        // Switching events changes the set of actions offered: this one has no email and no PMS
        // box but keeps the buzzer.
        choose("IP Conflict");
        QVERIFY(control<QCheckBox>("checkBoxSendEmail")->isHidden());
        QVERIFY(control<QCheckBox>("checkBoxPMS")->isHidden());
        QVERIFY(!control<QCheckBox>("checkBoxBusser")->isHidden());
    }

    void theNetworkAbortRecordsOnTheChannelsListed()
    {
        QVERIFY(!shownWith([](ABNORMAL_ALARM_CONFIG_INFO* r) {
                     r->HasRecord = 1;
                     r->HasRecordChannels = 1;
                     // Clears the mask first, so exactly the first and third channels record, and
                     // the box must list those two with "Enable" after the name.
                     std::memset(r->NetAbort.EventLink.RecordMask, 0, kLinkageMaskEntries);
                     r->NetAbort.EventLink.RecordMask[0] = 1;
                     r->NetAbort.EventLink.RecordMask[2] = 1;
                 }).isEmpty());
        QVERIFY(control<QCheckBox>("checkBoxScreenTip")->isHidden());
        choose("Network Abort");
        auto* channels = control<QComboBox>("comboBoxRecordChannel");
        QVERIFY(!channels->isHidden());
        QCOMPARE(items(channels),
                 (QStringList{"Channel1 Enable", "Channel2", "Channel3 Enable", "Channel4"}));
        // The check box acts on the channel selected in the combo box. Unchecking it for the first
        // channel removes "Enable" from that entry at once, and the save clears byte 0 of the mask
        // while byte 2 keeps its 1.
        channels->setCurrentIndex(0);
        control<QCheckBox>("checkBoxEnableRecord")->setChecked(false);
        QCOMPARE(channels->itemText(0), QString("Channel1"));
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        QCOMPARE(held()[kNetAbortMask], uint8_t(0));
        QCOMPARE(held()[kNetAbortMask + 2], uint8_t(1));
    }

    // Channels not offered (neither byte, or byte 11 alone) go back as they came.
    void channelsNotOfferedAreKept_data()
    {
        QTest::addColumn<int>("hasRecord");
        QTest::addColumn<int>("hasChannels");
        QTest::addColumn<bool>("screenTip");
        // The third column says whether the screen tip is shown: it is with both bytes 0, and it
        // is not when the channels byte is set, even alone.
        QTest::newRow("neither") << 0 << 0 << true;
        QTest::newRow("channels alone") << 0 << 1 << false;
    }
    void channelsNotOfferedAreKept()
    {
        QFETCH(int, hasRecord);
        QFETCH(int, hasChannels);
        QFETCH(bool, screenTip);
        const QByteArray read = shownWith([&](ABNORMAL_ALARM_CONFIG_INFO* r) {
            r->HasRecord = uint8_t(hasRecord);
            r->HasRecordChannels = uint8_t(hasChannels);
            // Writes 0, 1, 2 in turn. The 2 matters, since a save that rebuilt the mask from on
            // and off states would turn it into something else.
            for (int i = 0; i < kLinkageMaskEntries; ++i)
                r->NetAbort.EventLink.RecordMask[i] = uint8_t(i % 3);
        });
        QVERIFY(!read.isEmpty());
        QCOMPARE(control<QCheckBox>("checkBoxScreenTip")->isHidden(), !screenTip);
        choose("Network Abort");
        QVERIFY(control<QComboBox>("comboBoxRecordChannel")->isHidden());
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        const std::vector<uint8_t> stored = held();
        // Compares the whole mask with the bytes read before the save, so a single altered entry
        // is enough to fail.
        QCOMPARE(
            QByteArray(reinterpret_cast<const char*>(stored.data()) + kNetAbortMask, kLinkageMaskEntries),
            read.mid(kNetAbortMask, kLinkageMaskEntries));
    }

    void theEventSwitchDisablesItsActions()
    {
        QVERIFY(!shownWith([](ABNORMAL_ALARM_CONFIG_INFO* r) {
                     r->HasRecord = 1;
                     r->HasRecordChannels = 1;
                 }).isEmpty());
        choose("Storage Space Lack Alarm");
        control<QCheckBox>("checkBoxEnable")->setChecked(false);
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            // Restricts the check to the form's own controls. The local name hides the control()
            // helper inside this loop.
            const bool control = qobject_cast<QToolButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QCheckBox*>(w);
            // Children of other widgets are left out, such as the line edit inside a combo box.
            if (!control || w->parentWidget() != page())
                continue;
            const QString name = w->objectName();
            // What stays usable is the choice of event, the switch itself and the tool buttons;
            // without them the event could neither be switched back on nor saved.
            const bool stays = name == "labelEventTag" || name == "comboBoxExceptionHandlingEvent" ||
                               name == "checkBoxEnable" || name == "CommonToolButton";
            QVERIFY2(w->isEnabled() == stays, qPrintable(name));
        }
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        // Byte 5140 is the switch of the low space event, four bytes before its limit.
        QCOMPARE(held()[5140], uint8_t(0));
    }

    void withNoEventTheRecordGoesBackUnchanged()
    {
        const QByteArray read = shownWith([](ABNORMAL_ALARM_CONFIG_INFO* r) {
            // With all five flags at 0 the event box has no entries, so there is no current event
            // whose controls a save could read.
            r->HasStorageNotExist = r->HasStorageLowSpace = r->HasStorageFailure = 0;
            r->HasIPConflict = r->HasNetAbort = 0;
        });
        QVERIFY(!read.isEmpty());
        QCOMPARE(events()->count(), 0);
        QCOMPARE(waitSaved([&] { button("Apply")->click(); }), 1);
        // The save still happens, and it must write the record back byte for byte.
        QVERIFY(differences(read, held()).isEmpty());
    }
};

PAGE_TEST(TestExceptionHandling);
#include "test_exception.moc"
