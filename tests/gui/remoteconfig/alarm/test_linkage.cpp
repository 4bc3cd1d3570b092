// The linkage section: how a block shows in its controls and goes back, the delay checks, the
// bounds of the block, the period button, and a round trip through a device of the world.
#include "gui/app/GlobalLogic.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/gui/remoteconfig/alarm/AlarmTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

using namespace alarmtest;

namespace {

// Upper limit handed to the waits of the device round trip. Each wait sits in a QVERIFY, so a
// condition that is not met ends the test instead of letting it read a half-finished reply.
constexpr int kWait = 10000;

// Looks a control up by object name and type among all descendants of the section. A missing
// control gives null, and the callers use the result unchecked, so the warning puts the name in
// the log before the test run goes down. Renaming a control in the section therefore means
// changing the string here too.
template <typename T> T* control(QWidget* section, const char* name)
{
    T* found = section->findChild<T*>(name);
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// Collects the texts in index order, so one comparison with a list covers count, order and wording
// together.
QStringList itemTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Views the block as raw bytes so that tests can compare by offset, fields without a name
// included. The pointer refers to the caller's block and is valid only as long as that block
// lives.
const uint8_t* bytesOf(const EVENT_LINKAGE_INFO& block)
{
    return reinterpret_cast<const uint8_t*>(&block);
}

// The offsets in [from, to) at which two blocks differ.
QList<int> differences(const uint8_t* a, const uint8_t* b, int from, int to)
{
    // The offsets returned count from the start of the arrays, not from the lower bound: a range
    // of 132 to 260 with one changed byte at 140 gives 140. An empty list means the range is
    // untouched.
    QList<int> at;
    for (int i = from; i < to; ++i) {
        if (a[i] != b[i])
            at << i;
    }
    return at;
}

} // namespace

// Tests CAlarmLinkage mostly as a bare section on an empty page: fill() loads a block into the
// controls, the test edits them, and writeBack() stores them into a block or returns false when a
// delay is out of range. The delay checks and the device round trip put the section in a
// LinkagePage instead, to see what a save sends.
class TestAlarmLinkage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_page;
    // Owned by m_page through the Qt parent link, so it is not deleted here. It dangles after
    // cleanup() until the next init() replaces it.
    CAlarmLinkage* m_section = nullptr;

private slots:
    // Qt Test calls this before each test function and each data row, so no test sees controls or
    // toasts left by another.
    void init()
    {
        pagetest::reset();
        m_page = std::make_unique<QWidget>();
        m_section = new CAlarmLinkage(m_page.get());
        // Without modality a click on the period button returns at once and the test can go on to
        // work the open dialog. A modal dialog would hold the click until it closes.
        m_section->setPeriodModal(false);
    }
    void cleanup() { m_page.reset(); }

    void theControlsCarryTheirNamesTextsAndBounds()
    {
        // This is the name the section gives its button by default, and the spelling is part of
        // the lookup. The second constructor argument, tried at the end of this test, replaces it.
        QCOMPARE(control<QToolButton>(m_section, "toolButtoPeriodSetting")->text(), QString("Setting"));
        QCOMPARE(control<QToolButton>(m_section, "toolButtoPeriodSetting")->size(), QSize(80, 25));
        QCOMPARE(control<QCheckBox>(m_section, "checkBoxEnableRecord")->text(), QString("Enable"));
        QCOMPARE(control<QCheckBox>(m_section, "checkBoxEnableRecord")->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxRecordChannel")->minimumWidth(), 130);
        QCOMPARE(control<QLineEdit>(m_section, "lineEditAlarmOutDelay")->width(), 80);
        QCOMPARE(itemTexts(control<QComboBox>(m_section, "comboBoxPhoneReport")), (QStringList{"OFF", "ON"}));
        struct Field
        {
            const char* name;
            int top;
        };
        // The validators start at 0 although a save refuses delays below 10. Someone typing 100
        // passes through 1 and 10, so the lower limit is left to writeBack().
        for (const Field& f : {Field{"lineEditAlarmOutDelay", 3000}, Field{"lineEditRecordDelay", 300},
                               Field{"lineEditPTZActivitionParam", 255}, Field{"lineEditInterval", 600}}) {
            auto* validator =
                qobject_cast<const QIntValidator*>(control<QLineEdit>(m_section, f.name)->validator());
            QVERIFY2(validator && validator->bottom() == 0 && validator->top() == f.top, f.name);
        }
        // The alarm input page's own controls are there but not offered by default.
        QVERIFY(control<QLineEdit>(m_section, "lineEditInterval")->isHidden());
        // isHidden() asks for the control's own state. isVisible() would be false for every
        // control here, because the page itself is not shown.
        QVERIFY(control<QComboBox>(m_section, "comboBoxMobileMsg")->isHidden());
        // A second section on the same page does not disturb the lookups, since each search starts
        // at its own section. Being a local object, it is destroyed before m_page and drops out of
        // the page's child list by itself.
        CAlarmLinkage masking(m_page.get(), "toolButtonPeriodSetting");
        QVERIFY(masking.findChild<QToolButton*>("toolButtonPeriodSetting"));
    }

    // Fills the section from a block at full size and writes straight back with no edit. Whatever
    // differs afterwards was changed by the section itself, so the test walks the block range by
    // range and then checks the switches by name.
    void fillAndWriteBackKeepTheDevicesBytes()
    {
        const EVENT_LINKAGE_INFO loaded = randomBlock(11, 128, 128);
        EVENT_LINKAGE_INFO block = loaded;
        // Bytes the section does not own, random too.
        std::memset(block.TourMask, 0, sizeof block.TourMask);
        // A set switch over an empty mask is a contradiction the section resolves: it works the
        // switch out from the mask items, so this 1 is expected back as 0 further down.
        block.TourEnable = 1;
        const EVENT_LINKAGE_INFO before = block;
        m_section->fill(&block, 128, 128);
        QVERIFY(std::memcmp(&block, &before, sizeof block) == 0); // a fill only reads
        QVERIFY(m_section->writeBack(&block));
        const uint8_t* a = bytesOf(before);
        const uint8_t* b = bytesOf(block);
        // The upper bound is exclusive, so 516 to 648 covers the bytes 516 to 647. The ranges
        // leave out 648 to 651, 2340 to 2348, 2350 and 2352, which a write back may set; the named
        // checks below cover fields the section works out itself.
        QCOMPARE(differences(a, b, 516, 648), QList<int>{});   // reserved and Interval
        // The 1176 bytes are 7 days of 6 sections with seven 4-byte numbers each: 7 * 6 * 28. The
        // period dialog edits them, so a plain write back must leave them alone.
        QCOMPARE(differences(a, b, 1164, 2340), QList<int>{}); // the period
        QCOMPARE(differences(a, b, 2349, 2350), QList<int>{});
        QCOMPARE(differences(a, b, 2351, 2352), QList<int>{});
        QCOMPARE(differences(a, b, 2353, 2552), QList<int>{}); // MobileMsg and MultiMedia too
        QCOMPARE(differences(a, b, 0, 516), QList<int>{});     // masks of 0 and 1 come back
        // 512 bytes, that is 64 entries of two 4-byte numbers, action and parameter. This is why
        // the PTZ list stops at 64 channels while the masks go on to 128.
        QCOMPARE(differences(a, b, 652, 1164), QList<int>{});  // the PTZ table
        QCOMPARE(block.AlwaysOn, uint8_t(1));
        QCOMPARE(block.RecordEnable, uint8_t(1));
        QCOMPARE(block.TourEnable, uint8_t(0));
        QCOMPARE(block.SnapshotEnable, uint8_t(1));
        QCOMPARE(block.AlarmOutEnable, uint8_t(1));
        // These flags are compared with their loaded values and not with 1, because their OFF and
        // ON items must bring back a 0 as well as a 1. The member pointers let one loop name the
        // flag that fails.
        for (auto [flag, name] : {std::pair{&EVENT_LINKAGE_INFO::ShowMessage, "ShowMessage"},
                                  std::pair{&EVENT_LINKAGE_INFO::FTP, "FTP"},
                                  std::pair{&EVENT_LINKAGE_INFO::WriteLog, "WriteLog"}})
            QVERIFY2(block.*flag == before.*flag, name);
    }

    // The flag serves as the index of the OFF/ON list. A 7 has no item, so the list shows nothing
    // selected, and writing back turns that into 1: a flag that was on stays on, but its exact
    // value is lost.
    void aFlagAboveOneShowsNoItemAndGoesBackAsOne()
    {
        EVENT_LINKAGE_INFO block = randomBlock(5, 4, 1);
        block.Buzzer = 7;
        m_section->fill(&block, 4, 1);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxBuzzer")->currentIndex(), -1);
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.Buzzer, uint8_t(1));
    }

    // One check box serves the whole channel list: it shows the state of the selected item and
    // changes that item alone. The state lives in the list until writeBack() copies it to the
    // mask.
    void maskItemsFollowTheToggle()
    {
        EVENT_LINKAGE_INFO block = randomBlock(1, 0, 0);
        // Mask entries count from 0 and the labels from 1, so entries 0 and 2 appear as Channel1
        // and Channel3.
        block.RecordMask[0] = 1;
        block.RecordMask[2] = 1;
        m_section->fill(&block, 4, 2);
        auto* list = control<QComboBox>(m_section, "comboBoxRecordChannel");
        auto* toggle = control<QCheckBox>(m_section, "checkBoxEnableRecord");
        QCOMPARE(itemTexts(list),
                 (QStringList{"Channel1 Enable", "Channel2", "Channel3 Enable", "Channel4"}));
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(toggle->isChecked());
        // Selecting a channel moves the check box to that channel's state. It must not count as an
        // edit, or browsing the list would switch channels on and off; the texts checked below
        // show that Channel3 kept its mark.
        list->setCurrentIndex(1);
        QVERIFY(!toggle->isChecked());
        list->setCurrentIndex(0);
        toggle->setChecked(false);
        QCOMPARE(list->itemText(0), QString("Channel1"));
        QCOMPARE(list->itemText(2), QString("Channel3 Enable"));
        block.RecordMask[2] = 0; // the list, not the block, holds the linkage
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.RecordMask[0], uint8_t(0));
        QCOMPARE(block.RecordMask[2], uint8_t(1));
        // The switch is on while at least one channel is linked. Channel1 is off by now, but
        // Channel3 still holds it at 1; once that goes too, the switch drops to 0.
        QCOMPARE(block.RecordEnable, uint8_t(1));
        list->setCurrentIndex(2);
        toggle->setChecked(false);
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.RecordMask[2], uint8_t(0));
        QCOMPARE(block.RecordEnable, uint8_t(0));
    }

    // Each channel item carries its action and parameter both in its text and packed into its item
    // data. The action list and the number field edit the selected item, and writeBack() unpacks
    // the items into the table.
    void ptzItemsShowAndKeepTheirAction()
    {
        EVENT_LINKAGE_INFO block = randomBlock(2, 0, 0);
        block.PTZActivition[2] = {1, 12};
        block.PTZActivition[3] = {0, 7};
        block.PTZActivition[4] = {9, 3};
        // With a count of 5 the list has no item for entry 6, so writeBack() has nothing to store
        // there and 2 and 77 must survive.
        block.PTZActivition[6] = {2, 77}; // beyond the channel count
        m_section->fill(&block, 5, 0);
        auto* channel = control<QComboBox>(m_section, "comboBoxPTZActivitionChannel");
        auto* action = control<QComboBox>(m_section, "comboBoxPTZActionOpr");
        auto* number = control<QLineEdit>(m_section, "lineEditPTZActivitionParam");
        QCOMPARE(channel->count(), 5);
        QCOMPARE(itemTexts(action), (QStringList{"None", "Preset", "Cruise", "Pattern"}));
        QCOMPARE(channel->itemText(2), QString("Channel3-Preset-12"));
        // The action is in the upper 16 bits and the parameter in the lower 16: 1 * 65536 + 12 =
        // 65548.
        QCOMPARE(channel->itemData(2).toInt(), 65548);
        QCOMPARE(channel->itemText(3), QString("Channel4-None"));
        QCOMPARE(channel->itemText(4), QString("Channel5-None-3")); // an unknown action keeps its value
        channel->setCurrentIndex(4);
        // Action 9 has no entry in the list, so nothing is selected. Merely visiting such a
        // channel must not replace the 9, which the write back below confirms.
        QCOMPARE(action->currentIndex(), -1);
        channel->setCurrentIndex(3);
        QCOMPARE(action->currentIndex(), 0);
        QCOMPARE(number->text(), QString("7"));
        // With None there is no parameter to enter, so the field is hidden. It still holds the 7,
        // which comes back into use when an action is chosen.
        QVERIFY(number->isHidden());
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.PTZActivition[3].Opr, 0);
        QCOMPARE(block.PTZActivition[3].Param, 7);
        QCOMPARE(block.PTZActivition[4].Opr, 9);
        QCOMPARE(block.PTZActivition[6].Opr, 2);
        QCOMPARE(block.PTZActivition[6].Param, 77);

        // Choosing Cruise repacks the item with the parameter already there: 2 * 65536 + 7 =
        // 131079.
        action->setCurrentIndex(2);
        QVERIFY(!number->isHidden());
        QCOMPARE(number->text(), QString("7"));
        QCOMPARE(channel->itemText(3), QString("Channel4-Cruise-7"));
        QCOMPARE(channel->itemData(3).toInt(), 131079);
        // Selecting the old text makes the first key replace it. Without this the digits would
        // join the 7 instead of giving 25.
        number->selectAll();
        QTest::keyClicks(number, "25");
        QCOMPARE(channel->itemText(3), QString("Channel4-Cruise-25"));
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.PTZActivition[3].Opr, 2);
        QCOMPARE(block.PTZActivition[3].Param, 25);
    }

    // Rows of alarm out delay, record delay and expected message, where an empty message means the
    // save goes through. Together they fix the accepted ranges as 10 to 3000 and 10 to 300, both
    // ends included.
    void theDelayChecks_data()
    {
        QTest::addColumn<QString>("alarmOut");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("message");
        const QString outLow = "The time of alarmout delay must be more than the 10!";
        const QString recordLow = "The time of record delay must be more than the 10!";
        // Both delays are wrong here, and the message expected is the one about alarm out: that
        // delay is checked first and its failure ends the check.
        QTest::newRow("alarm out 9, record wrong too") << "9"
                                                       << "5" << outLow;
        QTest::newRow("alarm out 3001") << "3001"
                                        << "100"
                                        << "The time of alarmout delay must be less than the 3000!";
        QTest::newRow("record 5") << "100"
                                  << "5" << recordLow;
        QTest::newRow("record 301") << "100"
                                    << "301"
                                    << "The time of record delay must be less than the 300!";
        // An empty field is treated like a value below the minimum, so it gets the same message as
        // 9 does.
        QTest::newRow("alarm out empty") << ""
                                         << "100" << outLow;
        QTest::newRow("record empty") << "100"
                                      << "" << recordLow;
        QTest::newRow("lowest") << "10"
                                << "10"
                                << "";
        QTest::newRow("highest") << "3000"
                                 << "300"
                                 << "";
    }
    void theDelayChecks()
    {
        QFETCH(QString, alarmOut);
        QFETCH(QString, record);
        QFETCH(QString, message);
        LinkagePage page(nullptr);
        EVENT_LINKAGE_INFO loaded = randomBlock(3, 4, 2);
        // The page saves from its own configuration buffer, and block() points into it. The data
        // therefore has to be copied there first, and the section filled from that same place.
        std::memcpy(page.block(), &loaded, sizeof loaded);
        page.section()->fill(page.block(), 4, 2);
        // setText() does not consult the validator, so 3001 and 301 get into the fields although a
        // user could not type them. That leaves the check made on saving to catch them.
        control<QLineEdit>(page.section(), "lineEditAlarmOutDelay")->setText(alarmOut);
        control<QLineEdit>(page.section(), "lineEditRecordDelay")->setText(record);
        QSignalSpy sent(&page, &CConfigPageBase::saveConfig);
        pagetest::toasts().clear();
        page.onSaveConfig();
        // A refused save must send nothing at all; a toast next to a sent record would still
        // change the device.
        QCOMPARE(sent.count(), message.isEmpty() ? 1 : 0);
        QCOMPARE(pagetest::toasts().last(), message);
        if (message.isEmpty()) {
            QCOMPARE(page.block()->AlarmOutDelay, alarmOut.toInt());
            QCOMPARE(page.block()->RecordDelay, record.toInt());
        }
    }

    // A row can be hidden because the device has nothing to show in it or because the page does
    // not offer it. In both cases writeBack() must pass over it, checks included, or a user would
    // be stopped by a delay that is not on screen.
    void aHiddenRowIsNeitherCheckedNorChanged()
    {
        // No alarm outputs: the row is hidden, and its stored delay of 0 does not block the save.
        EVENT_LINKAGE_INFO block = randomBlock(4, 1, 0, 0, 30);
        // Entry 5 lies beyond the zero outputs given to fill(), and entry 9 below beyond the
        // single channel. Storing these rows from their lists would lose such marks and could
        // switch the rows off.
        block.AlarmOutMask[5] = 1;
        block.AlarmOutEnable = 1;
        block.TourMask[0] = 1;
        block.TourMask[9] = 1;
        block.TourEnable = 1;
        const EVENT_LINKAGE_INFO before = block;
        m_section->fill(&block, 1, 0);
        QVERIFY(!m_section->isRowShown(CAlarmLinkage::AlarmOutRow));
        // The tour row goes away with a single channel.
        QVERIFY(!m_section->isRowShown(CAlarmLinkage::TourRow));
        QVERIFY(control<QLineEdit>(m_section, "lineEditAlarmOutDelay")->isHidden());
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.AlarmOutDelay, 0);
        QCOMPARE(differences(bytesOf(before), bytesOf(block), 132, 260), QList<int>{}); // tour
        QCOMPARE(differences(bytesOf(before), bytesOf(block), 388, 516), QList<int>{}); // alarm outputs
        QCOMPARE(block.AlarmOutEnable, uint8_t(1));
        QCOMPARE(block.TourEnable, uint8_t(1));

        // A row the page does not offer: neither its delay nor its mask is checked or changed.
        block.RecordDelay = 2;
        // fill() is called again after the row is switched off or on, so that the section shows
        // the block under the new setting. The delay of 2 is below the minimum of 10 and would
        // stop the save if the row were still checked.
        m_section->setRowAllowed(CAlarmLinkage::RecordRow, false);
        m_section->fill(&block, 1, 0);
        QVERIFY(control<QComboBox>(m_section, "comboBoxRecordChannel")->isHidden());
        QVERIFY(m_section->writeBack(&block));
        QCOMPARE(block.RecordDelay, 2);
        // Shown again, the same delay stops the save.
        m_section->setRowAllowed(CAlarmLinkage::RecordRow, true);
        m_section->fill(&block, 1, 0);
        QVERIFY(!m_section->writeBack(&block));
    }

    // The counts come from outside the section, while the arrays of the block are fixed: 128
    // entries for each mask and 64 for PTZ. The lists are cut to these sizes on filling, and
    // writing back walks the same lists.
    void countsBeyondTheBlockAreCut()
    {
        // The block followed by guard bytes: nothing may be written past it.
        struct Guarded
        {
            EVENT_LINKAGE_INFO block;
            uint8_t guard[4096];
        };
        auto guarded = std::make_unique<Guarded>();
        guarded->block = randomBlock(6, 128, 128);
        // A mask entry is written as 0 or 1, so either one landing in the guard would stand out
        // against this pattern.
        std::memset(guarded->guard, 0xA5, sizeof guarded->guard);
        m_section->fill(&guarded->block, 200, 150);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxRecordChannel")->count(), 128);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxTourChannel")->count(), 128);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxSnapshotChannel")->count(), 128);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxAlarmOutChannel")->count(), 128);
        QCOMPARE(control<QComboBox>(m_section, "comboBoxPTZActivitionChannel")->count(), 64);
        QVERIFY(m_section->writeBack(&guarded->block));
        QVERIFY(std::all_of(guarded->guard, guarded->guard + sizeof guarded->guard,
                            [](uint8_t b) { return b == 0xA5; }));
    }

    // The dialog works on its own copy of the period. OK copies it into the block filled last,
    // Cancel leaves that block alone, and a block shown earlier must not be touched by either.
    void thePeriodButtonEditsTheBlockShown()
    {
        EVENT_LINKAGE_INFO first = randomBlock(8, 2, 1);
        EVENT_LINKAGE_INFO second = randomBlock(9, 2, 1);
        const EVENT_LINKAGE_INFO firstLoaded = first;
        // A cleared period gives the Enable checks below a known start of 0, whatever the random
        // block held.
        std::memset(&second.Period, 0, sizeof second.Period);
        m_section->fill(&first, 2, 1);
        m_section->fill(&second, 2, 1);
        CAlarmPeriod* dialog = m_section->periodDialog();
        QCOMPARE(dialog->parent(), m_page.get());
        // The dialog already holds the period of the block shown.
        QVERIFY(std::memcmp(&dialog->alarmPeriod, &second.Period, sizeof second.Period) == 0);

        control<QToolButton>(m_section, "toolButtoPeriodSetting")->click();
        QVERIFY(dialog->isVisible());
        // Control names count sections from 1 and the array from 0, so checkBoxTime2 belongs to
        // entry 1 of the day.
        auto* check = dialog->findChild<QCheckBox*>("checkBoxTime2");
        check->setChecked(true);
        dialog->findChild<QToolButton*>("toolButtonCancel")->click();
        QVERIFY(!dialog->isVisible());
        // shownDay() can be used as an index while a single day is selected. With "All days" it is
        // 7, one past the last day.
        QCOMPARE(second.Period.Day[dialog->shownDay()][1].Enable, 0);

        control<QToolButton>(m_section, "toolButtoPeriodSetting")->click();
        check->setChecked(true);
        dialog->findChild<QToolButton*>("toolButtonOK")->click();
        QCOMPARE(second.Period.Day[dialog->shownDay()][1].Enable, 1);
        QVERIFY(std::memcmp(&first, &firstLoaded, sizeof first) == 0);

        // Run modally, as most pages do: OK inside the dialog's own loop.
        m_section->setPeriodModal(true);
        // The answer has to be registered before the click, because the click does not return
        // until the modal dialog has closed.
        pagetest::answerNextDialog<CAlarmPeriod>([](CAlarmPeriod* shown) {
            shown->findChild<QCheckBox*>("checkBoxTime3")->setChecked(true);
            shown->findChild<QToolButton*>("toolButtonOK")->click();
        });
        control<QToolButton>(m_section, "toolButtoPeriodSetting")->click();
        // No hook left over means that the dialog really opened and was answered, and that the
        // click did not simply return.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(second.Period.Day[dialog->shownDay()][2].Enable, 1);
    }

    // Takes a record through the whole path: read from the simulated device, shown, edited, saved,
    // then looked up in the device itself. Only bytes the edits or the section's own rules account
    // for may differ.
    void aDeviceRecordComesBackChangedOnlyWhereEdited()
    {
        CDeviceConfigWidget* w = rctest::window();
        const long lobby = pagetest::device("Lobby");
        QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
        emit w->bindDeviceChannel(lobby, 0);
        QVERIFY(pagetest::waitUntil([&] { return !abilities.isEmpty(); }, kWait));
        auto* page = new LinkagePage(w);
        page->show();
        QVERIFY(pagetest::waitUntil([&] { return page->fills == 1 && page->isEnabled(); }, kWait));
        // The device first gets a record with random bytes where its own bytes lie.
        QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
        std::memcpy(page->configBuffer(), maskingRecord().constData(), kMaskingLength);
        // The qualified call goes past LinkagePage's own save, which would first store the
        // controls over the random bytes just copied and could refuse their delays.
        page->CConfigPageBase::onSaveConfig();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() == 1; }, kWait));
        // Showing the page again makes it read the device anew. The fill count going to 2 tells
        // this reading from the first one.
        page->hide();
        page->show();
        QVERIFY(pagetest::waitUntil([&] { return page->fills == 2 && page->isEnabled(); }, kWait));
        // QByteArray copies the bytes here. The comparison at the end needs them as they were
        // read, and the page's buffer changes with the edits and the save.
        const QByteArray read(page->configBuffer(), page->configLength());
        QCOMPARE(read, maskingRecord());
        QCOMPARE(control<QComboBox>(page->section(), "comboBoxRecordChannel")->count(), 8);
        QCOMPARE(control<QComboBox>(page->section(), "comboBoxAlarmOutChannel")->count(), 2);

        // 10 is the lowest value accepted for both delays, so the save goes through whatever the
        // random record held.
        control<QLineEdit>(page->section(), "lineEditAlarmOutDelay")->setText("10");
        control<QLineEdit>(page->section(), "lineEditRecordDelay")->setText("10");
        control<QComboBox>(page->section(), "comboBoxRecordChannel")->setCurrentIndex(0);
        auto* toggle = control<QCheckBox>(page->section(), "checkBoxEnableRecord");
        // setChecked() signals only a change. Going through off first makes the final on reach the
        // channel item even if the box was already checked.
        toggle->setChecked(false);
        toggle->setChecked(true);
        page->onSaveConfig();
        QVERIFY(pagetest::waitUntil([&] { return saved.count() == 2; }, kWait));
        QCOMPARE(saved.at(1), (QVariantList{kMaskingType, 1}));

        // The record is taken straight from the simulated device, so the check does not depend on
        // the page reading it back correctly.
        const std::vector<uint8_t> held =
            devsim::World::instance().configRecord(kLobbyInWorld, SENDRA_CMD_SHELTER_ALARM, 0);
        QCOMPARE(int(held.size()), kMaskingLength);
        const auto* before = reinterpret_cast<const uint8_t*>(read.constData());
        QList<int> changed;
        // Turns record offsets into block offsets. A change ahead of the block becomes negative,
        // is not in the list below, and so fails as well.
        for (int at : differences(before, held.data(), 0, kMaskingLength))
            changed << at - kMaskingBlock;
        // Record channel 1, the two delays, the four switches and the always-on byte.
        QList<int> allowed{0, 128, 129, 130, 131, 648, 649, 650, 651, 2340, 2341, 2342, 2343, 2344};
        for (int at : changed)
            QVERIFY2(allowed.contains(at), qPrintable(QString("block byte %1 changed").arg(at)));
        const auto* block = reinterpret_cast<const EVENT_LINKAGE_INFO*>(held.data() + kMaskingBlock);
        QCOMPARE(block->RecordMask[0], uint8_t(1));
        QCOMPARE(block->RecordDelay, 10);
        QCOMPARE(block->AlarmOutDelay, 10);
        QCOMPARE(block->RecordEnable, uint8_t(1));
        QCOMPARE(block->AlwaysOn, uint8_t(1));
        delete page;
        rctest::dropWindow();
    }
};

PAGE_TEST(TestAlarmLinkage);
#include "test_linkage.moc"
