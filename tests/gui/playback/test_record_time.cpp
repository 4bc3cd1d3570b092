// The record time view with hits handed in as the facade's signal brings them: where bars are drawn
// and records kept, which rows a search fills, and what a click or the play button plays.
#include "gui/app/Skin.h"
#include "gui/playback/CPlaybackRecordTime.h"
#include "gui/playback/CTimePanel.h"
#include "tests/support/PageTest.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <memory>

namespace {

// Dates are in 2026 and in local time, the default of this QDateTime constructor; the tests read
// the view's times back in the same zone.
QDateTime day(int month, int dayOfMonth, const QTime& time)
{
    return QDateTime(QDate(2026, month, dayOfMonth), time);
}

// Builds a hit as the search would hand it over. The times become whole seconds since the epoch,
// so two begins within one second would be equal.
Pelko_RecordInfo record(long device, int channel, const QDateTime& begin, const QDateTime& end, int type = 3,
                        const char* name = "f.h264")
{
    Pelko_RecordInfo r;
    // Zeroing first gives the fields not set below a fixed value, and it leaves the last byte of
    // FileName at zero, which strncpy does not write when the name fills the rest.
    std::memset(&r, 0, sizeof r);
    r.DeviceID = int(device);
    r.Channel = channel;
    r.Source = 1;
    r.RecordType = type;
    std::strncpy(r.FileName, name, sizeof r.FileName - 1);
    r.BeginTime = begin.toSecsSinceEpoch();
    r.EndTime = end.toSecsSinceEpoch();
    return r;
}

} // namespace

// Drives one view without any device: hits go straight into its slots, and its signals are caught
// by spies. The view is built anew before each test function and each data row, so row numbers
// start from zero.
class TestRecordTime : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CPlaybackRecordTime> m_view;

    // Calls the slot directly instead of through a signal, so the tests can check rows and bars
    // right after it without running the event loop.
    void add(const Pelko_RecordInfo& r) { m_view->onRecordSearched(r.DeviceID, r.Channel, r, 0); }
    const sTimeSegment& bar(int row, int n) const { return m_view->timePanel()->item(row)->segments().at(n); }

private slots:
    void initTestCase() { qRegisterMetaType<Pelko_RecordInfo>("Pelko_RecordInfo"); }
    // Resets the shared test state before the view exists, so that toasts from an earlier test do
    // not count in this one; clearingStartsOver checks that there are none.
    void init()
    {
        pagetest::reset();
        m_view = std::make_unique<CPlaybackRecordTime>(256);
        m_view->resize(900, 400);
        m_view->show();
    }
    void cleanup() { m_view.reset(); }

    // 23:00 on 10 March to 01:00 on 11 March is drawn as 23:00:00 to 23:59:59. The time line shows
    // the day of the begin, and the row's current time is set to the begin.
    void aRecordPastMidnightIsDrawnToTheEndOfItsFirstDay()
    {
        const QDateTime begin = day(3, 10, QTime(23, 0));
        const QDateTime end = day(3, 11, QTime(1, 0));
        add(record(7, 0, begin, end));
        QCOMPARE(bar(0, 0).range.begin, begin);
        QCOMPARE(bar(0, 0).range.end, day(3, 10, QTime(23, 59, 59)));
        // The cut applies to the bar alone. The kept record still ends at 01:00 the next day, so
        // what is played does not lose the hour after midnight.
        QCOMPARE(m_view->rowRecords(0).at(0).EndTime, end.toSecsSinceEpoch());
        QCOMPARE(m_view->timePanel()->axle()->anchor().date(), QDate(2026, 3, 10));
        QCOMPARE(m_view->timePanel()->item(0)->currentTime(), begin);
    }

    // Begin and end both fall on day 3, in March and in April. Unlike the step from day 10 to day
    // 11 above, the bar's end stays where the record ends.
    void aMonthLongRecordOnTheSameDayOfTheMonthIsNotClipped()
    {
        const QDateTime end = day(4, 3, QTime(10, 0));
        add(record(7, 0, day(3, 3, QTime(10, 0)), end));
        QCOMPARE(bar(0, 0).range.end, end);
    }

    void eachDeviceChannelGetsARowUpToNine()
    {
        // Channels arrive in ascending order, so channel n takes row n, and the rows run from 0 to
        // 8. Their begins are 10:00 to 10:09, one minute apart.
        for (int channel = 0; channel < 10; ++channel)
            add(record(7, channel, day(3, 3, QTime(10, channel)), day(3, 3, QTime(10, 30))));
        QCOMPARE(m_view->lastRow(), 8);
        QCOMPARE(m_view->timePanel()->rowCount(), 9);
        for (int row = 0; row < 9; ++row)
            QCOMPARE(m_view->rowRecords(row).at(0).Channel, row);
        // The tenth channel's hits are dropped, also a later one.
        add(record(7, 9, day(3, 3, QTime(11, 0)), day(3, 3, QTime(11, 30))));
        // Counts over the nine rows rather than looking at one, so a hit of the tenth channel put
        // into somebody else's row would show as a tenth record.
        int kept = 0;
        for (int row = 0; row < 9; ++row)
            kept += int(m_view->rowRecords(row).size());
        QCOMPARE(kept, 9);
        // An earlier channel's later hit goes to its own row.
        add(record(7, 2, day(3, 3, QTime(12, 0)), day(3, 3, QTime(12, 30))));
        QCOMPARE(m_view->rowRecords(2).size(), 2);
        // Row and channel are shown counted from one: row 2 with channel 2 gives (3) and 3. Device
        // 7 has no name here, so nothing stands before the dash.
        QCOMPARE(m_view->timePanel()->rowTitle(2), QStringLiteral("(3) -3"));
    }

    // The kept records are keyed by their begin second, so the second hit replaces the first,
    // while the drawn bars are simply added. Two hits at 10:00:00 give two bars and one record,
    // the one that came last.
    void twoRecordsWithOneBeginSecondKeepTheLater()
    {
        const QDateTime begin = day(3, 3, QTime(10, 0));
        add(record(7, 0, begin, begin.addSecs(60), 3, "first.h264"));
        add(record(7, 0, begin, begin.addSecs(90), 4, "second.h264"));
        QCOMPARE(m_view->timePanel()->item(0)->segments().size(), 2);
        QCOMPARE(m_view->rowRecords(0).size(), 1);
        QCOMPARE(QByteArray(m_view->rowRecords(0).at(0).FileName), QByteArray("second.h264"));
    }

    void barsTakeTheirTypesColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("role");
        QTest::newRow("I/O alarm") << 1 << 17;
        QTest::newRow("motion") << 2 << 16;
        QTest::newRow("regular") << 3 << 15;
        QTest::newRow("manual") << 4 << 14;
        // A type without a colour of its own takes the one of manual records, role 14.
        QTest::newRow("any other") << 9 << 14;
    }
    void barsTakeTheirTypesColours()
    {
        QFETCH(int, type);
        QFETCH(int, role);
        add(record(7, 0, day(3, 3, QTime(10, 0)), day(3, 3, QTime(11, 0)), type));
        QCOMPARE(bar(0, 0).colour, skinColor(role));
    }

    // The row plays from the first record that ends after the clicked time: 10:05 lies in a, so a
    // and b play; 10:30 is past the end of a at 10:10, so b alone plays. A click before the first
    // begin or after the last end plays nothing.
    void aClickPlaysTheRowFromTheClickedTime_data()
    {
        QTest::addColumn<QTime>("clicked");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("before the first record") << QTime(9, 0) << QStringList();
        QTest::newRow("inside the first") << QTime(10, 5) << QStringList{"a.h264", "b.h264"};
        QTest::newRow("between the two") << QTime(10, 30) << QStringList{"b.h264"};
        QTest::newRow("inside the last") << QTime(11, 5) << QStringList{"b.h264"};
        QTest::newRow("after the last") << QTime(12, 0) << QStringList();
    }
    void aClickPlaysTheRowFromTheClickedTime()
    {
        QFETCH(QTime, clicked);
        QFETCH(QStringList, played);
        // The later record is added first, so the order a, b in the played list comes from the
        // begin times and not from the order of arrival.
        add(record(7, 0, day(3, 3, QTime(11, 0)), day(3, 3, QTime(11, 10)), 3, "b.h264"));
        add(record(7, 0, day(3, 3, QTime(10, 0)), day(3, 3, QTime(10, 10)), 3, "a.h264"));
        QSignalSpy plays(m_view.get(), &CPlaybackRecordTime::playRecords);
        emit m_view->timePanel()->currentTimeChanged(0, day(3, 3, clicked));
        // Where nothing is to play the signal is not sent at all, rather than sent with an empty
        // list.
        QCOMPARE(plays.size(), played.isEmpty() ? 0 : 1);
        if (played.isEmpty())
            return;
        QCOMPARE(plays.at(0).at(0).toInt(), 0);
        QStringList names;
        for (const Pelko_RecordInfo& r : plays.at(0).at(1).value<QList<Pelko_RecordInfo>>())
            names << QString::fromLatin1(r.FileName);
        QCOMPARE(names, played);
        // The clicked time is passed on unchanged, also from a gap: at 10:30 the list starts with
        // b, which begins at 11:00, and the signal still says 10:30.
        QCOMPARE(plays.at(0).at(2).toDateTime(), day(3, 3, clicked));
    }

    void syncPlayPlaysAndSeeksEveryRow()
    {
        add(record(7, 0, day(3, 3, QTime(10, 0)), day(3, 3, QTime(11, 0))));
        add(record(7, 1, day(3, 3, QTime(10, 30)), day(3, 3, QTime(11, 0))));
        add(record(7, 2, day(3, 3, QTime(12, 0)), day(3, 3, QTime(13, 0))));
        QSignalSpy plays(m_view.get(), &CPlaybackRecordTime::playRecords);
        m_view->onPlayRecord(1);
        QCOMPARE(plays.size(), 1);
        QCOMPARE(plays.at(0).at(0).toInt(), 1);
        // Play without a click carries a null time, which tells it apart from a seek.
        QVERIFY(plays.at(0).at(2).toDateTime().isNull());
        plays.clear();
        m_view->onSynPlayStateChanged(1);
        m_view->onPlayRecord(1);
        QCOMPARE(plays.size(), 3);
        plays.clear();
        // Rows with nothing after the time play nothing.
        m_view->onSeekTime(0, day(3, 3, QTime(10, 40)));
        // 10:40 lies within the records of rows 0 and 1. Row 2 begins at 12:00, so for it the time
        // is before the first record and it stays silent, as with a click there.
        QCOMPARE(plays.size(), 2);
        QCOMPARE(plays.at(1).at(0).toInt(), 1);
        plays.clear();
        // Sync play is still on here, so this shows that a null time is dropped for all rows.
        m_view->onSeekTime(0, QDateTime());
        m_view->onSynPlayStateChanged(0);
        m_view->onPlayRecord(9); // out of range without sync play: nothing
        m_view->onSeekTime(9, day(3, 3, QTime(10, 40)));
        QCOMPARE(plays.size(), 0);
    }

    // Row 5 is filled directly while the search has filled row 0 alone. The panel grows to six
    // rows to reach row 5, but lastRow stays 0, because it counts the rows given out to searched
    // channels.
    void filesPlayedFromTheListShowOnTheirRow()
    {
        add(record(7, 0, day(3, 3, QTime(10, 0)), day(3, 3, QTime(11, 0))));
        const Pelko_RecordInfo played = record(8, 3, day(3, 5, QTime(8, 0)), day(3, 5, QTime(8, 30)));
        m_view->onPlayRecordsDirect(5, {played, played});
        QCOMPARE(m_view->lastRow(), 0);
        QCOMPARE(m_view->timePanel()->rowCount(), 6);
        QCOMPARE(m_view->rowRecords(5).size(), 1);
        // The same file twice gives one bar here, unlike two searched hits with one begin second,
        // which draw two.
        QCOMPARE(m_view->timePanel()->item(5)->segments().size(), 1);
        QCOMPARE(m_view->timePanel()->axle()->anchor().date(), QDate(2026, 3, 5));
        // The day and the earliest begin follow the files just played, although row 0 holds a
        // record from 3 March.
        QCOMPARE(m_view->earliestBegin(), day(3, 5, QTime(8, 0)));
        // Row 9 is past the last row, 8, and the next call has no files; both leave the panel as
        // it was.
        m_view->onPlayRecordsDirect(9, {played});
        m_view->onPlayRecordsDirect(1, {});
        QCOMPARE(m_view->timePanel()->rowCount(), 6);
    }

    // Clearing forgets which channel owned which row, so channel 1, on row 1 before, gets row 0 at
    // its next hit. The title of a cleared row keeps its number alone.
    void clearingStartsOver()
    {
        add(record(7, 0, day(3, 3, QTime(10, 0)), day(3, 3, QTime(11, 0))));
        add(record(7, 1, day(3, 3, QTime(10, 0)), day(3, 3, QTime(11, 0))));
        m_view->onClearRecordList();
        QCOMPARE(m_view->lastRow(), -1);
        QVERIFY(m_view->earliestBegin().isNull());
        QVERIFY(m_view->rowRecords(0).isEmpty());
        QCOMPARE(m_view->timePanel()->rowTitle(1), QStringLiteral("(2)"));
        QSignalSpy plays(m_view.get(), &CPlaybackRecordTime::playRecords);
        m_view->onPlayRecord(0);
        // Playing an empty row is silent: neither a signal nor a toast.
        QCOMPARE(plays.size(), 0);
        QVERIFY(pagetest::toasts().all().isEmpty());
        // The next search's first hit sets the day again.
        add(record(7, 1, day(4, 1, QTime(10, 0)), day(4, 1, QTime(11, 0))));
        QCOMPARE(m_view->timePanel()->axle()->anchor().date(), QDate(2026, 4, 1));
        QCOMPARE(m_view->rowRecords(0).size(), 1);
    }

    void theTimeLinesRowChangeIsHandedOn()
    {
        QSignalSpy changed(m_view.get(), &CPlaybackRecordTime::currentItemChanged);
        m_view->onChangeCurrentItem(2);
        QCOMPARE(m_view->timePanel()->currentRow(), 2);
        // Exactly one signal: moving the panel's current row must not come back as a second
        // change.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        m_view->setItemCurrentTime(2, day(3, 3, QTime(9, 0)));
        QCOMPARE(m_view->timePanel()->item(2)->currentTime(), day(3, 3, QTime(9, 0)));
    }
};
PAGE_TEST(TestRecordTime);

#include "test_record_time.moc"
