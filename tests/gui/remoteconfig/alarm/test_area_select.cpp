// The motion area dialog: loading and returning row masks, the bounds of a region, the mouse on
// the grid, Select All with Cancel, and the last mask bit.
#include "gui/remoteconfig/alarm/CAreaSelect.h"
#include "tests/gui/widgets/KitTest.h"
#include "tests/support/PageTest.h"

#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

namespace {

// A point in the middle of a cell of the grid.
QPoint cellCentre(const CMotionDetectArea* grid, int row, int column)
{
    // Whole-pixel cell sizes, rounded down. On a grid 711 wide with 16 columns a cell is 44 wide,
    // so the centre of column 3 is at 3 * 44 + 22 = 154, and the 7 pixels left over at the right
    // belong to no computed cell.
    const int w = grid->width() / grid->columns();
    const int h = grid->height() / grid->rows();
    return QPoint(column * w + w / 2, row * h + h / 2);
}

// Plays a whole left-button drag. The last two arguments differ by event as they do in Qt: a move
// has no button of its own but reports the left one as held, and the release names the left button
// with none held any more.
void pressAndMove(CMotionDetectArea* grid, QPoint from, QPoint to)
{
    const QPoint origin = grid->mapToGlobal(QPoint(0, 0));
    kittest::sendMouse(grid, QEvent::MouseButtonPress, from, origin + from, Qt::LeftButton, Qt::LeftButton);
    kittest::sendMouse(grid, QEvent::MouseMove, to, origin + to, Qt::NoButton, Qt::LeftButton);
    kittest::sendMouse(grid, QEvent::MouseButtonRelease, to, origin + to, Qt::LeftButton, Qt::NoButton);
}

// The cells of rows × columns that are selected, as "row,column".
QStringList selectedCells(const CMotionDetectArea* grid, int rows, int columns)
{
    // Filled row by row and left to right within a row, so an expected list must be built in the
    // same order to compare equal.
    QStringList cells;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (grid->isCellSelected(r, c))
                cells << QString("%1,%2").arg(r).arg(c);
        }
    }
    return cells;
}

} // namespace

// Each case gets a new dialog, gives it a region through setArea, works on the grid with the mouse
// or the buttons, and reads the result back through getArea. A region is 32 row masks in which bit
// c of entry r stands for the cell at row r, column c. The grid shows the working selection, and
// OK is what carries it into the region.
class TestAreaSelect : public QObject
{
    Q_OBJECT

    std::unique_ptr<CAreaSelect> m_dialog;
    int32_t m_masks[32] = {};

    // Uses show() and not exec(), so the case keeps running while the dialog is open and can read
    // its result after a button has been clicked.
    void run() { m_dialog->show(); }
    void click(const char* button) { m_dialog->findChild<QToolButton*>(button)->click(); }
    QList<int32_t> area() const
    {
        int32_t out[32];
        // Fills the array with a pattern first, so an entry that getArea failed to write shows up
        // as 0x5A5A5A5A and can't pass for an empty row.
        std::memset(out, 0x5A, sizeof out);
        m_dialog->getArea(out);
        return QList<int32_t>(out, out + 32);
    }

private slots:
    void init()
    {
        pagetest::reset();
        m_dialog = std::make_unique<CAreaSelect>(nullptr);
        // Gives each row its own mixed bit pattern. The product is taken unsigned because it
        // overflows: for i = 1 it wraps to 0x3C6EF372, which is well defined, unlike a signed
        // overflow.
        for (int i = 0; i < 32; ++i)
            m_masks[i] = int32_t(0x9E3779B9u * uint32_t(i + 1));
    }
    void cleanup() { m_dialog.reset(); }

    void theDialogAsBuilt()
    {
        QCOMPARE(m_dialog->objectName(), QString("CAreaSelect"));
        QCOMPARE(m_dialog->windowTitle(), QString("Area Selection Setting"));
        QCOMPARE(m_dialog->size(), QSize(710, 520));
        QCOMPARE(m_dialog->grid()->geometry(), QRect(-10, 50, 711, 401));
        QCOMPARE(m_dialog->findChild<QToolButton*>("toolButtonSelectAll")->width(), 70);
        // Until setArea is called the dialog has no region at all.
        QCOMPARE(m_dialog->areaRows(), 0);
    }

    void aLoadedRegionComesBackUnchanged()
    {
        m_dialog->setArea(18, 22, m_masks);
        run();
        CMotionDetectArea* grid = m_dialog->grid();
        QCOMPARE(grid->rows(), 18);
        QCOMPARE(grid->columns(), 22);
        for (int r = 0; r < 18; ++r) {
            for (int c = 0; c < 22; ++c)
                QCOMPARE(grid->isCellSelected(r, c), ((uint32_t(m_masks[r]) >> c) & 1u) != 0);
        }
        click("toolButtonOK");
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QList<int32_t> expected;
        // Bits beyond the last column must come back cleared, and so must rows beyond the last
        // one. With 22 columns the kept bits are 0x3FFFFF, so the first mask, 0x9E3779B9, returns
        // as 0x3779B9, and entries 18 to 31 return as 0.
        for (int r = 0; r < 32; ++r)
            expected << (r < 18 ? int32_t(uint32_t(m_masks[r]) & ((1u << 22) - 1)) : 0);
        QCOMPARE(area(), expected);
    }

    void aRegionOutsideTheMasksChangesNothing_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("withMasks");
        // The rows sit just outside the limits of 1 to 32 rows and 1 to 32 columns. The last two
        // leave out the masks, because the bounds hold there too.
        QTest::newRow("no rows") << 0 << 0 << true;
        QTest::newRow("33 rows") << 33 << 22 << true;
        QTest::newRow("33 columns") << 4 << 33 << true;
        QTest::newRow("no masks, 40 rows") << 40 << 4 << false;
        QTest::newRow("no masks, no columns") << 4 << 0 << false;
    }
    void aRegionOutsideTheMasksChangesNothing()
    {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, withMasks);
        // A valid region goes in first, so that a refused call can be told from one that replaced
        // or cleared the region.
        m_dialog->setArea(3, 5, m_masks);
        const QList<int32_t> before = area();
        m_dialog->setArea(rows, columns, withMasks ? m_masks : nullptr);
        QCOMPARE(m_dialog->areaRows(), 3);
        QCOMPARE(m_dialog->areaColumns(), 5);
        QCOMPARE(area(), before);
        // There is nothing to compare here; the call just has to return when given no array.
        m_dialog->getArea(nullptr);
        // Without masks, a region within bounds is cleared.
        m_dialog->setArea(2, 2, nullptr);
        QCOMPARE(area(), QList<int32_t>(32, 0));
    }

    void aDragSelectsDownRightAndClearsTheOtherWay()
    {
        m_dialog->setArea(12, 16, nullptr);
        run();
        CMotionDetectArea* grid = m_dialog->grid();
        // The drag covers both end cells, so rows 2 to 5 and columns 3 to 7 give 4 * 5 = 20
        // selected cells.
        pressAndMove(grid, cellCentre(grid, 2, 3), cellCentre(grid, 5, 7));
        QStringList block;
        for (int r = 2; r <= 5; ++r) {
            for (int c = 3; c <= 7; ++c)
                block << QString("%1,%2").arg(r).arg(c);
        }
        QCOMPARE(selectedCells(grid, 12, 16), block);
        // A selected cell outside the block shows that the drag back clears its own rectangle and
        // not the whole grid.
        grid->setCellSelected(0, 0, true);
        pressAndMove(grid, cellCentre(grid, 5, 7), cellCentre(grid, 2, 3));
        QCOMPARE(selectedCells(grid, 12, 16), QStringList{"0,0"});
        // A click toggles one cell; a move within one cell changes nothing more.
        pressAndMove(grid, cellCentre(grid, 4, 4), cellCentre(grid, 4, 4) + QPoint(3, 3));
        QCOMPARE(selectedCells(grid, 12, 16), (QStringList{"0,0", "4,4"}));
        click("toolButtonOK");
        // Cell 0,0 is bit 0 of the first mask, and cell 4,4 is bit 4 of the fifth, which gives 16.
        QCOMPARE(area().mid(0, 5), (QList<int32_t>{1, 0, 0, 0, 1 << 4}));
    }

    void selectAllThenCancelLeavesTheRegion()
    {
        m_dialog->setArea(6, 9, m_masks);
        // Taken through getArea and not from m_masks, because the region holds just the low 9 bits
        // of each mask.
        const QList<int32_t> before = area();
        run();
        click("toolButtonSelectAll");
        QCOMPARE(selectedCells(m_dialog->grid(), 6, 9).size(), 54);
        click("toolButtonCancel");
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QCOMPARE(area(), before);
        // Showing the dialog again must load the grid from the region, or the 54 cells selected
        // before Cancel would still be there.
        run();
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 9; ++c)
                QCOMPARE(m_dialog->grid()->isCellSelected(r, c), ((uint32_t(m_masks[r]) >> c) & 1u) != 0);
        }
    }

    void theLastBitIsTheLastColumn()
    {
        int32_t masks[32];
        // Bit 31 is the sign bit of the stored integer, so the value is built unsigned and then
        // converted. Each mask selects column 31 and nothing else.
        for (int32_t& m : masks)
            m = int32_t(1u << 31);
        m_dialog->setArea(32, 32, masks);
        run();
        // The grid's pixels are read below, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
        CMotionDetectArea* grid = m_dialog->grid();
        const QImage image = grid->grab().toImage();
        const QPoint last = cellCentre(grid, 10, 31);
        // A cell here is 711 / 32 = 22 wide, so column 31 has its centre at 693 and the sample at
        // 697, still inside the cell. The neighbouring column must not have the selection colour.
        QVERIFY(kittest::near(image.pixelColor(last.x() + 4, last.y()), QColor(143, 197, 254), 2));
        QVERIFY(!kittest::near(image.pixelColor(cellCentre(grid, 10, 30)), QColor(143, 197, 254), 2));
        click("toolButtonOK");
        QCOMPARE(area(), QList<int32_t>(masks, masks + 32));
    }
};

PAGE_TEST(TestAreaSelect);
#include "test_area_select.moc"
