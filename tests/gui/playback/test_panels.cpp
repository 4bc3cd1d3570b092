// The playback page's search panels and tool panel without a device world: checked channels come
// from rows put into the shared checkable tree model, queries are read off the panels' signals.
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackToolBtnPanel.h"
#include "gui/playback/PlaybackRecords.h"
#include "gui/widgets/Choosers.h"
#include "tests/support/PageTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Drives the playback widgets directly, with no page around them, and compares the signals they
// emit, the toasts they raise and their own state with expected values. The search tests first
// fill the checkable tree, then attach spies, then trigger a search, since a panel takes its
// channels from the tree at that moment. That tree is one model shared by the whole process, so it
// is emptied before each search test. The tool panel tests need no tree: they click buttons,
// change boxes or call slots and read back tips, visibility and signal arguments.
QStandardItemModel* checkTree()
{
    return CModelManager::instance()->getModel(MODEL_CHECK_TREE);
}

// One group holding a device of that many channels, the first `checked` of them checked.
void putDevice(long id, int channels, int checked)
{
    auto* group = new QStandardItem(QStringLiteral("Site"));
    // NodeKind tells the three levels apart: 0 for the group, 1 for the device, 2 for a channel.
    group->setData(0, ModelRole::NodeKind);
    group->setData(1, ModelRole::Id);
    group->setCheckable(true);
    auto* device = new QStandardItem(QStringLiteral("device %1").arg(id));
    device->setData(1, ModelRole::NodeKind);
    device->setData(qlonglong(id), ModelRole::Id);
    device->setData(0, ModelRole::NoChannelRows);
    device->setData(1, ModelRole::Online);
    device->setCheckable(true);
    for (int c = 0; c < channels; ++c) {
        auto* channel = new QStandardItem(QStringLiteral("cam %1").arg(c + 1));
        channel->setData(2, ModelRole::NodeKind);
        // Channel ids count from 0 while the shown names count from 1, so "cam 1" has id 0.
        channel->setData(c, ModelRole::Id);
        // On a channel row this role carries the device's id, whereas the device row above holds 1
        // in it.
        channel->setData(qlonglong(id), ModelRole::Online);
        channel->setCheckable(true);
        // With 4 channels and `checked` 2, channels 0 and 1 are checked and 2 and 3 are not; 0
        // leaves them all unchecked.
        channel->setCheckState(c < checked ? Qt::Checked : Qt::Unchecked);
        device->appendRow(channel);
    }
    // appendRow passes ownership upwards, channel to device, device to group, group to model, so
    // removing the top rows deletes everything made here.
    group->appendRow(device);
    checkTree()->appendRow(group);
}

// All dates fall in March 2026, so a row reads as day and time: at(2, 10, 0, 1) is 10:00:01 on the
// 2nd.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second));
}

} // namespace

class TestPlaybackSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row as well, not just once per test function. Without
    // the emptied tree, devices put in by earlier rows would add their checked channels to the
    // next search.
    void init()
    {
        pagetest::reset();
        checkTree()->removeRows(0, checkTree()->rowCount());
    }

    // The span checks of both panels, with two channels checked.
    void spans_data()
    {
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QDateTime>("begin");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("queries");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QDateTime>("endAfter");
        const QString order = QStringLiteral("The begin time should be earlier than the end time!");
        const QString oneDay = QStringLiteral("Time mode can only search a day of record!");
        // Both panels must obey the same rules, so each case is added twice; the kind in the row's
        // name keeps the names distinct.
        for (bool device : {true, false}) {
            const char* kind = device ? "device" : "local";
            // An empty span is allowed: only a begin later than the end is refused. The 2 is one
            // query for each checked channel.
            QTest::addRow("%s begin equal to end", kind)
                << device << 0 << at(2, 10) << at(2, 10) << 2 << QString() << at(2, 10);
            // One second is the smallest step past the limit. The refusal leaves the end edit as
            // it was.
            QTest::addRow("%s begin a second after end", kind)
                << device << 0 << at(2, 10, 0, 1) << at(2, 10) << 0 << order << at(2, 10);
            QTest::addRow("%s list mode over midnight", kind)
                << device << 0 << at(2, 23) << at(3, 1) << 2 << QString() << at(3, 1);
            // The end keeps its time but moves to the begin's day, so 3 March 01:00 becomes 2
            // March 01:00. That now lies before the begin at 23:00, yet the toast expected is the
            // one about a single day, not the one about the order.
            QTest::addRow("%s time mode over midnight", kind)
                << device << 1 << at(2, 23) << at(3, 1) << 0 << oneDay << at(2, 1);
            // The widest span time mode takes: midnight to the last second of the same day.
            QTest::addRow("%s time mode within a day", kind)
                << device << 1 << at(2, 0) << at(2, 23, 59, 59) << 2 << QString() << at(2, 23, 59, 59);
        }
    }
    void spans()
    {
        QFETCH(bool, device);
        QFETCH(int, panelType);
        QFETCH(QDateTime, begin);
        QFETCH(QDateTime, end);
        QFETCH(int, queries);
        QFETCH(QString, toast);
        QFETCH(QDateTime, endAfter);
        putDevice(7, 4, 2);
        std::unique_ptr<CPlaybackSearchPanel> panel;
        // Declared after the panel, so it is destroyed first, while the object it watches still
        // exists.
        std::unique_ptr<QSignalSpy> sent;
        // The spy names the signal through the concrete class, so it is attached while the pointer
        // still has that type. After that the test works through the common base, which owns the
        // panel.
        if (device) {
            auto* p = new CPlaybackSearchDevice;
            sent = std::make_unique<QSignalSpy>(p, &CPlaybackSearchDevice::queryRecord);
            panel.reset(p);
        } else {
            auto* p = new CPlaybackSearchLocal;
            sent = std::make_unique<QSignalSpy>(p, &CPlaybackSearchLocal::queryRecord);
            panel.reset(p);
        }
        // The mode is set before the dates because switching to 1 moves the end to the begin's
        // day. Done after them, it would already have changed the midnight case before the search
        // was clicked.
        panel->onChangeRecordPannelType(panelType);
        panel->beginEdit()->setDateTime(begin);
        panel->endEdit()->setDateTime(end);
        panel->searchButton()->click();
        QCOMPARE(sent->size(), queries);
        QCOMPARE(pagetest::toasts().last(), toast);
        QCOMPARE(panel->endEdit()->dateTime(), endAfter);
        // The index doubles as the expected channel: queries come in tree order, channel 0 and
        // then 1. For a refused span the loop does not run, and the size check above has already
        // covered it.
        for (int n = 0; n < sent->size(); ++n) {
            QCOMPARE(sent->at(n).at(0).toLongLong(), 7LL);
            QCOMPARE(sent->at(n).at(1).toInt(), n);
            QCOMPARE(sent->at(n).at(2).toDateTime(), begin);
            QCOMPARE(sent->at(n).at(3).toDateTime(), end);
        }
    }

    // The limit is all or nothing: with 33 channels checked no query goes out, rather than the
    // first 32.
    void deviceSearchSendsAtMost32Channels_data()
    {
        QTest::addColumn<int>("checked");
        QTest::addColumn<int>("queries");
        QTest::addColumn<QString>("toast");
        QTest::newRow("32") << 32 << 32 << QString();
        QTest::newRow("33")
            << 33 << 0
            << QStringLiteral("the selected channel is too much, the selected channel cann't more the 32");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("Select Some Channels Please!");
    }
    void deviceSearchSendsAtMost32Channels()
    {
        QFETCH(int, checked);
        QFETCH(int, queries);
        QFETCH(QString, toast);
        // With 40 channels in the device, even the 33 row leaves some unchecked, so the count must
        // come from the check states and not from the number of rows.
        putDevice(9, 40, checked);
        CPlaybackSearchDevice panel;
        QSignalSpy sent(&panel, &CPlaybackSearchDevice::queryRecord);
        QSignalSpy prepared(&panel, &CPlaybackSearchDevice::preSearchRecord);
        QSignalSpy opened(&panel, &CPlaybackSearchDevice::noticeHasSelectedChannels);
        panel.typeBox()->setCurrentIndex(panel.typeBox()->findData(4));
        // Attached after the type was chosen, so that only what the search itself emits is
        // counted.
        QSignalSpy types(&panel, &CPlaybackSearchDevice::recordTypeSearch);
        panel.onSearch();
        // The views are emptied and the windows stopped whatever the channels.
        QCOMPARE(prepared.size(), 1);
        // The record type is announced even when the search is then refused for its channels.
        QCOMPARE(types.size(), 1);
        QCOMPARE(types.at(0).at(0).toInt(), 4);
        QCOMPARE(sent.size(), queries);
        QCOMPARE(pagetest::toasts().last(), toast);
        // Emitted once per accepted search, however many channels it covers.
        QCOMPARE(opened.size(), queries > 0 ? 1 : 0);
        // Arguments 4 and 5 are the record type and the search number; a new panel's first search
        // has number 0.
        for (const QList<QVariant>& query : sent) {
            QCOMPARE(query.at(4).toInt(), 4);
            QCOMPARE(query.at(5).toInt(), 0);
        }
    }

    void searchNumbersRunZeroToNine()
    {
        // One checked channel makes each accepted search exactly one query, so the list of queries
        // is also the list of searches.
        putDevice(5, 2, 1);
        CPlaybackSearchDevice panel;
        QSignalSpy sent(&panel, &CPlaybackSearchDevice::queryRecord);
        QList<int> numbers;
        for (int n = 0; n < 11; ++n)
            panel.onSearch();
        for (const QList<QVariant>& query : sent)
            numbers << query.at(5).toInt();
        QCOMPARE(numbers, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
        // A search refused for its channels still takes its number; the next stays within 0 to 9.
        for (int n = 0; n < 9; ++n)
            panel.onSearch(); // 1 .. 9
        sent.clear();
        checkTree()->removeRows(0, checkTree()->rowCount());
        panel.onSearch(); // 0, refused
        QCOMPARE(sent.size(), 0);
        putDevice(5, 2, 1);
        panel.onSearch();
        panel.onSearch();
        QCOMPARE(sent.size(), 2);
        // The refused search used up 0, so this one has 1. Had the refusal not counted, 0 would
        // appear here.
        QCOMPARE(sent.at(0).at(5).toInt(), 1);
        QCOMPARE(sent.at(1).at(5).toInt(), 2);
    }

    void aRunningDownloadRefusesADeviceSearch()
    {
        putDevice(5, 2, 2);
        CPlaybackSearchDevice panel;
        // The panel asks by emitting a signal with a bool reference, and the slot answers by
        // writing to it. This works because sender and receiver share a thread, so the slot runs
        // before the emit returns.
        connect(&panel, &CPlaybackSearchDevice::isDownloading, this, [](bool& busy) { busy = true; });
        QSignalSpy prepared(&panel, &CPlaybackSearchDevice::preSearchRecord);
        QSignalSpy sent(&panel, &CPlaybackSearchDevice::queryRecord);
        panel.onSearch();
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Some record is downloading, please wait"));
        // This refusal comes before anything is touched: the views are not emptied, and no search
        // number is taken, unlike a refusal for the channels. The number stays at its starting -1,
        // one before the first 0.
        QCOMPARE(prepared.size(), 0);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(panel.searchNo(), -1);
    }

    void localSearchWithNothingCheckedStillEmptiesTheViews()
    {
        putDevice(5, 2, 0);
        CPlaybackSearchLocal panel;
        QSignalSpy prepared(&panel, &CPlaybackSearchLocal::preSearchRecord);
        QSignalSpy sent(&panel, &CPlaybackSearchLocal::queryRecord);
        QSignalSpy opened(&panel, &CPlaybackSearchLocal::noticeHasSelectedChannels);
        panel.searchButton()->click();
        QCOMPARE(prepared.size(), 1);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(opened.size(), 0);
        // Comparing the whole list also proves that no second toast was raised.
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Select Some Channels Please!")});
    }

    void panelsAtConstruction()
    {
        CPlaybackSearchDevice device;
        CPlaybackSearchLocal local;
        QCOMPARE(device.objectName(), QStringLiteral("PlaybackSearchDevice"));
        QCOMPARE(local.objectName(), QStringLiteral("PlaybackSearchLocal"));
        QCOMPARE(device.deviceTree()->treeMode(), 1);
        QCOMPARE(local.deviceTree()->treeMode(), 2);
        // The casts give both entries the same pointer type, which the braced list needs for its
        // element type to be deduced.
        for (CPlaybackSearchPanel* panel :
             {static_cast<CPlaybackSearchPanel*>(&device), static_cast<CPlaybackSearchPanel*>(&local)}) {
            QComboBox* types = panel->typeBox();
            QCOMPARE(types->count(), 5);
            const QStringList texts = {"All", "IOAlarm", "MotionAlarm", "Regular", "Manual"};
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(types->itemText(i), texts.at(i));
                // Position and stored value agree for all five types, so a search for type 4 is
                // one for "Manual".
                QCOMPARE(types->itemData(i).toInt(), i);
            }
            QCOMPARE(types->currentIndex(), 0);
            QCOMPARE(panel->beginEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
            QCOMPARE(panel->endEdit()->dateTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
            // Switching to the time view puts the end on the begin's day.
            panel->beginEdit()->setDateTime(at(4, 8));
            panel->endEdit()->setDateTime(at(6, 9));
            panel->onChangeRecordPannelType(1);
            // Only the date moves: 6 March 09:00 becomes 4 March 09:00.
            QCOMPARE(panel->endEdit()->dateTime(), at(4, 9));
            QCOMPARE(panel->panelType(), 1);
        }
    }
};
PAGE_TEST(TestPlaybackSearch);

class TestPlaybackToolPanel : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    // The split box offers 1, 4 and 9 windows at indexes 0 to 2, and full screen at 3. Full screen
    // is reported by its own signal and is not remembered as a split.
    void splitsAndFullScreen()
    {
        CPlaybackToolBtnPanel panel;
        QCOMPARE(panel.splitBox()->currentIndex(), 1);
        QCOMPARE(panel.wndModeIndex(), 1);
        QSignalSpy splits(&panel, &CPlaybackToolBtnPanel::changeWindowMode);
        QSignalSpy full(&panel, &CPlaybackToolBtnPanel::emitMaximizeWindow);
        // The box starts at 1 and each value differs from the one before, because a combo box
        // emits nothing when its index is set to what it already is.
        for (int index : {0, 2, 1})
            panel.splitBox()->setCurrentIndex(index);
        QCOMPARE(splits.size(), 3);
        QCOMPARE(splits.at(0).at(0).toInt(), 1);
        QCOMPARE(splits.at(1).at(0).toInt(), 9);
        QCOMPARE(splits.at(2).at(0).toInt(), 4);
        // A split other than the initial one is chosen first, so that the return from full screen
        // can't pass merely by falling back to the default.
        panel.splitBox()->setCurrentIndex(0);
        splits.clear();
        panel.splitBox()->setCurrentIndex(3);
        QCOMPARE(full.size(), 1);
        QCOMPARE(full.at(0).at(0).toBool(), true);
        QCOMPARE(splits.size(), 0);
        // The panel still reports the split in use before, not the box's index 3; the return below
        // relies on it.
        QCOMPARE(panel.wndModeIndex(), 0);
        // Leaving full screen brings back the split used before.
        panel.onSetWndModeNum();
        QCOMPARE(panel.splitBox()->currentIndex(), 0);
        QCOMPARE(splits.size(), 1);
        QCOMPARE(splits.at(0).at(0).toInt(), 1);
        // Indexes outside the box's four entries, on either side, are ignored: neither signal
        // fires again.
        panel.onWndModeChanged(4);
        panel.onWndModeChanged(-1);
        QCOMPARE(splits.size(), 1);
        QCOMPARE(full.size(), 1);
    }

    void speedMarks_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QString>("slow");
        QTest::addColumn<QString>("fast");
        // A mark is the ratio to 1024: 128 is 1024 / 8, so "X1/8", and 8192 is 8 times 1024, so
        // "X8".
        QTest::newRow("128") << 128 << "Slow X1/8"
                             << "Fast";
        QTest::newRow("256") << 256 << "Slow X1/4"
                             << "Fast";
        QTest::newRow("512") << 512 << "Slow X1/2"
                             << "Fast";
        QTest::newRow("1024") << 1024 << "Slow"
                              << "Fast";
        QTest::newRow("2048") << 2048 << "Slow"
                              << "Fast X2";
        QTest::newRow("4096") << 4096 << "Slow"
                              << "Fast X4";
        QTest::newRow("8192") << 8192 << "Slow"
                              << "Fast X8";
        // A speed that is no listed step gets no mark, and is not rounded to its neighbours 2048
        // or 4096.
        QTest::newRow("3000") << 3000 << "Slow"
                              << "Fast";
    }
    void speedMarks()
    {
        QFETCH(int, speed);
        QFETCH(QString, slow);
        QFETCH(QString, fast);
        CPlaybackToolBtnPanel panel;
        // A mark left by an earlier speed goes.
        panel.onSlowedSpeed(128);
        panel.onFastedSpeed(8192);
        // Both slots get the same speed, and each must mark only its own side: 2048 gives "Fast
        // X2" and leaves "Slow" plain.
        panel.onSlowedSpeed(speed);
        panel.onFastedSpeed(speed);
        QCOMPARE(panel.button(CPlaybackToolBtnPanel::SlowButton)->toolTip(), slow);
        QCOMPARE(panel.button(CPlaybackToolBtnPanel::FastButton)->toolTip(), fast);
    }

    void buttonsAndStates()
    {
        CPlaybackToolBtnPanel panel;
        const QStringList tips = {"Open File", "Slow", "Play", "Fast", "Stop"};
        // The button ids run from 0 to 4 in the order of the tips, so the id serves as index into
        // the list.
        for (int id = 0; id < 5; ++id) {
            QToolButton* button = panel.button(id);
            QCOMPARE(button->toolTip(), tips.at(id));
            QCOMPARE(button->size(), QSize(48, 48));
            QVERIFY(!button->icon().isNull());
        }
        QToolButton* play = panel.button(CPlaybackToolBtnPanel::PlayButton);
        QVERIFY(play->isCheckable() && play->isChecked());
        QSignalSpy slow(&panel, &CPlaybackToolBtnPanel::slow);
        QSignalSpy playOrPause(&panel, &CPlaybackToolBtnPanel::playOrPause);
        QSignalSpy fast(&panel, &CPlaybackToolBtnPanel::fast);
        QSignalSpy stop(&panel, &CPlaybackToolBtnPanel::stop);
        panel.button(CPlaybackToolBtnPanel::SlowButton)->click();
        play->click();
        panel.button(CPlaybackToolBtnPanel::FastButton)->click();
        panel.button(CPlaybackToolBtnPanel::StopButton)->click();
        QCOMPARE(QList<qsizetype>({slow.size(), playOrPause.size(), fast.size(), stop.size()}),
                 QList<qsizetype>({1, 1, 1, 1}));
        // The test emits the panel's own signals, as an outside object would. True means paused,
        // so the button offers "Play" and is unchecked; false gives "Pause", checked.
        emit panel.emitChangedPausedStyle(true);
        QCOMPARE(play->toolTip(), QStringLiteral("Play"));
        QVERIFY(!play->isChecked());
        emit panel.emitChangedPausedStyle(false);
        QCOMPARE(play->toolTip(), QStringLiteral("Pause"));
        QVERIFY(play->isChecked());
        // Here true enables the stop button and false disables it.
        emit panel.emitChangedStopedStyle(false);
        QVERIFY(!panel.button(CPlaybackToolBtnPanel::StopButton)->isEnabled());
        emit panel.emitChangedStopedStyle(true);
        QVERIFY(panel.button(CPlaybackToolBtnPanel::StopButton)->isEnabled());
    }

    void viewBoxShowsSyncPlayInTimeMode()
    {
        CPlaybackToolBtnPanel panel;
        // The panel is never shown, so isVisible() would be false throughout; isVisibleTo() tells
        // whether the child would show along with its parent.
        QVERIFY(!panel.syncPlayBox()->isVisibleTo(&panel));
        QVERIFY(!panel.spacerLabel()->isVisibleTo(&panel));
        QSignalSpy types(&panel, &CPlaybackToolBtnPanel::emitChangeRecordPanelType);
        QSignalSpy sync(&panel, &CPlaybackToolBtnPanel::changeSynPlayState);
        panel.viewBox()->setCurrentIndex(1);
        QVERIFY(panel.syncPlayBox()->isVisibleTo(&panel));
        QVERIFY(panel.spacerLabel()->isVisibleTo(&panel));
        panel.syncPlayBox()->setChecked(true);
        QCOMPARE(sync.size(), 1);
        QCOMPARE(sync.at(0).at(0).toInt(), int(Qt::Checked));
        panel.viewBox()->setCurrentIndex(0);
        QVERIFY(!panel.syncPlayBox()->isVisibleTo(&panel));
        QVERIFY(!panel.spacerLabel()->isVisibleTo(&panel));
        QCOMPARE(types.size(), 2);
        QCOMPARE(types.at(0).at(0).toInt(), 1);
        QCOMPARE(types.at(1).at(0).toInt(), 0);
    }

    void openFileChecksThePathsLength_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("played");
        const QString e = QString(QChar(0x00e9)); // two bytes in the 8-bit form
        // The limit is 108 bytes: 1 for the slash, 103 letters and 4 for ".avi" just fit, and one
        // letter more is refused.
        QTest::newRow("108 characters")
            << QStringLiteral("/") + QString(103, QLatin1Char('a')) + ".avi" << true;
        QTest::newRow("109 characters")
            << QStringLiteral("/") + QString(104, QLatin1Char('a')) + ".avi" << false;
        // Bytes count, not characters: 1 + 55 * 2 + 4 = 115 is too long although the path has only
        // 60 characters. The next row has 1 + 50 * 2 + 4 = 105 and passes.
        QTest::newRow("60 two-byte characters") << QStringLiteral("/") + e.repeated(55) + ".avi" << false;
        QTest::newRow("55 two-byte characters") << QStringLiteral("/") + e.repeated(50) + ".avi" << true;
        // A cancelled chooser gives an empty path, which must neither play nor raise the toast
        // about length.
        QTest::newRow("cancelled") << QString() << false;
    }
    void openFileChecksThePathsLength()
    {
        QFETCH(QString, path);
        QFETCH(bool, played);
        QString filter;
        // The hook just notes the filter and passes the request on, so the prepared answer and the
        // recorded captions and directories still work.
        kit::setChooserHook([&filter](const kit::ChooserRequest& request) {
            filter = request.filter;
            return pagetest::chooser().take(request);
        });
        pagetest::chooser().answer(path);
        CPlaybackToolBtnPanel panel;
        QSignalSpy plays(&panel, &CPlaybackToolBtnPanel::emitPlayLocalFile);
        panel.button(CPlaybackToolBtnPanel::OpenFileButton)->click();
        QCOMPARE(pagetest::chooser().asked(), 1);
        QCOMPARE(pagetest::chooser().captions().at(0), QStringLiteral("Open File"));
        QCOMPARE(pagetest::chooser().directories().at(0), QDir::currentPath());
        QCOMPARE(filter, QStringLiteral("Record File (*.h264 *.avi)"));
        QCOMPARE(plays.size(), played ? 1 : 0);
        if (played)
            QCOMPARE(plays.at(0).at(0).toString(), path);
        // Separates a path refused for its length from a cancelled choice; both play nothing, but
        // only the first is told to the user.
        const bool refused = !played && !path.isEmpty();
        QCOMPARE(pagetest::toasts().all(),
                 refused ? QStringList{QStringLiteral("Open file failed, the record file path was too long")}
                         : QStringList());
    }

    // The record that plays a file of this PC holds its path whole, or cut short of the field's end.
    void theLocalFileRecord()
    {
        const QString path = QStringLiteral("/rec/") + QString(99, QLatin1Char('a')) + ".avi";
        const Pelko_RecordInfo record = playback::localFileRecord(path);
        QCOMPARE(record.Source, 0);
        // For a local file this field holds the length of the path, 5 + 99 + 4 = 108, not the size
        // of the file's contents.
        QCOMPARE(record.FileSize, 108);
        QCOMPARE(QString::fromLocal8Bit(record.FileName), path);
        const Pelko_RecordInfo cut = playback::localFileRecord(QString(300, QChar(0x00e9)));
        // qstrnlen returns the full field size when it finds no terminator, so one less proves
        // that the last byte is kept for the zero.
        QCOMPARE(qstrnlen(cut.FileName, sizeof cut.FileName), sizeof cut.FileName - 1);
        QCOMPARE(cut.EndTime, 0);
    }

    void theDateWidgetHoldsADateEditor()
    {
        CPlaybacktoolDate date;
        // findChildren searches at every depth, so the editor may be nested, but there must be
        // exactly one.
        QCOMPARE(date.findChildren<QDateEdit*>().size(), 1);
        QVERIFY(date.layout() != nullptr);
    }
};
PAGE_TEST(TestPlaybackToolPanel);

#include "test_panels.moc"
