// Pictures of the playback page's record views: the list with a download running, one finished and
// one failed, both span-download dialogs, and the time view with the four record types and a row
// whose cursor was never set; then the page itself on the demo world, in list mode with the hits of
// a search and a playing window, and in time mode with Sync Play and coloured rows.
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
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <cstring>
#include <functional>

namespace {

Pelko_RecordInfo hit(int channel, int type, const QDateTime& begin, int seconds, int sizeKb, const char* name)
{
    Pelko_RecordInfo r;
    // Zeroing first also ends the file name: strncpy below copies at most one byte less than the
    // field holds, so the last byte stays zero even for a name that is too long.
    std::memset(&r, 0, sizeof r);
    r.Channel = channel;
    r.Source = 1;
    r.RecordType = type;
    r.FileSize = sizeKb;
    std::strncpy(r.FileName, name, sizeof r.FileName - 1);
    r.BeginTime = begin.toSecsSinceEpoch();
    // Times are seconds since the epoch, so the length is simply added: 600 seconds from 08:00 end
    // at 08:10.
    r.EndTime = r.BeginTime + seconds;
    return r;
}

void listShots(ScreenBook& book, const QString& sheet)
{
    CPlaybackRecordList list(256);
    list.setStyleSheet(sheet);
    list.resize(1000, 260);
    // The same source number that hit() writes into its records, set before the first of them
    // arrives.
    list.onGetRecordSource(1);
    const QDateTime day(QDate(2026, 3, 3), QTime(8, 0));
    const char* names[] = {"ch01_08.00.00[R].h264", "ch01_08.10.00[R].h264", "ch01_08.20.00[M].h264",
                           "ch02_08.30.00[R].h264", "ch02_09.00.00[H].h264"};
    const int types[] = {3, 3, 2, 3, 4};
    // n / 3 puts the first three recordings on channel 0 and the last two on channel 1. For n = 3
    // that is channel 1, begin 08:30, end 08:40 and a size of 90700.
    for (int n = 0; n < 5; ++n)
        list.onRecordSearched(0, n / 3,
                              hit(n / 3, types[n], day.addSecs(600 * n), 600, 88000 + 900 * n, names[n]), 0);
    // As the download reports move the rows: one running, one finished, one failed.
    QStandardItemModel* model = list.model();
    for (int row : {0, 1})
        model->item(row)->setData(1, FileDownloadStateRole);
    // Progress counts in thousandths: 370 is the 37 % of the caption, and the 1000 of the next
    // report is a finished file.
    list.onUpdateDownloadFilesPos(0, 0, 7, QString::fromLatin1(names[0]), "/home/op/downloads/08.00.h264",
                                  370);
    list.onUpdateDownloadFilesPos(0, 0, 8, QString::fromLatin1(names[1]), "/home/op/downloads/08.10.h264",
                                  1000);
    // The failed row gets its negative progress straight in the model, without a download report.
    model->item(3, CPlaybackRecordList::LengthColumn)->setData(-1000, ProgressRole);
    list.tableView()->selectRow(2);
    book.addWidget("playback-record-list", "Record list: a download at 37 %, one finished, one failed",
                   &list);

    // The dialog is given a pointer to this record, so the record is declared first and outlives
    // it.
    Pelko_RecordInfo record = hit(0, 3, day, 600, 88000, names[0]);
    CDownloadByTimeDialog span(&record);
    span.setStyleSheet(sheet);
    span.setWindowTitle(CPlaybackRecordList::tr("Time Download"));
    book.addWidget("playback-download-by-time", "Span of a recording to download", &span);
    CDownloadByTimeFinishedDialog finished;
    finished.setStyleSheet(sheet);
    book.addWidget("playback-download-finished", "A span was downloaded before: open, continue or cancel",
                   &finished);
}

void timeShots(ScreenBook& book, const QString& sheet)
{
    CPlaybackRecordTime view(256);
    view.setStyleSheet(sheet);
    view.resize(1000, 260);
    const QDate date(2026, 3, 3);
    // Rows 0 to 2 hold the four types; row 3 was never set and keeps its cursor at 00:00:01.
    view.onRecordSearched(0, 0, hit(0, 1, QDateTime(date, QTime(3, 0)), 3 * 3600, 0, "a"), 0);
    // The second argument is the row. Row 0 takes two recordings, 03:00 to 06:00 and 07:00 to
    // 09:00, so one row shows two colours with a gap between them.
    view.onRecordSearched(0, 0, hit(0, 2, QDateTime(date, QTime(7, 0)), 2 * 3600, 0, "b"), 0);
    view.onRecordSearched(0, 1, hit(1, 3, QDateTime(date, QTime(9, 0)), 6 * 3600, 0, "c"), 0);
    view.onRecordSearched(0, 2, hit(2, 4, QDateTime(date, QTime(14, 0)), 4 * 3600, 0, "d"), 0);
    // 11:30 lies inside row 1's recording, which runs from 09:00 to 15:00. Rows count from 0 here
    // but from 1 in the caption, whose row 4 is row 3.
    view.setItemCurrentTime(1, QDateTime(date, QTime(11, 30)));
    book.addWidget("playback-record-time",
                   "Time view: I/O alarm, motion, regular and manual recordings; row 4 never set", &view);
}

// What the screen shows under the page, the library's pictures in the native frames included.
QImage screenOf(QWidget* w)
{
    // The pixels are read from the screen, not painted by the widget, so the page must be visible
    // and nothing may lie over it.
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// Checks the Lobby's first two channels in the checkable tree; false while it has no channel rows.
bool checkLobby(long lobby)
{
    QStandardItemModel* model = CModelManager::instance()->getModel(MODEL_CHECK_TREE);
    for (int g = 0; g < model->rowCount(); ++g) {
        for (int d = 0; d < model->item(g)->rowCount(); ++d) {
            QStandardItem* device = model->item(g)->child(d);
            // A device with fewer than two channel rows is passed over like a foreign one. The
            // false that follows lets the caller poll again until the rows are there.
            if (device->data(ModelRole::Id).toLongLong() != lobby || device->rowCount() < 2)
                continue;
            for (int c = 0; c < 2; ++c)
                device->child(c)->setCheckState(Qt::Checked);
            return true;
        }
    }
    return false;
}

void pageShots(ScreenBook& book, const QString& sheet)
{
    // Both singletons are dropped so that the page starts without the state of an earlier area,
    // and the models are there again before the login and the new device.
    CGlobalLogic::releaseInstance();
    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    // Returning here skips no clean-up: the area's body releases both singletons after this
    // function.
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("playback-login-failed", "The administrator's login failed", QImage());
        return;
    }
    const int group = logic->addGroup(QStringLiteral("Site"));
    const long lobby =
        logic->addDevice(group > 0 ? group : 0, 0, QStringLiteral("127.0.0.11"), 34567, QString(),
                         QStringLiteral("admin"), QString(), QStringLiteral("Lobby NVR"), 0);
    // The search below runs on the device, so the recorder has to be logged in first.
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo d;
            std::memset(&d, 0, sizeof d);
            return logic->getDeviceInfo(lobby, &d) == 1 && d.LoginHandle > 0;
        },
        10000);

    CPlaybackWidget page(nullptr, 256);
    page.setStyleSheet(sheet);
    // Without a frame and at the screen's origin, the page fills exactly the rectangle that
    // screenOf() grabs.
    page.setWindowFlags(Qt::FramelessWindowHint);
    page.setGeometry(0, 0, 1280, 860);
    page.show();
    // The condition does the work itself: the poll that first finds the channel rows also checks
    // them, and the search then covers those two channels.
    ScreenBook::settleUntil([&] { return checkLobby(lobby); }, 10000);
    page.searchTabs()->setCurrentIndex(1);
    CPlaybackSearchDevice* search = page.deviceSearch();
    // Taken once and used for both modes, so the two searches refer to the same moment even if
    // midnight passes between them.
    const QDateTime now = QDateTime::currentDateTime();
    search->beginEdit()->setDateTime(now.addSecs(-6 * 3600));
    search->endEdit()->setDateTime(now);
    search->searchButton()->click();
    QStandardItemModel* hits = page.recordList()->model();
    ScreenBook::settleUntil([&] { return hits->rowCount() >= 10; }, 10000);
    // A condition that is never true turns settleUntil into a plain wait, here half a second for
    // hits that come after the tenth.
    ScreenBook::settleUntil([] { return false; }, 500);
    // Looks for the first hit of type 3, a regular recording. If there is none, the index ends at
    // the row count, nothing is started, and the wait for playback below runs its full time.
    int regular = 0;
    while (regular < hits->rowCount() && hits->item(regular)->data(RecordTypeRole).toInt() != 3)
        ++regular;
    if (regular < hits->rowCount())
        page.recordList()->onDoubleClickedRow(hits->index(regular, 0));
    CVideoWnd* grid = page.displayWidget()->grid();
    // Waits for the grid's first window, the one the caption calls window 1.
    ScreenBook::settleUntil([&] { return grid->widgetByWnd(grid->wndAt(0))->isPlaying(); }, 15000);
    ScreenBook::settleUntil([] { return false; }, 2500); // pictures, and the slider moved on
    book.addImage("playback-page-list",
                  "Playback page, list mode: the Lobby NVR's channels 1 and 2 searched on the device, "
                  "window 1 playing a regular recording, window 2 current",
                  screenOf(&page));
    book.checkScreen(QStringLiteral("playback-page-list"), &page);
    // Stops the nine windows 256 to 264, counted from the number the page was built with, so that
    // time mode begins with nothing playing.
    for (int window = 256; window < 265; ++window)
        logic->stopPlayback(window);

    // Time mode: one day of both channels, both rows started together.
    page.toolPanel()->viewBox()->setCurrentIndex(1);
    page.toolPanel()->syncPlayBox()->setChecked(true);
    // The day is that of one hour ago: at 00:30 this picks yesterday, where a search of today
    // would cover just half an hour of recordings; at 14:00 it picks today.
    search->beginEdit()->setDateTime(QDateTime(now.addSecs(-3600).date(), QTime(0, 0)));
    search->endEdit()->setDateTime(QDateTime(now.addSecs(-3600).date(), QTime(23, 59, 59)));
    search->searchButton()->click();
    // Rows count from 0, so a last row of 1 means that both channels have theirs.
    ScreenBook::settleUntil([&] { return page.recordTime()->lastRow() >= 1; }, 10000);
    ScreenBook::settleUntil([] { return false; }, 800);
    // Window 0 is made active first, then a single play command starts both rows because Sync Play
    // is checked; the wait below therefore asks for both windows.
    page.onActiveWnd(0);
    page.onPlayOrPause();
    ScreenBook::settleUntil(
        [&] {
            return grid->widgetByWnd(grid->wndAt(0))->isPlaying() &&
                   grid->widgetByWnd(grid->wndAt(1))->isPlaying();
        },
        15000);
    ScreenBook::settleUntil([] { return false; }, 2000);
    book.addImage("playback-page-time",
                  "Playback page, time mode with Sync Play: the two channels' recordings as coloured rows, "
                  "both windows playing",
                  screenOf(&page));
    book.checkScreen(QStringLiteral("playback-page-time"), &page);
    for (int window = 256; window < 265; ++window)
        logic->stopPlayback(window);
    // Gives the stops a moment to take effect before the page is destroyed at the end of this
    // function.
    ScreenBook::settleUntil([] { return false; }, 300);
}

} // namespace

PELKO_SCREENS(playback)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // The library reads its device world once per process, at its first start: the demo world.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // The first two sets feed their views by hand and need no login; the page set comes last
    // because it logs in and works with the device world.
    listShots(book, sheet);
    timeShots(book, sheet);
    pageShots(book, sheet);
    // The page was local to pageShots() and is gone by now, so nothing on screen still uses the
    // logic or the models.
    CGlobalLogic::releaseInstance();
    CModelManager::releaseInstance();
}
