// The playback page on the demo world through the real library, logged in with Lobby NVR online:
// device searches, list and time-line playback in the page's windows, the slider, the speed marks,
// a local file, the page factory, the user right, full screen, and the play button under a user's clicks.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "gui/playback/CPlaybackSearch.h"
#include "gui/playback/CPlaybackToolBtnPanel.h"
#include "gui/playback/CPlaybackWidget.h"
#include "gui/playback/CTimePanel.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/playback/WorldDeviceOnline.h"
#include "tests/support/DesktopInput.h"
#include "tests/support/OwnDesktop.h"
#include "tests/support/PageTest.h"

#include <QAtomicInt>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPalette>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

constexpr int kLobbyInWorld = 1;

long lobby()
{
    return pagetest::device(QStringLiteral("Lobby NVR"));
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

int status(int window)
{
    return CGlobalLogic::instance()->getPlaybackStatus(window);
}

bool pictureIn(int window)
{
    int width = 0, height = 0;
    return Pelko_Client_GetVideoSize(window, &width, &height) == 1 && width > 0;
}

CPlaybackWidget* page()
{
    return qobject_cast<CPlaybackWidget*>(CFuncWidgetManager::instance()->getWidget(FuncWidget_Playback));
}

// Checks exactly these channels of Lobby NVR in the checkable tree.
void checkLobbyChannels(const QList<int>& channels)
{
    QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_CHECK_TREE);
    for (int g = 0; g < model->rowCount(); ++g) {
        QStandardItem* group = model->item(g);
        group->setCheckState(Qt::Unchecked);
        for (int d = 0; d < group->rowCount(); ++d) {
            QStandardItem* device = group->child(d);
            device->setCheckState(Qt::Unchecked);
            const bool isLobby = device->data(ModelRole::Id).toLongLong() == lobby();
            for (int c = 0; c < device->rowCount(); ++c)
                device->child(c)->setCheckState(isLobby && channels.contains(c) ? Qt::Checked
                                                                                : Qt::Unchecked);
        }
    }
}

int worldHits(const QList<int>& channels, qint64 begin, qint64 end)
{
    int count = 0;
    for (int channel : channels) {
        for (const devsim::Recording& r : devsim::World::instance().recordings(kLobbyInWorld, channel))
            count += r.overlaps(begin, end) ? 1 : 0;
    }
    return count;
}

// Starts a device search of the Lobby channels over the span through the page's device panel; the
// world's hits it is to list.
int startDeviceSearch(const QList<int>& channels, qint64 begin, qint64 end)
{
    CPlaybackWidget* p = page();
    checkLobbyChannels(channels);
    p->searchTabs()->setCurrentIndex(1);
    CPlaybackSearchDevice* panel = p->deviceSearch();
    panel->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(begin));
    panel->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(end));
    panel->searchButton()->click();
    return worldHits(channels, begin, end);
}

// A device search of the Lobby channels over the span, through the page's device panel; false when
// the list does not show the world's hits. The span lies within the world's recordings.
bool searchDevice(const QList<int>& channels, qint64 begin, qint64 end)
{
    CPlaybackWidget* p = page();
    const int expected = startDeviceSearch(channels, begin, end);
    const bool ok =
        expected > 0 &&
        pagetest::waitUntil([&] { return p->recordList()->model()->rowCount() == expected; }, 15000);
    if (!ok)
        qWarning("expected %d rows, %d listed", expected, p->recordList()->model()->rowCount());
    return ok;
}

// The first listed row of the channel and record type.
int rowOf(int channel, int type)
{
    QStandardItemModel* model = page()->recordList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        if (item->data(RecordChannelRole).toInt() == channel && item->data(RecordTypeRole).toInt() == type)
            return row;
    }
    return -1;
}

bool lobbyOnline()
{
    return playbacktest::online(lobby());
}

// A double click with the mouse on the row of the list.
bool doubleClickWithMouse(int row)
{
    QTableView* table = page()->recordList()->tableView();
    if (row < 0 || !table->isVisible())
        return false;
    // The list is a few rows high: the row is scrolled to first.
    const QModelIndex index = page()->recordList()->model()->index(row, 0);
    table->scrollTo(index);
    const QRect cell = table->visualRect(index);
    if (!cell.isValid() || !table->viewport()->rect().contains(cell.center()))
        return false;
    // What a person's double click sends: press, release, double click, release.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    return true;
}

bool doubleClick(int row)
{
    if (row < 0)
        return false;
    page()->recordList()->onDoubleClickedRow(page()->recordList()->model()->index(row, 0));
    return true;
}

bool windowShowsPlaying(int index)
{
    CVideoWnd* grid = page()->displayWidget()->grid();
    CVideoWidget* cell = grid->widgetByWnd(grid->wndAt(index));
    return cell && cell->isPlaying();
}

bool stopAll()
{
    for (int window = 256; window < 320; ++window) {
        if (status(window) != 0)
            CGlobalLogic::instance()->stopPlayback(window);
    }
    return pagetest::waitUntil(
        [] {
            for (int window = 256; window < 320; ++window) {
                if (status(window) != 0)
                    return false;
            }
            return devsim::World::instance().stats(kLobbyInWorld).playbacks == 0;
        },
        15000);
}

// Each test starts with the page shown (the fixture closes what a test left open).
void openPage()
{
    pagetest::reset();
    CPlaybackWidget::registerPage();
    CPlaybackWidget* p = page();
    p->resize(1280, 860);
    p->show();
}

// The play button's tool tip for the window (counted from 1 as the grid shows them).
QString tipFor(const char* action, int window)
{
    return QStringLiteral("%1 (window %2)").arg(QLatin1String(action)).arg(window - 255);
}

// The position reports of a window from now on.
struct Positions
{
    explicit Positions(long window)
    {
        clock.start();
        QObject::connect(CGlobalLogic::instance(), &CGlobalLogic::playbackTimePos, &receiver,
                         [this, window](long w, long position, long time) {
                             if (w != window)
                                 return;
                             values << position;
                             times << time;
                             arrivals << clock.elapsed();
                         });
    }
    QObject receiver;
    QList<long> values;
    QList<long> times;
    QList<qint64> arrivals; // ms since the watch began
    QElapsedTimer clock;
};

} // namespace

class TestPlaybackPageList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(lobby() > 0); }
    void init() { openPage(); }

    void aDeviceSearchListsTheCheckedChannelsHits()
    {
        QVERIFY(searchDevice({0, 1}, now() - 6 * 3600, now()));
        QStandardItemModel* model = page()->recordList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(QList<int>({0, 1}).contains(model->item(row)->data(RecordChannelRole).toInt()));
        QVERIFY(rowOf(0, 3) >= 0 && rowOf(1, 3) >= 0);
        // The record panel opened by itself, with the list in it.
        QVERIFY(page()->recordPanelToggle()->isChecked());
        QVERIFY(page()->recordList()->isVisible());
        QCOMPARE(page()->currentView(), static_cast<CPlaybackRecordBase*>(page()->recordList()));
    }

    void listPlaybackGoesToTheCurrentWindowThenTheNext()
    {
        CPlaybackWidget* p = page();
        QCOMPARE(p->currentWnd(), 256);
        pagetest::GuiThreadSpy reports(CGlobalLogic::instance(), &CGlobalLogic::playbackStoped);
        QVERIFY(doubleClick(rowOf(0, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1 && pictureIn(256); }, 15000));
        // The start report marks the window that plays, with its device and channel, and no other.
        QVERIFY(pagetest::waitUntil([&] { return reports.size() > 0 && windowShowsPlaying(0); }));
        QCOMPARE(reports.at(0).at(0).toBool(), false);
        QCOMPARE(long(p->displayWidget()->getWindowTag(0)), lobby());
        QCOMPARE(p->currentWnd(), 257);
        QVERIFY(!windowShowsPlaying(1));
        QCOMPARE(p->recordTime()->rowRecords(0).size(), 1);

        // The slider follows the playing window once it is current again.
        p->onActiveWnd(0);
        Positions positions(256);
        QVERIFY(pagetest::waitUntil([&] { return positions.values.size() >= 4; }, 10000));
        QVERIFY(positions.values.last() > 0);
        QCOMPARE(long(p->slider()->value()), positions.values.last());
        // A figure, not a check: how often the library reports.
        qInfo("position reports every %lld ms",
              (positions.arrivals.last() - positions.arrivals.first()) / (positions.arrivals.size() - 1));
        p->onActiveWnd(1);

        QVERIFY(doubleClick(rowOf(1, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(257) == 1; }, 15000));
        QVERIFY(pagetest::waitUntil([] { return windowShowsPlaying(1); }));
        QCOMPARE(long(p->displayWidget()->getWindowTag(1)), lobby() | 1L << 24);
        QCOMPARE(p->currentWnd(), 258);

        // A channel a shown window plays is refused.
        QVERIFY(doubleClick(rowOf(0, 3)));
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("Device Lobby NVR channel 1 is playing, close this channel first please"));
        QCOMPARE(status(258), 0);
        QCOMPARE(p->currentWnd(), 258);
    }

    void aClickOnTheSliderSeeksToItsPlace()
    {
        CPlaybackWidget* p = page();
        QCOMPARE(status(256), 1);
        p->onActiveWnd(0);
        QSlider* slider = p->slider();
        Positions positions(256);
        QVERIFY(pagetest::waitUntil([&] { return !positions.values.isEmpty(); }, 10000));
        QVERIFY(positions.values.last() < 800);
        const int x = slider->width() * 9 / 10;
        const int expected = int(double(x) / slider->width() * 1000);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
        QCOMPARE(slider->value(), expected);
        positions.values.clear();
        QVERIFY(pagetest::waitUntil(
            [&] { return !positions.values.isEmpty() && positions.values.last() >= 850; }, 10000));
    }

    void positionMinusOneResetsThatWindowAndTheSlider()
    {
        CPlaybackWidget* p = page();
        p->onActiveWnd(3);
        p->slider()->setValue(400);
        QVERIFY(windowShowsPlaying(1));
        // A report of another window moves the time line's cursor, not the slider.
        p->onPlayTimeChanged(257, 700, long(now()));
        QCOMPARE(p->slider()->value(), 400);
        QSignalSpy stopped(p->toolPanel(), &CPlaybackToolBtnPanel::emitChangedStopedStyle);
        p->onPlayTimeChanged(257, -1, 0);
        QVERIFY(!windowShowsPlaying(1));
        QCOMPARE(p->displayWidget()->getWindowTag(1), 0);
        QVERIFY(windowShowsPlaying(0));
        QCOMPARE(p->slider()->value(), 0);
        QCOMPARE(stopped.size(), 1);
    }

    void aNewSearchStopsTheWindowsAndEmptiesTheViewsFirst()
    {
        CPlaybackWidget* p = page();
        // Windows past the four shown play too.
        QVERIFY(CGlobalLogic::instance()->playbackByFile(264, {p->recordList()->recordFromItem(rowOf(1, 3))},
                                                         QDateTime()) > 0);
        QVERIFY(pagetest::waitUntil([] { return status(264) == 1; }, 15000));
        QVERIFY(p->recordList()->model()->rowCount() > 0);
        int rowsAtFirstQuery = -1;
        QList<int> statesAtFirstQuery;
        QObject receiver;
        connect(p->deviceSearch(), &CPlaybackSearchDevice::queryRecord, &receiver, [&] {
            if (rowsAtFirstQuery >= 0)
                return;
            rowsAtFirstQuery = p->recordList()->model()->rowCount() + p->recordTime()->lastRow() + 1;
            for (int window = 256; window <= 264; ++window)
                statesAtFirstQuery << status(window);
        });
        QVERIFY(searchDevice({2}, now() - 6 * 3600, now()));
        QCOMPARE(rowsAtFirstQuery, 0);
        QCOMPARE(statesAtFirstQuery, QList<int>(9, 0));
        QVERIFY(stopAll());
    }

    // The device goes away under a playback: the window closes with a message, and once the
    // device is back the same row plays again.
    void aPlaybackWhoseDeviceGoesAwayEnds()
    {
        CPlaybackWidget* p = page();
        QVERIFY(stopAll());
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        p->onActiveWnd(0);
        const int row = rowOf(0, 3);
        QVERIFY(doubleClickWithMouse(row));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1 && windowShowsPlaying(0); }, 15000));
        QCOMPARE(p->currentWnd(), 257);

        const playbacktest::BackOnline back(kLobbyInWorld, lobby());
        devsim::World::instance().setOnline(kLobbyInWorld, false);
        QVERIFY(pagetest::waitUntil([] { return status(256) == 0 && !windowShowsPlaying(0); }, 15000));
        QVERIFY(pagetest::toasts().contains(
            QStringLiteral("Device Lobby NVR is offline, its playback has stopped")));

        // Its lost login has ended before it comes back.
        QVERIFY(pagetest::waitUntil([] { return !lobbyOnline(); }, 15000));
        devsim::World::instance().setOnline(kLobbyInWorld, true);
        QVERIFY(pagetest::waitUntil(lobbyOnline, 30000));
        pagetest::toasts().clear();
        QVERIFY(doubleClickWithMouse(row));
        QVERIFY(pagetest::waitUntil([] { return status(257) == 1 && pictureIn(257); }, 15000));
        QVERIFY(pagetest::waitUntil([] { return windowShowsPlaying(1); }));
        QCOMPARE(pagetest::toasts().all(), QStringList());
        QVERIFY(stopAll());
    }

    // Every playback window is bound to the library at once, also those not shown.
    void theLastPlaybackWindowPlaysUnshown()
    {
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        const Pelko_RecordInfo record = page()->recordList()->recordFromItem(rowOf(0, 3));
        QVERIFY(CGlobalLogic::instance()->playbackByFile(319, {record}, QDateTime()) > 0);
        QVERIFY(pagetest::waitUntil([] { return status(319) == 1 && pictureIn(319); }, 15000));
        QVERIFY(stopAll());
    }
};
PAGE_TEST(TestPlaybackPageList);

class TestPlaybackPageTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(lobby() > 0); }
    void init() { openPage(); }

    void timeModeHidesTheSlider()
    {
        CPlaybackWidget* p = page();
        p->recordPanelToggle()->setChecked(true);
        p->toolPanel()->viewBox()->setCurrentIndex(1);
        QVERIFY(!p->slider()->isVisible());
        QVERIFY(p->recordTime()->isVisible());
        QVERIFY(!p->recordList()->isVisible());
        QCOMPARE(p->currentView(), static_cast<CPlaybackRecordBase*>(p->recordTime()));
        QCOMPARE(p->deviceSearch()->panelType(), 1);
        QCOMPARE(p->localSearch()->panelType(), 1);
        p->slider()->setValue(10);
        p->onPlayTimeChanged(256, 500, long(now()));
        QCOMPARE(p->slider()->value(), 10);
    }

    void aRowClickPlaysThatChannelFromTheClickedTime()
    {
        CPlaybackWidget* p = page();
        // The day of the world's last recordings, whole.
        const QDate day = QDateTime::fromSecsSinceEpoch(now() - 3600).date();
        const qint64 begin = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
        const qint64 end = QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch();
        // The day's ends may cut recordings the world is still making: the rows, not a count.
        checkLobbyChannels({0, 1});
        p->searchTabs()->setCurrentIndex(1);
        p->deviceSearch()->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(begin));
        p->deviceSearch()->endEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(end));
        p->deviceSearch()->searchButton()->click();
        QVERIFY(pagetest::waitUntil([&] { return p->recordTime()->lastRow() == 1; }));
        QVERIFY(pagetest::waitUntil([&] { return p->recordList()->model()->rowCount() > 2; }));
        const QList<Pelko_RecordInfo> row1 = p->recordTime()->rowRecords(1);
        // A minute into the row's first recording that lasts past it. A row keeps one recording per
        // begin second, so the day's first may be a 30-second motion clip that took the place of
        // the regular file beginning with it.
        const auto longer = std::find_if(row1.begin(), row1.end(), [](const Pelko_RecordInfo& r) {
            return r.EndTime - r.BeginTime > 120;
        });
        QVERIFY(longer != row1.end());
        const QDateTime at = QDateTime::fromSecsSinceEpoch(longer->BeginTime + 60);
        Positions positions(257);
        emit p->recordTime()->timePanel()->currentTimeChanged(1, at);
        QVERIFY(pagetest::waitUntil([] { return status(257) == 1 && pictureIn(257); }, 15000));
        QCOMPARE(status(256), 0);
        QVERIFY(pagetest::waitUntil([&] { return !positions.times.isEmpty(); }, 10000));
        const long from = long(at.toSecsSinceEpoch());
        QVERIFY2(positions.times.first() >= from - 2 && positions.times.first() <= from + 10,
                 qPrintable(QStringLiteral("%1 against %2").arg(positions.times.first()).arg(from)));
        QVERIFY(stopAll());
    }

    void syncPlayStartsEveryRow()
    {
        CPlaybackWidget* p = page();
        QVERIFY(p->toolPanel()->syncPlayBox()->isVisible());
        p->toolPanel()->syncPlayBox()->setChecked(true);
        QCOMPARE(p->recordTime()->lastRow(), 1);
        p->onActiveWnd(0);
        p->toolPanel()->button(CPlaybackToolBtnPanel::PlayButton)->click();
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1 && status(257) == 1; }, 15000));
        p->toolPanel()->syncPlayBox()->setChecked(false);
        QVERIFY(stopAll());
        p->toolPanel()->viewBox()->setCurrentIndex(0);
        QVERIFY(p->slider()->isVisible());
    }
};
PAGE_TEST(TestPlaybackPageTime);

class TestPlaybackPageLocalFile : public QObject
{
    Q_OBJECT

private:
    QString m_clip;

private slots:
    void initTestCase()
    {
        QVERIFY(lobby() > 0);
        m_clip = QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + QStringLiteral("/clip.h264");
        QVERIFY(
            QFile::copy(QStringLiteral(PELKO_SOURCE_DIR "/platform/devsim/clips/main-704x576.h264"), m_clip));
    }
    void init() { openPage(); }

    void aFastLocalFileShowsItsSpeedWhenActivatedAgain()
    {
        CPlaybackWidget* p = page();
        CPlaybackToolBtnPanel* tools = p->toolPanel();
        p->onActiveWnd(2);
        pagetest::chooser().answer(m_clip);
        tools->button(CPlaybackToolBtnPanel::OpenFileButton)->click();
        QVERIFY(pagetest::waitUntil([] { return status(258) == 1 && pictureIn(258); }, 15000));
        int kind = 0;
        CGlobalLogic::instance()->getPlayStatus(258, &kind);
        QCOMPARE(kind, 3);
        tools->button(CPlaybackToolBtnPanel::FastButton)->click();
        QVERIFY(pagetest::waitUntil([&] {
            return tools->button(CPlaybackToolBtnPanel::FastButton)->toolTip() == QStringLiteral("Fast X2");
        }));
        tools->button(CPlaybackToolBtnPanel::FastButton)->click();
        QVERIFY(pagetest::waitUntil([&] {
            return tools->button(CPlaybackToolBtnPanel::FastButton)->toolTip() == QStringLiteral("Fast X4");
        }));

        // Another window, then back: the marks come from the window's own speed.
        p->onActiveWnd(0);
        tools->onFastedSpeed(1024);
        tools->onSlowedSpeed(1024);
        p->onActiveWnd(2);
        QCOMPARE(tools->button(CPlaybackToolBtnPanel::FastButton)->toolTip(), QStringLiteral("Fast X4"));
        QCOMPARE(tools->button(CPlaybackToolBtnPanel::SlowButton)->toolTip(), QStringLiteral("Slow"));
        QVERIFY(stopAll());
    }

    void aWindowPlayingADeviceRecordingKeepsTheMarksAndShowsItsPlace()
    {
        CPlaybackWidget* p = page();
        CPlaybackToolBtnPanel* tools = p->toolPanel();
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        p->onActiveWnd(1);
        QVERIFY(doubleClick(rowOf(0, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(257) == 1; }, 15000));
        Positions positions(257);
        QVERIFY(pagetest::waitUntil([&] { return !positions.values.isEmpty(); }, 10000));
        // Held still: the page is hidden, so reports do not move the slider.
        p->hide();
        p->slider()->setValue(123);
        tools->onFastedSpeed(4096);
        tools->onSlowedSpeed(4096);
        p->onActiveWnd(1);
        // The slider shows the window's last reported place; the speed marks stay.
        QCOMPARE(long(p->slider()->value()), positions.values.last());
        QCOMPARE(tools->button(CPlaybackToolBtnPanel::FastButton)->toolTip(), QStringLiteral("Fast X4"));
        p->show();
        QVERIFY(stopAll());
    }
};
PAGE_TEST(TestPlaybackPageLocalFile);

// The page opens with the windows its split shows; the rest of its 64 windows follow in the turns
// after, and what the operator does before then works on the windows it needs.
class TestPlaybackPageWindows : public QObject
{
    Q_OBJECT

    static CVideoWidget* cell(int index)
    {
        CVideoWnd* grid = page()->displayWidget()->grid();
        return grid->widgetByWnd(grid->wndAt(index));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(lobby() > 0);
        pagetest::reset();
        CPlaybackWidget::registerPage();
    }

    // First in its process: the page is made here, and nothing turns the event loop until the
    // operator has chosen nine windows and clicked the sixth.
    void theFirstTurnBindsTheShownWindowsAndAClickBeforeTheRestWorks()
    {
        CPlaybackWidget* p = page();
        p->resize(1280, 860);
        p->show();
        CDisplayWidget* display = p->displayWidget();
        QCOMPARE(display->getWindowMode(), 4);
        QCOMPARE(display->createdCount(), 4);
        QVERIFY(cell(3) && cell(3)->isVisible());
        QVERIFY(!cell(4));

        // Nine windows from the split box by the keyboard, then a click in the sixth.
        QComboBox* splits = p->toolPanel()->splitBox();
        splits->setFocus();
        QTest::keyClick(splits, Qt::Key_Down);
        QCOMPARE(splits->currentIndex(), 2);
        QCOMPARE(display->getWindowMode(), 9);
        QVERIFY(display->createdCount() >= 9 && display->createdCount() < 64);
        CVideoWidget* sixth = cell(5);
        QVERIFY(sixth && sixth->isVisible());
        QTest::mousePress(sixth->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(sixth->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(display->grid()->activeIndex(), 5);
        QVERIFY(sixth->isActive());
        QCOMPARE(p->currentWnd(), 261);
        QVERIFY(display->createdCount() < 64);

        // The others follow as the event loop turns, hidden until a split shows them.
        QVERIFY(pagetest::waitUntil([display] { return display->createdCount() == 64; }, 10000));
        for (int i = 0; i < 64; ++i) {
            QVERIFY(cell(i));
            QCOMPARE(cell(i)->isVisible(), i < 9);
        }
        // One window back from nine: the first stays, and the sixth window is still current.
        QTest::keyClick(splits, Qt::Key_Up);
        QTest::keyClick(splits, Qt::Key_Up);
        QCOMPARE(display->getWindowMode(), 1);
        QVERIFY(cell(0)->isVisible() && !cell(1)->isVisible() && !cell(63)->isVisible());
        QCOMPARE(p->currentWnd(), 261);
    }

    // The page is open and bound: the last window plays, unshown.
    void theLastWindowIsBoundOnceTheLoopHasTurned()
    {
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        const Pelko_RecordInfo record = page()->recordList()->recordFromItem(rowOf(0, 3));
        QVERIFY(CGlobalLogic::instance()->playbackByFile(319, {record}, QDateTime()) > 0);
        QVERIFY(pagetest::waitUntil([] { return status(319) == 1 && pictureIn(319); }, 15000));
        QVERIFY(stopAll());
    }
};
PAGE_TEST(TestPlaybackPageWindows);

// A search of many hits is listed a share a turn, in the order the hits came; a new search while
// the list still fills replaces it whole.
class TestPlaybackPageManyHits : public QObject
{
    Q_OBJECT

    static constexpr int kAdded = 300;
    static constexpr int kChannel = 2;

    // Hits the library reported, counted on its own thread.
    QAtomicInt m_reported;
    QMetaObject::Connection m_counter;

    // Blocks the GUI thread until the library has reported the hits: they all wait in its queue.
    bool waitReported(int hits)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_reported.loadAcquire() < hits && clock.elapsed() < 20000)
            QThread::msleep(10);
        return m_reported.loadAcquire() >= hits;
    }

    static QList<qint64> listedBegins()
    {
        QList<qint64> begins;
        QStandardItemModel* model = page()->recordList()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            begins << model->item(row)->data(RecordBeginRole).toLongLong();
        return begins;
    }

    static QList<qint64> worldBegins(int channel, qint64 begin, qint64 end)
    {
        QList<qint64> begins;
        for (const devsim::Recording& r : devsim::World::instance().recordings(kLobbyInWorld, channel)) {
            if (r.overlaps(begin, end))
                begins << r.begin;
        }
        return begins;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(lobby() > 0);
        // Many short recordings on a day before the world's own.
        const qint64 from = now() - 40 * 3600;
        for (int i = 0; i < kAdded; ++i) {
            devsim::Recording recording;
            recording.channel = kChannel;
            recording.type = devsim::RecordType::Regular;
            recording.begin = from + i * 60;
            recording.end = recording.begin + 50;
            devsim::World::instance().addRecording(kLobbyInWorld, recording);
        }
        m_counter = connect(
            CGlobalLogic::instance(), &CGlobalLogic::recordSearched, this,
            [this](long, long, Pelko_RecordInfo, int result) {
                if (result >= 0)
                    m_reported.fetchAndAddOrdered(1);
            },
            Qt::DirectConnection);
    }
    void cleanupTestCase() { disconnect(m_counter); }
    void init() { openPage(); }

    void manyHitsAreListedOverSeveralTurnsInTheirOrder()
    {
        const qint64 from = now() - 40 * 3600;
        const qint64 to = from + kAdded * 60;
        m_reported = 0;
        const int expected = startDeviceSearch({kChannel}, from, to);
        QCOMPARE(expected, kAdded);
        QVERIFY(waitReported(expected));
        // One pass of the event loop takes every hit waiting in the queue; the list takes a share.
        QCoreApplication::processEvents();
        CPlaybackRecordList* list = page()->recordList();
        QVERIFY2(list->model()->rowCount() < expected,
                 qPrintable(QString::number(list->model()->rowCount())));
        QVERIFY(list->model()->rowCount() > 0);
        QVERIFY(pagetest::waitUntil([&] { return list->model()->rowCount() == expected; }, 15000));
        QCOMPARE(listedBegins(), worldBegins(kChannel, from, to));
        // Every row has its buttons, numbered by its row.
        QVERIFY(list->fileButton(0) && list->fileButton(expected - 1));
    }

    void aSecondSearchWhileTheListFillsReplacesTheFirst()
    {
        const qint64 from = now() - 40 * 3600;
        const qint64 to = from + kAdded * 60;
        m_reported = 0;
        QCOMPARE(startDeviceSearch({kChannel}, from, to), kAdded);
        QVERIFY(waitReported(kAdded));
        QCoreApplication::processEvents();
        CPlaybackRecordList* list = page()->recordList();
        QVERIFY(list->model()->rowCount() < kAdded);

        // The second search: the last ten minutes of the added ones.
        const qint64 secondFrom = to - 600;
        m_reported = 0;
        const int expected = startDeviceSearch({kChannel}, secondFrom, to);
        QVERIFY(expected > 0 && expected < kAdded);
        QVERIFY(waitReported(expected));
        QVERIFY(pagetest::waitUntil([&] { return list->model()->rowCount() == expected; }, 15000));
        // Nothing of the first search comes after.
        QTest::qWait(300);
        QCOMPARE(listedBegins(), worldBegins(kChannel, secondFrom, to));
    }
};
PAGE_TEST(TestPlaybackPageManyHits);

class TestPlaybackPageFactory : public QObject
{
    Q_OBJECT

private slots:
    void init() { openPage(); }

    void theFactoryKeepsOnePage()
    {
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QWidget* first = manager->getWidget(FuncWidget_Playback);
        QVERIFY(qobject_cast<CPlaybackWidget*>(first));
        QCOMPARE(manager->getWidget(FuncWidget_Playback), first);
        QCOMPARE(page()->firstWnd(), 256);
    }

    void aNegativeIndexMakesTheFirstWindowCurrent()
    {
        page()->onActiveWnd(5);
        QCOMPARE(page()->currentWnd(), 261);
        page()->onActiveWnd(-1);
        QCOMPARE(page()->currentWnd(), 256);
    }

    void fullScreenAndBack()
    {
        CPlaybackWidget* p = page();
        QComboBox* splits = p->toolPanel()->splitBox();
        splits->setCurrentIndex(2);
        QCOMPARE(p->displayWidget()->getWindowMode(), 9);
        splits->setCurrentIndex(3);
        QVERIFY(p->displayWidget()->grid()->window()->isFullScreen());
        QCOMPARE(pagetest::toasts().last(), QStringLiteral("Press the key 'ESC' to exit the full screen"));
        QTest::keyClick(p->displayWidget()->grid(), Qt::Key_Escape);
        QCOMPARE(p->displayWidget()->grid()->parentWidget(), p->displayWidget());
        QVERIFY(!p->displayWidget()->grid()->window()->isFullScreen());
        QCOMPARE(splits->currentIndex(), 2);
        QCOMPARE(p->displayWidget()->getWindowMode(), 9);
        splits->setCurrentIndex(0);
        QCOMPARE(p->displayWidget()->getWindowMode(), 1);
    }

    // The alarm record's begin time goes whole to the playback (the debug line shows it).
    void anAlarmRecordStartsAtItsWholeBeginTime()
    {
        static QStringList lines;
        lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.debug=true"));
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        Pelko_RecordInfo record;
        std::memset(&record, 0, sizeof record);
        record.DeviceID = 999; // no such device: nothing plays
        record.Source = 1;
        record.RecordType = 1;
        record.BeginTime = QDateTime(QDate(2150, 1, 1), QTime(8, 0)).toSecsSinceEpoch();
        record.EndTime = record.BeginTime + 60;
        page()->onPlaybackAlarmRecord(record);
        qInstallMessageHandler(before);
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.debug=false"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).contains(QStringLiteral("2150")), qPrintable(lines.at(0)));
    }

    // Last: it logs another user in and back.
    void aUserWithoutThePlaybackRightCannotOpenIt()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        QVERIFY(manager->hasPower(FuncWidget_Playback));
        QVERIFY(logic->addUser(QStringLiteral("no-playback"), QStringLiteral("no-playback-1"),
                               1 << Pelko_UserRight_DeviceConfig) > 0);
        QCOMPARE(logic->userLogin(QStringLiteral("no-playback"), QStringLiteral("no-playback-1"), 0, nullptr),
                 1);
        QVERIFY(!manager->hasPower(FuncWidget_Playback));
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QStringLiteral("page-test-7"), 0, nullptr), 1);
        QVERIFY(manager->hasPower(FuncWidget_Playback));
    }
};
PAGE_TEST(TestPlaybackPageFactory);

// The play bar on a desktop, with a user's double clicks and clicks through the X server: after a
// row is started the next row goes to the next window, while the slider, the play button and the
// other buttons show and step the window that plays the row, until the user clicks another window.
class TestPlaybackPagePlayButton : public QObject
{
    Q_OBJECT

    // A double click through the server on the listed row, taken as one by the program.
    static bool doubleClickRowOnScreen(int rowNumber)
    {
        QTableView* table = page()->recordList()->tableView();
        const QModelIndex row = page()->recordList()->model()->index(rowNumber, 0);
        if (!row.isValid())
            return false;
        table->scrollTo(row);
        // The list fits its columns once the rows are in: the row is pressed where it then stays.
        QRect rowCell;
        if (!pagetest::waitUntil([&] {
                const QRect shown = table->visualRect(row);
                const bool settled = shown == rowCell && table->viewport()->rect().contains(shown.center());
                rowCell = shown;
                return settled;
            }))
            return false;
        // A double click through the server is now and then taken by Qt as two single clicks (the
        // list then shows the row chosen, and no double click): the user's second try is made then.
        int doubleClicks = 0;
        QObject counting; // ends the count with this call
        QObject::connect(table, &QTableView::doubleClicked, &counting, [&doubleClicks] { ++doubleClicks; });
        for (int attempt = 0; attempt < 3 && doubleClicks == 0; ++attempt) {
            if (attempt > 0)
                QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
            if (!pelko::test::doubleClickOnScreen(table->viewport(), rowCell.center()))
                return false;
            pagetest::waitUntil([&] { return doubleClicks > 0; }, 2000);
        }
        return doubleClicks == 1;
    }

    // Whether the slider moves on from where it stands now.
    static bool sliderMovesOn()
    {
        QSlider* slider = page()->slider();
        const int from = slider->value();
        return pagetest::waitUntil([&] { return slider->value() > from; }, 10000);
    }

    // Whether the slider stands while the window's reports stand: pictures already on their way when
    // a pause was made may still be reported, then nothing for longer than a playing window goes
    // without a report.
    static bool sliderStands()
    {
        QSlider* slider = page()->slider();
        int stood = slider->value();
        QElapsedTimer quiet;
        quiet.start();
        return pagetest::waitUntil(
            [&] {
                if (slider->value() != stood) {
                    stood = slider->value();
                    quiet.restart();
                }
                return quiet.elapsed() >= 1500;
            },
            10000);
    }

private slots:
    void initTestCase() { QVERIFY(lobby() > 0); }
    void init() { openPage(); }
    void cleanup() { QVERIFY(stopAll()); }

    void theBarFollowsTheWindowThatPlaysTheRowStarted()
    {
        CPlaybackWidget* p = page();
        QToolButton* play = p->toolPanel()->button(CPlaybackToolBtnPanel::PlayButton);
        QLabel* windows = p->toolPanel()->windowsLabel();
        // The pause picture (checked) offers to pause a playing window; the play picture, to play.
        // The tip names the window a click acts on.
        const auto showsPause = [play](int window) {
            return play->isChecked() && play->toolTip() == tipFor("Pause", window);
        };
        const auto showsPlay = [play](int window) {
            return !play->isChecked() && play->toolTip() == tipFor("Play", window);
        };
        const auto namesWindows = [windows](int buttons, int next) {
            return windows->isVisible() &&
                   windows->text() ==
                       QStringLiteral("Buttons: %1\nNext row: %2").arg(buttons - 255).arg(next - 255);
        };
        QVERIFY(searchDevice({0, 1}, now() - 6 * 3600, now()));
        QVERIFY2(namesWindows(256, 256), qPrintable(windows->text()));

        // A double click on a row plays it in the first window, and the second, empty one is
        // chosen for the next row; the bar stays with the first.
        pagetest::GuiThreadSpy reports(CGlobalLogic::instance(), &CGlobalLogic::playbackStoped);
        QVERIFY(doubleClickRowOnScreen(rowOf(0, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1 && windowShowsPlaying(0); }, 15000));
        QVERIFY(pagetest::waitUntil([&] { return reports.size() > 0; }));
        QCOMPARE(p->currentWnd(), 257);
        QCOMPARE(p->displayWidget()->grid()->activeIndex(), 1);
        QVERIFY2(namesWindows(256, 257), qPrintable(windows->text()));
        QVERIFY2(showsPause(256), qPrintable(play->toolTip()));
        // The slider moves with the first window's playback.
        QVERIFY(sliderMovesOn());
        QVERIFY(sliderMovesOn());

        // A click pauses the first window: the library holds it, the slider stands, the button
        // offers to play it.
        QVERIFY(pelko::test::clickOnScreen(play));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 2; }));
        QVERIFY2(showsPlay(256), qPrintable(play->toolTip()));
        QVERIFY(sliderStands());
        QCOMPARE(status(256), 2);
        // Another click resumes it, and the slider moves on.
        QVERIFY(pelko::test::clickOnScreen(play));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1; }));
        QVERIFY2(showsPause(256), qPrintable(play->toolTip()));
        QVERIFY(sliderMovesOn());

        // The next row goes to the second window, and the bar goes with it.
        QVERIFY(doubleClickRowOnScreen(rowOf(1, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(257) == 1 && windowShowsPlaying(1); }, 15000));
        QVERIFY(pagetest::waitUntil([&] { return p->playBarWnd() == 257; }));
        QCOMPARE(p->currentWnd(), 258);
        QVERIFY2(namesWindows(257, 258), qPrintable(windows->text()));
        QVERIFY2(showsPause(257), qPrintable(play->toolTip()));

        // A click in the first window, which plays, takes the bar there: its pause pauses it and
        // leaves the second playing.
        CVideoWnd* grid = p->displayWidget()->grid();
        CVideoWidget* first = grid->widgetByWnd(grid->wndAt(0));
        QVERIFY(first);
        QVERIFY(pelko::test::clickOnScreen(first->surface(), QPoint(20, 20)));
        QVERIFY(pagetest::waitUntil([&] { return p->playBarWnd() == 256; }));
        QVERIFY2(namesWindows(256, 256), qPrintable(windows->text()));
        QVERIFY2(showsPause(256), qPrintable(play->toolTip()));
        QVERIFY(sliderMovesOn());
        QVERIFY(pelko::test::clickOnScreen(play));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 2; }));
        QCOMPARE(status(257), 1);
        QVERIFY2(showsPlay(256), qPrintable(play->toolTip()));
        QVERIFY(sliderStands());
    }

    // A row double-clicked while its channel, or another, plays in the first window, that window
    // playing or paused, with the bar on it and the empty second window chosen for the next row,
    // or the second window clicked, or the first: a row of the playing channel is refused aloud
    // and the bar goes to the window that plays it; a row of another channel plays in the window
    // "Next row" named and the bar goes with it; "Next row" names the window the next double click
    // uses, and a click on that window gives it the bar.
    void aRowOfAPlayingChannel_data()
    {
        QTest::addColumn<bool>("sameChannel");
        QTest::addColumn<int>("clicked"); // the window clicked before the row: 0 none
        QTest::addColumn<bool>("paused");
        for (const bool same : {true, false}) {
            for (const int clicked : {0, 257, 256}) {
                for (const bool paused : {false, true}) {
                    const QString name =
                        QStringLiteral("%1 channel, %2, %3")
                            .arg(same ? QStringLiteral("same") : QStringLiteral("other"),
                                 clicked == 0     ? QStringLiteral("bar on the playing window")
                                 : clicked == 257 ? QStringLiteral("the empty next window clicked")
                                                  : QStringLiteral("the playing window clicked"),
                                 paused ? QStringLiteral("paused") : QStringLiteral("playing"));
                    QTest::newRow(qPrintable(name)) << same << clicked << paused;
                }
            }
        }
    }
    void aRowOfAPlayingChannel()
    {
        QFETCH(bool, sameChannel);
        QFETCH(int, clicked);
        QFETCH(bool, paused);
        CPlaybackWidget* p = page();
        QToolButton* play = p->toolPanel()->button(CPlaybackToolBtnPanel::PlayButton);
        QLabel* windows = p->toolPanel()->windowsLabel();
        CVideoWnd* grid = p->displayWidget()->grid();
        const auto clickCell = [&](int window, QPoint at) {
            CVideoWidget* cell = grid->widgetByWnd(grid->wndAt(window - 256));
            return cell && pelko::test::clickOnScreen(cell->surface(), at);
        };
        const auto labels = [windows] { return windows->text(); };
        const auto names = [](int buttons, int next) {
            return QStringLiteral("Buttons: %1\nNext row: %2").arg(buttons - 255).arg(next - 255);
        };
        QVERIFY(searchDevice({0, 1}, now() - 6 * 3600, now()));
        QList<int> zero;
        for (int row = 0; row < p->recordList()->model()->rowCount(); ++row) {
            const QStandardItem* item = p->recordList()->model()->item(row);
            if (item->data(RecordChannelRole).toInt() == 0 && item->data(RecordTypeRole).toInt() != 2)
                zero << row;
        }
        QVERIFY2(zero.size() >= 2, qPrintable(QString::number(zero.size())));
        const int other = rowOf(1, 3);
        QVERIFY(other >= 0);

        // The recorder's first channel plays in the first window, chosen for it.
        QVERIFY(clickCell(256, QPoint(80, 80)));
        QVERIFY(pagetest::waitUntil([&] { return p->currentWnd() == 256; }));
        QVERIFY(doubleClickRowOnScreen(zero[0]));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1 && windowShowsPlaying(0); }, 15000));
        QVERIFY(pagetest::waitUntil([&] { return p->playBarWnd() == 256 && p->currentWnd() == 257; }));
        if (paused) {
            QVERIFY(pelko::test::clickOnScreen(play));
            QVERIFY(pagetest::waitUntil([] { return status(256) == 2; }));
        }
        if (clicked != 0) {
            QVERIFY(clickCell(clicked, QPoint(20, 20)));
            QVERIFY(pagetest::waitUntil([&] { return p->playBarWnd() == clicked; }));
        }
        const int next = p->currentWnd();
        QCOMPARE(labels(), names(clicked != 0 ? clicked : 256, next));

        QStringList told;
        QObject listening;
        connect(FancyMessageBox::instance(), &FancyMessageBox::messageShown, &listening,
                [&told](const QString& text) { told << text; });
        QVERIFY(doubleClickRowOnScreen(sameChannel ? zero[1] : other));
        // Where the row's channel plays, and the window the next row goes to then.
        const int plays = sameChannel ? 256 : next;
        const int nextAfter = sameChannel ? next : next + 1;
        QVERIFY2(pagetest::waitUntil(
                     [&] { return p->playBarWnd() == plays && labels() == names(plays, nextAfter); }, 15000),
                 qPrintable(labels()));
        if (sameChannel) {
            QVERIFY(pagetest::waitUntil([&] { return !told.isEmpty(); }));
            QCOMPARE(told, QStringList{QStringLiteral(
                               "Device Lobby NVR channel 1 is playing, close this channel first please")});
            QCOMPARE(status(256), paused ? 2 : 1);
        } else {
            QVERIFY(pagetest::waitUntil([&] { return status(plays) == 1 && windowShowsPlaying(plays - 256); },
                                        15000));
            QCOMPARE(p->displayWidget()->getWindowTag(plays - 256), int(lobby() | 1 << 24));
            if (plays != 256)
                QCOMPARE(status(256), paused ? 2 : 1);
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('\n'))));
        }
        // Nothing plays anywhere else.
        for (int window = 256; window < 260; ++window) {
            if (window != 256 && window != plays)
                QCOMPARE(status(window), 0);
        }
        // The play button offers what the window the bar names allows.
        const bool playing = status(plays) == 1;
        QVERIFY(pagetest::waitUntil([&] {
            return play->isChecked() == playing &&
                   play->toolTip() == tipFor(playing ? "Pause" : "Play", plays);
        }));
        if (playing)
            QVERIFY(sliderMovesOn());

        // The window "Next row" names, clicked, has the bar.
        QVERIFY(clickCell(nextAfter, QPoint(60, 40)));
        QVERIFY2(pagetest::waitUntil(
                     [&] { return p->playBarWnd() == nextAfter && labels() == names(nextAfter, nextAfter); }),
                 qPrintable(labels()));
    }

    // The slider stands for the current window: an empty window shows an empty slider, a window
    // made current again shows its own place, and a new search that closed every playback leaves
    // it empty.
    void theSliderShowsTheCurrentWindow()
    {
        CPlaybackWidget* p = page();
        QSlider* slider = p->slider();
        QToolButton* play = p->toolPanel()->button(CPlaybackToolBtnPanel::PlayButton);
        CVideoWnd* grid = p->displayWidget()->grid();
        // Clicks on one window a moment apart are made at other points: not a double click, which
        // would enlarge the window.
        const auto clickCell = [&](int index, QPoint at = QPoint(20, 20)) {
            CVideoWidget* cell = grid->widgetByWnd(grid->wndAt(index));
            return cell && pelko::test::clickOnScreen(cell->surface(), at) &&
                   pagetest::waitUntil([&] { return p->currentWnd() == 256 + index; });
        };
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        QVERIFY(clickCell(0, QPoint(80, 80)));
        Positions first(256);
        QVERIFY(doubleClick(rowOf(0, 3)));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1; }, 15000));
        QCOMPARE(p->currentWnd(), 257);

        // The playing window made current: the slider follows it; paused, it stands.
        QVERIFY(clickCell(0));
        QVERIFY(pagetest::waitUntil([&] { return first.values.size() >= 2 && slider->value() > 0; }, 10000));
        QVERIFY(pelko::test::clickOnScreen(play));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 2; }));
        QElapsedTimer quiet;
        quiet.start();
        int stood = slider->value();
        QVERIFY(pagetest::waitUntil(
            [&] {
                if (slider->value() != stood) {
                    stood = slider->value();
                    quiet.restart();
                }
                return quiet.elapsed() >= 1500;
            },
            10000));
        QVERIFY(stood > 0);

        // The empty window next to it: an empty slider, and the button offers to play there.
        QVERIFY(clickCell(1));
        QCOMPARE(slider->value(), 0);
        QCOMPARE(play->toolTip(), tipFor("Play", 257));
        // Back to the paused window: its own place again, though it reports nothing meanwhile.
        QVERIFY(clickCell(0));
        QCOMPARE(slider->value(), stood);
        QCOMPARE(play->toolTip(), tipFor("Play", 256));

        // Resumed, then a new search closes every playback: the slider is empty.
        QVERIFY(pelko::test::clickOnScreen(play));
        QVERIFY(pagetest::waitUntil([] { return status(256) == 1; }));
        QVERIFY(pagetest::waitUntil([&] { return slider->value() > stood; }, 10000));
        QCOMPARE(play->toolTip(), tipFor("Pause", 256));
        QVERIFY(searchDevice({0}, now() - 6 * 3600, now()));
        QCOMPARE(status(256), 0);
        QCOMPARE(p->currentWnd(), 256);
        QCOMPARE(slider->value(), 0);
        QTest::qWait(500); // a report already on its way when the search stopped the playback
        QCOMPARE(slider->value(), 0);
    }
};
PAGE_TEST(TestPlaybackPagePlayButton);

// The page's toast as the X server shows it, on a desktop without a compositing manager as many
// users have one: from the moment the server maps it, before the program has painted it, it shows
// what lies beneath (then its picture), never a black box.
class TestPlaybackPageToastOnTheServer : public QObject
{
    Q_OBJECT

private slots:
    void init() { openPage(); }

    void theToastIsNeverABlackBox()
    {
        // A white window under the toast, over the whole work area, in front.
        QWidget white;
        white.setAutoFillBackground(true);
        QPalette palette = white.palette();
        palette.setColor(QPalette::Window, Qt::white);
        white.setPalette(palette);
        white.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        white.show();
        white.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&white));
        QVERIFY(pagetest::waitUntil([&] {
            const QRect shown = pelko::test::screenGeometry(quint32(white.winId()));
            return !shown.isEmpty() && blackShare(shown.adjusted(40, 40, -40, -40)) == 0.0;
        }));

        // The refusal the page shows for a channel that plays; the program paints nothing until
        // it is back in its event loop, so what the server shows meanwhile is the server's own.
        showMessage(QStringLiteral("Device Lobby NVR channel 1 is playing, close this channel first please"));
        FancyMessageBox* toast = FancyMessageBox::instance();
        QVERIFY(toast->isVisible());
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11);
        xcb_connection_t* program = x11->connection();
        xcb_flush(program);
        std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
        // A window manager maps it in its own time: waited for without the program's event loop.
        QRect shown;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            shown = pelko::test::screenGeometry(quint32(toast->winId()));
            if (!shown.isEmpty() && viewable(quint32(toast->winId())))
                break;
            QThread::msleep(20);
        }
        QVERIFY2(viewable(quint32(toast->winId())),
                 qPrintable(pelko::test::describeWindow(quint32(toast->winId()))));
        const double black = blackShare(shown);
        QVERIFY2(black < 0.5,
                 qPrintable(QStringLiteral("%1 % of the toast's %2x%3 pixels black before its paint")
                                .arg(int(black * 100))
                                .arg(shown.width())
                                .arg(shown.height())));

        // Its first picture, held where the fade starts: the grey box with its light text. A
        // compositing manager (metacity is one) shows the fade itself, so there the fade is held
        // where the toast is whole.
        toast->fadeAnimation()->pause();
        toast->fadeAnimation()->setCurrentTime(compositing(program) ? toast->fadeAnimation()->duration() / 2
                                                                    : 0);
        QVERIFY2(
            pagetest::waitUntil([&] { return blackShare(shown) > 0.0 || lightShare(shown) > 0.0; }),
            qPrintable(QStringLiteral("the toast at %1,%2 %3x%4; the screen shows %5 there")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(pelko::test::describeWindow(pelko::test::windowSeenAt(shown.center())))));
        QVERIFY2(blackShare(shown) == 0.0 && lightShare(shown) > 0.0,
                 qPrintable(QStringLiteral("%1 % black, %2 % light")
                                .arg(int(blackShare(shown) * 100))
                                .arg(int(lightShare(shown) * 100))));
        toast->dismiss();
        white.close();
    }

private:
    // Whether a compositing manager runs on the first screen: it owns the screen's selection.
    static bool compositing(xcb_connection_t* c)
    {
        static const char name[] = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        if (selection == XCB_ATOM_NONE)
            return false;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        return owned;
    }

    // Pixels of a global rectangle of the screen as the server shows it.
    static QList<QRgb> screenPixels(const QRect& r)
    {
        QList<QRgb> pixels;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return pixels;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(r.x()),
                                              int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), ~0u),
                                nullptr);
        if (image && screen->root_depth == 24 &&
            xcb_get_image_data_length(image) >= r.width() * r.height() * 4) {
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (int i = 0; i < r.width() * r.height(); ++i)
                pixels << (data[i] & 0xFFFFFF);
        }
        std::free(image);
        xcb_disconnect(c);
        return pixels;
    }
    static double share(const QRect& r, bool (*test)(QRgb))
    {
        const QList<QRgb> pixels = screenPixels(r);
        if (pixels.isEmpty())
            return 1.0;
        const auto hits = std::count_if(pixels.begin(), pixels.end(), test);
        return double(hits) / double(pixels.size());
    }
    static double blackShare(const QRect& r)
    {
        return share(r, [](QRgb p) { return qRed(p) < 24 && qGreen(p) < 24 && qBlue(p) < 24; });
    }
    static double lightShare(const QRect& r)
    {
        // The toast's text (#dedede) inside its grey box, not the white beneath.
        return share(r.adjusted(2, 2, -2, -2), [](QRgb p) {
            return qAbs(qRed(p) - 0xde) < 16 && qAbs(qGreen(p) - 0xde) < 16 && qAbs(qBlue(p) - 0xde) < 16;
        });
    }
    static bool viewable(quint32 window)
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        bool seen = false;
        if (!xcb_connection_has_error(c)) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
            seen = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
        xcb_disconnect(c);
        return seen;
    }
};
PAGE_TEST(TestPlaybackPageToastOnTheServer);

int main(int argc, char** argv)
{
    // The playback windows are real X windows the library draws into: an X server of the
    // program's own, with the window manager when asked for.
    if (!pelko::test::startOwnDesktop()) {
        std::fprintf(stderr, "the test's own X server or window manager did not start\n");
        return 2;
    }
    pagetest::Options options;
    options.world = QStringLiteral(PELKO_DEMO_WORLD);
    options.devices = {{QStringLiteral("127.0.0.11"), 34567, QStringLiteral("Lobby NVR")}};
    return pagetest::run(argc, argv, options);
}

#include "test_playback_page_world.moc"
