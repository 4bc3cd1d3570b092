// The record list view with hits fed through the facade's seam, as the library's record search
// reports them: the row texts and buttons, the messages of failed searches, playing a row, the
// time-download icons and span dialog, and the busy flag of a download whose row went.
#include "gui/app/GlobalLogic.h"
#include "gui/playback/CPlaybackRecordList.h"
#include "gui/widgets/CItemProcessbarDelegate.h"
#include "gui/widgets/ColumnFit.h"
#include "tests/support/PageTest.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The tests look at the row texts and not at the device's name, so any id without a configured
// device would do here.
constexpr long kDevice = 4711;         // no such device: its name reads empty
constexpr int64_t kBegin = 1767261600; // 2026-01-01 10:00:00 UTC

// Builds a search hit whose end is begin + length, so hit(600, 900) lasts ten minutes and is 900
// KB in size. Param1, Param2 and Param3 get different values (5, 9, 3) so that a test can tell
// which of them a row keeps and which it drops.
Pelko_RecordInfo hit(int64_t length, int sizeKb, int source = 1, int type = 3,
                     const char* name = "ch01_10.h264", int64_t begin = kBegin)
{
    Pelko_RecordInfo r;
    // The zero fill also ends the file name: strncpy below copies at most size - 1 bytes and adds
    // no terminator to a name that fills them, so the last byte has to be zero already.
    std::memset(&r, 0, sizeof r);
    r.DeviceID = int(kDevice);
    r.Channel = 0;
    r.Param1 = 5;
    r.Source = source;
    r.RecordType = type;
    r.Param2 = 9;
    r.FileSize = sizeKb;
    r.Param3 = 3;
    std::strncpy(r.FileName, name, sizeof r.FileName - 1);
    r.BeginTime = begin;
    r.EndTime = begin + length;
    return r;
}

// One search hit as the library reports it: event kind 1, code 12.
void feedHit(Pelko_RecordInfo record, int result = 0, int channel = 0)
{
    // A negative result goes out with a null record, as a failed search has no hit to show. The
    // record is the function's own by-value parameter, so the pointer handed over is good only for
    // the length of this call.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_DEVICE, PELKO_EVENT_DEVICE_RECORD_FOUND, kDevice, channel,
                                 result, result >= 0 ? &record : nullptr, nullptr, 0,
                                 CGlobalLogic::instance());
}

void feedEvent(int code, int p1, int p2, const QByteArray& text1, const QByteArray& text2 = QByteArray(),
               int p3 = 0)
{
    // The callback takes plain char pointers, hence the casts. A null text2, which is the default,
    // is passed on as nullptr, while a set but empty one would arrive as a pointer to an empty
    // string. What p1, p2 and p3 mean depends on the event: for a progress report p3 is the
    // progress in thousandths, for an ended one p2 is the state and p3 the reason.
    CGlobalLogic::onLibraryEvent(
        PELKO_EVENT_KIND_WINDOW, code, kDevice, p1, p2, const_cast<char*>(text1.constData()),
        text2.isNull() ? nullptr : const_cast<char*>(text2.constData()), p3, CGlobalLogic::instance());
}

QString timeText(int64_t t)
{
    // The time is formatted in the machine's own time zone, so the expected texts follow the zone
    // the tests run in instead of being fixed strings.
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss"));
}

} // namespace

class TestRecordList : public QObject
{
    Q_OBJECT

private:
    // Held by pointer because init() builds a new view before every test function and every data
    // row, and cleanup() drops it; nothing of one case's rows or busy flag reaches the next.
    std::unique_ptr<CPlaybackRecordList> m_view;

    // Feeds the hit and waits for its row (the facade's signal arrives queued).
    int addRow(const Pelko_RecordInfo& record)
    {
        // The count before the hit is also the index of the new row, as rows are appended; -1
        // comes back if no row appears within 5 seconds. As queued signals arrive in the order
        // they were sent, a row got here also shows that reports fed earlier have been handled,
        // which some tests use in place of a fixed wait.
        const int rows = m_view->model()->rowCount();
        feedHit(record);
        return pagetest::waitUntil([&] { return m_view->model()->rowCount() == rows + 1; }, 5000) ? rows : -1;
    }
    // The model returns null for a cell without an item, so the row must be one that addRow()
    // really returned, not its -1.
    QString text(int row, int column) const { return m_view->model()->item(row, column)->text(); }
    // Starts a time download of the row through its dialog, answered with the record's own span.
    void startTimeDownload(int row)
    {
        // The answer has to be set up before the click: the dialog is opened and answered inside
        // click(), and nothing after that line could reach it while it is open.
        pagetest::answerNextDialog<CDownloadByTimeDialog>(
            [](CDownloadByTimeDialog* dialog) { dialog->onOK(); });
        m_view->timeButton(row)->click();
        // A count of 0 proves that the dialog came up and took its answer. A failing QCOMPARE
        // leaves only this helper and not the calling test, so callers that depend on the start
        // check isDownloading() themselves.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

private slots:
    void init()
    {
        pagetest::reset();
        m_view = std::make_unique<CPlaybackRecordList>(256);
        // Hits fed by feedHit() reach the view over this connection. The view is the receiver, so
        // the connection ends when the view is destroyed and the long-lived facade keeps no link
        // to the view of an earlier test.
        connect(CGlobalLogic::instance(), &CGlobalLogic::recordSearched, m_view.get(),
                &CPlaybackRecordList::onRecordSearched);
        // The source set here goes into the records that rows hand back for playing, whatever the
        // hit itself says; rowsKeepTheHitsRolesAndPlayAsTheSearchTab checks that.
        m_view->onGetRecordSource(1); // the device tab
        m_view->resize(900, 300);
        // The view must be shown, as the column test checks the visibility of a button and clicks
        // it with the mouse.
        m_view->show();
    }
    // Qt Test calls this after a failed case too, so the view is gone before the next init()
    // resets the shared test state.
    void cleanup() { m_view.reset(); }

    void tableShape()
    {
        QCOMPARE(m_view->model()->columnCount(), 7);
        QCOMPARE(m_view->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Record Length"));
        QVERIFY(m_view->tableView()->verticalHeader()->isHidden());
        // Column 5 holds the length and size text, and its delegate draws the download's progress
        // in the same cell.
        QVERIFY(qobject_cast<CItemProcessbarDelegate*>(m_view->tableView()->itemDelegateForColumn(5)));
        QCOMPARE(m_view->tableView()->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void columnsFitTheListAndShareItsRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the list of the window at its default size") << 830;
        QTest::newRow("the list of the window maximised at 1920 x 1080") << 1880;
    }
    // Every column shows its title and texts whole without sideways scrolling, the row buttons
    // inside the list; what the list has beyond that is shared out, not given to one column.
    void columnsFitTheListAndShareItsRoom()
    {
        QFETCH(int, width);
        // The width is set before any row exists, so the fit has to come from the arrival of the
        // rows and not from a later resize.
        m_view->resize(width, 300);
        // Three hits that differ in type, length and size unit, so that the texts in the columns
        // have different widths.
        addRow(hit(600, 108800));
        addRow(hit(30, 2200, 1, 2, "ch02_11.h264"));
        const int last = addRow(hit(7200, 2100000, 1, 1, "ch01_12.h264"));
        QVERIFY(last >= 0);
        QTableView* table = m_view->tableView();
        // The list fits its columns in the turn after its rows came.
        const auto fitted = [table] {
            // Two conditions together: no column is narrower than its title and texts need, and
            // the sum of the columns is no wider than the visible part of the table. Either one
            // alone could be met by cutting texts or by scrolling.
            for (int c = 0; c < CPlaybackRecordList::ColumnCount; ++c) {
                if (table->columnWidth(c) < kit::ColumnFit::need(table, c))
                    return false;
            }
            return table->horizontalHeader()->length() <= table->viewport()->width();
        };
        QVERIFY(pagetest::waitUntil(fitted, 3000));
        // A maximum of 0 means that the scroll bar has nowhere to go, so no part of a row lies off
        // to the side.
        QVERIFY(table->horizontalScrollBar()->maximum() == 0);
        QList<int> extras;
        for (int c = 0; c < CPlaybackRecordList::ColumnCount; ++c) {
            const int need = kit::ColumnFit::need(table, c);
            QVERIFY2(
                table->columnWidth(c) >= need,
                qPrintable(QStringLiteral("column %1: %2 < %3").arg(c).arg(table->columnWidth(c)).arg(need)));
            // What a column has beyond its own need; the spread of these values tells whether the
            // spare room was shared.
            extras << table->columnWidth(c) - need;
        }
        // Equal shares of whole pixels may differ by one. With 10 spare pixels over seven columns,
        // three columns get 2 and four get 1, a spread of 1. Giving all the spare room to one
        // column would make the spread 10.
        QVERIFY2(*std::max_element(extras.begin(), extras.end()) -
                         *std::min_element(extras.begin(), extras.end()) <=
                     1,
                 qPrintable(QStringLiteral("room beyond the texts: %1").arg([&] {
                     QStringList l;
                     for (int e : extras)
                         l << QString::number(e);
                     return l.join(',');
                 }())));
        // The last row's buttons lie in the list, and a press on one works.
        QToolButton* byTime = m_view->timeButton(last);
        QVERIFY(byTime && byTime->isVisible());
        // The button's rectangle is moved into the viewport's coordinates, since its own geometry
        // is relative to its direct parent. contains() asks for the whole rectangle, so a button
        // that is half cut off fails too.
        const QRect inList(byTime->mapTo(table->viewport(), QPoint(0, 0)), byTime->size());
        QVERIFY2(table->viewport()->rect().contains(inList), "the time download button lies off the list");
        pagetest::answerNextDialog<CDownloadByTimeDialog>(
            [](CDownloadByTimeDialog* dialog) { dialog->reject(); });
        // A real mouse press on the button and not click(), so the event takes the path of a
        // user's press. The hook set just before rejects the dialog, and the count of 0 after it
        // shows that the dialog did open.
        QTest::mouseClick(byTime, Qt::LeftButton);
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
    }

    void lengthAndSizeTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("sizeKb");
        QTest::addColumn<QString>("text");
        // The length is cut down to one whole unit: 3599 s / 60 = 59.98 gives 59 minutes, and 3600
        // s is the first value shown in hours. A size moves to the next unit only above 1024, so
        // 1024 KB stays in KB.
        QTest::newRow("just under an hour, 1024 KB") << 3599 << 1024 << QStringLiteral("59Minutes 1024KB");
        // 1025 / 1024 = 1.001, shown with one decimal as 1.0MB.
        QTest::newRow("an hour, 1025 KB") << 3600 << 1025 << QStringLiteral("1Hours 1.0MB");
        // One GB is 1024 * 1024 = 1048576 KB, so this is the first size past the limit.
        QTest::newRow("59 seconds, just over a GB") << 59 << 1048577 << QStringLiteral("59Seconds 1.0GB");
        // The blank between length and size stays when there is no size, so the expected text ends
        // in one.
        QTest::newRow("no size: the length and one blank") << 60 << 0 << QStringLiteral("1Minutes ");
        QTest::newRow("1 KB") << 7200 << 1 << QStringLiteral("2Hours 1KB");
    }
    void lengthAndSizeTexts()
    {
        QFETCH(int, seconds);
        QFETCH(int, sizeKb);
        QFETCH(QString, text);
        const int row = addRow(hit(seconds, sizeKb));
        QVERIFY(row >= 0);
        // The fetched local variable text hides the method of that name, hence this->.
        QCOMPARE(this->text(row, 5), text);
        QCOMPARE(this->text(row, 3), timeText(kBegin));
        QCOMPARE(this->text(row, 4), timeText(kBegin + seconds));
        // The type that hit() sets by default, 3, is shown as Regular.
        QCOMPARE(this->text(row, 2), QStringLiteral("Regular"));
        QCOMPARE(m_view->tableView()->rowHeight(row), 20);
    }

    void rowButtonsFollowTheHitsSourceAndSize_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sizeKb");
        QTest::addColumn<QString>("fileTip");
        QTest::addColumn<QString>("timeTip");
        // The time button needs a device hit with a size; without a size only the download of the
        // whole file is offered. A local hit gets a jump to its file instead.
        QTest::newRow("device") << 1 << 3 << 900 << QStringLiteral("Download")
                                << QStringLiteral("Time Download");
        QTest::newRow("device, no size") << 1 << 3 << 0 << QStringLiteral("Download") << QString();
        QTest::newRow("local") << 0 << 3 << 900 << QStringLiteral("Go to File") << QString();
        // A local hit of type 2 has neither button, which the two empty tips stand for.
        QTest::newRow("local motion alarm") << 0 << 2 << 900 << QString() << QString();
    }
    void rowButtonsFollowTheHitsSourceAndSize()
    {
        QFETCH(int, source);
        QFETCH(int, type);
        QFETCH(int, sizeKb);
        QFETCH(QString, fileTip);
        QFETCH(QString, timeTip);
        // The view is on the device tab in all these cases, yet the local hits get local buttons:
        // the buttons go by the hit's own source, unlike the record handed out for playing.
        const int row = addRow(hit(600, sizeKb, source, type));
        QVERIFY(row >= 0);
        QToolButton* file = m_view->fileButton(row);
        QToolButton* byTime = m_view->timeButton(row);
        // An absent button is compared as an empty tip, so one data column covers both whether the
        // button exists and what it says.
        QCOMPARE(file ? file->toolTip() : QString(), fileTip);
        QCOMPARE(byTime ? byTime->toolTip() : QString(), timeTip);
        if (file) {
            QCOMPARE(file->icon().name(),
                     source ? QStringLiteral("/icons/download.png") : QStringLiteral("/icons/flag.png"));
            QCOMPARE(file->size(), QSize(18, 18));
        }
        if (byTime)
            QCOMPARE(byTime->icon().name(), QStringLiteral("/icons/TimeDownload.png"));
    }

    void failedSearchesShowAMessageAndAddNoRow_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("not supported") << -25 << QStringLiteral("Function does not support");
        // The event carries channel 0 and the message says channel 1: channels count from 0 in the
        // events and from 1 in what the user reads.
        QTest::newRow("nothing found") << -1 << QStringLiteral("channel:1no record file");
        // The empty message stands for no toast at all.
        QTest::newRow("another failure: silent") << -4 << QString();
    }
    void failedSearchesShowAMessageAndAddNoRow()
    {
        QFETCH(int, result);
        QFETCH(QString, message);
        // The hit's contents do not matter for these negative results, as feedHit() then passes no
        // record.
        feedHit(hit(60, 1), result);
        // A hit after the failure shows that the failure went through.
        QVERIFY(addRow(hit(60, 1)) == 0);
        // The whole list is compared, so a second or unexpected message fails the case as well.
        // That the later hit got row 0 has already shown that the failure added no row.
        QCOMPARE(pagetest::toasts().all(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void rowsKeepTheHitsRolesAndPlayAsTheSearchTab()
    {
        m_view->onGetRecordSource(1);
        // The later call counts: the tab is now source 0, while the hit below says source 1, so
        // the checks can tell which of the two a row takes.
        m_view->onGetRecordSource(0);
        const Pelko_RecordInfo local = hit(600, 900, 1, 4, "/rec/a.h264");
        const int row = addRow(local);
        QVERIFY(row >= 0);
        const QStandardItem* item = m_view->model()->item(row, 0);
        QCOMPARE(item->data(RecordParam1Role).toInt(), 5);
        QCOMPARE(item->data(RecordTypeRole).toInt(), 4);
        QCOMPARE(item->data(RecordSourceRole).toInt(), 0);
        QCOMPARE(item->data(RecordFileNameRole).toString(), QStringLiteral("/rec/a.h264"));
        // Pins the number of the role: Qt::UserRole is 256, so it must be 256 + 22 = 278. A value
        // inserted earlier in the list of roles would shift it.
        QCOMPARE(int(RecordParam1Role), int(Qt::UserRole) + 54 - 32);
        const Pelko_RecordInfo played = m_view->recordFromItem(row);
        QCOMPARE(played.Source, 0); // the tab's, not the hit's
        // The hit had 9 here. The record is rebuilt from what the row stores, and Param2 is not
        // part of that, while Param3 on the next line comes back as it went in.
        QCOMPARE(played.Param2, 0);
        QCOMPARE(played.Param3, 3);
        QCOMPARE(played.FileSize, 900);
        QCOMPARE(played.BeginTime, kBegin);
        QCOMPARE(QByteArray(played.FileName), QByteArray("/rec/a.h264"));
    }

    void timesAfter2038StayWhole()
    {
        // 2 to the power of 32 is one more than 32 bits hold. Cut to 32 bits anywhere on its way
        // through row, record or dialog, it would turn into 0, a date in 1970, so the comparisons
        // below would fail clearly.
        const int64_t late = int64_t(1) << 32; // 2106
        const int row = addRow(hit(3600, 10, 1, 3, "late.h264", late));
        QVERIFY(row >= 0);
        QCOMPARE(text(row, 3), timeText(late));
        QCOMPARE(text(row, 5), QStringLiteral("1Hours 10KB"));
        QCOMPARE(m_view->recordFromItem(row).BeginTime, late);
        QCOMPARE(m_view->recordFromItem(row).EndTime, late + 3600);
        // The dialog is given a pointer, so the record is a named local declared before it and
        // outlives it.
        Pelko_RecordInfo record = m_view->recordFromItem(row);
        CDownloadByTimeDialog dialog(&record);
        QCOMPARE(dialog.beginTime().toSecsSinceEpoch(), late);
        QCOMPARE(dialog.endTime().toSecsSinceEpoch(), late + 3600);
    }

    void doubleClickPlaysTheRow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("alarm");
        // Type 2 is handed out as a single record through playAlarmRecord, while type 3 goes out
        // in a list through playRecords.
        QTest::newRow("motion alarm") << 2 << true;
        QTest::newRow("regular") << 3 << false;
    }
    void doubleClickPlaysTheRow()
    {
        QFETCH(int, type);
        QFETCH(bool, alarm);
        // Done before the spies are created, as a spy can store a signal's arguments only if their
        // types are known to Qt's meta-type system.
        qRegisterMetaType<Pelko_RecordInfo>("Pelko_RecordInfo");
        QSignalSpy alarms(m_view.get(), &CPlaybackRecordList::playAlarmRecord);
        QSignalSpy records(m_view.get(), &CPlaybackRecordList::playRecords);
        m_view->onGetRecordSource(1);
        const int row = addRow(hit(600, 900, 1, type));
        // The index is in column 2, although the record's data was read from column 0 in the test
        // of the roles: a double click has to work from the row, whichever cell it hits.
        emit m_view->tableView()->doubleClicked(m_view->model()->index(row, 2));
        QCOMPARE(alarms.size(), alarm ? 1 : 0);
        QCOMPARE(records.size(), alarm ? 0 : 1);
        const Pelko_RecordInfo played = alarm ? alarms.at(0).at(0).value<Pelko_RecordInfo>()
                                              : records.at(0).at(0).value<QList<Pelko_RecordInfo>>().at(0);
        QCOMPARE(played.RecordType, type);
        QCOMPARE(played.Source, 1);
        // An invalid index, as for a click on no row, must play nothing, so the total of both
        // signals stays at 1.
        emit m_view->tableView()->doubleClicked(QModelIndex());
        QCOMPARE(alarms.size() + records.size(), 1);
    }

    void playWithoutASelectionAsksForOne()
    {
        QSignalSpy records(m_view.get(), &CPlaybackRecordList::playRecords);
        QSignalSpy stopped(m_view.get(), &CPlaybackRecordList::playbackStoped);
        QSignalSpy paused(m_view.get(), &CPlaybackRecordList::playbackPaused);
        const int row = addRow(hit(600, 900));
        // With no row selected the view asks for one and emits both playbackStoped(true) and
        // playbackPaused(true), while no record goes out.
        m_view->onPlayRecord(0);
        QCOMPARE(pagetest::toasts().all(), QStringList{QStringLiteral("Please select a record file!")});
        QCOMPARE(stopped.size(), 1);
        QVERIFY(stopped.at(0).at(0).toBool());
        QCOMPARE(paused.size(), 1);
        QVERIFY(paused.at(0).at(0).toBool());
        QCOMPARE(records.size(), 0);
        m_view->tableView()->selectRow(row);
        m_view->onPlayRecord(3);
        QCOMPARE(records.size(), 1);
        // The count is still 1 from the first call: playing a selected row does not emit the stop
        // signal again.
        QCOMPARE(stopped.size(), 1);
    }

    void timeDownloadIcons_data()
    {
        QTest::addColumn<long>("progress");
        QTest::addColumn<int>("downloadSpan");
        QTest::addColumn<int>("recordSpan");
        QTest::addColumn<QString>("icon");
        const auto step = [](int i) { return QStringLiteral("/icons/TimeDownload%1.png").arg(i); };
        // Sixteen icons cover 1000 thousandths, 62.5 for each, and a step includes its upper end.
        // So 62 is still step 1, 63 is step 2, 125 = 2 * 62.5 is still step 2, and 938 is the
        // first value of step 16 as 15 * 62.5 = 937.5. Progress 0 counts as step 1, so there is no
        // icon 0.
        QTest::newRow("equal spans, 0") << 0L << 600 << 600 << step(1);
        QTest::newRow("equal spans, 62") << 62L << 600 << 600 << step(1);
        QTest::newRow("equal spans, 63") << 63L << 600 << 600 << step(2);
        QTest::newRow("equal spans, 125") << 125L << 600 << 600 << step(2);
        QTest::newRow("equal spans, 938") << 938L << 600 << 600 << step(16);
        QTest::newRow("equal spans, 999") << 999L << 600 << 600 << step(16);
        QTest::newRow("finished") << 1000L << 600 << 600 << QStringLiteral("/icons/flag.png");
        // The progress counts against the whole record, so half of its span is done at 500 and a
        // step is 62.5 * 300 / 600 = 31.25 wide. Step 15 ends at 15 * 31.25 = 468.75, which puts
        // 468 in step 15 and 469 in step 16.
        QTest::newRow("half the span, 468") << 468L << 300 << 600 << step(15);
        QTest::newRow("half the span, 469") << 469L << 300 << 600 << step(16);
        // 700 / 31.25 would be step 23; the result is held at the last icon, as no higher one
        // exists.
        QTest::newRow("half the span, past its end") << 700L << 300 << 600 << step(16);
        // Both spans are 0, so their ratio cannot be worked out; the case is taken as a download
        // of the whole record, and 63 gives step 2 as above.
        QTest::newRow("record of no length, as equal spans") << 63L << 0 << 0 << step(2);
    }
    void timeDownloadIcons()
    {
        QFETCH(long, progress);
        QFETCH(int, downloadSpan);
        QFETCH(int, recordSpan);
        QFETCH(QString, icon);
        // The function is static and depends only on its three arguments, so no row or running
        // download is needed.
        QCOMPARE(CPlaybackRecordList::timeDownloadIconName(progress, downloadSpan, recordSpan), icon);
    }

    void spanDialogHandsBackItsTwoTimes()
    {
        Pelko_RecordInfo record = hit(600, 900);
        CDownloadByTimeDialog dialog(&record);
        QCOMPARE(dialog.beginTime().toSecsSinceEpoch(), kBegin);
        QCOMPARE(dialog.endTime().toSecsSinceEpoch(), kBegin + 600);
        // A begin after the end, or at it, is refused with a word: the dialog stays for a span
        // that holds something.
        dialog.beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(kBegin + 900));
        QStringList stayed;
        pagetest::answerNextDialog<CDownloadByTimeDialog>([&](CDownloadByTimeDialog* d) {
            // The end stays at kBegin + 600. A begin at 900 lies after it and one at 600 leaves an
            // empty span, so both are refused; 60 leaves 540 seconds and closes the dialog.
            for (qint64 begin : {kBegin + 900, kBegin + 600, kBegin + 60}) {
                d->beginEdit()->setDateTime(QDateTime::fromSecsSinceEpoch(begin));
                d->downloadButton()->click();
                // Notes the offsets at which the dialog was still open after its download button
                // was pressed. The accepted 60 does not get in, which is why the list below ends
                // at 600.
                if (d->isVisible() && d->result() != QDialog::Accepted)
                    stayed << QString::number(begin - kBegin);
            }
        });
        // Emptied before the dialog runs, so the message waited for below must come from the
        // refusals in this run.
        pagetest::toasts().clear();
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(stayed, (QStringList{"900", "600"}));
        QVERIFY(pagetest::waitUntil([] {
            return pagetest::toasts().contains(
                QStringLiteral("The begin time should be earlier than the end time!"));
        }));
        QCOMPARE(dialog.beginTime().toSecsSinceEpoch(), kBegin + 60);
        // The same dialog object is run a second time, which shows that the earlier acceptance
        // does not stick and cancel gives Rejected.
        pagetest::answerNextDialog<CDownloadByTimeDialog>(
            [](CDownloadByTimeDialog* d) { d->cancelButton()->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }

    void finishedDialogChoices_data()
    {
        QTest::addColumn<int>("button"); // -1: the window's close
        QTest::addColumn<int>("choice");
        // The choices of the three buttons are their index plus 1, which leaves 0 for a dialog
        // closed without pressing any of them.
        QTest::newRow("open file path") << 0 << 1;
        QTest::newRow("continue") << 1 << 2;
        QTest::newRow("cancel") << 2 << 3;
        QTest::newRow("closed") << -1 << 0;
    }
    void finishedDialogChoices()
    {
        QFETCH(int, button);
        QFETCH(int, choice);
        CDownloadByTimeFinishedDialog dialog;
        // Checks the order of the buttons by the text of the middle one, since the cases below
        // reach them by index.
        QCOMPARE(dialog.buttons().at(1)->text(), QStringLiteral("Continue download"));
        pagetest::answerNextDialog<CDownloadByTimeFinishedDialog>([button](CDownloadByTimeFinishedDialog* d) {
            if (button < 0)
                d->close();
            else
                d->buttons().at(button)->click();
        });
        dialog.exec();
        QCOMPARE(dialog.choice(), choice);
    }

    void aFinishedTimeDownloadOffersItsFolder()
    {
        const QString folder =
            QString::fromLocal8Bit(qgetenv("PELKO_APP_DIR")) + QStringLiteral("/downloads");
        // The folder is created before it is set as the download path, and the result 1 checked
        // next shows that the facade took it.
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(CGlobalLogic::instance()->setDownloadPath(folder), 1);
        const int row = addRow(hit(600, 900));
        startTimeDownload(row);
        // The view is busy as soon as the dialog has been accepted, before the library has
        // reported anything.
        QVERIFY(m_view->isDownloading());
        // The last argument, 1000, is the full progress and ends the download; no separate ended
        // event is fed here. The first text names the record, by which its row is found, and the
        // second the file that was written.
        feedEvent(PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, 0, 3, "ch01_10.h264",
                  (folder + "/part/ch01.h264").toLocal8Bit(), 1000);
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 5000));
        QCOMPARE(m_view->timeButton(row)->icon().name(), QStringLiteral("/icons/flag.png"));
        // The row keeps the path relative to the download folder: the folder's own part of the
        // reported path and the slash after it are gone.
        QCOMPARE(m_view->model()->item(row)->data(TimeDownloadPathRole).toString(),
                 QStringLiteral("part/ch01.h264"));
        // Closed by its close button: nothing.
        pagetest::answerNextDialog<CDownloadByTimeFinishedDialog>(
            [](CDownloadByTimeFinishedDialog* d) { d->close(); });
        // On a finished row the time button brings up the choice of what to do next instead of
        // starting another download.
        m_view->timeButton(row)->click();
        QVERIFY(pagetest::launcher().starts().isEmpty());
        QVERIFY(!m_view->isDownloading());
        pagetest::answerNextDialog<CDownloadByTimeFinishedDialog>(
            [](CDownloadByTimeFinishedDialog* d) { d->onOpenFileBtnClick(); });
        m_view->timeButton(row)->click();
        QCOMPARE(pagetest::launcher().starts().size(), 1);
        // The stored relative path has been joined with the download folder again. The address is
        // compared fully encoded, so folders with blanks or other special characters match too.
        QVERIFY(pagetest::launcher().starts().at(0).arguments.join(' ').contains(
            QUrl::fromLocalFile(folder + "/part/ch01.h264").toString(QUrl::FullyEncoded)));
    }

    void aDownloadWhoseRowWentStillFreesTheView_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("progress");
        // This case ends through the progress event, which carries no state, so its state column
        // is not used.
        QTest::newRow("finished") << PELKO_EVENT_TIME_DOWNLOAD_PROGRESS << 0 << 1000;
        QTest::newRow("refused") << PELKO_EVENT_TIME_DOWNLOAD_ENDED << -1 << 0;
        QTest::newRow("stopped") << PELKO_EVENT_TIME_DOWNLOAD_ENDED << -2 << 0;
    }
    void aDownloadWhoseRowWentStillFreesTheView()
    {
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(int, progress);
        const int row = addRow(hit(600, 900));
        startTimeDownload(row);
        QVERIFY(m_view->isDownloading());
        // Takes the row away while its download is still running. The reports that follow find no
        // row with that name, and the view must still notice the end of its own download.
        m_view->onClearRecordList();
        // Another file's report leaves the view busy.
        feedEvent(PELKO_EVENT_TIME_DOWNLOAD_ENDED, 0, -2, "other.h264");
        // The third argument depends on the event: the state for an ended report, a plain 3 for a
        // progress report. The name is that of the row just cleared, which is what ties the report
        // to the running download.
        feedEvent(code, 0, code == PELKO_EVENT_TIME_DOWNLOAD_ENDED ? state : 3, "ch01_10.h264",
                  "/x/ch01.h264", progress);
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 5000));
        // The next search's row downloads again.
        const int again = addRow(hit(600, 900));
        startTimeDownload(again);
        QVERIFY(m_view->isDownloading());
        // This message is what the view shows while its busy flag is set, so its absence shows
        // that the flag of the first download was really cleared.
        QVERIFY(
            !pagetest::toasts().contains(QStringLiteral("the record is downloading, please wait a moment")));
    }

    void aNonAsciiNameFindsItsRow()
    {
        // The name is turned into the local 8-bit encoding, and the same bytes are used for the
        // hit and for the report. The row is found only if the view decodes both the same way.
        const QByteArray name = QStringLiteral("Tür-Einfahrt 10.00.h264").toLocal8Bit();
        const int row = addRow(hit(600, 900, 1, 3, name.constData()));
        startTimeDownload(row);
        feedEvent(PELKO_EVENT_TIME_DOWNLOAD_PROGRESS, 0, 3, name, "/x/t.h264", 500);
        QVERIFY(pagetest::waitUntil(
            [&] {
                // With the record's own span as the download's, 500 / 62.5 gives exactly step 8.
                return m_view->timeButton(row)->icon().name() == QStringLiteral("/icons/TimeDownload8.png");
            },
            5000));
        QCOMPARE(m_view->model()->item(row)->data(TimeDownloadStateRole).toInt(), 1);
        bool busy = false;
        // The answer comes back through the reference, so the variable starts as false and must
        // have been set by the call.
        m_view->onIsDownloading(busy);
        QVERIFY(busy);
    }

    // The library also reports a finished file download as stopped, and that report may come before
    // the last progress; a stop the user asked for stays a stop.
    void aStopReportBeforeTheLastProgress_data()
    {
        QTest::addColumn<bool>("userStopped");
        QTest::newRow("the download's own end") << false;
        QTest::newRow("stopped by the user") << true;
    }
    void aStopReportBeforeTheLastProgress()
    {
        QFETCH(bool, userStopped);
        const int row = addRow(hit(600, 900));
        // As after a successful start.
        m_view->model()->item(row)->setData(1, FileDownloadStateRole);
        feedEvent(PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 0, 7, "ch01_10.h264", "/d/Lobby_1.h264", 500);
        // The first progress must have arrived before the user's stop below; otherwise the stop
        // would act on a row without progress and the reset to 0 would prove nothing.
        QVERIFY(pagetest::waitUntil(
            [&] { return m_view->model()->item(row)->data(ProgressRole).toInt() == 500; }));
        if (userStopped) {
            // Pressing the file button during a download asks for confirmation, so the answer is
            // set up before the click.
            pagetest::answerNextBox(QStringLiteral("Yes"));
            m_view->fileButton(row)->click();
        }
        // Both reports are fed one after the other without a wait, the stop first. The full
        // progress after it has to complete the row when the user did not stop it, and must change
        // nothing when he did.
        feedEvent(PELKO_EVENT_FILE_DOWNLOAD_ENDED, 0, -2, "ch01_10.h264");
        feedEvent(PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 0, 7, "ch01_10.h264", "/d/Lobby_1.h264", 1000);
        // A later hit's row shows that both reports went through.
        QVERIFY(addRow(hit(60, 1, 1, 3, "later.h264")) == row + 1);
        // After the user's stop the progress is back at 0, the button offers the download again
        // and the state is -1. Otherwise the row is finished: progress 1000, a button that leads
        // to the file, and state 0.
        QCOMPARE(m_view->model()->item(row, 5)->data(ProgressRole).toInt(), userStopped ? 0 : 1000);
        QCOMPARE(m_view->fileButton(row)->toolTip(),
                 userStopped ? QStringLiteral("Download") : QStringLiteral("Go to File"));
        QCOMPARE(m_view->model()->item(row)->data(FileDownloadStateRole).toInt(), userStopped ? -1 : 0);
    }

    // A download adds its percentage to the row's length: the column grows to hold the whole text
    // rather than cut it to "30Seconds ...(100%)".
    void theLengthColumnHoldsTheWholeTextWithItsPercentage()
    {
        // 2200 KB / 1024 = 2.148, shown as 2.1MB, so the text is "30Seconds 2.1MB" before the
        // percentage is added.
        const int row = addRow(hit(30, 2200));
        // As after a successful start.
        m_view->model()->item(row)->setData(1, FileDownloadStateRole);
        feedEvent(PELKO_EVENT_FILE_DOWNLOAD_PROGRESS, 0, 7, "ch01_10.h264", "/d/Lobby_1.h264", 1000);
        QStandardItem* cell = m_view->model()->item(row, CPlaybackRecordList::LengthColumn);
        QVERIFY(pagetest::waitUntil([&] { return cell->data(ProgressRole).toInt() == 1000; }));
        // The delegate makes the text it draws from the cell's text and the progress in
        // thousandths: 1000 becomes (100%). The item's own text stays without it, so a column
        // fitted to the item's text alone would be too narrow.
        const QString whole = CItemProcessbarDelegate::cellText(cell->text(), 1000);
        QCOMPARE(whole, QStringLiteral("30Seconds 2.1MB(100%)"));
        QTableView* table = m_view->tableView();
        // The delegate draws the text 2 pixels inside each side of the cell.
        const int need = table->fontMetrics().horizontalAdvance(whole) + 4;
        // Tried repeatedly, as the column may be widened only in a later turn of the event loop
        // than the one that set the progress.
        QTRY_VERIFY2(table->columnWidth(CPlaybackRecordList::LengthColumn) >= need,
                     qPrintable(QStringLiteral("%1 < %2")
                                    .arg(table->columnWidth(CPlaybackRecordList::LengthColumn))
                                    .arg(need)));
    }

    // A download that failed with its data whole says why and where the data is kept; one whose
    // file could not be written at all says so as before.
    void aFailedDownloadSaysWhyAndWhereItsDataIsKept_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("why");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QString>("told");
        const QString kept = QStringLiteral(" What was downloaded is kept in /d/Lobby_1.h264.part.");
        // The reason picks the message, and the second text of the report, if there is one, adds
        // the sentence about the kept data.
        QTest::newRow("file, disk full, kept")
            << PELKO_EVENT_FILE_DOWNLOAD_ENDED << PELKO_CLIENT_ERROR_STORE_FULL
            << QByteArray("/d/Lobby_1.h264.part")
            << QStringLiteral("The download failed: the disk is full!") + kept;
        QTest::newRow("time, read-only, kept")
            << PELKO_EVENT_TIME_DOWNLOAD_ENDED << PELKO_CLIENT_ERROR_STORE_READONLY
            << QByteArray("/d/Lobby_1.h264.part")
            << QStringLiteral("The download failed: the folder is read-only!") + kept;
        // The null byte array becomes a null second text in feedEvent(), so the message ends after
        // the reason.
        QTest::newRow("time, disk full, nothing kept")
            << PELKO_EVENT_TIME_DOWNLOAD_ENDED << PELKO_CLIENT_ERROR_STORE_FULL << QByteArray()
            << QStringLiteral("The download failed: the disk is full!");
        // With 0 as the reason no cause can be named, and the general message is used.
        QTest::newRow("file, no reason")
            << PELKO_EVENT_FILE_DOWNLOAD_ENDED << 0 << QByteArray()
            << QStringLiteral("The download failed: the file could not be written!");
    }
    void aFailedDownloadSaysWhyAndWhereItsDataIsKept()
    {
        QFETCH(int, code);
        QFETCH(int, why);
        QFETCH(QByteArray, kept);
        QFETCH(QString, told);
        const int row = addRow(hit(600, 900));
        // A time download is begun through its dialog, which also makes the view busy; a file
        // download needs just the row's state.
        if (code == PELKO_EVENT_TIME_DOWNLOAD_ENDED)
            startTimeDownload(row);
        else
            m_view->model()->item(row)->setData(1, FileDownloadStateRole); // as after a successful start
        feedEvent(code, 0, PELKO_DOWNLOAD_WRITE_FAILED, "ch01_10.h264", kept, why);
        QVERIFY(pagetest::waitUntil([&] { return !pagetest::toasts().all().isEmpty(); }, 5000));
        // The texts are compared whole, so a wrong reason or a missing or extra sentence about the
        // kept data fails the case.
        QCOMPARE(pagetest::toasts().last(), told);
        QVERIFY(!m_view->isDownloading());
    }

    void aSecondTimeDownloadWaits()
    {
        const int first = addRow(hit(600, 900));
        const int second = addRow(hit(600, 900, 1, 3, "ch01_11.h264"));
        startTimeDownload(first);
        // While one time download runs, three presses are turned away with the same message: the
        // time button of the same row, and both the time and the file button of another row. None
        // of them may open a dialog, as no answer is set up for one.
        m_view->timeButton(first)->click();
        m_view->timeButton(second)->click();
        m_view->fileButton(second)->click();
        QCOMPARE(pagetest::toasts().all(),
                 QStringList(3, QStringLiteral("the record is downloading, please wait a moment")));
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        // Refused by the library: free again, with the message.
        feedEvent(PELKO_EVENT_TIME_DOWNLOAD_ENDED, 0, -1, "ch01_10.h264");
        QVERIFY(pagetest::waitUntil([&] { return !m_view->isDownloading(); }, 5000));
        QCOMPARE(pagetest::toasts().last(),
                 QStringLiteral("The current channel is being downloaded, please waiting!"));
        QCOMPARE(m_view->timeButton(first)->toolTip(), QStringLiteral("Download"));
        // The refusal puts the row back to state 0, so it counts as not downloading and is free
        // for another try.
        QCOMPARE(m_view->model()->item(first)->data(TimeDownloadStateRole).toInt(), 0);
    }
};
PAGE_TEST(TestRecordList);

#include "test_record_list.moc"
