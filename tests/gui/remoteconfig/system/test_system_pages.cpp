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
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTranslator>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

using namespace rctest;
using configrecords::DSTPoint;
using configrecords::GENERAL_CONFIG_INFO;

namespace {

constexpr int kWait = 10000;
constexpr int kDvrInWorld = 2;

bool bindAndWait(CDeviceConfigWidget* w, long device, int channel)
{
    QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
    emit w->bindDeviceChannel(device, channel);
    return pagetest::waitUntil(
        [&] {
            for (const QVariantList& args : abilities) {
                if (args.at(0).toInt() == 0 && args.at(1).toLongLong() == device &&
                    args.at(2).toInt() == channel)
                    return true;
            }
            return false;
        },
        kWait);
}

// Shows the page of the function code and waits for its record.
bool openAndWait(CDeviceConfigWidget* w, int code)
{
    w->onReturnMainPanel();
    auto* page = qobject_cast<CConfigPageBase*>(w->page(code));
    QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
    w->onFunctionSelected(code);
    const int type = page->configType();
    return pagetest::waitUntil(
        [&] {
            for (const QVariantList& args : updates)
                if (args.at(0).toInt() == type)
                    return page->isEnabled();
            return false;
        },
        kWait);
}

// Applies and waits for the save's result; the result.
int applyAndWait(CDeviceConfigWidget* w, QToolButton* apply, int type)
{
    QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
    apply->click();
    if (!pagetest::waitUntil(
            [&] {
                for (const QVariantList& args : saved)
                    if (args.at(0).toInt() == type)
                        return true;
                return false;
            },
            kWait))
        return 0;
    for (const QVariantList& args : saved)
        if (args.at(0).toInt() == type)
            return args.at(1).toInt();
    return 0;
}

std::vector<uint8_t> stored(int command)
{
    return devsim::World::instance().configRecord(kDvrInWorld, command, -1);
}

std::vector<uint8_t> bytesOf(const char* buffer, size_t size)
{
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(buffer),
                                reinterpret_cast<const uint8_t*>(buffer) + size);
}

// The offsets where two records differ.
QList<int> differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t size)
{
    QList<int> at;
    for (size_t i = 0; i < size && i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            at << int(i);
    return at;
}

void putText(char* field, size_t size, const char* text)
{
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

    void byWeekShowsAndGivesBackThePoints()
    {
        CDSTSettingDlg dialog(nullptr);
        const CDSTSettingDlg::Form& ui = dialog.form();
        QVERIFY(!ui.radioButtonWeek->isChecked() && !ui.radioButtonDate->isChecked());
        QCOMPARE(ui.timeEditBegin->displayFormat(), QString("hh:mm"));
        QCOMPARE(dialog.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        const DSTPoint start{2024, 3, 2, 0, 2, 0};
        const DSTPoint end{2024, 10, 5, 0, 3, 0};
        dialog.setDSTPoints(&start, &end);
        QVERIFY(ui.radioButtonWeek->isChecked());
        QVERIFY(ui.dateEditBegin->isHidden() && !ui.comboBoxMonthBegin->isHidden());
        QCOMPARE(ui.comboBoxMonthBegin->currentText(), QString("March"));
        QCOMPARE(ui.comboBoxIndexBegin->currentText(), QString("Second"));
        QCOMPARE(ui.comboBoxWeekBegin->currentText(), QString("Sunday"));
        QCOMPARE(ui.timeEditBegin->text(), QString("02:00"));
        QCOMPARE(ui.comboBoxMonthEnd->currentText(), QString("October"));
        QCOMPARE(ui.comboBoxIndexEnd->currentText(), QString("Last"));
        QCOMPARE(ui.comboBoxWeekEnd->currentText(), QString("Sunday"));
        QCOMPARE(ui.timeEditEnd->text(), QString("03:00"));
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
        const int thisYear = QDate::currentDate().year();
        struct Case
        {
            const char* name;
            DSTPoint start;
            DSTPoint end;
            QList<int> savedStart; // year, month, week, day, hour, minute
            QList<int> savedEnd;
        };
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
            CDSTSettingDlg dialog(nullptr);
            dialog.setDSTPoints(&c.start, &c.end);
            dialog.onSaveConfig();
            DSTPoint a{}, b{};
            dialog.getDSTPoints(&a, &b);
            QCOMPARE(QList<int>({a.year, a.month, a.week, a.day, a.hour, a.minute}), c.savedStart);
            QCOMPARE(QList<int>({b.year, b.month, b.week, b.day, b.hour, b.minute}), c.savedEnd);
        }
        CDSTSettingDlg dialog(nullptr);
        const DSTPoint start{2023, 0, 1, 9, 0, 0};
        const DSTPoint end{2023, 4, 4, 2, 0, 0};
        dialog.setDSTPoints(&start, &end);
        QCOMPARE(dialog.form().comboBoxWeekBegin->currentText(), QString("Saturday"));
        QCOMPARE(dialog.form().comboBoxMonthBegin->currentIndex(), -1);
        const DSTPoint invalid{2024, 2, 0, 30, 0, 0};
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
        dialog.getDSTPoints(&a, nullptr);
        QCOMPARE(a.month, 0);
    }
};

// ---- System Config ----

class TestSystemConfig : public QObject
{
    Q_OBJECT

    CSystemConfig* page() { return qobject_cast<CSystemConfig*>(window()->page(29)); }
    GENERAL_CONFIG_INFO& record() { return *page()->record(); }
    const CSystemConfig::Form& ui() { return page()->form(); }
    // Feeds the page's own buffer, as changed, as the device's answer.
    void answer() { feedRead(pagetest::device("DVR"), -1, 37, page()->configBuffer(), 8812, 1); }

private slots:
    void initTestCase() { QVERIFY(bindAndWait(window(), pagetest::device("DVR"), -1)); }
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

    void theWorldsRecordShows()
    {
        QCOMPARE(ui().comboBoxTimeZone->count(), 33);
        QVERIFY(!ui().comboBoxTimeZone->isHidden());
        QCOMPARE(ui().comboBoxTimeZone->currentText(), QString("[UTC+00:00]"));
        // "Esperanto" is not in the language table.
        QCOMPARE(items(ui().comboBoxLanguage), (QStringList{"English", "SimpChinese", "German", "French"}));
        QCOMPARE(items(ui().comboBoxVideoStandard), (QStringList{"PAL", "NTSC"}));
        QCOMPARE(ui().comboBoxDateSeparator->currentText(), QString("-"));
        QCOMPARE(ui().lineEditStandbyTime->text(), QString("10"));
        QCOMPARE(ui().toolButtonOK->objectName(), QString("CommonToolButton"));
        QVERIFY(!ui().checkBoxDST->isChecked());
        QVERIFY(!ui().toolButtonDSTSetting->isEnabled());
        ui().checkBoxDST->setChecked(true);
        QVERIFY(ui().toolButtonDSTSetting->isEnabled());
        ui().checkBoxDST->setChecked(false);
        QVERIFY(!ui().toolButtonDSTSetting->isEnabled());
    }

    void everyZoneSurvivesApplyAndARead()
    {
        CDeviceConfigWidget* w = window();
        for (int row = 0; row < CSystemConfig::kTimeZones; ++row) {
            ui().comboBoxTimeZone->setCurrentIndex(row);
            emit ui().comboBoxTimeZone->activated(row);
            QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
            int32_t zone = 0;
            std::memcpy(&zone, stored(SENDRA_CMD_GENERAL).data() + 220, 4);
            QCOMPARE(zone, CSystemConfig::storedMinutes(CSystemConfig::timeZoneData(row)));
            ui().comboBoxTimeZone->setCurrentIndex((row + 7) % 33);
            QVERIFY(openAndWait(w, 29));
            QCOMPARE(ui().comboBoxTimeZone->currentIndex(), row);
        }
        QCOMPARE(CSystemConfig::storedMinutes(545), -345);
        QCOMPARE(CSystemConfig::storedMinutes(-330), 210);
        QCOMPARE(QString(CSystemConfig::timeZoneLabel(22)), QString("[UTC+05:45]"));
        QCOMPARE(QString(CSystemConfig::timeZoneLabel(9)), QString("[UTC-03:30]"));
    }

    void anUnknownOrHiddenZoneKeepsTheDevicesValue()
    {
        CDeviceConfigWidget* w = window();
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
        record().timeZoneWithheld = 1;
        answer();
        QVERIFY(ui().comboBoxTimeZone->isHidden() && ui().labelTimeZone->isHidden());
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
        putText(r.languages[0], 64, "English");
        putText(r.languages[1], 64, "Xx");
        putText(r.languages[2], 64, "French");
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
        r.language = 5;
        r.videoStandardCount = 0;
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
        std::memcpy(&kept, stored(SENDRA_CMD_GENERAL).data(), sizeof kept);
        QCOMPARE(QList<int>({kept.language, kept.videoStandard, kept.dateFormat, kept.dateSeparator,
                             kept.timeFormat}),
                 QList<int>({5, 2, 5, -1, 9}));
        ui().lineEditStandbyTime->clear();
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        std::memcpy(&kept, stored(SENDRA_CMD_GENERAL).data(), sizeof kept);
        QCOMPARE(kept.standbyMinutes, 0);
    }

    void aNewDateFormatChangesOnlyItAndTheRunningClock()
    {
        CDeviceConfigWidget* w = window();
        devsim::World& world = devsim::World::instance();
        const std::vector<uint8_t> before = bytesOf(page()->configBuffer(), 8812);
        ui().comboBoxDateFormat->setCurrentIndex(record().dateFormat == 2 ? 1 : 2);
        const int64_t clockBefore = world.deviceClock(kDvrInWorld);
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        const int64_t clockAfter = world.deviceClock(kDvrInWorld);
        for (int at : differences(before, stored(SENDRA_CMD_GENERAL), 8812))
            QVERIFY2(at / 4 == 8744 / 4 || (at >= 8620 && at < 8648), qPrintable(QString::number(at)));
        QVERIFY2(clockAfter >= clockBefore - 2 && clockAfter <= clockBefore + 2,
                 qPrintable(QString("%1 %2").arg(clockBefore).arg(clockAfter)));

        // An edited clock is sent as shown.
        QVERIFY(openAndWait(w, 29));
        ui().dateEditDate->setDate(QDate(2030, 1, 2));
        ui().timeEditTime->setTime(QTime(3, 4, 5));
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
        const int64_t set = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::LocalTime).toSecsSinceEpoch();
        QVERIFY(qAbs(world.deviceClock(kDvrInWorld) - set) <= 2);
        // The next read shows the clock as it runs on.
        QVERIFY(openAndWait(w, 29));
        QCOMPARE(ui().dateEditDate->date(), QDate(2030, 1, 2));
        QVERIFY(qAbs(ui().timeEditTime->time().secsTo(QTime(3, 4, 5))) <= 2);
        ui().dateEditDate->setDate(QDate::currentDate());
        ui().timeEditTime->setTime(QTime::currentTime());
        QCOMPARE(applyAndWait(w, ui().toolButtonApply, 37), 1);
    }

    void theDstDialogEditsThePointsAndCancelCopiesNothing()
    {
        record().year = 2031;
        record().dstStart = DSTPoint{2020, 3, 2, 0, 2, 0};
        record().dstEnd = DSTPoint{2020, 10, 5, 0, 3, 0};
        record().dst = 1;
        answer();
        QVERIFY(ui().toolButtonDSTSetting->isEnabled());
        QString shown;
        pagetest::answerNextDialog<CDSTSettingDlg>([&shown](CDSTSettingDlg* d) {
            shown = d->form().comboBoxMonthBegin->currentText();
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

        record().year = 2032;
        pagetest::answerNextDialog<CDSTSettingDlg>([](CDSTSettingDlg* d) {
            d->form().comboBoxMonthBegin->setCurrentIndex(0);
            d->form().toolButtonCancel->click();
        });
        ui().toolButtonDSTSetting->click();
        QCOMPARE(QList<int>({record().dstStart.year, record().dstStart.month, record().dstEnd.year}),
                 QList<int>({2032, 4, 2032}));
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

    void nothingIsSavedBeforeTheRecordArrives()
    {
        CDeviceConfigWidget* w = window();
        QSignalSpy sent(page(), &CConfigPageBase::saveConfig);
        w->onReturnMainPanel();
        w->onFunctionSelected(29); // asks again; the answer is not in yet
        page()->onApply();
        QCOMPARE(sent.count(), 0);
        QVERIFY(pagetest::toasts().contains(CConfigPageBase::notLoadedText()));
        QVERIFY(pagetest::waitUntil([&] { return page()->isEnabled(); }, kWait));
        QSignalSpy back(page(), &CSystemConfig::returnToMainPanel);
        ui().toolButtonOK->click();
        QCOMPARE(sent.count(), 1);
        QCOMPARE(back.count(), 1);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
    }
};

PAGE_TEST(TestDstDialog);
PAGE_TEST(TestSystemConfig);
#include "test_system_pages.moc"
