// The video window grid: how many windows it makes, where each one stands for every split,
// activation and next, the double-click enlargement with the per-user AutoStream switch, the
// proportion menu, the handle map and the relayed panels.
#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CPointTourDialog.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

// A place in the grid layout, in layout cells rather than pixels. The last two members are spans,
// and the order matches what QGridLayout::getItemPosition fills in.
struct Cell
{
    int row, column, rows, columns;
    bool operator==(const Cell& o) const
    {
        return row == o.row && column == o.column && rows == o.rows && columns == o.columns;
    }
};

// Where window i of n stands, as the layout table gives it.
QList<Cell> expectedCells(int n)
{
    QList<Cell> cells;
    switch (n) {
    // Window 0 takes the whole second row across four columns; windows 1 to 4 stand above it.
    case 5:
        cells << Cell{1, 0, 1, 4};
        for (int i = 0; i < 4; ++i)
            cells << Cell{0, i, 1, 1};
        break;
    // Three by three: window 0 covers four places and the other five windows take one each, two to
    // its right and three below.
    case 6:
        cells << Cell{0, 0, 2, 2} << Cell{0, 2, 1, 1} << Cell{1, 2, 1, 1} << Cell{2, 0, 1, 1}
              << Cell{2, 1, 1, 1} << Cell{2, 2, 1, 1};
        break;
    // Four by four: window 0 covers nine places, three windows fill the column to its right and
    // four the bottom row, 9 + 3 + 4 = 16.
    case 8:
        cells << Cell{0, 0, 3, 3} << Cell{0, 3, 1, 1} << Cell{1, 3, 1, 1} << Cell{2, 3, 1, 1};
        for (int i = 0; i < 4; ++i)
            cells << Cell{3, i, 1, 1};
        break;
    // Four by four with window 0 in the middle. The twelve small windows run around it in reading
    // order, row by row and left before right, not clockwise.
    case 13:
        cells << Cell{1, 1, 2, 2};
        for (int i = 0; i < 4; ++i)
            cells << Cell{0, i, 1, 1};
        cells << Cell{1, 0, 1, 1} << Cell{1, 3, 1, 1} << Cell{2, 0, 1, 1} << Cell{2, 3, 1, 1};
        for (int i = 0; i < 4; ++i)
            cells << Cell{3, i, 1, 1};
        break;
    // Six by six: windows 0 and 1 are three-by-three blocks side by side in the upper half, and
    // the lower half holds 18 single windows, 2 + 18 = 20.
    case 20:
        cells << Cell{0, 0, 3, 3} << Cell{0, 3, 3, 3};
        for (int r = 3; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                cells << Cell{r, c, 1, 1};
        break;
    default: {
        // The column count is the root rounded down, so a count that is no square grows downwards:
        // 7 gives 2 columns and puts window 6 at row 3, column 0, while 2 and 3 give a single
        // column.
        const int columns = int(std::floor(std::sqrt(double(n))));
        for (int i = 0; i < n; ++i)
            cells << Cell{i / columns, i % columns, 1, 1};
    }
    }
    return cells;
}

// Goes from the pool index to the handle, from there to the widget, and asks the layout of page 0
// where that widget stands. A window that is not in the layout keeps -1, -1, 0, 0, which equals no
// expected cell.
Cell cellOf(CVideoWnd& grid, int poolIndex)
{
    QGridLayout* layout = grid.page(0)->gridLayout();
    Cell c{-1, -1, 0, 0};
    const int at = layout->indexOf(grid.widgetByWnd(grid.wndAt(poolIndex)));
    if (at >= 0)
        layout->getItemPosition(at, &c.row, &c.column, &c.rows, &c.columns);
    return c;
}

// Uses isHidden, which looks at the window's own state. isVisible would be false for windows of a
// grid that has not been shown itself, and several tests count without showing the grid.
int visibleWindows(CVideoWnd& grid)
{
    int n = 0;
    for (CVideoWidget* w : grid.wndMap())
        n += w->isHidden() ? 0 : 1;
    return n;
}

// Writes the switch to the settings file of the user that initTestCase logs in. The sync puts it
// on disk before the grid's next double click reads it. The value outlives the test that set it.
void setAutoStream(bool on)
{
    QSettings settings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Monitor/AutoStream"), on);
    settings.sync();
}

} // namespace

// Each test builds its own grid, so windows and handles are not carried over. What the tests do
// share is the login from initTestCase and the AutoStream switch in that user's settings file.
class TestGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lvtest::quietOffscreenNotes();
        // The double click reads the logged-in user's own settings file.
        QCOMPARE(CGlobalLogic::instance()->userLogin(QStringLiteral("admin"), QStringLiteral("liveview-7"), 0,
                                                     nullptr),
                 1);
    }

    void windowCounts()
    {
        CVideoWnd grid;
        // The second argument is the most windows the grid will make. One window exists straight
        // away; the rest are made when a split first needs them.
        grid.init(0, 64, 6);
        QCOMPARE(grid.createdCount(), 1);
        QCOMPARE(grid.showWndNum(), 1);
        QVERIFY(grid.activeHandle() == nullptr); // a fresh grid activates nothing

        grid.SetShowWndNum(64);
        QCOMPARE(grid.createdCount(), 64);
        QCOMPARE(grid.wndMap().size(), 64);
        // 64 windows give 8 columns, so window 9, for example, stands at row 1, column 1.
        for (int i = 0; i < 64; ++i)
            QVERIFY(cellOf(grid, i) == (Cell{i / 8, i % 8, 1, 1}));

        grid.SetShowWndNum(4);
        // A smaller split hides the surplus 60 windows instead of destroying them, so the created
        // count stays at its highest.
        QCOMPARE(grid.createdCount(), 64);
        QCOMPARE(visibleWindows(grid), 4);
        QCOMPARE(grid.requestedWndNum(), 4);

        // One above the maximum and one below zero. The request is dropped whole, not cut down to
        // the nearest allowed count: after 65 the grid still shows 4 windows, not 64.
        for (int refused : {65, -1}) {
            grid.SetShowWndNum(refused);
            QCOMPARE(grid.createdCount(), 64);
            QCOMPARE(grid.requestedWndNum(), 4);
            QCOMPARE(grid.pageWndCount(0), 4);
            QCOMPARE(visibleWindows(grid), 4);
        }
    }

    void moreThanTheMaximumIsRefused()
    {
        CVideoWnd grid;
        // The limit comes from init, so this grid refuses 16, a count that a grid made for 64
        // accepts.
        grid.init(0, 9, 6);
        grid.SetShowWndNum(9);
        QCOMPARE(grid.createdCount(), 9);
        grid.SetShowWndNum(16);
        QCOMPARE(grid.createdCount(), 9);
        QCOMPARE(grid.requestedWndNum(), 9);
    }

    void placement_data()
    {
        QTest::addColumn<int>("n");
        // 5, 6, 8, 13 and 20 have a layout of their own; the others follow the column rule, with
        // 2, 3 and 7 covering counts that are no square.
        for (int n : {1, 2, 3, 5, 6, 7, 8, 9, 13, 16, 20, 25, 36, 64})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void placement()
    {
        QFETCH(int, n);
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(n);
        const QList<Cell> want = expectedCells(n);
        // Checks the table before the grid: a case with too few cells would make want.at(i) below
        // run past the end of the list.
        QCOMPARE(want.size(), n);
        for (int i = 0; i < n; ++i) {
            const Cell got = cellOf(grid, i);
            QVERIFY2(got == want.at(i), qPrintable(QStringLiteral("window %1: (%2,%3) %4x%5")
                                                       .arg(i)
                                                       .arg(got.row)
                                                       .arg(got.column)
                                                       .arg(got.rows)
                                                       .arg(got.columns)));
        }
        // The loop looks at the first n windows; this also rules out a further one left showing.
        QCOMPARE(visibleWindows(grid), n);
    }

    void specialSplitsInPictures()
    {
        // 7 windows stand in two columns of four rows; 6 give window 0 a 2 x 2 block.
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(7);
        grid.show();
        grid.resize(400, 400);
        // The layout hands out new sizes through events, so they must run before any geometry is
        // read.
        QCoreApplication::processEvents();
        CVideoWidget* w0 = grid.widgetByWnd(grid.wndAt(0));
        CVideoWidget* w6 = grid.widgetByWnd(grid.wndAt(6));
        // Two columns in 400 pixels are 200 each and four rows are 100 each, which puts window 6,
        // at row 3 and column 0, at (0, 300). The exact numbers also require that there is no
        // margin or spacing.
        QCOMPARE(w0->width(), 200);
        QCOMPARE(w6->geometry().topLeft(), QPoint(0, 300));
        grid.SetShowWndNum(6);
        QCoreApplication::processEvents();
        // 400 pixels do not divide by three: columns are 133 or 134 wide, so the double-width
        // window may differ by a pixel from twice a single one. The widget pointer taken under the
        // 7 split still holds, as windows are reused.
        QVERIFY(std::abs(w0->width() - 2 * grid.widgetByWnd(grid.wndAt(1))->width()) <= 1);
    }

    void activationAndNext()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        grid.show();
        grid.resize(400, 300);
        // The spies are set up after the grid is split and shown, so the counts below belong to
        // the press alone.
        QSignalSpy active(&grid, &CVideoWnd::sig_activeWnd);
        QSignalSpy index(&grid, &CVideoWnd::activeWnd);
        QSignalSpy sound(&grid, &CVideoWnd::soundWndChanged);

        // A left press in a window activates it.
        CVideoWidget* second = grid.widgetByWnd(grid.wndAt(1));
        QTest::mousePress(second->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(second->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(grid.activeIndex(), 1);
        QVERIFY(second->isActive());
        QCOMPARE(active.count(), 1);
        QCOMPARE(index.at(0).at(0).toInt(), 1);
        // No window was active before this press, so the first handle is null and the second is
        // the pressed window's.
        QVERIFY(sound.at(0).at(0).value<void*>() == nullptr);
        QVERIFY(sound.at(0).at(1).value<void*>() == second->renderHandle());

        grid.SetActiveWnd(3);
        QCOMPARE(grid.activeIndex(), 3);
        QVERIFY(!second->isActive());
        // Next wraps within the four shown windows: from 3 it goes to 0, then to 1.
        grid.ActiveNext();
        QCOMPARE(grid.activeIndex(), 0);
        grid.ActiveNext();
        QCOMPARE(grid.activeIndex(), 1);
        // Neither index names a window, so both calls leave window 1 active.
        grid.SetActiveWnd(99);
        grid.SetActiveWnd(-1);
        QCOMPARE(grid.activeIndex(), 1);

        // While a window is enlarged, next does nothing.
        grid.slot_dbWndClick(grid.wndAt(1));
        QCOMPARE(grid.page(0)->viewMode(), 2);
        grid.ActiveNext();
        QCOMPARE(grid.activeIndex(), 1);
    }

    void doubleClickEnlargesAndAsksForTheStream()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        grid.show();
        grid.resize(400, 300);
        QSignalSpy stream(&grid, &CVideoWnd::sig_DoubleClickChangedStreamType);
        void* h = grid.wndAt(2);

        // Written before the click, because the grid consults the switch when the click happens.
        // The same grid later follows the changed value without being rebuilt.
        setAutoStream(false);
        QTest::mouseDClick(grid.widgetByWnd(h)->surface(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(grid.page(0)->viewMode(), 2);
        QCOMPARE(visibleWindows(grid), 1);
        QVERIFY(!grid.widgetByWnd(h)->isHidden());
        // With the switch off the window is enlarged all the same; what is left out is the request
        // for another stream.
        QVERIFY(stream.isEmpty());
        grid.slot_dbWndClick(h);
        QCOMPARE(visibleWindows(grid), 4);

        setAutoStream(true);
        // The first call enlarges and the second restores, and each reports its handle with the
        // view mode it led to: 2, then 0.
        grid.slot_dbWndClick(h);
        grid.slot_dbWndClick(h);
        QCOMPARE(stream.count(), 2);
        QVERIFY(stream.at(0).at(0).value<void*>() == h);
        QCOMPARE(stream.at(0).at(1).toInt(), 2);
        QCOMPARE(stream.at(1).at(1).toInt(), 0);

        // The same count while enlarged shows the grid again but keeps the enlarged mode.
        grid.slot_dbWndClick(h);
        grid.SetShowWndNum(4);
        QCOMPARE(visibleWindows(grid), 4);
        QCOMPARE(grid.page(0)->viewMode(), 2);

        // A one-window page changes nothing and reports view mode 1.
        grid.SetShowWndNum(1);
        // Empties the spy so that the count below covers this one click. With a single window
        // there is nothing to enlarge, yet the request is still sent, with mode 1.
        stream.clear();
        grid.slot_dbWndClick(grid.wndAt(0));
        QCOMPARE(grid.page(0)->viewMode(), 1);
        QCOMPARE(stream.count(), 1);
        QCOMPARE(stream.at(0).at(1).toInt(), 1);
        // Puts the switch back, since the settings file is shared with the tests that follow.
        setAutoStream(false);
    }

    void proportionMenu()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(1);
        grid.setKeepProportion(true);
        grid.show();
        grid.resize(642, 312); // the surface inside: 640 x 310
        QCoreApplication::processEvents();
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(0)));
        QVERIFY(w);
        QCOMPARE(w->surface()->size(), QSize(640, 310));
        QComboBox* box = w->proportionSelector();

        // The strip takes the top 20 pixels and leaves 640 x 290. At 4:3 the width is 290 * 4 / 3
        // = 386, rounded down, and the left edge is (640 - 386) / 2 = 127.
        box->setCurrentIndex(2);
        QCOMPARE(w->renderFrame()->geometry(), QRect(127, 20, 386, 290));
        // At 16:9 the width is 290 * 16 / 9 = 515, rounded down, and the left edge is 125 / 2 =
        // 62.
        box->setCurrentIndex(3);
        QCOMPARE(w->renderFrame()->geometry(), QRect(62, 20, 515, 290));
        box->setCurrentIndex(1); // the stream's own ratio, 4:3 until the stream says otherwise
        QCOMPARE(w->renderFrame()->geometry(), QRect(127, 20, 386, 290));
        // 1920 x 1080 is 16:9, so the picture takes the same place as with the third choice. It
        // moves at once, without the selector being touched again.
        grid.onRealResolutionChanged(0, 1920, 1080);
        QCOMPARE(w->renderFrame()->geometry(), QRect(62, 20, 515, 290));
        grid.onRealResolutionChanged(0, 1920, 0);  // ignored
        grid.onRealResolutionChanged(5, 704, 576); // no such window
        // The first choice keeps no ratio: the picture fills everything below the strip.
        box->setCurrentIndex(0);
        QCOMPARE(w->renderFrame()->geometry(), QRect(0, 20, 640, 290));
        QCOMPARE(grid.activeIndex(), 0); // a selector change activates its window
    }

    // Painting a window's strip again and again (every reconnect repaints every strip) adds
    // nothing to the pixmap cache: a picture stored before stays in a small cache. The stream box
    // and the strip's buttons each filled it, a new picture at every paint.
    void repaintingTheStripAddsNothingToThePixmapCache_data()
    {
        // The stream box and the strip around it are separate rows, so a failure tells which of
        // the two fills the cache.
        QTest::addColumn<QString>("part");
        QTest::newRow("stream box") << QStringLiteral("stream box");
        QTest::newRow("whole strip") << QStringLiteral("whole strip");
    }
    void repaintingTheStripAddsNothingToThePixmapCache()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(1);
        grid.show();
        grid.resize(642, 312);
        QCoreApplication::processEvents();
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(0)));
        QVERIFY(w);
        QFETCH(QString, part);
        QWidget* painted = part == QLatin1String("stream box")
                               ? static_cast<QWidget*>(w->proportionSelector())
                               : w->toolBarStrip();
        painted->grab(); // what a first paint keeps, it keeps once
        // The cache and its limit belong to the whole process, so the old limit is kept for
        // putting back at the end.
        const int limit = QPixmapCache::cacheLimit();
        // The 64 x 64 picture takes about 16 KB at four bytes a pixel, leaving some 240 KB. A
        // hundred paints that each stored a new picture of more than about 2.4 KB would push it
        // out, as the cache drops what was used longest ago.
        QPixmapCache::setCacheLimit(256); // KB
        QPixmap picture(64, 64);
        picture.fill(Qt::red);
        const QPixmapCache::Key stored = QPixmapCache::insert(picture);
        // Each grab renders the widget into a pixmap, which runs its painting code without waiting
        // for the screen.
        for (int i = 0; i < 100; ++i)
            painted->grab();
        QPixmap found;
        // The result is kept in a variable and checked last: a failing QVERIFY returns at once and
        // would leave the small limit in force for later tests.
        const bool kept = QPixmapCache::find(stored, &found);
        QPixmapCache::remove(stored);
        QPixmapCache::setCacheLimit(limit);
        QVERIFY(kept);
    }

    // A grid of 64 idle windows holds no strip widgets; a window that plays makes its own.
    // A playing window's strip at the width a grid of many windows gives it (64 windows at the
    // window's default size give about 100 pixels): what it shows lies side by side, each whole
    // inside the strip, Close always among them; a single window shows everything.
    void theStripShowsNothingOverAnythingElse_data()
    {
        // The width of a single window decides what its strip has room for; the second column says
        // whether all the optional buttons must then be showing.
        QTest::addColumn<int>("cellWidth");
        QTest::addColumn<bool>("everything");
        QTest::newRow("one window") << 640 << true;
        QTest::newRow("16 windows on a full screen") << 400 << true;
        QTest::newRow("64 windows at the default size") << 100 << false;
        QTest::newRow("64 windows in a small window") << 60 << false;
    }
    void theStripShowsNothingOverAnythingElse()
    {
        QFETCH(int, cellWidth);
        QFETCH(bool, everything);
        CVideoWnd grid;
        grid.init(0, 64, 6);
        // Every row below 640 uses an eight-by-eight grid, the "16 windows" row included. What
        // matters is the width of one window, and sizing the grid to cellWidth * 8 gives exactly
        // that.
        const int side = cellWidth >= 640 ? 1 : 8;
        grid.SetShowWndNum(side * side);
        grid.resize(cellWidth * side, 75 * side);
        grid.show();
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(0)));
        QVERIFY(w);
        // A title gives the label something to show, so it competes with the buttons for room.
        w->titleLabel()->setFullText(QStringLiteral("Lobby - 1"));
        QWidget* strip = w->proportionSelector()->parentWidget();
        // No window plays in this test, so the strip is shown by hand.
        strip->show();
        QCoreApplication::processEvents();
        QVERIFY(strip->width() <= cellWidth);
        QList<QWidget*> shown;
        // Direct children only: a widget nested in one of them lies over its own parent by design
        // and would count as an overlap.
        for (QWidget* child : strip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                shown << child;
        }
        // Problems are collected rather than failing on the first, so a single run names every
        // widget that is out of place.
        QString problems;
        for (int i = 0; i < shown.size(); ++i) {
            const QWidget* a = shown[i];
            if (!strip->rect().contains(a->geometry()))
                problems += QStringLiteral("%1 at %2,%3 %4x%5 leaves the strip of %6. ")
                                .arg(QString::fromLatin1(a->metaObject()->className()))
                                .arg(a->x())
                                .arg(a->y())
                                .arg(a->width())
                                .arg(a->height())
                                .arg(strip->width());
            // Starts after i, so each pair is compared once and no widget is compared with itself.
            // Neighbours that merely touch do not intersect.
            for (int j = i + 1; j < shown.size(); ++j) {
                if (a->geometry().intersects(shown[j]->geometry()))
                    problems += QStringLiteral("%1 \"%2\" lies over %3 \"%4\". ")
                                    .arg(QString::fromLatin1(a->metaObject()->className()), a->toolTip(),
                                         QString::fromLatin1(shown[j]->metaObject()->className()),
                                         shown[j]->toolTip());
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QVERIFY(w->closeButton()->isVisible());
        // For the narrow rows this asks that at least one of the three is hidden, not that all of
        // them are.
        QCOMPARE(w->proportionSelector()->isVisible() && w->colorButton()->isVisible() &&
                     w->recordButton()->isVisible(),
                 everything);
    }

    void idleWindowsHoldNoStripWidgets()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.resize(1600, 900);
        grid.show();
        grid.SetShowWndNum(64);
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Looks the window up by its handle on every call, so no widget pointer is held while
        // windows change state.
        auto cell = [&grid](int i) { return qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(i))); };
        // The strip itself is there for every window; it is the search through all its descendants
        // that must come back empty.
        for (int i = 0; i < 64; ++i)
            QVERIFY(cell(i) && cell(i)->toolBarStrip()->findChildren<QWidget*>().isEmpty());
        // Marking an idle window as recording and making it active must not build its strip. The
        // mark is remembered, and shows on the record button once playing has made one.
        grid.setBtnCheck(grid.wndAt(9), Btn_Record, 1);
        grid.slot_setActiveWnd(grid.wndAt(9));
        QVERIFY(!cell(9)->hasStripWidgets());
        grid.setWndPlaying(grid.wndAt(9), 1);
        for (int i = 0; i < 64; ++i)
            QCOMPARE(cell(i)->hasStripWidgets(), i == 9);
        QVERIFY(cell(9)->toolBarStrip()->isVisible());
        QVERIFY(cell(9)->recordButton()->isChecked());
        QVERIFY(cell(9)->recordButton()->isVisible());
        grid.setWndPlaying(grid.wndAt(9), 0);
        QVERIFY(!cell(9)->hasStripWidgets());
        // The strip counts as gone at once, but its widgets are deleted later, through posted
        // events. Delivering those here lets the last check find the strip empty.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(cell(9)->toolBarStrip()->findChildren<QWidget*>().isEmpty());
    }

    void handleMapAndWindowState()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        void* h = grid.wndAt(1);
        // An address that is no window of this grid. The grid may compare it with its handles but
        // must not follow it.
        void* unknown = reinterpret_cast<void*>(quintptr(0xdead));
        QCOMPARE(grid.indexOfWnd(h), 1);
        QCOMPARE(grid.indexOfWnd(unknown), -1);
        QVERIFY(grid.widgetByWnd(unknown) == nullptr);
        // Four windows are made, so 3 is the last index; one past the end and a negative one both
        // give null.
        QVERIFY(grid.wndAt(4) == nullptr);
        QVERIFY(grid.wndAt(-1) == nullptr);

        // The tag packs the device into the low 24 bits and the channel into the bits above.
        // Device 42 with channel 3 gives 42 + 3 * 16777216 = 50331690, and isChannelShown takes
        // the two parts separately.
        const int tag = 42 | (3 << 24);
        grid.setWndChannel(h, tag);
        grid.setWndChannel(unknown, 5);
        QCOMPARE(grid.wndChannel(h), tag);
        // Tagging an unknown handle stores nothing, so reading it back gives 0 and not 5.
        QCOMPARE(grid.wndChannel(unknown), 0);
        QVERIFY(!grid.isChannelShown(42, 3)); // tagged but not playing
        grid.setWndPlaying(h, 1);
        QVERIFY(grid.isChannelShown(42, 3));
        // Same device but another channel: both parts of the tag have to match.
        QVERIFY(!grid.isChannelShown(42, 2));
        grid.SetShowWndNum(1); // beyond the shown count
        QVERIFY(!grid.isChannelShown(42, 3));
        grid.SetShowWndNum(4);

        grid.setWndTitle(h, QStringLiteral("Lobby - 4"));
        grid.setWndText(h, QStringLiteral("Connecting"));
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(h));
        QCOMPARE(w->surface()->statusText(), QStringLiteral("Connecting"));

        // Audio toggles the window's sound flag before it is reported.
        QSignalSpy clicked(&grid, &CVideoWnd::wndBtnClicked);
        // The first click turns the sound flag on and the second turns it off; both are reported,
        // with the button's type as the second argument.
        w->audioButton()->click();
        QVERIFY(grid.wndSound(h));
        w->audioButton()->click();
        QVERIFY(!grid.wndSound(h));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(1).value<Btn_Type_EX>(), Btn_Audio);

        grid.setBtnCheck(h, Btn_Record, 1);
        grid.setBtnCheck(h, Btn_Audio, 1);
        QVERIFY(w->recordButton()->isChecked());
        QVERIFY(w->audioButton()->isChecked());
        grid.setWndMode(h, 2);
        // Closing the video resets what belongs to the picture, the audio check and the region
        // mode, but leaves the record check as it was.
        grid.onWndVideoClosed(h);
        QVERIFY(!w->audioButton()->isChecked());
        QVERIFY(w->recordButton()->isChecked());
        QVERIFY(!w->isRegionMode());
    }

    void linkedToolBarMirrorsTheActiveWindow()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        CMonitorToolBar bar(nullptr);
        // From here the bar follows whichever window is active: a record mark on window 0 reaches
        // it, while an audio mark on window 1 does not.
        grid.linkToolBar(&bar);
        grid.SetActiveWnd(grid.wndAt(0), true);
        grid.setBtnCheck(grid.wndAt(0), Btn_Record, 1);
        QVERIFY(bar.recordButton()->isChecked());
        grid.setBtnCheck(grid.wndAt(1), Btn_Audio, 1); // not the active window
        QVERIFY(!bar.audioButton()->isChecked());
        // Closing the active window's video leaves nothing to stop, so the bar's stop button is
        // disabled.
        grid.onWndVideoClosed(grid.wndAt(0));
        QVERIFY(!bar.stopButton()->isEnabled());
    }

    void ownerReachesOnlyLaterWindows()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        QWidget owner; // the page that takes drops
        grid.setOwner(&owner);
        // Window 0 was made by init, before the owner was set, and window 1 is made here. So
        // window 0 refuses drops and window 1 takes them.
        grid.SetShowWndNum(2);
        QVERIFY(!grid.widgetByWnd(grid.wndAt(0))->renderFrame()->acceptDrops());
        QVERIFY(grid.widgetByWnd(grid.wndAt(1))->renderFrame()->acceptDrops());
    }

    void panelsAreRelayed()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        QSignalSpy colour(&grid, &CVideoWnd::colorChanged);
        QSignalSpy ptz(&grid, &CVideoWnd::ptzContral);
        QSignalSpy cruise(&grid, &CVideoWnd::cruiseControl);
        // Moving one slider reports the colour values together; hue is the fourth argument.
        grid.colorPanel()->hueSlider()->setValue(80);
        QCOMPARE(colour.count(), 1);
        QCOMPARE(colour.at(0).at(3).toInt(), 80);
        // Values set from code move the sliders without a report, so showing a window's stored
        // colours does not send them out again. The third value is the saturation.
        grid.setColorValues(10, 20, 30, 40);
        QCOMPARE(colour.count(), 1);
        QCOMPARE(grid.colorPanel()->saturationSlider()->value(), 30);
        grid.ptzPanel()->speedSlider()->setValue(8);
        QCOMPARE(ptz.count(), 1);
        grid.ptzPanel()->cruiseDialog()->clearButton()->click();
        QCOMPARE(cruise.count(), 1);

        // The window's colour and PTZ buttons open the grid's panels.
        grid.SetShowWndNum(1);
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(0)));
        w->colorButton()->click();
        QVERIFY(grid.colorPanel()->isVisible());
        QSignalSpy ptzAsked(&grid, &CVideoWnd::sig_onPtzClicked);
        // The button itself only asks. The panel stays closed until showPtzWidget(true) answers,
        // so a user without the right does not get to see it.
        w->ptzButton()->click();
        QCOMPARE(ptzAsked.count(), 1);
        QVERIFY(!grid.ptzPanel()->isVisible());
        emit grid.showPtzWidget(true); // the owner's answer once the right is checked
        QVERIFY(grid.ptzPanel()->isVisible());
    }

    // A grid makes its PTZ panel when a window's PTZ button first asks for it, not before.
    void thePtzPanelIsMadeOnFirstUse()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        grid.resize(400, 300);
        grid.show();
        // Looks with findChild because ptzPanel() would make the panel: in the test above it
        // returns one for a grid where no button has been clicked.
        QVERIFY(!grid.findChild<CPtzCtrlPanel*>());
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(2)));
        QVERIFY(w);
        QSignalSpy ptz(&grid, &CVideoWnd::ptzContral);
        w->ptzButton()->click();
        QVERIFY(!grid.findChild<CPtzCtrlPanel*>());
        emit grid.showPtzWidget(true);
        auto* panel = grid.findChild<CPtzCtrlPanel*>();
        QVERIFY(panel && panel->isVisible());
        // The accessor hands back the panel that the button led to and does not make a second one.
        QCOMPARE(grid.ptzPanel(), panel);
        // Made late, it still reaches the grid's owner.
        panel->speedSlider()->setValue(8);
        QCOMPARE(ptz.count(), 1);
    }

    // The panel opens over the window whose PTZ button asked for it, the camera it steers, and
    // goes over another window when that one asks.
    void thePtzPanelOpensOverTheWindowItSteers()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(4);
        // Put at the corner of the usable screen area at 600 x 400, so each of the four windows is
        // about 300 x 200.
        grid.setGeometry(QRect(grid.screen()->availableGeometry().topLeft(), QSize(600, 400)));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Window 1 goes first, so on the second pass the panel is already open and has to move to
        // window 0.
        for (int index : {1, 0}) {
            auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(index)));
            QVERIFY(w);
            w->ptzButton()->click();
            emit grid.showPtzWidget(true);
            CPtzCtrlPanel* panel = grid.ptzPanel();
            QVERIFY(panel->isVisible());
            // The click also activates the window, so the panel and the active window agree on the
            // camera.
            QCOMPARE(grid.activeIndex(), index);
            // The panel's geometry is in screen coordinates, so the window's rectangle is mapped
            // to them before the two are compared.
            const QRect cell(w->mapToGlobal(QPoint(0, 0)), w->size());
            // Vertically the panel's middle may be anywhere inside the window; horizontally it
            // must meet the window's middle, give or take the pixel that halving an even width can
            // cost.
            const QPoint middle = panel->geometry().center();
            QVERIFY2(cell.contains(middle),
                     qPrintable(QStringLiteral("window %1 at %2,%3 %4x%5, panel middle %6,%7")
                                    .arg(index)
                                    .arg(cell.x())
                                    .arg(cell.y())
                                    .arg(cell.width())
                                    .arg(cell.height())
                                    .arg(middle.x())
                                    .arg(middle.y())));
            // Across the window's middle, as far as the screen lets it.
            QVERIFY(std::abs(middle.x() - cell.center().x()) <= 1);
        }
    }
};

LIVEVIEW_TEST(TestGrid);
#include "test_grid.moc"
