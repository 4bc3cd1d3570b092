// The alarm list page on the shared alarm model: alarms of the device world listed behind the
// global switches, the count and its maximum of kept alarms, marking processed by double-click and
// all at once, emptying the list, the hidden log number controls, and the page factory's pages.
#include "gui/alarms/AlarmPages.h"
#include "gui/alarms/CAlarmConfigWidget.h"
#include "gui/alarms/CAlarmGlobalConfigWidget.h"
#include "gui/alarms/CAlarmInfoWidget.h"
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/ModelManager.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/alarms/AlarmsTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace alarmstest;

namespace {

// The model belongs to the model manager and is shared by the pages, so rows left by one test
// would be seen by the next unless init() clears them.
QStandardItemModel* alarmModel()
{
    return CModelManager::instance()->getModel(MODEL_ALARM_LIST);
}

// A row or column outside the model reads as an empty string. Waiting code relies on this when it
// asks for the last row of an empty list, which is row -1.
QString cell(int row, int column)
{
    return alarmModel()->index(row, column).data().toString();
}

// What a person's double-click on the cell sends: press, release, double-click, release.
void doubleClickCell(QTableView* table, int row, int column)
{
    // visualRect() gives viewport coordinates, so the events go to the viewport and not to the
    // table. The cell must be laid out and in view for its centre to be a real target.
    const QPoint at = table->visualRect(table->model()->index(row, column)).center();
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
}

// Formats in local time with the largest unit first and fixed widths, so comparing two of these
// strings as text also compares them in time.
QString worldAlarmTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Most tests here feed the shared model and read the result both from its cells and from the
// pages' count button. Alarms arrive through the event loop, hence the waiting comparisons.
class TestAlarmList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useSoundDir(); }
    void init()
    {
        pagetest::reset();
        // The model outlives the pages of a test, so it is emptied here and not left to their
        // destruction.
        CModelManager::instance()->onClearList();
        setAlarmSwitches(true, false);
        // An invalid QVariant stands for a missing key, which gives pages the default maximum
        // unless a test stores its own before making them.
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), QVariant());
    }
    // Runs once after the last test and turns off both switches that init() or a test turned on.
    void cleanupTestCase() { setAlarmSwitches(false, false); }

    // An alarm input of the recorder that goes on and off: the device logs its start and its
    // stop, and the list reads "Happen" for the one and "Stop" for the other, as the count does.
    void anAlarmInputsStartReadsAsAStart()
    {
        setAlarmSwitches(true, true);
        RecordingPlayer player;
        CAlarmInfoWidget page;
        page.show();
        devsim::World& world = devsim::World::instance();
        // The device may have logged entries already, so the new ones are found by their offset
        // from this count.
        const size_t logged = world.logs(kLobbyInWorld).size();
        world.raiseAlarm(kLobbyInWorld, 2, devsim::AlarmKind::LocalInput, 0);
        // The start must be listed before the stop is raised, so that rows 0 and 1 have a known
        // order. The last argument of raiseAlarm() is 0 for the start and 1 for the stop.
        QTRY_COMPARE_WITH_TIMEOUT(alarmModel()->rowCount(), 1, 10000);
        world.raiseAlarm(kLobbyInWorld, 2, devsim::AlarmKind::LocalInput, 1);
        QTRY_COMPARE_WITH_TIMEOUT(alarmModel()->rowCount(), 2, 10000);
        QCOMPARE(cell(0, 2), QStringLiteral("Exteranl Happen"));
        QCOMPARE(cell(1, 2), QStringLiteral("Exteranl Stop"));
        // The world counts channels from 0 and the list from 1, so channel 2 reads "3" in both
        // rows.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(cell(row, 5), QStringLiteral("3"));
        // The stop is an entry of its own and does not settle the start, so two of two are still
        // unprocessed.
        QCOMPARE(page.countButton()->text(), QStringLiteral("2/2"));

        const std::vector<devsim::LogEntry> logs = world.logs(kLobbyInWorld);
        // Exactly one log entry for the start and one for the stop, whatever was logged before.
        QCOMPARE(logs.size(), logged + 2);
        QCOMPARE(logs[logged].type, std::string("EventStart"));
        QCOMPARE(logs[logged].content, std::string("LocalAlarm,3"));
        QCOMPARE(logs[logged + 1].type, std::string("EventStop"));
    }

    void alarmsOfTheWorldAreListedBehindTheSwitches()
    {
        setAlarmSwitches(true, true);
        RecordingPlayer player;
        CAlarmInfoWidget page;
        page.show();
        QCOMPARE(page.countButton()->text(), QStringLiteral("0/0"));
        devsim::World& world = devsim::World::instance();
        // Device clock readings before and after the alarms bracket the times the rows may show,
        // so no exact second has to be guessed.
        const int64_t before = world.deviceClock(kLobbyInWorld);
        world.raiseAlarm(kLobbyInWorld, 0, devsim::AlarmKind::VideoLoss);
        world.raiseAlarm(kLobbyInWorld, 1, devsim::AlarmKind::LocalInput);
        world.raiseAlarm(kLobbyInWorld, 2, devsim::AlarmKind::Motion);
        world.raiseAlarm(kLobbyInWorld, 0, devsim::AlarmKind::DiskError); // no kind the client passes
        world.raiseAlarm(kLobbyInWorld, 3, devsim::AlarmKind::Blind);
        // Alarms arrive in order: once the camera masking row is there, the disk error has come.
        QTRY_VERIFY_WITH_TIMEOUT(
            cell(alarmModel()->rowCount() - 1, 2).startsWith(QStringLiteral("Video Blind")), 10000);
        const int64_t after = world.deviceClock(kLobbyInWorld);
        // Five alarms were raised and four are listed. This can be checked at once because the
        // wait above ended on the last of them.
        QCOMPARE(alarmModel()->rowCount(), 4);
        QCOMPARE(page.countButton()->text(), QStringLiteral("4/4"));
        const struct
        {
            const char* kind;
            const char* channel;
        } expected[] = {{"Video Loss", "1"}, {"Exteranl", "2"}, {"Motion Detect", "3"}, {"Video Blind", "4"}};
        for (int row = 0; row < 4; ++row) {
            const QString what = QStringLiteral("row %1").arg(row);
            QCOMPARE(cell(row, 0), QString::number(row + 1));
            QCOMPARE(cell(row, 1), QStringLiteral("Unprocess"));
            QVERIFY2(cell(row, 2).startsWith(QLatin1String(expected[row].kind)),
                     qPrintable(what + cell(row, 2)));
            // The strings sort like the times they stand for, so a plain text comparison checks
            // the range.
            QVERIFY2(cell(row, 3) >= worldAlarmTime(before) && cell(row, 3) <= worldAlarmTime(after),
                     qPrintable(what + cell(row, 3)));
            QCOMPARE(cell(row, 4), QStringLiteral("Lobby"));
            QCOMPARE(cell(row, 5), QLatin1String(expected[row].channel));
        }
        const QString dir = CGlobalData::instance()->getSoundDir();
        // One sound per listed alarm in order of arrival; the dropped disk error plays none.
        QCOMPARE(player.played(), (QStringList{dir + "lost.wav", dir + "outAlarm.wav", dir + "motion.wav",
                                               dir + "cover.wav"}));

        // "Motion Detect" off, applied on the settings page: the next motion alarm is dropped before
        // the list and the sound, the next video loss still passes.
        CAlarmConfigWidget config;
        config.show();
        CAlarmGlobalConfigWidget* global = config.globalConfig();
        QVERIFY(global->showBox(CAlarmGlobalConfigWidget::MotionRow)->isChecked());
        global->showBox(CAlarmGlobalConfigWidget::MotionRow)->setChecked(false);
        global->applyButton()->click();
        // The toast confirms that the change was applied before the next alarms are raised.
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Success!"));
        world.raiseAlarm(kLobbyInWorld, 2, devsim::AlarmKind::Motion);
        world.raiseAlarm(kLobbyInWorld, 5, devsim::AlarmKind::VideoLoss);
        QTRY_COMPARE_WITH_TIMEOUT(alarmModel()->rowCount(), 5, 10000);
        // The count would reach five with the motion alarm too. That the fifth row is the video
        // loss is what proves the motion alarm was dropped.
        QVERIFY2(cell(4, 2).startsWith(QStringLiteral("Video Loss")), qPrintable(cell(4, 2)));
        QCOMPARE(cell(4, 5), QStringLiteral("6"));
        QCOMPARE(page.countButton()->text(), QStringLiteral("5/5"));
        // Four sounds from before and one for the video loss; the dropped motion alarm adds none.
        QCOMPARE(player.played().size(), 5);
        QCOMPARE(player.played().last(), dir + "lost.wav");
    }

    // A stored maximum counts if it is a number of at least 1. A missing key, 0, a negative number
    // or text falls back to 30000.
    void maximumOfKeptAlarms_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("maximum");
        QTest::newRow("3") << QVariant(3) << 3;
        QTest::newRow("missing") << QVariant() << 30000;
        QTest::newRow("0") << QVariant(0) << 30000;
        QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << 30000;
        QTest::newRow("-5") << QVariant(-5) << 30000;
    }

    void maximumOfKeptAlarms()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, maximum);
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), stored);
        // The page reads the maximum when it is made, so the key has to be stored before this
        // line.
        CAlarmInfoWidget page;
        QCOMPARE(page.maxAlarmInfoNum(), maximum);
        for (int n = 0; n < 3; ++n)
            feedAlarm(Motion, n);
        QTRY_COMPARE(alarmModel()->rowCount(), 3);
        // Three alarms with a maximum of 3 are still kept: the limit is passed by the fourth, not
        // reached by the third.
        QCOMPARE(page.countButton()->text(), QStringLiteral("3/3"));
        // The alarm past the maximum empties the list and stays, as its first row.
        feedAlarm(VideoLoss, 7);
        if (maximum == 3) {
            // Waits for the new alarm's own channel, 7 shown as 8, in the first row. The row count
            // alone could not tell the old rows from the emptied list.
            QTRY_COMPARE(cell(0, 5), QStringLiteral("8"));
            QCOMPARE(alarmModel()->rowCount(), 1);
            // Numbering starts over after the list is emptied.
            QCOMPARE(cell(0, 0), QStringLiteral("1"));
            QCOMPARE(page.countButton()->text(), QStringLiteral("1/1"));
        } else {
            QTRY_COMPARE(alarmModel()->rowCount(), 4);
            QCOMPARE(page.countButton()->text(), QStringLiteral("4/4"));
        }
    }

    // Two pages share one model but each has its own maximum, so the lower one decides when the
    // shared list is emptied.
    void aLowerMaximumOnASecondInstanceEmptiesAtTheNextCount()
    {
        CAlarmInfoWidget page;
        for (int n = 0; n < 3; ++n)
            feedAlarm(Input, n);
        QTRY_COMPARE(alarmModel()->rowCount(), 3);
        CAlarmInfoWidget settingsChild;
        // Before any count, a new instance shows the rows present, whatever their flags.
        QCOMPARE(settingsChild.countButton()->text(), QStringLiteral("3/3"));
        // Three rows are listed when the limit drops to 2. Setting it does not count the rows, so
        // they stay for now.
        settingsChild.setMaxAlarmInfoNum(2);
        QCOMPARE(settingsChild.maxAlarmInfoNum(), 2);
        QCOMPARE(alarmModel()->rowCount(), 3); // nothing until the next count
        // A status change makes the pages count again. This one finds 3 rows against a maximum of
        // 2 and empties the list, which both pages then show as 0/0.
        CModelManager::instance()->onProcessSatusChanged(0, true);
        QCOMPARE(alarmModel()->rowCount(), 0);
        QCOMPARE(page.countButton()->text(), QStringLiteral("0/0"));
        QCOMPARE(settingsChild.countButton()->text(), QStringLiteral("0/0"));
        // A maximum below 1 would empty the list at every alarm: it stands for the default.
        for (int bad : {0, -4}) {
            settingsChild.setMaxAlarmInfoNum(bad);
            QCOMPARE(settingsChild.maxAlarmInfoNum(), CAlarmInfoWidget::kDefaultMaxAlarmInfoNum);
        }
        // With the default back in force, one alarm stays in the list. A maximum of 0 taken
        // literally would have emptied it again.
        feedAlarm(Input, 0);
        QTRY_COMPARE(settingsChild.countButton()->text(), QStringLiteral("1/1"));
    }

    void processingByDoubleClickAllAtOnceAndClearing()
    {
        CAlarmInfoWidget page;
        // The columns take 40 + 300 + 4 x 180 = 1060 pixels, so at 1200 the six of them are in
        // view and each click lands on its cell.
        page.resize(1200, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (int n = 0; n < 3; ++n)
            feedAlarm(Blind, n);
        QTRY_COMPARE(alarmModel()->rowCount(), 3);
        // The pointer stays good while the row exists, so the toggles must change this item in
        // place. Clearing the list removes it, and it is not used after that.
        QStandardItem* status = alarmModel()->item(1, 1);
        // Reads the item again at each call, giving text colour then background: white on red
        // while unprocessed, black on grey once processed.
        auto colours = [status] {
            return QStringList{status->foreground().color().name(), status->background().color().name()};
        };
        QCOMPARE(colours(), (QStringList{"#ffffff", "#ff0000"}));

        doubleClickCell(page.table(), 1, 1);
        QCOMPARE(status->text(), QStringLiteral("Processed"));
        QCOMPARE(colours(), (QStringList{"#000000", "#dbdde1"}));
        // The first number counts the unprocessed alarms and the second the rows, so one processed
        // alarm of three gives 2/3.
        QCOMPARE(page.countButton()->text(), QStringLiteral("2/3"));
        // A second double-click takes the mark back, and text, colours and count return together.
        doubleClickCell(page.table(), 1, 1);
        QCOMPARE(status->text(), QStringLiteral("Unprocess"));
        QCOMPARE(colours(), (QStringList{"#ffffff", "#ff0000"}));
        QCOMPARE(page.countButton()->text(), QStringLiteral("3/3"));
        // Any other column changes nothing.
        for (int column : {0, 2, 3, 4, 5})
            doubleClickCell(page.table(), 1, column);
        QCOMPARE(status->text(), QStringLiteral("Unprocess"));
        QCOMPARE(page.countButton()->text(), QStringLiteral("3/3"));

        // The count button also acts: it marks the rows processed at once and keeps them listed,
        // whereas the clear button removes them.
        page.countButton()->click();
        QCOMPARE(page.countButton()->text(), QStringLiteral("0/3"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(cell(row, 1), QStringLiteral("Processed"));
        doubleClickCell(page.table(), 2, 1);
        // A row processed by the button can still be reopened by hand, which brings the count from
        // 0/3 to 1/3.
        QCOMPARE(page.countButton()->text(), QStringLiteral("1/3"));
        page.clearButton()->click();
        QCOMPARE(page.countButton()->text(), QStringLiteral("0/0"));
        QCOMPARE(alarmModel()->rowCount(), 0);
    }

    void theFormAndItsHiddenLogNumber()
    {
        // Stored before the page is made, so the combo has a known value to start from and the
        // check below can tell whether it was overwritten.
        QVERIFY(setLogsNumType(2));
        CAlarmInfoWidget page;
        page.show();
        QCOMPARE(page.countLabel()->text(), QStringLiteral("Untreated/All"));
        QCOMPARE(page.clearButton()->text(), QStringLiteral("Clear List"));
        QCOMPARE(page.countButton()->objectName(), QStringLiteral("CommonToolButton"));
        QCOMPARE(page.clearButton()->objectName(), QStringLiteral("CommonToolButton"));
        QTableView* table = page.table();
        QCOMPARE(table->model(), alarmModel());
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        const int widths[] = {40, 300, 180, 180, 180, 180};
        for (int column = 0; column < 6; ++column)
            QCOMPARE(table->columnWidth(column), widths[column]);

        QComboBox* combo = page.logsNumberCombo();
        QCOMPARE(page.logsNumberLabel()->text(), QStringLiteral("Log Number"));
        // The page itself is shown, so a false isVisible() means the control is hidden and not
        // merely its parent.
        QVERIFY(!page.logsNumberLabel()->isVisible());
        QVERIFY(!combo->isVisible());
        QCOMPARE(combo->count(), 3);
        for (int i = 0; i < 3; ++i) {
            // The entries read 3, 6 and 9 and carry 1, 2 and 3 as data, so text and data must not
            // be mixed up.
            QCOMPARE(combo->itemText(i), QString::number(3 * (i + 1)));
            QCOMPARE(combo->itemData(i).toInt(), i + 1);
        }
        QCOMPARE(combo->currentIndex(), 2);
        // A change of the hidden combo is not stored.
        combo->setCurrentIndex(0);
        // Checked through the getter and then in the settings file itself, so neither the value in
        // use nor the one on disk may follow the combo.
        QCOMPARE(getLogsNumType(), 2);
        QCOMPARE(
            QSettings(clientSettingsPath(), QSettings::IniFormat).value("AlarmGlobal/LogsNumType").toInt(),
            2);
    }

    void thePageFactoryMakesPagesTwelveAndFourteen()
    {
        // The pages are made further down and read the maximum then, so 5 must be stored first.
        setUserKey(QStringLiteral("System/MaxAlarmInfoNum"), 5);
        registerAlarmPages();
        // The desktop alarm tip brings the alarm list, unseen, with the maximum read then.
        CFuncWidgetManager::setPageCreator(FuncWidget_DesktopTip, [](int) { return new QWidget; });
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        // The test owns the tip, while the list that came with it is reached through the manager.
        std::unique_ptr<QWidget> tip(manager->getWidget(FuncWidget_DesktopTip));
        // existingWidget() is used because asking with getWidget() could make the page and hide
        // that the tip had not brought it.
        auto* list = qobject_cast<CAlarmInfoWidget*>(manager->existingWidget(FuncWidget_AlarmInfo));
        QVERIFY(list);
        QVERIFY(list->isHidden());
        QCOMPARE(list->maxAlarmInfoNum(), 5);
        // Asking for the page later must hand back the same object, so its maximum and its rows
        // are not read into a second list.
        QCOMPARE(manager->getWidget(FuncWidget_AlarmInfo), list);

        auto* config = qobject_cast<CAlarmConfigWidget*>(manager->getWidget(FuncWidget_AlarmConfig));
        QVERIFY(config);
        QCOMPARE(config->objectName(), QStringLiteral("AlarmConfigWidget"));
        QCOMPARE(config->tabs()->count(), 1);
        QCOMPARE(config->tabs()->tabText(0), QStringLiteral("Global Config"));
        QCOMPARE(config->tabs()->widget(0), config->globalConfig());
        QCOMPARE(config->globalConfig()->objectName(), QStringLiteral("AlarmGlobal"));
        // Opening the settings page is tied to a user right; the list page has -1 in that place.
        QCOMPARE(CFuncWidgetManager::pageRight(FuncWidget_AlarmConfig), int(Pelko_UserRight_AlarmConfig));
        QCOMPARE(CFuncWidgetManager::pageRight(FuncWidget_AlarmInfo), -1);
        CFuncWidgetManager::setPageCreator(FuncWidget_DesktopTip, {});
        // The tip goes first, while the manager that made it still exists; releasing the manager
        // comes last.
        tip.reset();
        CFuncWidgetManager::releaseInstance();
    }
};

PAGE_TEST(TestAlarmList);
#include "test_alarm_list.moc"
