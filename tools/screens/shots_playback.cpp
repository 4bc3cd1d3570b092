// Pictures of the playback page's record views: the list with a download running, one finished and
// one failed, both span-download dialogs, and the time view with the four record types and a row
// whose cursor was never set.
#include "gui/app/GlobalLogic.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "tools/screens/ScreenBook.h"

#include <QDateTime>
#include <QStandardItemModel>
#include <QTableView>
#include <cstring>

namespace {

Pelko_RecordInfo hit(int channel, int type, const QDateTime& begin, int seconds, int sizeKb, const char* name)
{
    Pelko_RecordInfo r;
    std::memset(&r, 0, sizeof r);
    r.Channel = channel;
    r.Source = 1;
    r.RecordType = type;
    r.FileSize = sizeKb;
    std::strncpy(r.FileName, name, sizeof r.FileName - 1);
    r.BeginTime = begin.toSecsSinceEpoch();
    r.EndTime = r.BeginTime + seconds;
    return r;
}

void listShots(ScreenBook& book, const QString& sheet)
{
    CPlaybackRecordList list(256);
    list.setStyleSheet(sheet);
    list.resize(1000, 260);
    list.onGetRecordSource(1);
    const QDateTime day(QDate(2026, 3, 3), QTime(8, 0));
    const char* names[] = {"ch01_08.00.00[R].h264", "ch01_08.10.00[R].h264", "ch01_08.20.00[M].h264",
                           "ch02_08.30.00[R].h264", "ch02_09.00.00[H].h264"};
    const int types[] = {3, 3, 2, 3, 4};
    for (int n = 0; n < 5; ++n)
        list.onRecordSearched(0, n / 3,
                              hit(n / 3, types[n], day.addSecs(600 * n), 600, 88000 + 900 * n, names[n]), 0);
    // As the download reports move the rows: one running, one finished, one failed.
    QStandardItemModel* model = list.model();
    for (int row : {0, 1})
        model->item(row)->setData(1, FileDownloadStateRole);
    list.onUpdateDownloadFilesPos(0, 0, 7, QString::fromLatin1(names[0]), "/home/op/downloads/08.00.h264",
                                  370);
    list.onUpdateDownloadFilesPos(0, 0, 8, QString::fromLatin1(names[1]), "/home/op/downloads/08.10.h264",
                                  1000);
    model->item(3, CPlaybackRecordList::LengthColumn)->setData(-1000, ProgressRole);
    list.tableView()->selectRow(2);
    book.addWidget("playback-record-list", "Record list: a download at 37 %, one finished, one failed",
                   &list);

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
    view.onRecordSearched(0, 0, hit(0, 2, QDateTime(date, QTime(7, 0)), 2 * 3600, 0, "b"), 0);
    view.onRecordSearched(0, 1, hit(1, 3, QDateTime(date, QTime(9, 0)), 6 * 3600, 0, "c"), 0);
    view.onRecordSearched(0, 2, hit(2, 4, QDateTime(date, QTime(14, 0)), 4 * 3600, 0, "d"), 0);
    view.setItemCurrentTime(1, QDateTime(date, QTime(11, 30)));
    book.addWidget("playback-record-time",
                   "Time view: I/O alarm, motion, regular and manual recordings; row 4 never set", &view);
}

} // namespace

PELKO_SCREENS(playback)
{
    const QString sheet = ScreenBook::useProgramSkin();
    listShots(book, sheet);
    timeShots(book, sheet);
    CGlobalLogic::releaseInstance();
}
