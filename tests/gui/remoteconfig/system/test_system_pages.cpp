// The system pages on the real library, logged in on the device configuration world: the daylight
// saving time dialog, System Config, Version Info, PTZ Config and the serial port page. Crafted
// records are fed through the facade's seam into the pages' own buffers where the world has no
// such device (unknown languages, odd values, the version record's extension block).
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/channel/CDSTSettingDlg.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/remoteconfig/system/CPTZConfig.h"
#include "gui/remoteconfig/system/CQrCodeEncoder.h"
#include "gui/remoteconfig/system/CSystemConfig.h"
#include "gui/remoteconfig/system/CSystemVersion.h"
#include "gui/widgets/CButtonPanel.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTranslator>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

using namespace rctest;
using configrecords::DSTPoint;
using configrecords::GENERAL_CONFIG_INFO;

namespace {

// In milliseconds, for one wait. Reads that are meant to time out get three times as long.
constexpr int kWait = 10000;
// The simulator's index of the device that the client side finds as "DVR". The two have to name
// the same device, or stored() would show a record the pages did not write.
constexpr int kDvrInWorld = 2;

// Applies and waits for the save's result; the result.
int applyAndWait(CDeviceConfigWidget* w, QToolButton* apply, int type)
{
    // The spy has to exist before the click, so that a result cannot slip through between the
    // click and the wait.
    QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
    apply->click();
    if (!pagetest::waitUntil(
            [&] {
                // Results of other types may arrive in the same period. The first argument is the
                // type and the second the result, so only entries of the type asked for count.
                for (const QVariantList& args : saved)
                    if (args.at(0).toInt() == type)
                        return true;
                return false;
            },
            kWait))
        return 0;
    // The first match wins. A timeout gives 0, which differs from the 1 of a successful save, so
    // callers compare with 1.
    for (const QVariantList& args : saved)
        if (args.at(0).toInt() == type)
            return args.at(1).toInt();
    return 0;
}

// What the device holds, independent of the page's buffer. Tests read it to prove that a value
// really arrived and was not just kept in the form.
std::vector<uint8_t> stored(int command)
{
    return devsim::World::instance().configRecord(kDvrInWorld, command, -1);
}

// A copy, so that later changes to the page's live buffer leave the earlier state available for
// comparison.
std::vector<uint8_t> bytesOf(const char* buffer, size_t size)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(buffer),
                                reinterpret_cast<const uint8_t*>(buffer) + size);
}

// The offsets where two records differ.
QList<int> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t size)
{
    QList<int> at;
    // The comparison ends with the shortest of the two records and size. A record that is too
    // short therefore shows up as fewer differences, not as an error.
    for (size_t i = 0; i < size && i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            at << int(i);
    return at;
}

void putText(char* field, size_t size, const char* text)
{
    // Clearing the whole field first removes the rest of a longer earlier text, and copying at
    // most size - 1 bytes keeps the closing NUL.
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// ---- The daylight saving time dialog, on its own ----

class TestDstDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // Sets two points by week, checks the fields and saves without a change: the points must come
    // back exactly as they went in.
    void byWeekShowsAndGivesBackThePoints()
    {
        CDSTSettingDlg dialog(nullptr);
        const CDSTSettingDlg::Form& ui = dialog.form();
        // A new dialog has neither mode chosen; the choice comes with the points.
        QVERIFY(!ui.radioButtonWeek->isChecked() && !ui.radioButtonDate->isChecked());
        QCOMPARE(ui.timeEditBegin->displayFormat(), QString("hh:mm"));
        QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        // The values are year, month, week, day, hour and minute. A week other than 0 means by
        // week, and the day is then a weekday counted from Sunday = 0: the second Sunday in March
        // at 02:00.
        const DSTPoint start{2024, 3, 2, 0, 2, 0};
        // Week 5 stands for the last one of the month.
        const DSTPoint end{2024, 10, 5, 0, 3, 0};
        dialog.setDSTPoints(&start, &end);
        QVERIFY(ui.radioButtonWeek->isChecked());
        // The dialog is not on screen, so isVisible() would be false for all its fields.
        // isHidden() still tells which ones the mode has put away.
        QVERIFY(ui.dateEditBegin->isHidden() && !ui.comboBoxMonthBegin->isHidden());
        QCOMPARE(ui.comboBoxMonthBegin->currentText(), QString("March"));
        QCOMPARE(ui.comboBoxIndexBegin->currentText(), QString("Second"));
        QCOMPARE(ui.comboBoxWeekBegin->currentText(), QString("Sunday"));
        QCOMPARE(ui.timeEditBegin->text(), QString("02:00"));
        QCOMPARE(ui.comboBoxMonthEnd->currentText(), QString("October"));
        QCOMPARE(ui.comboBoxIndexEnd->currentText(), QString("Last"));
        QCOMPARE(ui.comboBoxWeekEnd->currentText(), QString("Sunday"));
        QCOMPARE(ui.timeEditEnd->text(), QString("03:00"));
        // getDSTPoints() is asked only after the save, which takes the fields over into the points
        // and closes the dialog as accepted.
        dialog.onSaveConfig();
        DSTPoint a{}, b{};
        dialog.getDSTPoints(&a, &b);
        QCOMPARE(QList<int>({a.year, a.month, a.week, a.day, a.hour, a.minute}),
                 QList<int>({2024, 3, 2, 0, 2, 0}));
        QCOMPARE(QList<int>({b.year, b.month, b.week, b.day, b.hour, b.minute}),
                 QList<int>({2024, 10, 5, 0, 3, 0}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void oddValuesShowAsTheyCan()
    {
        // Dates that cannot be shown fall back to the current year, so the expected values have to
        // be worked out at run time.
        const int thisYear = QDate::currentDate().year();
        struct Case
        {
            const char* name;
            DSTPoint start;
            DSTPoint end;
            QList<int> savedStart; // year, month, week, day, hour, minute
            QList<int> savedEnd;
        };
        // With week 0 the day is a day of the month. In the second case the start has month 0 and
        // its year 2023 comes back as this year, while the valid end keeps 2023. In the third, a
        // start day of 0 becomes 1, and the end loses its week 3 because the start is by date.
        const Case cases[] = {
            // Not a date: 1 May (start) and 1 October (end) of this year.
            {"2024-02-30 by date",
             {2024, 2, 0, 30, 1, 30},
             {2024, 2, 0, 31, 4, 0},
             {thisYear, 5, 0, 1, 1, 30},
             {thisYear, 10, 0, 1, 4, 0}},
            // A weekday of 9 is "Saturday"; a month of 0 is none and gives 0 back.
            {"day 9, month 0",
             {2023, 0, 1, 9, 0, 0},
             {2023, 4, 4, 2, 0, 0},
             {thisYear, 0, 1, 6, 0, 0},
             {2023, 4, 4, 2, 0, 0}},
            // The start decides: by date, and both points are saved by date.
            {"start by date",
             {2025, 6, 0, 0, 5, 0},
             {2025, 9, 3, 15, 6, 0},
             {2025, 6, 0, 1, 5, 0},
             {2025, 9, 0, 15, 6, 0}},
        };
        for (const Case& c : cases) {
            // Each case gets a new dialog, so a mode or field left from the case before cannot
            // influence it.
            CDSTSettingDlg dialog(nullptr);
            dialog.setDSTPoints(&c.start, &c.end);
            dialog.onSaveConfig();
            DSTPoint a{}, b{};
            dialog.getDSTPoints(&a, &b);
            QCOMPARE(QList<int>({a.year, a.month, a.week, a.day, a.hour, a.minute}), c.savedStart);
            QCOMPARE(QList<int>({b.year, b.month, b.week, b.day, b.hour, b.minute}), c.savedEnd);
        }
        // The loop above looked at what is saved; from here on the same odd values are checked as
        // they appear in the fields.
        CDSTSettingDlg dialog(nullptr);
        const DSTPoint start{2023, 0, 1, 9, 0, 0};
        const DSTPoint end{2023, 4, 4, 2, 0, 0};
        dialog.setDSTPoints(&start, &end);
        QCOMPARE(dialog.form().comboBoxWeekBegin->currentText(), QString("Saturday"));
        QCOMPARE(dialog.form().comboBoxMonthBegin->currentIndex(), -1);
        const DSTPoint invalid{2024, 2, 0, 30, 0, 0};
        // Set on the dialog that was just in week mode, so the call also has to switch the mode.
        // The start alone decides that, although the end is still given by week.
        dialog.setDSTPoints(&invalid, &end);
        QVERIFY(dialog.form().radioButtonDate->isChecked());
        QCOMPARE(dialog.form().dateEditBegin->date(), QDate(QDate::currentDate().year(), 5, 1));
    }

    void switchingModesRestoresTheStoredWeekday()
    {
        CDSTSettingDlg dialog(nullptr);
        const CDSTSettingDlg::Form& ui = dialog.form();
        const DSTPoint start{2024, 3, 2, 0, 2, 0};
        const DSTPoint end{2024, 10, 5, 0, 3, 0};
        dialog.setDSTPoints(&start, &end);
        // Weekday and month are both edited, but only the weekday falls back to the stored Sunday
        // after the modes have been switched to and fro. The month stays on May, the item at index
        // 4.
        ui.comboBoxWeekBegin->setCurrentIndex(3);
        ui.comboBoxMonthBegin->setCurrentIndex(4);
        ui.radioButtonDate->setChecked(true);
        QVERIFY(!ui.dateEditBegin->isHidden() && ui.comboBoxWeekBegin->isHidden());
        ui.radioButtonWeek->setChecked(true);
        QCOMPARE(ui.comboBoxWeekBegin->currentText(), QString("Sunday"));
        QCOMPARE(ui.comboBoxMonthBegin->currentText(), QString("May"));
        // Null points change nothing.
        dialog.setDSTPoints(nullptr, &end);
        DSTPoint a{};
        // The point starts zeroed and the dialog holds March. The month is still 0 afterwards, so
        // one null pointer keeps the other point from being written as well.
        dialog.getDSTPoints(&a, nullptr);
        QCOMPARE(a.month, 0);
    }
};

// ---- System Config ----

class TestSystemConfig : public QObject
{
    Q_OBJECT

    CSystemConfig* page() { return qobject_cast<CSystemConfig*>(window()->page(29)); }
    // A reference into the page's live buffer: changes made here reach the form only through
    // answer(), and the next save starts from them.
    GENERAL_CONFIG_INFO& record() { return *page()->record(); }
    const CSystemConfig::Form& ui() { return page()->form(); }
    // Feeds the page's own buffer, as changed, as the device's answer.
    void answer() { feedRead(pagetest::device("DVR"), -1, 37, page()->configBuffer(), 8812, 1); }

private slots:
    void initTestCase() { QVERIFY(bindAndWait(window(), pagetest::device("DVR"), -1)); }
    // Opening the page before each test reads the device again, so values that a test put into the
    // buffer without saving are gone. Saved ones stay on the device and are seen by the tests that
    // follow.
    void init()
    {
        pagetest::reset();
        QVERIFY(openAndWait(window(), 29));
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // Has to run first, as it expects the device's initial record, and later tests save other
    // zones and formats to it.
    void theWorldsRecordShows()
    {
        QCOMPARE(ui().comboBoxTimeZone->count(), 33);
        QVERIFY(!ui().comboBoxTimeZone->isHidden());
        // Zone 0 is the one value that reads the same under both sign conventions; the next test
        // covers the others.
        QCOMPARE(ui().comboBoxTimeZone->currentText(), QString("[UTC+00:00]"));
        // "Esperanto" is not in the language table.
        QCOMPARE(items(ui().comboBoxLanguage), (QStringList{"English", "SimpChinese", "German", "French"}));
        QCOMPARE(items(ui().comboBoxVideoStandard), (QStringList{"PAL", "NTSC"}));
        QCOMPARE(ui().comboBoxDateSeparator->currentText(), QString("-"));
        QCOMPARE(ui().lineEditStandbyTime->text(), QString("10"));
        QCOMPARE(ui().toolButtonOK->objectName(), QString("CommonToolButton"));
        QVERIFY(!ui().checkBoxDST->isChecked());
        QVERIFY(!ui().toolButtonDSTSetting->isEnabled());
        // The button for the daylight saving points follows the check box at once, without an
        // Apply.
        ui().checkBoxDST->setChecked(true);
        QVERIFY(ui().toolButtonDSTSetting->isEnabled());
        ui().checkBoxDST->setChecked(false);
        QVERIFY(!ui().toolButtonDSTSetting->isEnabled());
    }

    // Takes each row through the form, the device and back, to show that labels, row data and
    // stored minutes agree over the whole table.
    void everyZoneSurvivesApplyAndARead()
    {
        CDeviceConfigWidget* w = window();
        for (int row = 0; row < CSystemConfig::kTimeZones; ++row) {
            ui().comboBoxTimeZone->setCurrentIndex(row);
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
            // user. The signal is sent by hand so that the page takes the row as chosen.
            emit ui().comboBoxTimeZone->activated(row);
            QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
            int32_t zone = 0;
            // The zone is a 32-bit value at byte 220 of the stored record, and it is copied
            // because the record is held as bytes.
            std::memcpy(&zone, stored(SENDRA_CMD_GENERAL).data() + 220, 4);
            QCOMPARE(zone, CSystemConfig::storedMinutes(CSystemConfig::timeZoneData(row)));
            // Moves the form to another row before reading. With 33 rows a shift of 7 cannot end
            // on the same one, so the index checked below can only come from the device's answer.
            ui().comboBoxTimeZone->setCurrentIndex((row + 7) % 33);
            QVERIFY(openAndWait(w, 29));
            QCOMPARE(ui().comboBoxTimeZone->currentIndex(), row);
        }
        // The table writes a zone as hours and minutes in one number, and the device counts
        // minutes with the opposite sign: 545 is 5:45, 5 * 60 + 45 = 345, stored as -345. In the
        // same way -330 is 3:30 behind UTC and is stored as 210.
        QCOMPARE(CSystemConfig::storedMinutes(545), -345);
        QCOMPARE(CSystemConfig::storedMinutes(-330), 210);
        QCOMPARE(QString(CSystemConfig::timeZoneLabel(22)), QString("[UTC+05:45]"));
        QCOMPARE(QString(CSystemConfig::timeZoneLabel(9)), QString("[UTC-03:30]"));
    }

    // A zone the form cannot show, or may not show, must pass through a save unchanged and not be
    // replaced by the row that happens to be current.
    void anUnknownOrHiddenZoneKeepsTheDevicesValue()
    {
        CDeviceConfigWidget* w = window();
        // A known row is made current first. It stays current because no row fits the record, and
        // the save must still send 525 and not the value of row 26.
        ui().comboBoxTimeZone->setCurrentIndex(26);
        record().timeZone = 525; // UTC-08:45 has no row
        answer();
        QCOMPARE(ui().comboBoxTimeZone->currentIndex(), 26);
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        int32_t zone = 0;
        std::memcpy(&zone, stored(SENDRA_CMD_GENERAL).data() + 220, 4);
        QCOMPARE(zone, 525);

        // Hidden row: a choice made before does not reach the device.
        record().timeZone = -480;
        // With this flag set the page hides both the label and the list of zones.
        record().timeZoneWithheld = 1;
        answer();
        QVERIFY(ui().comboBoxTimeZone->isHidden() && ui().labelTimeZone->isHidden());
        // Even a choice signalled on the hidden list is not taken: the device keeps -480.
        ui().comboBoxTimeZone->setCurrentIndex(3);
        emit ui().comboBoxTimeZone->activated(3);
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        std::memcpy(&zone, stored(SENDRA_CMD_GENERAL).data() + 220, 4);
        QCOMPARE(zone, -480);
    }

    void listsWithoutACurrentItemKeepTheLoadedValues()
    {
        CDeviceConfigWidget* w = window();
        GENERAL_CONFIG_INFO& r = record();
        r.languageCount = 3;
        // Three names, of which the middle one is unknown and is dropped from the list.
        putText(r.languages[0], 64, "English");
        putText(r.languages[1], 64, "Xx");
        putText(r.languages[2], 64, "French");
        // The language is a code and not a position. French carries 7 in its item data, so it
        // becomes current although it is only the second item.
        r.language = 7;
        answer();
        QCOMPARE(items(ui().comboBoxLanguage), (QStringList{"English", "French"}));
        QCOMPARE(ui().comboBoxLanguage->itemData(0).toInt(), 0);
        QCOMPARE(ui().comboBoxLanguage->itemData(1).toInt(), 7);
        QCOMPARE(ui().comboBoxLanguage->currentText(), QString("French"));

        // Nothing known, no standard, rows outside the lists.
        r.languageCount = 200; // more than the record holds: 128 are read
        for (int i = 0; i < 128; ++i)
            putText(r.languages[i], 64, "Klingon");
        // With only unknown names in the record the list is empty, so 5 can get back to the device
        // only from the loaded record.
        r.language = 5;
        r.videoStandardCount = 0;
        // The remaining values lie outside their lists as well, which leaves no item current and
        // so nothing for the save to pick up.
        r.videoStandard = 2;
        r.dateFormat = 5;
        r.dateSeparator = -1;
        r.timeFormat = 9;
        answer();
        QCOMPARE(ui().comboBoxLanguage->count(), 0);
        QCOMPARE(ui().comboBoxVideoStandard->count(), 0);
        QCOMPARE(ui().comboBoxDateFormat->currentIndex(), -1);
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        GENERAL_CONFIG_INFO kept;
        // The record is copied into the struct within one statement, as the vector returned by
        // stored() lives only until its end.
        std::memcpy(&kept, stored(SENDRA_CMD_GENERAL).data(), sizeof kept);
        // Each field comes back as it was loaded; an index of -1 from an empty list must not be
        // written over it.
        QCOMPARE(QList<int>({kept.language, kept.videoStandard, kept.dateFormat, kept.dateSeparator,
                             kept.timeFormat}),
                 QList<int>({5, 2, 5, -1, 9}));
        // An empty standby field is saved as 0. Unlike a list without a current item, it does not
        // keep the loaded value.
        ui().lineEditStandbyTime->clear();
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        std::memcpy(&kept, stored(SENDRA_CMD_GENERAL).data(), sizeof kept);
        QCOMPARE(kept.standbyMinutes, 0);
    }

    void aNewDateFormatChangesOnlyItAndTheRunningClock()
    {
        CDeviceConfigWidget* w = window();
        devsim::World& world = devsim::World::instance();
        // Taken before the form is touched, so that the differences show exactly what one Apply
        // changes.
        const std::vector<uint8_t> before = bytesOf(page()->configBuffer(), 8812);
        // Picks a format other than the current one in every case: 2 becomes 1, and anything else
        // becomes 2, including the 5 that the test before has left on the device.
        ui().comboBoxDateFormat->setCurrentIndex(record().dateFormat == 2 ? 1 : 2);
        const int64_t clockBefore = world.deviceClock(kDvrInWorld);
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        const int64_t clockAfter = world.deviceClock(kDvrInWorld);
        // Two places may differ: the four bytes of the date format from 8744 on, hence the
        // division by 4, and the 28 bytes of the clock from 8620 to 8647.
        for (int at : differences(before, stored(SENDRA_CMD_GENERAL), 8812))
            QVERIFY2(at / 4 == 8744 / 4 || (at >= 8620 && at < 8648), qPrintable(QString::number(at)));
        // Saving an untouched clock must not set the device back to the time at which the page was
        // loaded. Two seconds allow for the time the save takes.
        QVERIFY2(clockAfter >= clockBefore - 2 && clockAfter <= clockBefore + 2,
                 qPrintable(QString("%1 %2").arg(clockBefore).arg(clockAfter)));

        // An edited clock is sent as shown.
        QVERIFY(openAndWait(w, 29));
        ui().dateEditDate->setDate(QDate(2030, 1, 2));
        ui().timeEditTime->setTime(QTime(3, 4, 5));
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        // The simulator's clock is compared in seconds since the epoch, so the time typed is read
        // as local time of the machine running the test.
        const int64_t set = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toSecsSinceEpoch();
        QVERIFY(qAbs(world.deviceClock(kDvrInWorld) - set) <= 2);
        // The next read shows the clock as it runs on.
        QVERIFY(openAndWait(w, 29));
        QCOMPARE(ui().dateEditDate->date(), QDate(2030, 1, 2));
        QVERIFY(qAbs(ui().timeEditTime->time().secsTo(QTime(3, 4, 5))) <= 2);
        // Puts the device's clock back to the present, so that the tests after this one do not
        // find it in 2030.
        ui().dateEditDate->setDate(QDate::currentDate());
        ui().timeEditTime->setTime(QTime::currentTime());
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
    }

    // Clicked into, the time field takes typed digits over the part clicked; the clock typed is the
    // one sent.
    void typedDigitsEditTheTime()
    {
        // A fixed time gives each part its own value, which shows later which parts the typing has
        // replaced.
        record().hour = 10;
        record().minute = 20;
        record().second = 30;
        answer();
        QTimeEdit* time = ui().timeEditTime;
        QCOMPARE(time->time(), QTime(10, 20, 30));
        // Keyboard focus needs an active window; without it the wait for the focus below would run
        // out.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Where the hour is: the click reaches the widget there, as a real one does.
        const QPoint hour(6, time->height() / 2);
        // The time field has a line edit inside that covers the text. The click goes to this
        // child, with the position converted to its coordinates, so that the focus reaches the
        // field in the ordinary way.
        QWidget* under = time->childAt(hour);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(time, hour));
        QTRY_VERIFY_WITH_TIMEOUT(time->hasFocus(), kWait);
        // The first two digits fill the hour and move on to the minute, which takes the other two.
        // The seconds were not typed and stay at 30.
        QTest::keyClicks(time, "0930");
        QCOMPARE(time->time(), QTime(9, 30, 30));
        QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 37), 1);
        QCOMPARE((QList<int>{record().hour, record().minute, record().second}), (QList<int>{9, 30, 30}));
        // The device's clock back to now.
        QVERIFY(openAndWait(window(), 29));
        ui().dateEditDate->setDate(QDate::currentDate());
        ui().timeEditTime->setTime(QTime::currentTime());
        QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 37), 1);
    }

    // The first round confirms the dialog, the second one cancels it. The points are read from the
    // page's buffer, without a save in between.
    void theDstDialogEditsThePointsAndCancelCopiesNothing()
    {
        // The points carry 2020 and the record 2031. After the dialog both points have the year of
        // the record.
        record().year = 2031;
        record().dstStart = DSTPoint{2020, 3, 2, 0, 2, 0};
        record().dstEnd = DSTPoint{2020, 10, 5, 0, 3, 0};
        record().dst = 1;
        answer();
        QVERIFY(ui().toolButtonDSTSetting->isEnabled());
        QString shown;
        pagetest::answerNextDialog<CDSTSettingDlg>([&shown](CDSTSettingDlg* d) {
            shown = d->form().comboBoxMonthBegin->currentText();
            // Index 3 is April, so the start is saved with month 4 while its week 2 stays
            // untouched.
            d->form().comboBoxMonthBegin->setCurrentIndex(3);
            d->form().timeEditEnd->setTime(QTime(4, 30));
            d->form().toolButtonOK->click();
        });
        ui().toolButtonDSTSetting->click();
        QCOMPARE(shown, QString("March"));
        QCOMPARE(QList<int>({record().dstStart.year, record().dstStart.month, record().dstStart.week}),
                 QList<int>({2031, 4, 2}));
        QCOMPARE(QList<int>({record().dstEnd.year, record().dstEnd.hour, record().dstEnd.minute}),
                 QList<int>({2031, 4, 30}));

        // A new year in the record tells the two effects apart: the points take 2032 even though
        // the dialog is cancelled, but the month stays 4 and does not become the January picked in
        // it.
        record().year = 2032;
        pagetest::answerNextDialog<CDSTSettingDlg>([](CDSTSettingDlg* d) {
            d->form().comboBoxMonthBegin->setCurrentIndex(0);
            d->form().toolButtonCancel->click();
        });
        ui().toolButtonDSTSetting->click();
        QCOMPARE(QList<int>({record().dstStart.year, record().dstStart.month, record().dstEnd.year}),
                 QList<int>({2032, 4, 2032}));
        // Both prepared answers were used, so the dialog opened each time.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

    // An Apply between the request and its answer has no record to work on, so the page must
    // refuse it with a toast.
    void nothingIsSavedBeforeTheRecordArrives()
    {
        CDeviceConfigWidget* w = window();
        QSignalSpy sent(page(), &CConfigPageBase::saveConfig);
        // Leaving the page and opening it again starts a new read, although it was already loaded
        // in init().
        w->onReturnMainPanel();
        w->onFunctionSelected(29); // asks again; the answer is not in yet
        // The slot is called directly because the page is disabled while it waits, and a click on
        // its button would have no effect.
        page()->onApply();
        QCOMPARE(sent.count(), 0);
        QVERIFY(pagetest::toasts().contains(CConfigPageBase::notLoadedText()));
        QVERIFY(pagetest::waitUntil([&] { return page()->isEnabled(); }, kWait));
        QSignalSpy back(page(), &CSystemConfig::returnToMainPanel);
        // OK saves and returns to the main panel. The count of 1 belongs to this click alone; the
        // refused Apply added nothing.
        ui().toolButtonOK->click();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(back.count(), 1);
        // Both sides are brought to the same pointer type, which QCOMPARE needs.
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
    }

    // The device answers after 4 s: longer than a read waits, not longer than a save waits. The
    // read times out and the page says that it holds no device values; the user types meanwhile.
    // Apply reads again: while the device stays slow nothing is saved and what was typed stays;
    // once it answers at once, Apply reads the record, keeps what was typed over the device's
    // values and saves, and the fields the user left alone show and keep the device's values.
    void aTimedOutReadSaysSoAndApplyReadsAgainKeepingWhatWasTyped()
    {
        using namespace std::chrono_literals;
        CDeviceConfigWidget* w = window();
        devsim::World& world = devsim::World::instance();
        // The device's record as the page read it.
        const std::vector<uint8_t> original = bytesOf(page()->configBuffer(), sizeof(GENERAL_CONFIG_INFO));
        // A failed check leaves the function early. The destructor still runs then, so the slow
        // answers and the changed record do not carry over into other tests.
        struct Restore
        {
            std::vector<uint8_t> record;
            ~Restore()
            {
                devsim::World::instance().setAnswerDelay(kDvrInWorld, 0ms);
                devsim::World::instance().putConfigRecord(kDvrInWorld, SENDRA_CMD_GENERAL, -1, record);
            }
        } restore{original};

        // Waits until no read is under way before the device is slowed down, so that an answer
        // from before cannot fill the page and hide the timeout.
        w->onReturnMainPanel();
        QVERIFY(
            pagetest::waitUntil([&] { return w->readsInFlight() == 0 && w->panel()->isEnabled(); }, kWait));
        world.setAnswerDelay(kDvrInWorld, 4000ms);
        // Opened through its button on the panel, as the user would, and not through the slot.
        QAbstractButton* open = w->panel()->group(CDeviceConfigPanel::GroupGeneral)->button(29);
        QVERIFY(open && open->isVisible());
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(page()));
        QVERIFY(pagetest::waitUntil([] { return pagetest::toasts().contains("System Get Config Timeout"); },
                                    3 * kWait));
        // After the timeout the page can be used again but counts as not read, and a notice says
        // so.
        QVERIFY(page()->isEnabled());
        QVERIFY(page()->readFailed());
        // A QPointer turns null when the label is deleted, which is checked after the successful
        // read.
        QPointer<QLabel> notice = page()->readFailedNotice();
        QVERIFY(notice && notice->isVisible());
        QVERIFY2(notice->text().contains("could not be read"), qPrintable(notice->text()));

        // The user types a standby time and picks the next date format.
        QLineEdit* standby = ui().lineEditStandbyTime;
        QTest::mouseClick(standby, Qt::LeftButton);
        standby->selectAll();
        QTest::keyClicks(standby, "25");
        QCOMPARE(standby->text(), QString("25"));
        // The next of the three formats, going back to 0 after the last. Home reaches the first
        // item in that case, as Down would stay at the end of the list.
        const int dateFormat = (ui().comboBoxDateFormat->currentIndex() + 1) % 3;
        ui().comboBoxDateFormat->setFocus();
        // Keys and not setCurrentIndex(), so that the page takes the choice as typed by the user
        // and keeps it over the device's value.
        QTest::keyClick(ui().comboBoxDateFormat, dateFormat == 0 ? Qt::Key_Home : Qt::Key_Down);
        QCOMPARE(ui().comboBoxDateFormat->currentIndex(), dateFormat);

        // Still slow: Apply reads again, the read times out again, nothing is saved.
        const int writes = world.stats(kDvrInWorld).configWrites;
        // The toast of the first timeout would otherwise satisfy the check for the second one.
        pagetest::toasts().clear();
        QTest::mouseClick(ui().toolButtonApply, Qt::LeftButton);
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{CConfigPageBase::readingAgainText(CConfigPageBase::OnceRead::Save)});
        // The page is locked while it reads again, so nothing can be typed between the read and
        // the save that is to follow it.
        QVERIFY(!page()->isEnabled());
        QVERIFY(pagetest::waitUntil(
            [] { return pagetest::toasts().contains(CConfigPageBase::notLoadedText()); }, 3 * kWait));
        QVERIFY(pagetest::toasts().contains("System Get Config Timeout"));
        // Fetched again, since the notice after the second failure need not be the same label as
        // before.
        notice = page()->readFailedNotice();
        QVERIFY(page()->isEnabled() && notice && notice->isVisible());
        QCOMPARE(world.stats(kDvrInWorld).configWrites, writes);
        QCOMPARE(standby->text(), QString("25"));
        QCOMPARE(ui().comboBoxDateFormat->currentIndex(), dateFormat);

        // The device answers at once again, its time format changed meanwhile (the form still shows
        // the old one) and its standby time too.
        GENERAL_CONFIG_INFO device;
        std::memcpy(&device, original.data(), sizeof device);
        // Chosen to differ from what the form shows, so that the field left alone has to change
        // when the read succeeds.
        device.timeFormat = ui().comboBoxTimeFormat->currentIndex() == 1 ? 0 : 1;
        // The device's 40 competes with the 25 typed in the form, and the typed value must win.
        device.standbyMinutes = 40;
        world.putConfigRecord(kDvrInWorld, SENDRA_CMD_GENERAL, -1,
                              bytesOf(reinterpret_cast<const char*>(&device), sizeof device));
        world.setAnswerDelay(kDvrInWorld, 0ms);
        // One click covers a read and a save. The result waited for is that of the save, so the
        // read has been merged into the form by then.
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        QVERIFY(!page()->readFailed());
        QVERIFY(!page()->readFailedNotice());
        QVERIFY(!notice);
        QCOMPARE(standby->text(), QString("25"));
        QCOMPARE(ui().comboBoxDateFormat->currentIndex(), dateFormat);
        QCOMPARE(ui().comboBoxTimeFormat->currentIndex(), device.timeFormat);
        GENERAL_CONFIG_INFO saved;
        std::memcpy(&saved, stored(SENDRA_CMD_GENERAL).data(), sizeof saved);
        QCOMPARE((QList<int>{saved.standbyMinutes, saved.dateFormat, saved.timeFormat}),
                 (QList<int>{25, dateFormat, device.timeFormat}));
        // Over both uses of Apply there is one write: the timed-out attempt sent nothing, and the
        // good one sent the record once.
        QCOMPARE(world.stats(kDvrInWorld).configWrites, writes + 1);
    }
};

// ---- Version Info ----

class TestSystemVersion : public QObject
{
    Q_OBJECT

    long m_uuid = 0;
    CSystemVersion* page() { return qobject_cast<CSystemVersion*>(window()->page(30)); }
    // The page's buffer holds the device's record in info and an extension block beside it. Tests
    // write to both and show the change with answer().
    configrecords::VersionPageBuffer& record() { return *page()->record(); }
    const CSystemVersion::Form& ui() { return page()->form(); }
    // Feeds the page's buffer back as a successful read of the given device. That has to be the
    // bound one, so each test passes its own.
    void answer(long device) { feedRead(device, -1, 1, page()->configBuffer(), 1072, 1); }
    // Lists the captions that are not hidden, in a fixed order. Both layouts use the same labels
    // with other texts and visibility, so the list shows at once which of them is active.
    QStringList shownCaptions()
    {
        QStringList texts;
        for (QLabel* l : {ui().labelFirmwareVersion, ui().label, ui().labelDeviceName, ui().labelModel,
                          ui().labelUUID, ui().labelTUTKVersion, ui().label_4, ui().label_2, ui().label_3,
                          ui().label_6, ui().label_7, ui().label_8, ui().label_9, ui().label_5})
            if (!l->isHidden())
                texts << l->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // The world's camera added by its UUID.
        CGlobalLogic* logic = CGlobalLogic::instance();
        // Created before the device is added, so that a quick connection is not missed.
        pagetest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
        const int group = logic->addGroup(QStringLiteral("Cloud"));
        // The device is identified by its UUID alone; the place of the network address stays
        // empty. The number returned is what the tests bind to.
        m_uuid = logic->addDevice(group, 4, QString(), 34567,
                                  QStringLiteral("5e1f0a10-0000-4000-8000-000000000031"),
                                  QStringLiteral("admin"), QString(), QStringLiteral("UUID Camera"), 0);
        QVERIFY(m_uuid > 0);
        QVERIFY(pagetest::waitUntil(
            [&] {
                // Other devices may connect in the meantime, so the signals are searched for this
                // one's number.
                for (const auto& args : connected)
                    if (args.at(0).toLongLong() == m_uuid)
                        return true;
                return false;
            },
            kWait));
    }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theStandardLayoutShowsTheDevicesRecord()
    {
        CDeviceConfigWidget* w = window();
        const long dvr = pagetest::device("DVR");
        QVERIFY(bindAndWait(w, dvr, -1));
        QVERIFY(openAndWait(w, 30));
        // The layout for a device without a UUID has eight captions; those for model, device name
        // and UUID are hidden.
        QCOMPARE(shownCaptions(),
                 (QStringList{"Version", "Cloud ID", "Build Time", "Run Status", "Record Channels",
                              "Alarm In Channels", "Alarm Out Channels", "Nat Status"}));
        QVERIFY(ui().labelSnQRCode->isHidden() && ui().toolButtonUpdate->isHidden());
        QCOMPARE(ui().toolButtonOK->objectName(), QString("CommonToolButton"));
        QCOMPARE(ui().labelVersionInfo->text(), QString("V1.0.0"));
        QCOMPARE(ui().labelRecordChansInfo->text(), QString("4"));
        QCOMPARE(ui().labelAlarmInChannels->text(), QString("4"));
        QCOMPARE(ui().labelCloudID->text(), QString("CfgDVR"));
        QCOMPARE(ui().labelBuilTimeInfo->text(), QString("2024-01-10 08:00:00"));
        QCOMPARE(ui().labelNatStatus->text(), QString("Connected/Connected"));

        struct Case
        {
            int runningTime;
            QString runStatus;
        };
        // The running time is shown in whole minutes, and the division cuts towards zero: 119 / 60
        // gives 1, 59 gives 0, and -59 gives 0 and not -1.
        for (const Case& c : {Case{119, "1"}, Case{59, "0"}, Case{-59, "0"}}) {
            record().info.runningTime = c.runningTime;
            answer(dvr);
            QCOMPARE(ui().labelRunStatusInfo->text(), c.runStatus);
        }
        record().info.channels = 4;
        // The record channels are the sum of two fields, so 4 + 4 is shown as 8.
        record().info.extraChannels = 4;
        // The Nat line is the text of the record, a slash and a word for the state. State 3 reads
        // "Connected"; state 7 has no word and leaves the right side of the slash empty.
        record().info.natState = 3;
        putText(record().info.natText, 256, "");
        answer(dvr);
        QCOMPARE(ui().labelRecordChansInfo->text(), QString("8"));
        QCOMPARE(ui().labelNatStatus->text(), QString("/Connected"));
        record().info.natState = 7;
        putText(record().info.natText, 256, "relay 4");
        answer(dvr);
        QCOMPARE(ui().labelNatStatus->text(), QString("relay 4/"));
        // The device's serial number is the cloud ID only when it says so.
        putText(record().info.serialNumber, 128, "SERIAL-9");
        record().info.serialShown = 0;
        // ConfigTarget is shared by the whole window, so its cloud ID is kept here and put back
        // once the comparisons with the client's ID are done.
        char held[sizeof ConfigTarget.CloudID];
        std::memcpy(held, ConfigTarget.CloudID, sizeof held);
        putText(ConfigTarget.CloudID, sizeof ConfigTarget.CloudID, "CLIENT-ID");
        answer(dvr);
        QCOMPARE(ui().labelCloudID->text(), QString("CLIENT-ID"));
        putText(record().info.cloudText, 128, "");
        // serialShown alone is not enough. The number appears only further down, where cloudText
        // reads "Connected" as well; until then the client's own ID stays.
        record().info.serialShown = 1;
        answer(dvr);
        QCOMPARE(ui().labelCloudID->text(), QString("CLIENT-ID"));
        std::memcpy(ConfigTarget.CloudID, held, sizeof held);
        putText(record().info.cloudText, 128, "Connected");
        record().info.serialShown = 1;
        answer(dvr);
        QCOMPARE(ui().labelCloudID->text(), QString("SERIAL-9"));
        QSignalSpy back(page(), &CSystemVersion::returnToMainPanel);
        ui().toolButtonOK->click();
        QCOMPARE(back.count(), 1);
    }

    // The layout depends on how the bound device is identified, and both come from the same page
    // object. The way back must restore each caption and each hidden label.
    void aUuidDeviceGetsTheUuidLayoutUntilRebound()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, m_uuid, -1));
        QVERIFY(openAndWait(w, 30));
        QCOMPARE(shownCaptions(), (QStringList{"Firmware Version", "Hardware Version", "Device Name", "Model",
                                               "UUID", "Version", "Nat Status"}));
        QCOMPARE(ui().labelTUTKVersion_2->text(), QString("V1.0.0.0"));
        QCOMPARE(ui().labelVersionInfo->text(), QString("V1.0.0"));
        // The device sends no extension block, so these fields stay empty and no code is drawn.
        for (QLabel* l :
             {ui().labelFirmwareVersion_2, ui().labelDeviceName_2, ui().labelModel_2, ui().labelUUID_2})
            QCOMPARE(l->text(), QString());
        QVERIFY(ui().labelSnQRCode->isHidden());
        QVERIFY(page()->qrImage().isNull());

        QVERIFY(bindAndWait(w, pagetest::device("DVR"), -1));
        // The page is opened again on a device without a UUID, and the label that read "Hardware
        // Version" must say "Version" again.
        QVERIFY(openAndWait(w, 30));
        QVERIFY(!ui().label_4->isHidden() && ui().labelUUID->isHidden());
        QCOMPARE(ui().label->text(), QString("Version"));
    }

    // The extension block is filled by hand, since the simulated camera does not send one, and is
    // then cleared to see which fields go with it.
    void aFilledExtensionBlockShowsItsTextsAndQrCode()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, m_uuid, -1));
        QVERIFY(openAndWait(w, 30));
        const char* uuid = "5e1f0a10-0000-4000-8000-000000000031";
        configrecords::VersionPageBuffer& r = record();
        // The firmware text joins the name from the extension block and the build date with month
        // and day padded to two digits, which makes IPC_20240506.
        r.info.buildYear = 2024;
        r.info.buildMonth = 5;
        r.info.buildDay = 6;
        r.extensionFilled = 1;
        putText(r.firmwareName, sizeof r.firmwareName, "IPC");
        // Each byte becomes one part of the version, written in hexadecimal with small letters:
        // 01, 02, 0A and 04 give V1.2.a.4.
        r.versionNumber = 0x01020A04;
        r.uuidFilled = 1;
        putText(r.uuidText, sizeof r.uuidText, uuid);
        answer(m_uuid);
        QCOMPARE(ui().labelFirmwareVersion_2->text(), QString("IPC_20240506"));
        QCOMPARE(ui().labelDeviceName_2->text(), QString("IPCB-1"));
        QCOMPARE(ui().labelModel_2->text(), QString("IPCB-1"));
        QCOMPARE(ui().labelTUTKVersion_2->text(), QString("V1.2.a.4"));
        QCOMPARE(ui().labelUUID_2->text(), QString(uuid));
        QVERIFY(!ui().labelSnQRCode->isHidden());
        QCOMPARE(ui().labelSnQRCode->size(), QSize(115, 115));

        auto expected = std::make_unique<CQrCodeEncoder>();
        // Encodes the same text on its own, with the settings the page is expected to use, as the
        // reference for the picture.
        QVERIFY(expected->encodeData(1, 0, true, -1, uuid, 0));
        const int s = expected->m_symbolSize;
        const QImage image = page()->qrImage();
        // Each module takes 5 by 5 pixels, and 11 more pixels per side make up the border. A
        // symbol of 25 modules would give 5 * 25 + 11 = 136 pixels.
        QCOMPARE(image.size(), QSize(5 * s + 11, 5 * s + 11));
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The border is 5 pixels at the left and the top and 6 at the right and the
                // bottom; there every pixel has to be light.
                const bool inside = x >= 5 && y >= 5 && x < 5 * s + 5 && y < 5 * s + 5;
                // Dividing by 5 and taking 1 away turns a pixel into its module: pixels 5 to 9
                // belong to module 0. The check for inside goes first, as the border would give an
                // index outside the symbol.
                const bool dark = inside && expected->m_modules[x / 5 - 1][y / 5 - 1] != 0;
                wrong += (qGray(image.pixel(x, y)) < 128) != dark ? 1 : 0;
            }
        }
        // The pixels that differ are counted, and the count is checked once, so a mismatch is
        // reported as its size and not as the first pixel found.
        QCOMPARE(wrong, 0);

        // A text beyond version 5 is not drawn.
        putText(r.uuidText, sizeof r.uuidText, QByteArray(150, 'x').constData());
        answer(m_uuid);
        QVERIFY(ui().labelSnQRCode->isHidden());
        QVERIFY(page()->qrImage().isNull());
        // Without the flags the UUID disappears although its text is still in the buffer, while
        // the version label goes on showing the number set before.
        r.uuidFilled = 0;
        r.extensionFilled = 0;
        answer(m_uuid);
        QCOMPARE(ui().labelUUID_2->text(), QString());
        QCOMPARE(ui().labelTUTKVersion_2->text(), QString("V1.2.a.4"));
    }
};

// ---- PTZ Config ----

class TestPtzConfig : public QObject
{
    Q_OBJECT

    CPTZConfig* page() { return qobject_cast<CPTZConfig*>(window()->page(19)); }
    // A reference to one channel's settings inside the page's buffer, which holds those of all
    // channels. The page shows and changes only the bound one, here channel 2.
    configrecords::PTZChannelRecord& channel(int k) { return page()->record()->channels[k]; }
    const CPTZConfig::Form& ui() { return page()->form(); }

private slots:
    // Bound to a single channel, unlike the system pages above, which use -1.
    void initTestCase() { QVERIFY(bindAndWait(window(), pagetest::device("DVR"), 2)); }
    void init()
    {
        pagetest::reset();
        QVERIFY(openAndWait(window(), 19));
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theChannelsSettingsShowAndOnlyTheyAreSaved()
    {
        // The list shows the names as the device sends them, with the duplicate left in.
        QCOMPARE(items(ui().comboBoxProtocol),
                 (QStringList{"NONE", "PELCOD", "PELCOP", "SAMSUNG", "LILIN", "PELCOD"}));
        // Two equal names: the later is current.
        QCOMPARE(ui().comboBoxProtocol->currentIndex(), 5);
        QCOMPARE(ui().lineEditAddress->text(), QString("3"));
        QCOMPARE(ui().comboBoxBaudRate->currentText(), QString("9600"));
        QCOMPARE(ui().comboBoxDataBits->currentText(), QString("8"));
        QCOMPARE(ui().comboBoxPartity->currentText(), QString("None"));

        // The record of all channels is copied, so that a change to a neighbour of channel 2 would
        // be noticed.
        const std::vector<uint8_t> before = bytesOf(page()->configBuffer(), 17172);
        ui().comboBoxProtocol->setCurrentIndex(3);
        ui().lineEditAddress->setText("17");
        // Row 7 of the baud rates is 115200, and row 1 of the stop bits is 2. The device gets
        // these values and not the row numbers.
        ui().comboBoxBaudRate->setCurrentIndex(7);
        ui().comboBoxStopBits->setCurrentIndex(1);
        ui().comboBoxPartity->setCurrentIndex(4);
        QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 42), 1);
        const std::vector<uint8_t> after = stored(SENDRA_CMD_PTZ);
        const QList<int> changed = differences(before, after, 17172);
        QVERIFY(!changed.isEmpty());
        // The 60 bytes from 3204 to 3263 are the settings of channel 2; anything changed outside
        // them belongs to another channel or to the list of protocols.
        for (int at : changed)
            QVERIFY2(at >= 3204 && at < 3264, qPrintable(QString::number(at)));
        configrecords::PTZChannelRecord saved;
        std::memcpy(&saved, after.data() + 3204, sizeof saved);
        // The protocol is saved by its name and not by its position in the list.
        QCOMPARE(QString(saved.protocol), QString("SAMSUNG"));
        QCOMPARE(QList<int>({saved.address, saved.baudRate, saved.stopBits, saved.parity, saved.dataBits}),
                 QList<int>({17, 115200, 2, 4, 8}));
        QVERIFY(pagetest::toasts().contains("PTZ Save Config Success"));
    }

    // Numbers are pulled into the range from 1 to 255 while the text changes. Text that is no
    // number is left as typed and is saved as 0.
    void theAddressIsCorrectedAsTyped()
    {
        struct Case
        {
            const char* typed;
            const char* shown;
            int saved;
        };
        for (const Case& c :
             {Case{"300", "255", 255}, Case{"-5", "1", 1}, Case{"abc", "abc", 0}, Case{"42", "42", 42}}) {
            ui().lineEditAddress->setText(c.typed);
            QCOMPARE(ui().lineEditAddress->text(), QString(c.shown));
            QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 42), 1);
            // Read from the page's own record after the save, so the correction has reached the
            // data and not just the field.
            QCOMPARE(channel(2).address, c.saved);
        }
    }

    // Settings the form has no item for must survive a save, just as on the System Config page.
    void valuesOutsideTheListsAreKept()
    {
        configrecords::PTZChannelRecord& c = channel(2);
        c.baudRate = 600;
        c.dataBits = 4;
        c.stopBits = 3;
        c.parity = 7;
        // The name is not in the device's own list of protocols, so the protocol list too is left
        // without a current item.
        putText(c.protocol, sizeof c.protocol, "VENDOR-X");
        feedRead(pagetest::device("DVR"), 2, 42, page()->configBuffer(), 17172, 1);
        for (QComboBox* box : {ui().comboBoxBaudRate, ui().comboBoxDataBits, ui().comboBoxStopBits,
                               ui().comboBoxPartity, ui().comboBoxProtocol})
            QCOMPARE(box->currentIndex(), -1);
        // Applied with all five lists empty of a choice; each field then has to come from the
        // loaded record.
        QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 42), 1);
        configrecords::PTZChannelRecord saved;
        std::memcpy(&saved, stored(SENDRA_CMD_PTZ).data() + 3204, sizeof saved);
        QCOMPARE(QString(saved.protocol), QString("VENDOR-X"));
        QCOMPARE(QList<int>({saved.baudRate, saved.dataBits, saved.stopBits, saved.parity}),
                 QList<int>({600, 4, 3, 7}));
    }

    void aLongNameIsCutWhereACharacterBegins()
    {
        configrecords::PTZ_CONFIG_INFO& r = *page()->record();
        // 30 ASCII bytes and a two-byte character: the character does not fit before the NUL.
        const QByteArray name = QByteArray(30, 'p') + "\xC3\xA9";
        r.protocolCount = 400; // more than the record holds: 320 are listed
        // The name fills all 32 bytes and leaves no room for a NUL, so the page has to stop
        // reading at the end of the field.
        std::memcpy(r.protocols[1], name.constData(), 32);
        feedRead(pagetest::device("DVR"), 2, 42, page()->configBuffer(), 17172, 1);
        QCOMPARE(ui().comboBoxProtocol->count(), 320);
        ui().comboBoxProtocol->setCurrentIndex(1);
        QCOMPARE(applyAndWait(window(), ui().toolButtonApply, 42), 1);
        // The field can hold 31 bytes of text. Cutting there would leave the first half of the
        // two-byte character, so it is dropped whole and the last two bytes are 0.
        QCOMPARE(QByteArray(channel(2).protocol, 32), QByteArray(30, 'p') + QByteArray(2, '\0'));
    }

    // Without settings for the bound channel there is nothing to show or to change, so neither a
    // good nor a failed answer may enable the page.
    void aChannelOutsideTheRecordStaysDisabled()
    {
        CDeviceConfigWidget* w = window();
        emit w->bindDeviceChannel(pagetest::device("DVR"), 64);
        w->onReturnMainPanel();
        QSignalSpy sent(page(), &CConfigPageBase::saveConfig);
        w->onFunctionSelected(19);
        feedRead(pagetest::device("DVR"), 64, 42, page()->configBuffer(), 17172, 1);
        feedRead(pagetest::device("DVR"), 64, 42, page()->configBuffer(), 17172, -1);
        QVERIFY(!page()->isEnabled());
        // The slot is called directly, since the button of a disabled page takes no clicks. The
        // save must be stopped by the page itself as well.
        page()->onApply();
        QCOMPARE(sent.count(), 0);
        // Goes back to the channel that the other tests of the class were bound to.
        QVERIFY(bindAndWait(w, pagetest::device("DVR"), 2));
    }
};

// ---- The serial port page ----

class UseWordTranslator : public QTranslator
{
public:
    // Translates a single word of this page. The null string returned for everything else tells Qt
    // that there is no translation here, and the source text is used.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "cuartconfig" && QByteArray(source) == "GPS")
            return QStringLiteral("Satellite");
        return QString();
    }
    // A QTranslator without loaded data reports itself as empty. This one makes its translation in
    // code, so it has to say that it has content.
    bool isEmpty() const override { return false; }
};

class TestUartConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bindAndWait(window(), pagetest::device("DVR"), -1)); }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    // The window has a serial port page of its own, which stays hidden. The next test makes a
    // second one.
    void theWindowsPageIsHiddenAndReturns()
    {
        CDeviceConfigWidget* w = window();
        QVERIFY(w->uartPage()->isHidden());
        QCOMPARE(w->uartPage()->form().toolButtonOK->objectName(), QString("CommonToolButton"));
        QCOMPARE(items(w->uartPage()->form().comboBoxFunction),
                 (QStringList{"None", "GPS", "General", "Ranging", "Transparent"}));
    }

    // The form shows a translated word while the record must keep the original one, both when the
    // item is looked up after a read and when it is saved.
    void theUseWordIsLoadedAndSavedUntranslated()
    {
        UseWordTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Made while the translator is installed, so the items get the translated word. The
        // translator can go right afterwards because the item texts are already set.
        auto page = std::make_unique<cuartconfig>(nullptr);
        QCoreApplication::removeTranslator(&translator);
        const cuartconfig::Form& ui = page->form();
        QCOMPARE(ui.comboBoxFunction->itemText(1), QString("Satellite"));
        // Showing the page starts its read, and the page becomes enabled when the answer has
        // arrived.
        page->show();
        QVERIFY(pagetest::waitUntil([&] { return page->isEnabled(); }, kWait));
        QCOMPARE(ui.comboBoxFunction->currentText(), QString("Satellite"));
        QCOMPARE(ui.comboBoxBaudRate->currentText(), QString("115200"));
        QCOMPARE(ui.comboBoxDataBits->currentText(), QString("8"));
        ui.comboBoxStopBits->setCurrentIndex(1);
        // The page has no parent, yet its save runs through the window, which is why the result is
        // awaited there.
        QCOMPARE(applyAndWait(window(), ui.toolButtonApply, 65), 1);
        // The toast may follow the result signal a little later, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(pagetest::toasts().contains("UART Save Config Success"), kWait);
        configrecords::UART_CONFIG_INFO saved;
        const std::vector<uint8_t> after = stored(SENDRA_CMD_UART);
        // The copy below reads sizeof saved bytes, so a shorter record has to fail here.
        QVERIFY(after.size() >= sizeof saved);
        std::memcpy(&saved, after.data(), sizeof saved);
        // The device gets "GPS" although the current item reads "Satellite".
        QCOMPARE(QByteArray(saved.function), QByteArray("GPS"));
        QCOMPARE(QList<int>({saved.baudRate, saved.dataBits, saved.stopBits, saved.parity}),
                 QList<int>({115200, 8, 2, 0}));

        // A word the page does not know leaves no item and is saved back as it was.
        putText(page->record()->function, 32, "Radar");
        // A rate that is missing from the list goes the same way as the unknown word: no current
        // item, and the loaded value is saved again.
        page->record()->baudRate = 600;
        feedRead(pagetest::device("DVR"), -1, 65, page->configBuffer(), 3256, 1);
        QCOMPARE(ui.comboBoxFunction->currentIndex(), -1);
        QCOMPARE(ui.comboBoxBaudRate->currentIndex(), -1);
        QCOMPARE(applyAndWait(window(), ui.toolButtonApply, 65), 1);
        std::memcpy(&saved, stored(SENDRA_CMD_UART).data(), sizeof saved);
        QCOMPARE(QByteArray(saved.function), QByteArray("Radar"));
        QCOMPARE(saved.baudRate, 600);
        QSignalSpy back(page.get(), &cuartconfig::returnToMainPanel);
        ui.toolButtonCancel->click();
        QCOMPARE(back.count(), 1);
    }
};

// Each class sets up and takes down its own window, so the classes do not depend on one another's
// binding.
PAGE_TEST(TestDstDialog);
PAGE_TEST(TestSystemConfig);
PAGE_TEST(TestSystemVersion);
PAGE_TEST(TestPtzConfig);
PAGE_TEST(TestUartConfig);
#include "test_system_pages.moc"
