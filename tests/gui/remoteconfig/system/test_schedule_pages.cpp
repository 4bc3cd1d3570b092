// The record schedule page (panel function 27) and the snapshot schedule page (28) in the
// configuration window, bound to a channel of the demo recorder "Lobby": what they show of the
// channel's record, what their saves send, the entries they refuse, and the results. Last, the
// reboot page, which no panel button offers.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/CRebootDevcie.h"
#include "gui/remoteconfig/system/CRecordConfig.h"
#include "gui/remoteconfig/system/CSnapConfig.h"
#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/configrecords/RecordSchedule.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/support/ConfigPageHarness.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <cstring>

using namespace configrecords;

namespace {

// Upper bound in milliseconds for each wait on the simulated device. The waits poll and end as
// soon as their condition holds, so a large value costs time only when a test is about to fail.
constexpr int kWait = 10000;
constexpr int kChannel = 3;

long lobby()
{
    return pagetest::device("Lobby");
}

// Index of the same recorder inside the simulator. The pages reach it through the handle from
// lobby(), while the tests look behind the pages' backs through this index.
int lobbyInWorld()
{
    return devsim::World::instance().findDevice("127.0.0.11");
}

// Running total of configuration writes the device has counted. It is never reset here, so tests
// take a value before an action and compare against it.
int writes()
{
    return devsim::World::instance().stats(lobbyInWorld()).configWrites;
}

// The record as the device holds it now. If the device has no record for the channel, or one of
// another size, the result is all zeros, so a zero field alone does not prove that something was
// saved.
template <typename Record> Record stored(int command, int channel)
{
    Record r;
    std::memset(&r, 0, sizeof r);
    const std::vector<uint8_t> bytes =
        devsim::World::instance().configRecord(lobbyInWorld(), command, channel);
    if (bytes.size() == sizeof r)
        std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// Puts a record straight into the device, past the pages. A page already open does not learn of it
// from here; it has to be shown so that it reads again.
template <typename Record> void plant(int command, int channel, const Record& r)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    devsim::World::instance().putConfigRecord(lobbyInWorld(), command, channel,
                                              std::vector<uint8_t>(bytes, bytes + sizeof r));
}

// Every day 00:00 to 24:00 with General in section 1, as the device's own default.
void allDay(SDK_WeekSchedule& week)
{
    // Sections 2 to 6 stay at 00:00 to 00:00 with no flag. The pages accept such empty ranges
    // because their boxes are not checked.
    std::memset(&week, 0, sizeof week);
    for (int d = 0; d < kScheduleDays; ++d) {
        week.sections[d][0].endHour = 24;
        week.flags[d][0] = kSectionGeneral;
    }
}

// A uniform baseline: all seven days are equal, so the page opens on "All days". Tests that need
// one particular day must first make the days differ.
RECORDSETTING_CONFIG recordSettings()
{
    RECORDSETTING_CONFIG r;
    // Clears reserved and padding bytes too, so that the planted record is the same on each call.
    std::memset(&r, 0, sizeof r);
    r.showAlarm = r.showSD = r.showUSB = 1;
    r.recordMinutes = 60;
    r.preRecordSeconds = 5;
    r.mode = kScheduleAuto;
    allDay(r.schedule);
    return r;
}

// Waits for the toast instead of checking once, because the result of a save comes in after the
// click has returned. The text must match in full, spaces included.
bool toastShown(const QString& text)
{
    return pagetest::waitUntil([&] { return pagetest::toasts().contains(text); }, kWait);
}

QCheckBox* box(CScheduleConfigPage* page, int section, CWeekSchedule::Column column)
{
    return page->schedule()->flagBox(section, column);
}

// Fills one row, counted from 0, of whatever the week box shows: a single day, or all seven when
// it stands on "All days". It sets the widgets directly, so it also works on hidden rows and
// hidden boxes. Nothing reaches the device until Apply or OK.
void setSection(CScheduleConfigPage* page, int section, QTime begin, QTime end, bool general, bool detect,
                bool alarm)
{
    page->schedule()->beginTimes()[section]->setTime(begin);
    page->schedule()->endTimes()[section]->setTime(end);
    box(page, section, CWeekSchedule::General)->setChecked(general);
    box(page, section, CWeekSchedule::Detect)->setChecked(detect);
    box(page, section, CWeekSchedule::Alarm)->setChecked(alarm);
}

// Shared ground for the schedule tests. One harness, and with it one window, lives for a whole
// test class, so widget state left by one test is what the next one starts from. setUp and
// tearDown are plain methods, not slots, so Qt Test does not run them by itself; each class calls
// them from initTestCase and cleanupTestCase.
class ScheduleFixture : public QObject
{
    Q_OBJECT

protected:
    confighost::ConfigPageHarness* m_host = nullptr;

    // Shows the page of a panel function and waits until its read is over. The result is null if
    // the page is of another type, does not settle in time, or settled without a record, so
    // callers must check it before use.
    template <typename Page> Page* showPage(int code)
    {
        auto* page = qobject_cast<Page*>(m_host->showFunction(code));
        // The order matters: recordLoaded() says something about this read only once the page has
        // settled.
        if (!page || !m_host->waitSettled(page, kWait) || !page->recordLoaded())
            return nullptr;
        return page;
    }
    CRecordConfig* showRecordPage(const RECORDSETTING_CONFIG& r)
    {
        // Planted before the page is shown, since showing is what triggers the read.
        plant(SENDRA_CMD_RECORD, kChannel, r);
        return showPage<CRecordConfig>(27);
    }
    // Applies and waits for the device to take the record.
    static bool applied(CScheduleConfigPage* page)
    {
        // Counted before the click, so that a write that finishes at once is not missed. Exactly
        // one more write is expected; for an entry the page refuses this runs into the timeout and
        // returns false.
        const int before = writes();
        page->applyButton()->click();
        return pagetest::waitUntil([&] { return writes() == before + 1; }, kWait);
    }
    void setUp(int channel)
    {
        m_host = new confighost::ConfigPageHarness;
        // A failing QVERIFY only leaves setUp itself; m_host stays set, so tearDown can still
        // delete it.
        QVERIFY(m_host->bind(lobby(), channel));
    }
    void tearDown()
    {
        delete m_host;
        confighost::ConfigPageHarness::dropWindow();
        CFuncWidgetManager::releaseInstance();
    }
};

} // namespace

// Tests of the record page on channel 3. Qt Test runs the slots in the order they are declared,
// and they share one page object, so a new test should begin with showRecordPage to get a known
// record into the form.
class TestRecordConfig : public ScheduleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(kChannel); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void theWeekOpensOnAllDaysOrOnToday()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        // Seven days plus "All days" make eight entries. "All days" is index 7 and is chosen when
        // every day has the same times and flags.
        QCOMPARE(page->schedule()->weekBox()->currentIndex(), 7);
        QCOMPARE(page->schedule()->weekBox()->count(), 8);
        QCOMPARE(page->recordLengthEdit()->text(), QString("60"));
        QCOMPARE(page->preRecordEdit()->text(), QString("5"));
        QVERIFY(page->autoButton()->isChecked());
        // The record ends at 24:00, which QTime cannot hold, so the page shows 23:59 in its place.
        QCOMPARE(page->schedule()->endTimes()[0]->time(), QTime(23, 59));

        RECORDSETTING_CONFIG r = recordSettings();
        // One flag on Saturday is enough to make the days differ, and the page then opens on a
        // single day.
        r.schedule.flags[6][3] = kSectionDetect;
        page = showRecordPage(r);
        QVERIFY(page);
        // Qt counts Monday as 1 and Sunday as 7, while the schedule starts with Sunday at 0. The
        // remainder turns 7 into 0 and leaves 1 to 6 as they are.
        const int today = QDate::currentDate().dayOfWeek() % 7;
        QCOMPARE(page->schedule()->weekBox()->currentIndex(), today);
        QCOMPARE(page->schedule()->weekIndex(), today);
        // Only Saturday, day 6, carries the Detect flag, so the expected state of the box depends
        // on the day the test runs.
        QCOMPARE(box(page, 3, CWeekSchedule::Detect)->isChecked(), today == 6);
    }

    void optionsAndFlagsFollowTheRecord()
    {
        RECORDSETTING_CONFIG r = recordSettings();
        r.showAlarm = 0;
        r.showUSB = 0;
        r.redundancy = 1;
        r.sd = 7; // any value but 0 checks the box
        r.recordMinutes = 45;
        r.preRecordSeconds = 12;
        r.mode = 7; // no mode the page knows
        for (int d = 0; d < kScheduleDays; ++d)
            r.schedule.flags[d][1] = kSectionAlarm;
        // A mode the page does not know leaves the mode buttons as they were.
        auto* shown = qobject_cast<CRecordConfig*>(m_host->window()->page(27));
        QVERIFY(shown);
        // Taken before the new record is shown, since the check is that the buttons do not move,
        // whichever of them was checked.
        const QList<bool> modes = {shown->autoButton()->isChecked(), shown->manualButton()->isChecked(),
                                   shown->closeButton()->isChecked()};
        CRecordConfig* page = showRecordPage(r);
        // Showing function 27 again reuses the page, which is why the pointers in this class stay
        // valid over several showRecordPage calls.
        QVERIFY(page == shown);
        QCOMPARE((QList<bool>{page->autoButton()->isChecked(), page->manualButton()->isChecked(),
                              page->closeButton()->isChecked()}),
                 modes);
        CWeekSchedule* grid = page->schedule();
        QVERIFY(grid->header(CWeekSchedule::Alarm)->isHidden());
        for (int s = 0; s < 4; ++s)
            QVERIFY(box(page, s, CWeekSchedule::Alarm)->isHidden());
        QVERIFY(box(page, 1, CWeekSchedule::Alarm)->isChecked()); // bit 1 is the Alarm box
        QVERIFY(page->usbBox()->isHidden());
        QVERIFY(!page->sdBox()->isHidden());
        QVERIFY(page->redundancyBox()->isChecked());
        QVERIFY(page->sdBox()->isChecked());
        QCOMPARE(page->recordLengthEdit()->text(), QString("45"));

        // On "All days": General, Detect, Alarm; Detect alone; Alarm alone (its box hidden).
        setSection(page, 0, QTime(0, 0), QTime(23, 59), true, true, true);
        setSection(page, 1, QTime(1, 0), QTime(2, 0), false, true, false);
        setSection(page, 2, QTime(3, 0), QTime(4, 0), false, false, true);
        page->redundancyBox()->setChecked(false);
        page->usbBox()->setChecked(true); // hidden, still written
        page->preRecordEdit()->setText("30");
        QVERIFY(applied(page));
        const auto sent = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        for (int d = 0; d < kScheduleDays; ++d) {
            // The bits add up: General 1, Alarm 2 and Detect 4 give 7. Every day is checked
            // because the record was uniform and the edits were made on "All days".
            QCOMPARE(sent.schedule.flags[d][0], 7);
            QCOMPARE(sent.schedule.flags[d][1], 4);
            QCOMPARE(sent.schedule.flags[d][2], 2);
            // The 23:59 set above is stored as 24:00, the page's way of writing the end of the
            // day.
            QCOMPARE(sent.schedule.sections[d][0].endHour, 24);
        }
        // The unknown mode goes back as it came, because no mode button was clicked in between.
        QCOMPARE(sent.mode, 7);
        QCOMPARE(sent.redundancy, 0);
        QCOMPARE(sent.usb, 1);
        // The device sent 7, but the save writes the state of the box, so any nonzero value comes
        // back as 1.
        QCOMPARE(sent.sd, 1);
        QCOMPARE(sent.recordMinutes, 45);
        QCOMPARE(sent.preRecordSeconds, 30);
        QCOMPARE(sent.showAlarm, 0); // the show flags are only read
        QCOMPARE(sent.showUSB, 0);
        QVERIFY(toastShown("Record Config Save Config Success"));
        // A later record with the flags set does not bring the widgets back.
        QVERIFY(showRecordPage(recordSettings()));
        // The window is shared by the class, so the tests after this one run with these widgets
        // hidden. They can still set Alarm boxes, because setChecked does not need a visible box.
        QVERIFY(page->usbBox()->isHidden());
        QVERIFY(grid->header(CWeekSchedule::Alarm)->isHidden());
    }

    // Each case makes one entry invalid and tries both Apply and OK. The length is checked in all
    // three modes, the sections only in Auto, as the saves at the end of the test show.
    void refusedEntriesSendNothing()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        const int before = writes();
        const QString emptyLength = "record length can't empty";
        // The two spaces before "equal" are part of the page's text; the comparison is exact, so
        // they must stay.
        const QString zeroLength = "record length can't  equal zero";
        const QString sections = "begin time bigger than or equal to the end time";
        const struct
        {
            QRadioButton* mode;
            QString length;
            int section; // -1: none, else checked and 08:00 to 08:00
            QString toast;
        } cases[] = {
            {page->autoButton(), "", -1, emptyLength},   {page->autoButton(), "0", -1, zeroLength},
            {page->manualButton(), "0", -1, zeroLength}, {page->closeButton(), "0", -1, zeroLength},
            {page->closeButton(), "", -1, emptyLength},  {page->autoButton(), "60", 1, sections},
            {page->autoButton(), "60", 5, sections}, // a hidden row
        };
        for (const auto& c : cases) {
            c.mode->click();
            page->recordLengthEdit()->setText(c.length);
            // All six rows are reset first, so that a bad range from the case before cannot cause
            // the refusal. With section -1 no index matches and every box ends up unchecked.
            for (int s = 0; s < 6; ++s)
                setSection(page, s, QTime(0, 0), QTime(23, 59), s == c.section, false, false);
            if (c.section >= 0)
                setSection(page, c.section, QTime(8, 0), QTime(8, 0), false, false, true);
            // Emptied for each case, so that the comparison below also proves that a refused Apply
            // shows one toast and not several.
            pagetest::toasts().clear();
            page->applyButton()->click();
            QCOMPARE(pagetest::toasts().all(), QStringList{c.toast});
            page->okButton()->click();
            QCOMPARE(pagetest::toasts().last(), c.toast);
            QVERIFY(page->isVisible()); // OK stayed
        }
        // One check after the loop covers all cases: neither button sent anything in any of them.
        QCOMPARE(writes(), before);

        // Typing stops at the top of each field.
        const struct
        {
            QLineEdit* edit;
            QString typed;
            QString shown;
        } typing[] = {{page->recordLengthEdit(), "150", "15"},
                      {page->recordLengthEdit(), "120", "120"},
                      {page->preRecordEdit(), "31", "3"},
                      {page->preRecordEdit(), "x30", "30"}};
        // Keys are typed one at a time, and a key that would pass the limit is dropped. "150"
        // stays at "15" because 150 is over 120, "31" stays at "3" because 31 is over 30, and the
        // "x" never gets in.
        for (const auto& t : typing) {
            t.edit->clear();
            QTest::keyClicks(t.edit, t.typed);
            QCOMPARE(t.edit->text(), t.shown);
        }
        page->recordLengthEdit()->setText("60");

        // The same times with no box checked are saved; so are checked ones in Manual mode.
        setSection(page, 5, QTime(8, 0), QTime(8, 0), false, false, false);
        QVERIFY(applied(page));
        // The edit was made on "All days", so any day would do; day 4, Thursday, stands for the
        // rest. The 8 shows that the row was stored although it is unchecked and empty.
        QCOMPARE(stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel).schedule.sections[4][5].beginHour,
                 8);
        // The row is the kind that was refused in Auto above; only the mode differs.
        setSection(page, 1, QTime(9, 0), QTime(9, 0), true, false, false);
        page->manualButton()->click();
        QVERIFY(applied(page));
        QCOMPARE(stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel).mode, 1);
    }

    // A click on a mode button and a record arriving with that mode do not disable the same
    // widgets: the click also takes the week box, its label and the headers.
    void modeClicksAndArrivals()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        CWeekSchedule* grid = page->schedule();
        page->manualButton()->click();
        // The click writes the mode into the page's buffer at once, before any save. Manual is 1,
        // Close 0 and Auto 2.
        QCOMPARE(page->record()->mode, 1);
        // The list type is spelled out because the widgets are of different classes, and a common
        // QWidget pointer cannot be deduced from them.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 grid->sectionLabels()[0], grid->beginTimes()[2], grid->endTimes()[3],
                 box(page, 1, CWeekSchedule::Detect), grid->weekBox(), grid->weekLabel(),
                 grid->header(CWeekSchedule::General)})
            QVERIFY(!w->isEnabled());
        page->closeButton()->click();
        QCOMPARE(page->record()->mode, 0);
        // Auto also enables everything again, so the week box and headers are known to be enabled
        // when the Manual record arrives below.
        page->autoButton()->click();
        QCOMPARE(page->record()->mode, 2);
        QVERIFY(grid->weekBox()->isEnabled() && grid->beginTimes()[0]->isEnabled());

        // A record in Manual mode disables the rows only.
        RECORDSETTING_CONFIG r = recordSettings();
        r.mode = kScheduleManual;
        QVERIFY(showRecordPage(r));
        QVERIFY(page->manualButton()->isChecked());
        QVERIFY(!grid->beginTimes()[0]->isEnabled());
        QVERIFY(!box(page, 0, CWeekSchedule::General)->isEnabled());
        QVERIFY(grid->weekBox()->isEnabled());
        QVERIFY(grid->header(CWeekSchedule::Detect)->isEnabled());
    }

    void editsOfSeveralDaysReachTheDeviceWithEveryOtherByte()
    {
        RECORDSETTING_CONFIG r;
        // The fixed seed gives the same bytes on every run, so a failure can be repeated. The
        // whole record is filled with noise first, and the fields the page uses are then
        // overwritten with valid values; what remains random shows whether a save keeps bytes the
        // page does not know.
        QRandomGenerator random(66);
        auto* raw = reinterpret_cast<quint8*>(&r);
        for (size_t i = 0; i < sizeof r; ++i)
            raw[i] = quint8(random.bounded(256));
        r.showAlarm = r.showSD = r.showUSB = 1;
        r.redundancy = 1;
        r.usb = 0;
        r.sd = 1;
        r.recordMinutes = 30;
        r.preRecordSeconds = 10;
        r.mode = kScheduleAuto;
        for (int d = 0; d < kScheduleDays; ++d) {
            for (int s = 0; s < kScheduleSections; ++s) {
                SDK_TimeSection& t = r.schedule.sections[d][s];
                // Each day gets its own times, so a mix-up of days would show. The latest range,
                // day 6 section 5, is 11:05 to 13:10, so each section begins before it ends.
                t.beginHour = d + s;
                t.beginMinute = 5;
                t.endHour = d + s + 2;
                t.endMinute = 10;
                r.schedule.flags[d][s] = kSectionGeneral;
            }
        }
        CRecordConfig* page = showRecordPage(r);
        QVERIFY(page);
        QComboBox* week = page->schedule()->weekBox();
        week->setCurrentIndex(1);
        setSection(page, 0, QTime(6, 30), QTime(7, 45), false, true, false);
        // Leaving Monday must put its row into the buffer, because the same widgets are now
        // refilled with Tuesday.
        week->setCurrentIndex(2);
        // Day 2, section 0 begins at 2 + 0 hours and 5 minutes. Seeing 02:05 and not Monday's
        // 06:30 proves that the row was refilled.
        QCOMPARE(page->schedule()->beginTimes()[0]->time(), QTime(2, 5));
        setSection(page, 3, QTime(20, 0), QTime(21, 0), false, false, true);
        // Moves on to a third day, so that the save has to take both edited days from the buffer
        // and not from the widgets.
        week->setCurrentIndex(3);
        QVERIFY(applied(page));

        const auto sent = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        QCOMPARE(sent.schedule.sections[1][0].beginHour, 6);
        QCOMPARE(sent.schedule.sections[1][0].endMinute, 45);
        QCOMPARE(sent.schedule.flags[1][0], kSectionDetect);
        QCOMPARE(sent.schedule.sections[2][3].beginHour, 20);
        QCOMPARE(sent.schedule.flags[2][3], kSectionAlarm);
        QCOMPARE(sent.schedule.sections[3][0].beginHour, 3);
        const auto* before = reinterpret_cast<const quint8*>(&r);
        const auto* after = reinterpret_cast<const quint8*>(&sent);
        // Compared by position in the raw record. The schedule begins at byte 24, its times take 7
        // * 6 * 28 = 1176 bytes and its flags 7 * 6 * 4 = 168, so 1368 is the first byte after the
        // flags and 1371 the last of the record.
        for (int at : {3, 4, 5, 6, 7, 13, 14, 15, 1368, 1371})
            QVERIFY2(before[at] == after[at], qPrintable(QString::number(at)));
        for (int d = 0; d < kScheduleDays; ++d) {
            // The reserved words must survive in the edited sections too: a save may replace the
            // hours and minutes but not rebuild the whole section.
            for (int s = 0; s < kScheduleSections; ++s) {
                const SDK_TimeSection& a = r.schedule.sections[d][s];
                const SDK_TimeSection& b = sent.schedule.sections[d][s];
                QVERIFY(a.reserved0 == b.reserved0 && a.reserved1 == b.reserved1 &&
                        a.reserved2 == b.reserved2);
            }
        }
        // Days never shown are as they came.
        QCOMPARE(
            std::memcmp(sent.schedule.sections[5], r.schedule.sections[5], sizeof r.schedule.sections[5]), 0);
    }

    void anUneditedDaySendsTheEndOfTheDayBack()
    {
        RECORDSETTING_CONFIG r = recordSettings();
        r.schedule.flags[6][3] = kSectionDetect; // the days differ: the page opens on today
        CRecordConfig* page = showRecordPage(r);
        QVERIFY(page);
        const int today = page->schedule()->weekIndex();
        // An index below 7 means a single day. On "All days" a 23:59 is always stored as 24:00,
        // which would hide the case tested here.
        QVERIFY(today < 7);
        QCOMPARE(page->schedule()->endTimes()[0]->time(), QTime(23, 59));
        QVERIFY(applied(page));
        auto sent = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        QCOMPARE(sent.schedule.sections[today][0].endHour, 24);
        QCOMPARE(sent.schedule.sections[today][0].endMinute, 0);

        // A 23:59 typed over another time stays 23:59.
        page->schedule()->endTimes()[0]->setTime(QTime(18, 0));
        page->schedule()->endTimes()[0]->setTime(QTime(23, 59));
        QVERIFY(applied(page));
        sent = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        QCOMPARE(sent.schedule.sections[today][0].endHour, 23);
        QCOMPARE(sent.schedule.sections[today][0].endMinute, 59);

        // "All days" stores every 23:59 as 24:00.
        page->schedule()->weekBox()->setCurrentIndex(7);
        QVERIFY(applied(page));
        sent = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        // This includes today, whose 23:59 was kept exactly by the save before.
        for (int d = 0; d < kScheduleDays; ++d)
            QCOMPARE(sent.schedule.sections[d][0].endHour, 24);
    }

    void recordsOfOtherPagesLeaveTheEdits()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        page->recordLengthEdit()->setText("77");
        page->schedule()->beginTimes()[0]->setTime(QTime(5, 5));
        // Each of the three calls misses in one point only: the kind of record, then the channel,
        // then the device. A match on two of them must not be enough to refill the form and lose
        // the edits.
        page->onUpdateConfig(CSnapConfig::kConfigType, ConfigTarget.lDeviceID, ConfigTarget.nChannel,
                             nullptr);
        page->onUpdateConfig(CRecordConfig::kConfigType, ConfigTarget.lDeviceID, ConfigTarget.nChannel + 1,
                             nullptr);
        page->onUpdateConfig(CRecordConfig::kConfigType, ConfigTarget.lDeviceID + 1000, ConfigTarget.nChannel,
                             nullptr);
        QCOMPARE(page->recordLengthEdit()->text(), QString("77"));
        QCOMPARE(page->schedule()->beginTimes()[0]->time(), QTime(5, 5));
        // Its own record refills the form.
        page->onUpdateConfig(CRecordConfig::kConfigType, ConfigTarget.lDeviceID, ConfigTarget.nChannel,
                             nullptr);
        // The call carries no data, so the 60 comes from what the page already holds; the typed 77
        // was in the edit only and is gone.
        QCOMPARE(page->recordLengthEdit()->text(), QString("60"));
    }

    void resultsOfTheDevice()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        // Armed just before the click, because it hits the next configuration call of the device,
        // whichever that is.
        devsim::World::instance().failNextCall(lobbyInWorld(), -11404, devsim::Op::Config);
        page->applyButton()->click();
        QVERIFY(toastShown("this time  must be greater than 0 seconds"));

        // Saved, effective after a restart: the window asks; No restarts nothing.
        const int reboots = devsim::World::instance().stats(lobbyInWorld()).reboots;
        QString question;
        // Must be armed before the click that leads to the question, as the box waits for an
        // answer when it opens. The text is captured so that the test can wait for it.
        pagetest::answerNextBox("No", &question);
        devsim::World::instance().failNextCall(lobbyInWorld(), -11400, devsim::Op::Config);
        page->applyButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return !question.isEmpty(); }, kWait));
        QVERIFY2(question.startsWith("Save Config") && question.endsWith("Whether to restart immediately?"),
                 qPrintable(question));
        QCOMPARE(devsim::World::instance().stats(lobbyInWorld()).reboots, reboots);
    }

    // After a failed read the buffer holds zeros: nothing is saved until a record arrives. Apply
    // reads it again and saves once it is in: the device gets its own settings back, never zeros.
    void aFailedReadSavesOnlyOnceTheRecordIsReadAgain()
    {
        CRecordConfig* page = showRecordPage(recordSettings());
        QVERIFY(page);
        // Shown again in front, as a new binding does: it reads again.
        page->hide();
        // Armed between hide and show, so that it is the read of the reopened page that fails. The
        // earlier showRecordPage has already finished its own read.
        devsim::World::instance().failNextCall(lobbyInWorld(), -10005, devsim::Op::Config);
        page->show();
        QVERIFY(toastShown(" Get Config Timeout"));
        // The page stays usable after the failed read, with a notice on it; only recordLoaded()
        // tells that the buffer is not the device's record.
        QVERIFY(page->isEnabled());
        QVERIFY(!page->recordLoaded());
        QVERIFY(page->readFailedNotice() && page->readFailedNotice()->isVisible());
        const int before = writes();
        page->applyButton()->click();
        QCOMPARE(pagetest::toasts().last(),
                 CConfigPageBase::readingAgainText(CConfigPageBase::OnceRead::Save));
        // The write can only follow the second read, so this wait covers both steps. After it the
        // page is loaded and its notice is gone.
        QVERIFY(pagetest::waitUntil([&] { return writes() == before + 1; }, kWait));
        QVERIFY(page->recordLoaded());
        QVERIFY(!page->readFailedNotice());
        const RECORDSETTING_CONFIG saved = stored<RECORDSETTING_CONFIG>(SENDRA_CMD_RECORD, kChannel);
        // The values planted at the start. A save of the empty buffer would have left 0, 0 and 0.
        QCOMPARE((QList<int>{saved.recordMinutes, saved.preRecordSeconds, saved.mode}),
                 (QList<int>{60, 5, kScheduleAuto}));
    }
};

// Tests of the snapshot page on channel 3. It uses the same schedule grid as the record page, but
// its record has another layout and its own pre-snap count.
class TestSnapConfig : public ScheduleFixture
{
    Q_OBJECT

private:
    CSnapConfig* showSnapPage(const SDK_SnapshotConfig& r)
    {
        plant(SENDRA_CMD_SNAPSHOT, kChannel, r);
        return showPage<CSnapConfig>(28);
    }
    static SDK_SnapshotConfig snapSettings(int32_t preSnap)
    {
        SDK_SnapshotConfig r;
        std::memset(&r, 0, sizeof r);
        r.preSnapPictures = preSnap;
        // A recognisable value in a field that a save has to hand back unchanged; the first test
        // checks it.
        r.reserved0 = 0x5a5a;
        r.mode = kScheduleAuto;
        allDay(r.schedule);
        return r;
    }

private slots:
    void initTestCase() { setUp(kChannel); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void thePreSnapCountStaysWithinOneToThree()
    {
        // Values from the device are brought into 1 to 3 when shown: 5 becomes 3, and 0 becomes 1.
        // The save then sends the 1 from the form and not the 0 that was read.
        CSnapConfig* page = showSnapPage(snapSettings(5));
        QVERIFY(page);
        QCOMPARE(page->preSnapEdit()->text(), QString("3"));
        page = showSnapPage(snapSettings(0));
        QVERIFY(page);
        QCOMPARE(page->preSnapEdit()->text(), QString("1"));
        QVERIFY(applied(page));
        const auto sent = stored<SDK_SnapshotConfig>(SENDRA_CMD_SNAPSHOT, kChannel);
        QCOMPARE(sent.preSnapPictures, 1);
        QCOMPARE(sent.reserved0, 0x5a5a);
        // The text starts with a space and has no page name before it, unlike the "Record Config"
        // toast of the other page.
        QVERIFY(toastShown(" Save Config Success"));
        // Starting from 2 makes sure that the 1 seen after the deletion was put in by the field,
        // since an emptied field falls back to the minimum.
        page->preSnapEdit()->setText("2");
        page->preSnapEdit()->selectAll();
        QTest::keyClick(page->preSnapEdit(), Qt::Key_Backspace);
        QCOMPARE(page->preSnapEdit()->text(), QString("1"));
        page->preSnapEdit()->selectAll();
        QTest::keyClick(page->preSnapEdit(), Qt::Key_5); // above 3: the text stays
        QCOMPARE(page->preSnapEdit()->text(), QString("1"));
        page->preSnapEdit()->selectAll();
        QTest::keyClick(page->preSnapEdit(), Qt::Key_2);
        QCOMPARE(page->preSnapEdit()->text(), QString("2"));
    }

    // The schedule starts at 12 and its flags at 1188; the Alarm column shows whatever byte 0 holds.
    void theScheduleIsReadFromItsOwnOffset()
    {
        SDK_SnapshotConfig r = snapSettings(0); // byte 0 is 0
        for (int d = 0; d < kScheduleDays; ++d)
            r.schedule.flags[d][2] = kSectionAlarm;
        CSnapConfig* page = showSnapPage(r);
        QVERIFY(page);
        QCOMPARE(page->schedule()->weekIndex(), 7);
        QVERIFY(box(page, 2, CWeekSchedule::Alarm)->isChecked());
        // In this record byte 0 belongs to the pre-snap count and is no show flag. Treating its 0
        // like the record page's showAlarm would hide the column.
        QVERIFY(!page->schedule()->header(CWeekSchedule::Alarm)->isHidden());
        QVERIFY(!box(page, 0, CWeekSchedule::Alarm)->isHidden());
        QCOMPARE(page->schedule()->endTimes()[0]->time(), QTime(23, 59));
        page->manualButton()->click();
        QCOMPARE(page->record()->mode, 1);

        // A changed hour in a section without any flag already counts as a difference between the
        // days, so the page opens on today.
        r.schedule.sections[4][1].beginHour = 3;
        page = showSnapPage(r);
        QVERIFY(page);
        QCOMPARE(page->schedule()->weekIndex(), QDate::currentDate().dayOfWeek() % 7);
    }

    void onlyTheSectionsAreChecked()
    {
        CSnapConfig* page = showSnapPage(snapSettings(2));
        QVERIFY(page);
        const int before = writes();
        // The same refusal as on the record page, tried here with OK. The second call below moves
        // the end to 09:00, which makes the range valid.
        setSection(page, 1, QTime(8, 0), QTime(8, 0), true, false, false);
        page->okButton()->click();
        QCOMPARE(pagetest::toasts().last(), QString("begin time bigger than or equal to the end time"));
        QCOMPARE(writes(), before);
        setSection(page, 1, QTime(8, 0), QTime(9, 0), true, false, false);
        QVERIFY(applied(page));
        const auto sent = stored<SDK_SnapshotConfig>(SENDRA_CMD_SNAPSHOT, kChannel);
        QCOMPARE(sent.preSnapPictures, 2);
        // The edit was made on "All days", so Wednesday's times and Sunday's flags both carry it.
        QCOMPARE(sent.schedule.sections[3][1].endHour, 9);
        QCOMPARE(sent.schedule.flags[0][1], kSectionGeneral);
        QCOMPARE(sent.mode, 2);

        // A record of the record page leaves the edits alone.
        page->preSnapEdit()->setText("3");
        page->onUpdateConfig(CRecordConfig::kConfigType, ConfigTarget.lDeviceID, ConfigTarget.nChannel,
                             nullptr);
        QCOMPARE(page->preSnapEdit()->text(), QString("3"));

        // No page name, and no text of its own for -40.
        devsim::World::instance().failNextCall(lobbyInWorld(), -11404, devsim::Op::Config);
        page->applyButton()->click();
        // The same device error gives the record page a text of its own. Here it reaches the page
        // as -40 and gets the general wording, and the last check makes sure that the other page's
        // text does not leak in.
        QVERIFY(toastShown(CConfigPageBase::savedResultText(36, -40)));
        QVERIFY(CConfigPageBase::savedResultText(36, -40).startsWith(" Save Config "));
        QVERIFY(!pagetest::toasts().contains("this time  must be greater than 0 seconds"));
    }
};

// The whole road on the demo recorder: a Tuesday edited on channel 2 reaches that channel only.
class TestRecordConfigRoad : public ScheduleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(2); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void aTuesdayReachesChannelTwoAndComesBack()
    {
        auto* page = showPage<CRecordConfig>(27);
        QVERIFY(page);
        QCOMPARE(page->schedule()->weekIndex(), 7); // the device's default: every day alike
        QSignalSpy back(page, &CRecordConfig::returnToMainPanel);
        page->schedule()->weekBox()->setCurrentIndex(2);
        setSection(page, 0, QTime(8, 0), QTime(18, 0), false, true, false);
        const int before = writes();
        page->okButton()->click();
        // Checked straight after the click, without a wait: OK returns to the main panel at once,
        // and the write completes later.
        QCOMPARE(back.size(), 1);
        QVERIFY(pagetest::waitUntil([&] { return writes() == before + 1; }, kWait));
        QVERIFY(toastShown("Record Config Save Config Success"));

        const std::vector<uint8_t> sent =
            devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_RECORD, 2);
        // 24 bytes before the schedule, 1176 of times, 168 of flags and 4 at the end make 1372.
        QCOMPARE(int(sent.size()), 1372);
        auto word = [&](int at) {
            int32_t v = 0;
            // Copied out instead of cast, because the byte buffer gives no guarantee of being
            // aligned for an int32_t.
            std::memcpy(&v, sent.data() + at, 4);
            return v;
        };
        // A section is 28 bytes with the begin hour at 4 and the end hour at 16, and a day is 6 *
        // 28 = 168. Tuesday is day 2, so its first begin hour is at 24 + 2 * 168 + 4 = 364 and its
        // end hour at 376.
        QCOMPARE(word(364), 8);
        QCOMPARE(word(368), 0);
        QCOMPARE(word(376), 18);
        QCOMPARE(word(380), 0);
        // The flags start at 24 + 1176 = 1200 with 24 bytes per day, so Tuesday's first is at
        // 1248. The 4 is Detect alone.
        QCOMPARE(word(1248), 4);
        QCOMPARE(word(24 + 16), 24); // Sunday still ends at 24:00
        // Channel 0 still has no stored record, so the save did not land on the first channel by
        // mistake.
        QVERIFY(devsim::World::instance().configRecord(lobbyInWorld(), SENDRA_CMD_RECORD, 0).empty());

        page = showPage<CRecordConfig>(27);
        QVERIFY(page);
        // Tuesday now differs from the other days, so the page no longer opens on "All days" and
        // the day has to be picked.
        page->schedule()->weekBox()->setCurrentIndex(2);
        QCOMPARE(page->schedule()->beginTimes()[0]->time(), QTime(8, 0));
        QCOMPARE(page->schedule()->endTimes()[0]->time(), QTime(18, 0));
        QVERIFY(box(page, 0, CWeekSchedule::Detect)->isChecked());
        QVERIFY(!box(page, 0, CWeekSchedule::General)->isChecked());
    }
};

// The page is built by hand and put into the window, since no panel function leads to it.
class TestRebootPage : public ScheduleFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(-1); }
    void init() { pagetest::reset(); }
    void cleanupTestCase() { tearDown(); }

    void showingItOpensAnEmptyModalDialogAndNothingElse()
    {
        const int before = writes();
        const int reboots = devsim::World::instance().stats(lobbyInWorld()).reboots;
        auto* page = new CRebootDevcie(m_host->window());
        QSignalSpy reads(page, &CConfigPageBase::getConfig);
        bool modal = false;
        // The starting values are chosen to fail the checks below, so a hook that never ran cannot
        // pass: there are never -1 children, and the expected parent is the window and not the
        // page.
        int children = -1;
        QWidget* parent = page;
        // Must be armed before hostWidget, because showing the page opens the modal dialog. The
        // hook reads the dialog while it exists and then rejects it, which lets hostWidget return.
        pagetest::answerNextDialog<CRebootDialog>([&](CRebootDialog* dialog) {
            modal = dialog->isModal();
            children = int(dialog->findChildren<QWidget*>().size());
            parent = dialog->parentWidget();
            dialog->reject();
        });
        m_host->hostWidget(page);
        // No hook left waiting means that the dialog did open.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QVERIFY(modal);
        QCOMPARE(children, 0);
        // It belongs to the configuration window, so that it comes up in front of it.
        QCOMPARE(parent, page->window());
        QCOMPARE(reads.size(), 0);
        // Type 0 and no buffer: the page has no record of its own, in line with the spy that saw
        // no read request.
        QCOMPARE(page->configType(), 0);
        QVERIFY(page->configBuffer() == nullptr);
        QCOMPARE(writes(), before);
        QCOMPARE(devsim::World::instance().stats(lobbyInWorld()).reboots, reboots);
        m_host->window()->onReturnMainPanel();
        // Deleted here although the window is its parent. A QObject takes itself off its parent's
        // list when it dies, so the window will not delete it a second time.
        delete page;
    }
};

PAGE_TEST(TestRecordConfig);
PAGE_TEST(TestSnapConfig);
PAGE_TEST(TestRecordConfigRoad);
// The include below has to stay after the classes: they are declared with Q_OBJECT in a source
// file, so their generated code needs the full definitions above it.
PAGE_TEST(TestRebootPage);
#include "test_schedule_pages.moc"
