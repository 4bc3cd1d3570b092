// The time line: the axis's conversion between times and pixels with a set label half-width, its
// pans and zooms, clicks and drags on the rows, and the rows' calls with indexes out of range.
#include "gui/playback/CTimePanel.h"
#include "tests/support/PageTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

// An axis 640 pixels wide with labels 25 pixels to either side: 590 usable pixels, the centre at
// 295, a major step of 49 pixels and 86400 / 590 seconds a pixel at the full day.
constexpr int kAxisWidth = 640;
// The expected pixels in the tests build on this value: 640 - 2 x 25 = 590, half of that is 295,
// and a twelfth of it, 49.17, is cut to 49. Changing it means working out the tables again.
constexpr double kHalfWidth = 25;

// Builds on today's date because the axis is anchored at today's noon; dayOffset reaches the days
// around it, -1 being yesterday.
QDateTime at(const QTime& time, int dayOffset = 0)
{
    return QDateTime(QDate::currentDate().addDays(dayOffset), time);
}

// In Qt, button is the one that caused the event and buttons are those held after it. A press
// therefore has the left button in both, a move has none in the first, and a release has none in
// the second.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The event can live on the stack because sendEvent() delivers it before returning, so effects
    // can be checked straight after the call.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press, move by each offset in turn with the left button held, release.
void drag(QWidget* widget, QPoint from, const QList<int>& offsets)
{
    // An empty list of offsets leaves a press and a release on the same pixel, with no move
    // between them.
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    QPoint pos = from;
    for (int dx : offsets) {
        // Offsets add up from the last position, not from the press: {-2, -3} visits 2 and then 5
        // pixels to the left.
        pos += QPoint(dx, 0);
        sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// The delta goes in as the vertical angle delta, counted in eighths of a degree, so 120 is the
// usual notch of 15 degrees. The pixel delta stays null.
void wheel(QWidget* widget, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(widget->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each case
// starts with a new panel at the full day and offset 0, and no pan, zoom or title carries over.
class TestTimeLine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTimePanel> m_panel;
    // Goes through m_panel on each call, so it may be used only between init() and cleanup().
    CTimeAxle* axle() const { return m_panel->axle(); }

private slots:
    void init()
    {
        m_panel = std::make_unique<CTimePanel>();
        // The axis gets what is left of the panel's width after 190 pixels, here 640.
        m_panel->resize(190 + kAxisWidth, 300);
        m_panel->show();
        // The layout has to have given the axis its width before it is measured below.
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        // A different width would upset the expected pixels everywhere, so this stops the test
        // function before it runs.
        QCOMPARE(axle()->width(), kAxisWidth);
        axle()->setLabelHalfWidth(kHalfWidth);
    }
    void cleanup() { m_panel.reset(); }

    void scaleFollowsTheUsableWidth()
    {
        QCOMPARE(axle()->centre(), 295.0);
        // 590 / 12 is 49.17, cut to whole pixels. The 49 pixels show only 7175.59 of the 7200
        // seconds between two labels; the missing 24.41 are what the snap correction makes up.
        QCOMPARE(axle()->majorStep(), 49);
        QCOMPARE(axle()->secondsPerPixel(), 86400.0 / 590);
        QCOMPARE(axle()->labelStep(), 7200.0);
        QCOMPARE(axle()->anchor(), at(QTime(12, 0)));
    }

    void snapCorrection_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("steps"); // k: whole major steps in the distance
        QTest::newRow("none") << 0.0 << 0;
        QTest::newRow("one pixel") << 1.0 << 0;
        QTest::newRow("one step") << 49.0 << 1;
        QTest::newRow("three steps and a bit") << 150.0 << 3;
        // Steps are rounded down and not towards zero: -1 / 49 already counts as -1, and -50 / 49
        // = -1.02 counts as -2.
        QTest::newRow("one step back") << -1.0 << -1;
        QTest::newRow("two steps back") << -50.0 << -2;
    }
    void snapCorrection()
    {
        QFETCH(double, distance);
        QFETCH(int, steps);
        // Each whole step drifts by a label step less the time 49 pixels show.
        const double drift = 7200 - 49 * 86400.0 / 590;
        // The difference is compared with a tolerance because QCOMPARE on doubles is relative and
        // would demand an exact match where the expected value is 0.
        QVERIFY(std::abs(axle()->snapCorrectionOf(distance) - steps * drift) < 1e-6);
    }

    void timeOfAPixel_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<QDateTime>("time");
        // d = x - 295 - 25 + 1; seconds = d x 146.44 + k x 24.41, truncated.
        QTest::newRow("the anchor") << 319 << at(QTime(12, 0));
        // d = 1 and k = 0, so 146.44 seconds are cut to 146, which is 2:26.
        QTest::newRow("one pixel right") << 320 << at(QTime(12, 2, 26));
        // d = 50 holds one whole step: 7322.03 + 24.41 = 7346.44 seconds, or 2:02:26 after noon.
        QTest::newRow("one step right") << 369 << at(QTime(14, 2, 26));
        // d = -50 counts as two steps back: -7322.03 - 48.81 = -7370.85, cut towards zero to
        // -7370, or 2:02:50 before noon.
        QTest::newRow("two steps left") << 269 << at(QTime(9, 57, 10));
        // d = -319 is seven steps back: -46714.58 - 170.85 is cut to -46885 seconds, 13:01:25
        // before noon and so on the previous date.
        QTest::newRow("the left edge, the day before") << 0 << at(QTime(22, 58, 35), -1);
    }
    void timeOfAPixel()
    {
        QFETCH(int, x);
        QFETCH(QDateTime, time);
        QCOMPARE(axle()->timeAt(x), time);
        // The panel takes x in the axis's own pixels, without adding the 190 to its left.
        QCOMPARE(m_panel->timeAt(x), time);
    }

    // This conversion has its own constant and no snap correction, so it is not the exact inverse
    // of timeAt(): noon is read at pixel 319 but placed at 317.
    void pixelOfATime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("x");
        // x = seconds from the centre time / 146.44 + 295 + 25 - 3, truncated.
        QTest::newRow("noon") << at(QTime(12, 0)) << 317;
        QTest::newRow("two hours later") << at(QTime(14, 0)) << 366;
        // 7200 / 146.44 = 49.17, and 317 - 49.17 = 267.83 is cut to 267. Two hours later gives
        // 366.17 and so 366, which is why the two sides lie 50 and 49 pixels from noon.
        QTest::newRow("two hours earlier") << at(QTime(10, 0)) << 267;
        QTest::newRow("an hour earlier") << at(QTime(11, 0)) << 292;
    }
    void pixelOfATime()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, x);
        QCOMPARE(axle()->xOf(time), x);
    }

    void panningMovesTheCentreTimeByWholeSteps()
    {
        // A positive pan moves the content to the right, so the centre shows an earlier time.
        axle()->scrollBy(50);
        QCOMPARE(axle()->offset(), 50);
        // -(50 x 146.44) - 24.41, truncated.
        QCOMPARE(axle()->centreTime(), at(QTime(9, 57, 34)));
        QCOMPARE(axle()->timeAt(369), at(QTime(12, 0))); // the anchor moved 50 pixels right
        axle()->scrollBy(-50.7);                         // offset truncated to 0
        QCOMPARE(axle()->offset(), 0);
        QCOMPARE(axle()->centreTime(), at(QTime(12, 0)));
        // Back at offset 0 the correction is exactly 0: panning there and back leaves no
        // remainder.
        QCOMPARE(axle()->snapCorrection(), 0.0);
    }

    void wheelZoomsBetweenAnHourAndAHalfAndADay_data()
    {
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<double>("span");
        QTest::newRow("out at the full day: stays") << QList<int>{120} << 86400.0;
        QTest::newRow("in once") << QList<int>{-120} << 43200.0;
        // The delta is divided by 8 as an integer before its sign is looked at. Only a result
        // above 0 zooms out, so 7 / 8 = 0 zooms in although the delta is positive.
        QTest::newRow("a delta of 7 is 0 eighths: in") << QList<int>{7} << 43200.0;
        // Four halvings lead from 86400 through 43200, 21600 and 10800 to 5400; the fifth turn
        // changes nothing.
        QTest::newRow("in to the shortest, then stays") << QList<int>{-120, -120, -120, -120, -120} << 5400.0;
        QTest::newRow("in and out again") << QList<int>{-120, -120, 120} << 43200.0;
    }
    void wheelZoomsBetweenAnHourAndAHalfAndADay()
    {
        QFETCH(QList<int>, deltas);
        QFETCH(double, span);
        for (int delta : deltas)
            wheel(axle(), delta);
        QCOMPARE(axle()->span(), span);
        // A label step is a twelfth of the span at every zoom level, so the labels stay equally
        // far apart in pixels.
        QCOMPARE(axle()->labelStep(), span / 12);
        QCOMPARE(axle()->secondsPerPixel(), span / 590);
    }

    // The offset is in pixels, so it has to double when a pixel shows half the time: 40 x 146.44
    // and 80 x 73.22 are the same 5858 seconds. Otherwise zooming would shift the time at the
    // centre.
    void zoomKeepsTheOffsetInProportion()
    {
        axle()->scrollBy(40);
        axle()->zoomIn();
        QCOMPARE(axle()->offset(), 80);
        axle()->zoomOut();
        QCOMPARE(axle()->offset(), 40);
    }

    void aSmallDragOnARowIsAClick_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<bool>("click");
        QTest::newRow("still") << QList<int>{} << true;
        // What counts is the distance from the press, not the path: 8 pixels travelled but 0 away
        // is still a click.
        QTest::newRow("4 pixels and back") << QList<int>{4, -4} << true;
        QTest::newRow("4 pixels") << QList<int>{4} << true;
        QTest::newRow("5 pixels") << QList<int>{5} << false;
        // Neither move reaches 5 pixels alone, but together they do, so the distance is not judged
        // move by move.
        QTest::newRow("5 pixels the other way") << QList<int>{-2, -3} << false;
    }
    void aSmallDragOnARowIsAClick()
    {
        QFETCH(QList<int>, moves);
        QFETCH(bool, click);
        QSignalSpy clicked(m_panel.get(), &CTimePanel::currentTimeChanged);
        CTimePanelItem* row = m_panel->item(2);
        QVERIFY(row);
        const QPoint from(300, 10);
        // No button is held, so this is plain hovering and adds nothing to the drag that follows.
        sendMouse(row, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        drag(row, from, moves);
        QCOMPARE(clicked.size(), click ? 1 : 0);
        if (click) {
            QCOMPARE(clicked.at(0).at(0).toInt(), 2);
            // Follows the pointer to where it was released. After {4} that is pixel 304 at offset
            // 4, as far from the anchor as the pressed pixel 300 was at offset 0.
            int end = from.x();
            for (int dx : moves)
                end += dx;
            // The axis followed the drag, so the time is read with the offset it moved to.
            QCOMPARE(clicked.at(0).at(1).toDateTime(), axle()->timeAt(end));
        }
    }

    void aClickOnTheAxisEmitsNothing()
    {
        QSignalSpy clicked(m_panel.get(), &CTimePanel::currentTimeChanged);
        drag(axle(), QPoint(300, 10), {});
        // Both gestures would count as a click on a row; on the axis they must stay silent.
        drag(axle(), QPoint(300, 10), {4, -4});
        QCOMPARE(clicked.size(), 0);
    }

    void dragWithTheLeftButtonPansTheAxis()
    {
        // The drag goes to a row, yet the offset checked is the axis's: the panel's rows and its
        // axis pan together.
        drag(m_panel->item(0), QPoint(300, 10), {30, 30});
        QCOMPARE(axle()->offset(), 60);
        // The pointer ends at 300 + 60 = 360, and the hover text must show that pixel's time after
        // the pan, not before it.
        QCOMPARE(m_panel->hoverText(), axle()->timeAt(360).toString(QStringLiteral("hh:mm:ss")));
    }

    void rowsOutOfRangeAreIgnored()
    {
        const QDateTime begin = at(QTime(8, 0));
        const QDateTime end = at(QTime(9, 0));
        // A new panel has rows 0 to 3, so -1 and 4 are the nearest indexes outside on either side.
        for (int row : {-1, 4, 9}) {
            m_panel->addTime(row, begin, end, Qt::blue);
            m_panel->setCurrentTime(row, begin);
            m_panel->addHighlight(row, begin, end);
            m_panel->clearHighlight(row);
        }
        m_panel->clearHighlight();
        // Checking the existing rows shows that a bad index was dropped and not clamped to the
        // first or last row.
        for (int row = 0; row < m_panel->rowCount(); ++row) {
            QVERIFY(m_panel->item(row)->segments().isEmpty());
            QVERIFY(m_panel->item(row)->highlights().isEmpty());
            QVERIFY(m_panel->item(row)->currentTime().isNull());
        }
        // The same call with a valid row does store a highlight, so the empty lists above are not
        // empty for another reason. Without a colour argument it gets the opaque default checked
        // below.
        m_panel->addHighlight(1, begin, end);
        QCOMPARE(m_panel->item(1)->highlights().size(), 1);
        QCOMPARE(m_panel->item(1)->highlights().at(0).colour, QColor(255, 235, 156, 255));
        m_panel->clearHighlight(1);
        QVERIFY(m_panel->item(1)->highlights().isEmpty());
    }

    void rowsAndTheirTitles()
    {
        QCOMPARE(m_panel->rowCount(), 4);
        QCOMPARE(m_panel->currentRow(), 0);
        // Indexes count from 0, the numbers in titles from 1.
        QCOMPARE(m_panel->rowTitle(3), QStringLiteral("(4)"));
        m_panel->addRow(QString());
        m_panel->addRows(QStringList{QStringLiteral("Yard")});
        m_panel->addRows(1);
        QCOMPARE(m_panel->rowCount(), 7);
        QCOMPARE(m_panel->rowTitle(4), QStringLiteral("(5)"));
        // A title given when the row is added stands alone, while setRowTitle() puts the row's
        // number in front of it.
        QCOMPARE(m_panel->rowTitle(5), QStringLiteral("Yard"));
        QCOMPARE(m_panel->rowTitle(6), QStringLiteral("(7)"));
        m_panel->setRowTitle(0, QStringLiteral("Lobby-1"));
        QCOMPARE(m_panel->rowTitle(0), QStringLiteral("(1) Lobby-1"));
        // There is no row 9 among the seven, so the call must do nothing.
        m_panel->setRowTitle(9, QStringLiteral("nowhere"));
        QSignalSpy rowChanged(m_panel.get(), &CTimePanel::currentRowChanged);
        m_panel->setCurrentRow(5);
        QCOMPARE(m_panel->currentRow(), 5);
        QCOMPARE(rowChanged.size(), 1);
        QCOMPARE(rowChanged.at(0).at(0).toInt(), 5);
    }

    void clearingOneRowKeepsTitlesClearingAllRestoresThem()
    {
        m_panel->setRowTitle(0, QStringLiteral("Lobby-1"));
        m_panel->setRowTitle(1, QStringLiteral("Lobby-2"));
        m_panel->addTime(0, at(QTime(8, 0)), at(QTime(9, 0)), Qt::blue);
        m_panel->addTime(1, at(QTime(8, 0)), at(QTime(9, 0)), Qt::blue);
        m_panel->setCurrentTime(1, at(QTime(8, 30)));
        // Clearing a single row drops its periods and its current time but leaves its title and
        // the other rows alone.
        m_panel->clear(1);
        QCOMPARE(m_panel->rowTitle(1), QStringLiteral("(2) Lobby-2"));
        QVERIFY(m_panel->item(1)->segments().isEmpty());
        QVERIFY(m_panel->item(1)->currentTime().isNull());
        QCOMPARE(m_panel->item(0)->segments().size(), 1);
        // For clear(), -1 means all rows, unlike in addTime() or setCurrentTime(), where it is
        // ignored. This form also takes the titles back to their bare numbers.
        m_panel->clear(-1);
        QCOMPARE(m_panel->rowTitle(0), QStringLiteral("(1)"));
        QCOMPARE(m_panel->rowTitle(1), QStringLiteral("(2)"));
        QVERIFY(m_panel->item(0)->segments().isEmpty());
    }

    void periodsEndingAtMidnightAreDrawnToTheLastSecond()
    {
        const QDateTime midnight = at(QTime(0, 0), 1);
        QCOMPARE(CTimePanelItem::drawnEnd(midnight), QDateTime(midnight.date(), QTime(23, 59, 59)));
        // Only 00:00:00 itself is changed; one second later already passes through as it is.
        QCOMPARE(CTimePanelItem::drawnEnd(at(QTime(0, 0, 1))), at(QTime(0, 0, 1)));
    }

    void aRowNeverSetHasItsCursorAtOneSecondPastMidnight()
    {
        CTimePanelItem* row = m_panel->item(0);
        // cursorTime() gives a usable time even while currentTime() is null, so the two must not
        // be swapped when asking whether a row was set.
        QCOMPARE(row->cursorTime(), at(QTime(0, 0, 1)));
        m_panel->setCurrentTime(0, at(QTime(14, 0)));
        QCOMPARE(row->cursorTime(), at(QTime(14, 0)));
    }

    void aRowPaintsItsPeriodsAndItsCursor()
    {
        m_panel->addTime(1, at(QTime(10, 0)), at(QTime(14, 0)), QColor(0, 0, 255));
        // The cursor at 16:00 lies outside the period, so its red cannot mix with the blue at the
        // sampled pixels.
        m_panel->setCurrentTime(1, at(QTime(16, 0)));
        CTimePanelItem* row = m_panel->item(1);
        // At the axis's width, a pixel from xOf() is also the row's own x; the height of 24 takes
        // in the sampled rows 18 and 22.
        row->resize(kAxisWidth, 24);
        const QImage image = row->grab().toImage();
        const int cursor = axle()->xOf(at(QTime(16, 0)));
        // An exact match is possible because the cursor is opaque; the period, which blends with
        // the ground, is checked by margins.
        QCOMPARE(image.pixelColor(cursor, 22), QColor(Qt::red));
        // Half-opaque blue inside the period, none outside it.
        const QColor inside = image.pixelColor(axle()->xOf(at(QTime(12, 0))), 18);
        QVERIFY2(inside.blue() > inside.red() + 60, qPrintable(inside.name()));
        const QColor outside = image.pixelColor(axle()->xOf(at(QTime(8, 0))), 18);
        QVERIFY2(std::abs(outside.blue() - outside.red()) < 30, qPrintable(outside.name()));
    }

    // Over the centre label "12:00" the date stands on a line of its own: down the date's columns
    // come its letters, a blank line, then the labels; and the rows start below them all.
    void theDateStandsAboveTheLabelsApart()
    {
        // The skin's font.
        m_panel->setStyleSheet(QStringLiteral("QWidget { font-family: \"Noto Sans\"; }"));
        // The style sheet changes the font, and pending layout work must be done before the
        // picture is taken and positions are read.
        QApplication::processEvents();
        const QImage image = m_panel->grab().toImage();
        const QRect band = axle()->geometry();
        const QString date = axle()->anchor().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Starts 265 pixels into the band; with the date's measured width this limits the search
        // to the columns the date covers.
        const int left = band.left() + int(axle()->centre()) - 30;
        const int right = left + axle()->fontMetrics().horizontalAdvance(date);
        const QColor ground = image.pixelColor(band.left() + 2, band.top() + 2);
        // Tells whether a pixel row has ink between left and right. The differences in red, green
        // and blue are summed and must exceed 60, so 20 in each channel is still ground and faint
        // edges of letters do not count.
        const auto inked = [&](int y) {
            for (int x = left; x < right; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                        std::abs(c.blue() - ground.blue()) >
                    60)
                    return true;
            }
            return false;
        };
        // Runs of inked rows, each as its first and last row.
        QList<QPair<int, int>> runs;
        // The first row is the panel's edge; the last ten hold the ticks.
        for (int y = band.top() + 1; y < band.bottom() - 10; ++y) {
            if (!inked(y))
                continue;
            // Extends the last run if this row directly follows it, else a new run begins: inked
            // rows 5, 6, 7 and 10 give 5-7 and 10-10. The check for an empty list comes first
            // because last() needs an element.
            if (!runs.isEmpty() && runs.last().second == y - 1)
                runs.last().second = y;
            else
                runs.append({y, y});
        }
        // Collects the runs, counted from the top of the band, for the failure message only.
        QStringList seen;
        for (const auto& run : runs)
            seen << QStringLiteral("%1-%2").arg(run.first - band.top()).arg(run.second - band.top());
        // The date, then the labels, with at least a descent's worth of blank rows between.
        QVERIFY2(runs.size() == 2 && runs.at(1).first - runs.at(0).second > 3,
                 qPrintable(QStringLiteral("ink in rows ") + seen.join(", ")));
        QVERIFY(m_panel->findChild<QTreeWidget*>()->geometry().top() >= band.bottom());
    }
};
// A class with Q_OBJECT defined in a .cpp file needs its moc output included there, after the
// class definition.
PAGE_TEST(TestTimeLine);

#include "test_time_line.moc"
