// The video detection page with its video loss and motion detection tabs, bound to the hybrid
// recorder's second channel on the real library: the lists and delays of the linked actions, a
// save that keeps every byte it does not edit, the sensitivity, interval and region of motion
// detection, the region dialog over a picture the device captures, and the tabs by ability.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "gui/remoteconfig/alarm/CVideoDetectConfig.h"
#include "platform/configrecords/AlarmRecords.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>

using namespace alarmpages;

namespace {

// showFunction opens the page by this code and the window's page() finds it by the same one, so
// both must use this constant.
constexpr int kCode = 23;
// Channels count from 0, so 1 is the second one. The simulated recorder holds its records per
// channel, and a read back has to name the channel the harness was bound to.
constexpr int kChannel = 1;

// The cast is a view over the buffer and not a copy, so an edit through it lands in the bytes that
// are planted. The buffer has to be at least as long as the record.
VIDEO_LOSS_ALARM_CONFIG_INFO* loss(char* buffer)
{
    return reinterpret_cast<VIDEO_LOSS_ALARM_CONFIG_INFO*>(buffer);
}
MOTION_ALARM_CONFIG_INFO* motion(char* buffer)
{
    return reinterpret_cast<MOTION_ALARM_CONFIG_INFO*>(buffer);
}

// Returns what the simulated recorder holds, not what the page has in its buffer, so a comparison
// with it shows that a save really reached the device.
std::vector<uint8_t> held(int command)
{
    return devsim::World::instance().configRecord(kHybridInWorld, command, kChannel);
}
// Gives the recorder's record as a structure. When the held bytes are not exactly as long as the
// structure nothing is copied and the result stays zero, so a check for a non-zero value then
// fails.
template <typename Record> Record heldAs(int command)
{
    Record r{};
    const std::vector<uint8_t> bytes = held(command);
    if (bytes.size() == sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// The counter keeps growing from test to test, so callers take its value before an action and
// compare with the value after it.
int writes()
{
    return devsim::World::instance().stats(kHybridInWorld).configWrites;
}

QStringList itemTexts(QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// A common state for both records' heads and linkage: four video channels, four alarm outputs,
// every offer on.
template <typename Record> void plainHead(Record* r)
{
    // Sets the head and the two delays and leaves the masks and the PTZ table alone. A test that
    // depends on those has to fill them itself, as the device still holds what an earlier test
    // saved.
    r->HasPhoneReport = 1;
    r->HasRecord = 1;
    r->HasSnapshot = 1;
    r->HasFTP = 1;
    r->HasPTZ = 1;
    r->HasWriteLog = 1;
    r->ChannelCountA = 4;
    r->ChannelCountB = 0;
    r->AlarmOutNum = 4;
    r->Enable = 1;
    // 10 is the lowest delay the form accepts for both fields, so a test about something else is
    // not stopped by the delay checks when it saves.
    r->EventLink.RecordDelay = 10;
    r->EventLink.AlarmOutDelay = 10;
}

} // namespace

// The tests share one harness, one window and one simulated recorder, and saved records outlive
// the test that wrote them. Each test therefore plants the fields it relies on, and a test that
// changes the bound device, its type or its abilities puts them back before it ends.
class TestVideoDetect : public QObject
{
    Q_OBJECT

private:
    // Owned by this class: made in initTestCase and deleted in cleanupTestCase, since the bound
    // window has to last through the tests between them.
    confighost::ConfigPageHarness* m_host = nullptr;

    // The page is looked up at each call and not kept. The cast gives null when the window has no
    // page of this class under the code, which is why lossWith and motionWith open the function
    // before they ask for a tab.
    CVideoDetectConfig* container() const
    {
        return qobject_cast<CVideoDetectConfig*>(m_host->window()->page(kCode));
    }
    CVDVideoLoss* lossPage() const { return container()->videoLossPage(); }
    CVDMotionDetect* motionPage() const { return container()->motionPage(); }
    // Opens the page, lets edit change the record in place and plants it for the loss tab. The
    // returned bytes are the state to compare a later save with. An empty result means the
    // planting failed, so each caller checks for that before going on.
    QByteArray lossWith(const std::function<void(VIDEO_LOSS_ALARM_CONFIG_INFO*)>& edit)
    {
        m_host->showFunction(kCode);
        return plantRecord(*m_host, lossPage(), kHybridInWorld, SENDRA_CMD_VIDEO_LOSS_ALARM, kChannel,
                           [&](char* buffer) { edit(loss(buffer)); });
    }
    // The same path as lossWith for the motion tab. Fields that edit does not touch keep what the
    // recorder held, so a test can change a single field after an earlier save.
    QByteArray motionWith(const std::function<void(MOTION_ALARM_CONFIG_INFO*)>& edit)
    {
        m_host->showFunction(kCode);
        return plantRecord(*m_host, motionPage(), kHybridInWorld, SENDRA_CMD_MOTION_ALARM, kChannel,
                           [&](char* buffer) { edit(motion(buffer)); });
    }
    // The button belongs to the container and saves the tab that is shown, so the wanted tab must
    // be in front. The click runs inside waitSaved, and the tests take a result of 1 as the
    // completed save.
    int apply()
    {
        return waitSaved([&] { container()->applyButton()->click(); });
    }
    // Searches the whole tree under page by object name. A wrong name or a class that does not fit
    // gives null. The default QWidget serves checks that need visibility and nothing of the
    // concrete class.
    template <typename T = QWidget> T* on(QWidget* page, const char* name) const
    {
        return page->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase()
    {
        m_host = new confighost::ConfigPageHarness;
        // A failed check here makes Qt Test skip the test functions of the class, so none of them
        // runs without a bound recorder.
        QVERIFY(m_host->bind(hybrid(), kChannel));
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        // The harness works through the window, so it goes first, then the window, and last the
        // manager of the function widgets.
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theTabsFollowTheAbilities()
    {
        // A reference to the live ability table and not a copy: the flags cleared below take
        // effect at the next showFunction, and they are set again at the end for the tests that
        // follow.
        SDK_SystemFunction& ability = *ConfigTarget.pSystemFunction;
        m_host->showFunction(kCode);
        QTabWidget* tabs = container()->tabs();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QString("Motion Detect"));
        QCOMPARE(tabs->tabText(1), QString("Camera Masking"));
        QCOMPARE(tabs->tabText(2), QString("Video Loss"));
        QCOMPARE(tabs->currentIndex(), 0);
        CVDMotionDetect* first = motionPage();
        // Leaves the first tab on purpose, so that the next check shows that reopening the
        // function goes back to index 0 and does not keep the last tab.
        tabs->setCurrentIndex(2);
        m_host->showFunction(kCode);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(motionPage(), first); // no second page
        // Counting the children of the container also finds pages that are not in the tab bar, so
        // a second page made by reopening would show up here.
        QCOMPARE(container()->findChildren<CVDMotionDetect*>().size(), 1);
        QCOMPARE(container()->findChildren<CVDVideoLoss*>().size(), 1);

        ability.flags[kAbilityMotionDetect] = 0;
        ability.flags[kAbilityCameraMasking] = 0;
        m_host->showFunction(kCode);
        // With two abilities off one tab is left and its index moves from 2 to 0, so code must not
        // take a tab's index for its identity.
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QString("Video Loss"));
        // The page of a removed tab still exists and is merely hidden, so its pointer stays
        // usable.
        QVERIFY(motionPage()->isHidden());

        // No tab: Apply saves nothing, OK only returns.
        ability.flags[kAbilityVideoLoss] = 0;
        m_host->showFunction(kCode);
        QCOMPARE(tabs->count(), 0);
        const int before = writes();
        container()->applyButton()->click();
        container()->okButton()->click();
        QCOMPARE(m_host->window()->currentPage(), static_cast<QWidget*>(m_host->window()->panel()));
        QCOMPARE(writes(), before);
        // The table belongs to the shared target, so the flags go back to 1 for the following
        // tests.
        for (int byte : {kAbilityMotionDetect, kAbilityCameraMasking, kAbilityVideoLoss})
            ability.flags[byte] = 1;
    }

    void theListsShowAndSaveTheLinkage()
    {
        const QByteArray read = lossWith([](VIDEO_LOSS_ALARM_CONFIG_INFO* r) {
            plainHead(r);
            // The mask is emptied first because plainHead leaves it alone. Entries 0 and 2 then
            // account for exactly the two items marked "Enable" in the list.
            std::memset(r->EventLink.RecordMask, 0, sizeof r->EventLink.RecordMask);
            r->EventLink.RecordMask[0] = 1;
            r->EventLink.RecordMask[2] = 1;
            // Operation 2 with number 12 is listed as "Cruise-12". Operation 0 is listed as "None"
            // without its number, so the 7 in the second entry shows whether a save keeps a number
            // the form does not display.
            r->EventLink.PTZActivition[0] = {2, 12};
            r->EventLink.PTZActivition[1] = {0, 7};
            r->EventLink.PTZActivition[2] = {0, 0};
        });
        QVERIFY(!read.isEmpty());
        auto* record = on<QComboBox>(lossPage(), "comboBoxRecordChannel");
        QCOMPARE(itemTexts(record),
                 QStringList({"Channel1 Enable", "Channel2", "Channel3 Enable", "Channel4"}));
        record->setCurrentIndex(1);
        auto* recordOn = on<QCheckBox>(lossPage(), "checkBoxEnableRecord");
        QVERIFY(!recordOn->isChecked());
        // The box edits the channel chosen in the list beside it, here index 1, and the item's
        // text has to follow at once.
        recordOn->setChecked(true);
        QCOMPARE(record->itemText(1), QString("Channel2 Enable"));

        auto* ptz = on<QComboBox>(lossPage(), "comboBoxPTZActivitionChannel");
        QCOMPARE(ptz->itemText(0), QString("Channel1-Cruise-12"));
        // The item carries both values in one integer, the operation above the low 16 bits and the
        // number in them: 2 x 65536 + 12 = 131084.
        QCOMPARE(ptz->itemData(0).toInt(), 131084);
        QCOMPARE(ptz->itemText(1), QString("Channel2-None"));
        ptz->setCurrentIndex(2);
        on<QComboBox>(lossPage(), "comboBoxPTZActionOpr")->setCurrentIndex(2);
        auto* number = on<QLineEdit>(lossPage(), "lineEditPTZActivitionParam");
        QVERIFY(number->isVisible());
        // Typing replaces the selected text. Without the selection the 12 would be added to
        // whatever the field already holds.
        number->selectAll();
        QTest::keyClicks(number, "12");
        QCOMPARE(ptz->itemText(2), QString("Channel3-Cruise-12"));

        QCOMPARE(apply(), 1);
        const auto stored = heldAs<VIDEO_LOSS_ALARM_CONFIG_INFO>(SENDRA_CMD_VIDEO_LOSS_ALARM);
        QCOMPARE(stored.EventLink.RecordMask[1], uint8_t(1));
        // The test never sets this switch. The save is expected to turn it on when a channel of
        // the mask is set, as the tour test below shows from a planted 0.
        QCOMPARE(stored.EventLink.RecordEnable, uint8_t(1));
        QCOMPARE(stored.EventLink.PTZActivition[0].Opr, 2);
        QCOMPARE(stored.EventLink.PTZActivition[0].Param, 12);
        QCOMPARE(stored.EventLink.PTZActivition[1].Opr, 0);
        QCOMPARE(stored.EventLink.PTZActivition[1].Param, 7);
        QCOMPARE(stored.EventLink.PTZActivition[2].Opr, 2);
        QCOMPARE(stored.EventLink.PTZActivition[2].Param, 12);
    }

    void hiddenRowsStillSaveTheirLists()
    {
        // One channel: no tour row, yet its one item is saved (and nothing past it).
        QVERIFY(!lossWith([](VIDEO_LOSS_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     r->ChannelCountA = 1;
                     std::memset(r->EventLink.TourMask, 0, sizeof r->EventLink.TourMask);
                     // Entry 0 has an item in the one-channel list and entry 5 has none. Both are
                     // planted as 1 to tell a mask rebuilt from the list, which clears entry 5,
                     // from one merged into the old bytes.
                     r->EventLink.TourMask[0] = 1;
                     r->EventLink.TourMask[5] = 1;
                     // Planted as 0 against a set mask entry, so that the 1 found after the save
                     // must come from the mask.
                     r->EventLink.TourEnable = 0;
                 }).isEmpty());
        QVERIFY(!on(lossPage(), "comboBoxTourChannel")->isVisible());
        QCOMPARE(on<QComboBox>(lossPage(), "comboBoxTourChannel")->count(), 1);
        QCOMPARE(apply(), 1);
        auto stored = heldAs<VIDEO_LOSS_ALARM_CONFIG_INFO>(SENDRA_CMD_VIDEO_LOSS_ALARM);
        QCOMPARE(stored.EventLink.TourMask[0], uint8_t(1));
        QCOMPARE(stored.EventLink.TourMask[5], uint8_t(0));
        QCOMPARE(stored.EventLink.TourEnable, uint8_t(1));

        // A single-channel device hides "Show Message"; its flag is saved all the same.
        const int type = ConfigTarget.DeviceType;
        // The type has to be in place while the page loads, because that decides which rows are
        // shown. It is restored before the result is checked, so a failed check cannot leave it
        // changed for later tests.
        ConfigTarget.DeviceType = 2;
        const QByteArray read =
            lossWith([](VIDEO_LOSS_ALARM_CONFIG_INFO* r) { r->EventLink.ShowMessage = 0; });
        ConfigTarget.DeviceType = type;
        QVERIFY(!read.isEmpty());
        auto* show = on<QComboBox>(lossPage(), "comboBoxShowMessage");
        QVERIFY(!show->isVisible());
        QVERIFY(on(lossPage(), "comboBoxSendEmail")->isVisible());
        // The hidden list can still be set from code, and index 1 has to reach the record as 1,
        // where 0 was planted.
        show->setCurrentIndex(1);
        QCOMPARE(apply(), 1);
        QCOMPARE(heldAs<VIDEO_LOSS_ALARM_CONFIG_INFO>(SENDRA_CMD_VIDEO_LOSS_ALARM).EventLink.ShowMessage,
                 uint8_t(1));
    }

    void theDelaysAreCheckedBeforeAnythingIsSent()
    {
        QVERIFY(!lossWith([](VIDEO_LOSS_ALARM_CONFIG_INFO* r) { plainHead(r); }).isEmpty());
        auto* alarmOut = on<QLineEdit>(lossPage(), "lineEditAlarmOutDelay");
        auto* record = on<QLineEdit>(lossPage(), "lineEditRecordDelay");
        // Both bounds are part of the range: 10 to 3000 for the alarm output and 10 to 300 for the
        // recording. With 9 and 301 together only the alarm output is reported, so it is checked
        // first and the first refusal ends the check. An empty field counts as below the minimum.
        const struct
        {
            const char* alarmOut;
            const char* record;
            const char* refusal; // null: saved
        } cases[] = {
            {"9", "10", "The time of alarmout delay must be more than the 10!"},
            {"3001", "10", "The time of alarmout delay must be less than the 3000!"},
            {"10", "9", "The time of record delay must be more than the 10!"},
            {"10", "301", "The time of record delay must be less than the 300!"},
            {"9", "301", "The time of alarmout delay must be more than the 10!"},
            {"", "10", "The time of alarmout delay must be more than the 10!"},
            {"10", "300", nullptr},
            {"3000", "10", nullptr},
        };
        for (const auto& c : cases) {
            alarmOut->setText(c.alarmOut);
            record->setText(c.record);
            pagetest::toasts().clear();
            const int before = writes();
            if (c.refusal) {
                // Clicks directly and not through apply(), because a refused save sends nothing
                // that could be waited for.
                container()->applyButton()->click();
                QCOMPARE(pagetest::toasts().all(), QStringList({c.refusal}));
                QCOMPARE(writes(), before);
            } else {
                QCOMPARE(apply(), 1);
                QCOMPARE(writes(), before + 1);
                const auto stored = heldAs<VIDEO_LOSS_ALARM_CONFIG_INFO>(SENDRA_CMD_VIDEO_LOSS_ALARM);
                QCOMPARE(stored.EventLink.AlarmOutDelay, QByteArray(c.alarmOut).toInt());
                QCOMPARE(stored.EventLink.RecordDelay, QByteArray(c.record).toInt());
            }
        }

        // A hidden delay row is neither checked nor changed.
        QVERIFY(!lossWith([](VIDEO_LOSS_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     r->AlarmOutNum = 0;
                     r->EventLink.AlarmOutDelay = 0;
                     // Without alarm outputs and without recording both delay rows are hidden. The
                     // planted 0 and 5000 lie outside the accepted ranges, so a save that still
                     // checked them would be refused and one that rewrote them would change the
                     // values.
                     r->HasRecord = 0;
                     r->EventLink.RecordDelay = 5000;
                 }).isEmpty());
        QVERIFY(!alarmOut->isVisible());
        QCOMPARE(apply(), 1);
        const auto stored = heldAs<VIDEO_LOSS_ALARM_CONFIG_INFO>(SENDRA_CMD_VIDEO_LOSS_ALARM);
        QCOMPARE(stored.EventLink.AlarmOutDelay, 0);
        QCOMPARE(stored.EventLink.RecordDelay, 5000);
    }

    void aSaveChangesOnlyWhatTheFormEdits()
    {
        // A fixed seed gives the same bytes in each run, so a reported byte position can be
        // reproduced.
        QRandomGenerator random(58);
        auto noise = [&](char* at, int count) {
            for (int i = 0; i < count; ++i)
                at[i] = char(random.bounded(256));
        };
        const QByteArray read = lossWith([&](VIDEO_LOSS_ALARM_CONFIG_INFO* r) {
            plainHead(r);
            char* bytes = reinterpret_cast<char*>(r);
            // Bytes 6 and 7 lie between the one-byte offers and the channel counts, and 21 to 23
            // between the switch at byte 20 and the linkage at byte 24. No field covers them, so a
            // save that built the record anew would lose the noise.
            noise(bytes + 6, 2);
            noise(bytes + 21, 3);
            char* link = reinterpret_cast<char*>(&r->EventLink);
            noise(link + 516, 128);
            noise(link + 2349, 1);
            noise(link + 2351, 1);
            // The last stretch runs to the end of the linkage: 2353 + 199 = 2552, the bound of the
            // loop that compares it below.
            noise(link + 2353, 199);
            r->EventLink.AlwaysOn = 0;
        });
        QVERIFY(!read.isEmpty());
        on<QCheckBox>(lossPage(), "checkBoxEnable")->setChecked(false);
        on<QComboBox>(lossPage(), "comboBoxSnapshotChannel")->setCurrentIndex(3);
        on<QCheckBox>(lossPage(), "checkBoxEnableSnapshot")->setChecked(true);
        pagetest::toasts().clear();
        QCOMPARE(apply(), 1);
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().contains("Video Loss Detect Save Config Success"); }, kWait));

        const std::vector<uint8_t> stored = held(SENDRA_CMD_VIDEO_LOSS_ALARM);
        // Names the positions a save may change: the switch at 20, the 128 entries of the snapshot
        // mask from linkage byte 260, and two single switches. Being listed does not mean a byte
        // has to change; the last three checks cover the edits made here.
        auto edited = [](int at) {
            const int link = at - 24;
            return at == 20 || (link >= 260 && link < 388) || link == 2342 || link == 2344;
        };
        for (int at : differences(read, stored))
            QVERIFY2(edited(at), qPrintable(QString("byte %1 changed").arg(at)));
        // The noise is compared once more by position, so its survival does not rest on the list
        // of permitted changes above.
        for (int at : {6, 7, 21, 22, 23, 24 + 2349, 24 + 2351})
            QCOMPARE(stored[size_t(at)], uint8_t(read[at]));
        for (int at = 24 + 516; at < 24 + 644; ++at)
            QCOMPARE(stored[size_t(at)], uint8_t(read[at]));
        for (int at = 24 + 2353; at < 24 + 2552; ++at)
            QCOMPARE(stored[size_t(at)], uint8_t(read[at]));
        QCOMPARE(stored[20], uint8_t(0));
        // Snapshot channel index 3 is entry 3 of the mask, byte 24 + 260 + 3 = 287 of the record.
        QCOMPARE(stored[24 + 260 + 3], uint8_t(1));
        QCOMPARE(stored[24 + 2344], uint8_t(1));
    }

    void motionSensitivityIntervalAndSwitch()
    {
        QVERIFY(!motionWith([](MOTION_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     r->Sensitivity = 3;
                     r->EventLink.Interval = 700;
                     // Zero rows mean there is no grid to draw on, even though 22 columns are
                     // given, so the region button has to stay disabled.
                     r->RegionRows = 0;
                     r->RegionColumns = 22;
                 }).isEmpty());
        auto* sensitivity = on<QComboBox>(motionPage(), "comboBoxSensitivity");
        QCOMPARE(sensitivity->currentText(), QString("Middle"));
        QCOMPARE(on<QLineEdit>(motionPage(), "lineEditInterval")->text(), QString("700"));
        auto* enable = on<QCheckBox>(motionPage(), "checkBoxEnable");
        auto* region = on<QToolButton>(motionPage(), "toolButtonRegionSetting");
        QVERIFY(enable->isChecked());
        QVERIFY(!region->isEnabled());

        enable->setChecked(false);
        // findChildren goes through the whole tree, so the loop leaves out the switch itself,
        // hidden widgets, the picture laid over a disabled page, and the children of the region
        // dialog, whose window is the dialog and not the page.
        for (QWidget* w : motionPage()->findChildren<QWidget*>()) {
            if (w != enable && w->window() == motionPage()->window() && !w->isHidden() &&
                w->objectName() != QLatin1String("PageDisabledForwordPic"))
                QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        }
        // The dialog is a window of its own and must not be disabled along with the page that owns
        // it.
        QVERIFY(motionPage()->areaDialog()->isEnabled());
        enable->setChecked(true);
        QVERIFY(sensitivity->isEnabled());
        QVERIFY(!region->isEnabled()); // still no grid

        sensitivity->setCurrentIndex(sensitivity->findText("Highest"));
        QCOMPARE(apply(), 1);
        auto stored = heldAs<MOTION_ALARM_CONFIG_INFO>(SENDRA_CMD_MOTION_ALARM);
        // The list position is not the stored value's only check: "Highest" is stored as 6, while
        // the 3 planted above was shown as "Middle".
        QCOMPARE(stored.Sensitivity, 6);
        QCOMPARE(stored.EventLink.Interval, 700);

        // A sensitivity outside the list goes back as it came.
        QVERIFY(!motionWith([](MOTION_ALARM_CONFIG_INFO* r) { r->Sensitivity = 9; }).isEmpty());
        // 9 matches no item, so nothing is selected, and the save has to leave the field alone
        // instead of writing a value derived from index -1.
        QCOMPARE(sensitivity->currentIndex(), -1);
        QCOMPARE(apply(), 1);
        QCOMPARE(heldAs<MOTION_ALARM_CONFIG_INFO>(SENDRA_CMD_MOTION_ALARM).Sensitivity, 9);
    }

    void theRegionIsDrawnOverTheAskedPicture()
    {
        QVERIFY(!motionWith([](MOTION_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     r->RegionRows = 18;
                     r->RegionColumns = 22;
                     r->HasRegion = 1;
                     std::memset(r->RegionMask, 0, sizeof r->RegionMask);
                     // A row is one 32-bit word and bit n is column n, so this marks the cell that
                     // the dialog is asked for as (3, 5).
                     r->RegionMask[3] = 1u << 5;
                     r->RegionMask[4] = 1u << 25; // outside the grid
                     r->RegionMask[20] = 0xFFFF;  // below the grid
                 }).isEmpty());
        auto* region = on<QToolButton>(motionPage(), "toolButtonRegionSetting");
        QVERIFY(region->isEnabled());

        QTemporaryDir folder;
        const QString shot = folder.filePath("shot.png");
        QImage picture(352, 288, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(shot));

        // A picture nobody on this page asked for opens nothing.
        int opened = 0;
        bool cellMarked = false;
        // Registered before the unrequested picture is sent, so a dialog opened by mistake would
        // be counted. Since none opens, the same hook is still waiting when the requested picture
        // arrives.
        pagetest::answerNextDialog<CAreaSelect>([&](CAreaSelect* dialog) {
            ++opened;
            cellMarked = dialog->grid()->isCellSelected(3, 5) && !dialog->grid()->isCellSelected(3, 4);
            dialog->findChild<QToolButton*>("toolButtonOK")->click();
        });
        emit container()->updateCapturePic(shot);
        QCOMPARE(opened, 0);

        region->click();
        // The click only asks for a picture. The page remembers that it is waiting, and this state
        // is what separates the answer below from the picture sent before.
        QVERIFY(motionPage()->pictureAwaited());
        // Delivers the file through the window as a finished capture, so the test knows which
        // picture the dialog gets.
        m_host->window()->onCapturePictureByDeviceConfig(hybrid(), kChannel, -1, shot);
        QVERIFY(pagetest::waitUntil([&] { return opened > 0; }, kWait));
        QCOMPARE(opened, 1);
        QVERIFY(cellMarked);
        QVERIFY(!motionPage()->pictureAwaited());

        QCOMPARE(apply(), 1);
        const auto stored = heldAs<MOTION_ALARM_CONFIG_INFO>(SENDRA_CMD_MOTION_ALARM);
        // The grid has 22 columns, so bits 0 to 21 are valid and shifting by 22 must leave zero.
        // The stray bit 25 of row 4 is dropped by this save.
        for (int row = 0; row < 18; ++row)
            QCOMPARE(stored.RegionMask[row] >> 22, 0u);
        for (int row = 18; row < 32; ++row)
            QCOMPARE(stored.RegionMask[row], 0u);
        QCOMPARE(stored.RegionMask[3], 1u << 5);
    }

    void aRegionTheDialogWasNotGivenGoesBackAsRead()
    {
        QVERIFY(!motionWith([](MOTION_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     r->RegionRows = 18;
                     r->RegionColumns = 22;
                     r->HasRegion = 0;
                     // Adding the row number makes each word different, so rows that were swapped
                     // or shifted would be noticed, and the pattern also sets bits beyond the 22
                     // columns.
                     for (int row = 0; row < 32; ++row)
                         r->RegionMask[row] = 0xA5A5A5A5u + uint32_t(row);
                 }).isEmpty());
        const QByteArray read(motionPage()->configBuffer(), motionPage()->configLength());
        QCOMPARE(apply(), 1);
        const std::vector<uint8_t> stored = held(SENDRA_CMD_MOTION_ALARM);
        // The mask starts at byte 36 and takes 32 rows x 4 bytes = 128 bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(stored.data()) + 36, 128), read.mid(36, 128));
    }

    void aPictureForAHiddenTabOpensNothing()
    {
        QVERIFY(showTab(*m_host, motionPage()));
        int opened = 0;
        pagetest::answerNextDialog<CAreaSelect>([&](CAreaSelect* dialog) {
            ++opened;
            dialog->reject();
        });
        // The request is made while the motion tab is in front, and the tab is changed before the
        // answer comes. The page is waiting for a picture, so it is the hidden tab that must keep
        // the dialog shut.
        on<QToolButton>(motionPage(), "toolButtonRegionSetting")->click();
        QVERIFY(showTab(*m_host, lossPage()));
        QVERIFY(!motionPage()->isVisible());
        m_host->window()->onCapturePictureByDeviceConfig(hybrid(), kChannel, -1, "/nonexistent/shot.png");
        // Gives an opening that was put in the event queue the chance to happen before the count
        // is checked.
        QCoreApplication::processEvents();
        QCOMPARE(opened, 0);
        // The hook is still pending, which confirms that no dialog came up to use it.
        QCOMPARE(pagetest::pendingDialogHooks(), 1);
    }

    void aRefusedReadIsReported()
    {
        // The device's time-out code.
        devsim::World::instance().failNextCall(kHybridInWorld, -10005, devsim::Op::Config);
        pagetest::toasts().clear();
        // The fault is set before this call because opening the page starts the read. Motion
        // detection is the first tab, so the message names it.
        m_host->showFunction(kCode);
        QVERIFY(confighost::ConfigPageHarness::waitLoaded(motionPage(), kWait));
        QVERIFY2(pagetest::waitUntil(
                     [] { return pagetest::toasts().contains("Motion Detect Get Config Timeout"); }, kWait),
                 qPrintable(pagetest::toasts().all().join('|')));
        devsim::World::instance().clearFaults();
    }

    void countsBeyondTheRecordStayInsideIt()
    {
        QVERIFY(!motionWith([](MOTION_ALARM_CONFIG_INFO* r) {
                     plainHead(r);
                     // 150 + 50 channels, 300 outputs and a 40 x 40 grid are more than the record
                     // has room for. The lists must stop at the size of the tables, or a save
                     // would write past them.
                     r->ChannelCountA = 150;
                     r->ChannelCountB = 50;
                     r->AlarmOutNum = 300;
                     r->RegionRows = 40;
                     r->RegionColumns = 40;
                     r->HasRegion = 1;
                     for (int row = 0; row < 32; ++row)
                         r->RegionMask[row] = 0x5A5A5A5Au;
                     // The masks are filled evenly with 1 and the PTZ table with one pair, so
                     // lists written back correctly reproduce the bytes read, and a difference
                     // points to a write in the wrong place.
                     std::memset(r->EventLink.RecordMask, 1, sizeof r->EventLink.RecordMask);
                     for (PTZ_LINK& link : r->EventLink.PTZActivition)
                         link = {1, 3};
                 }).isEmpty());
        QCOMPARE(on<QComboBox>(motionPage(), "comboBoxRecordChannel")->count(), kLinkageMaskEntries);
        QCOMPARE(on<QComboBox>(motionPage(), "comboBoxAlarmOutChannel")->count(), kLinkageMaskEntries);
        QCOMPARE(on<QComboBox>(motionPage(), "comboBoxPTZActivitionChannel")->count(), kLinkagePtzEntries);
        const QByteArray read(motionPage()->configBuffer(), motionPage()->configLength());
        QCOMPARE(apply(), 1);
        const std::vector<uint8_t> stored = held(SENDRA_CMD_MOTION_ALARM);
        // The region the dialog cannot hold and everything past the masks and the PTZ table are
        // as read.
        QCOMPARE(differences(read, stored), QList<int>());
    }

    void theCameraCapturesTheRegionPicture()
    {
        // The whole camera: its picture is taken of channel 0.
        QVERIFY(m_host->bind(gate(), -1));
        m_host->showFunction(kCode);
        QVERIFY(showTab(*m_host, motionPage()));
        auto* region = on<QToolButton>(motionPage(), "toolButtonRegionSetting");
        QVERIFY(region->isEnabled());
        QString path;
        bool drawn = false;
        pagetest::answerNextDialog<CAreaSelect>([&](CAreaSelect* dialog) {
            path = dialog->grid()->picturePath();
            const QImage shown = dialog->grid()->grab().toImage();
            // Not blank: the decoded picture has more than one colour.
            const QRgb first = shown.pixel(shown.width() / 3, shown.height() / 3);
            // Looks at every seventh pixel in both directions, which is enough to find a second
            // colour, and stops at the first one that differs.
            for (int y = 0; y < shown.height() && !drawn; y += 7)
                for (int x = 0; x < shown.width() && !drawn; x += 7)
                    drawn = shown.pixel(x, y) != first;
            drawn = drawn && dialog->grid()->hasPicture();
            dialog->reject();
        });
        region->click();
        // This picture is captured by the device and not handed over by the test, so the wait is
        // much longer than for the answers above.
        QVERIFY(pagetest::waitUntil([&] { return !path.isEmpty(); }, 30000));
        QVERIFY(drawn);
        // The harness is shared, so the recorder's second channel is bound again once the camera
        // has been used.
        QVERIFY(m_host->bind(hybrid(), kChannel));
    }
};

PAGE_TEST(TestVideoDetect);
#include "test_video_detect.moc"
