// A floating window (the desktop alarm tip) over a full-screen window full of cells, each with a
// strip of buttons at its top, as the live video's full screen has them: it moves to the nearest
// place in its column that covers no button, right under the strip above it, and finding it reads
// each button's place once, however many cells there are.
#include "gui/widgets/WindowStacking.h"
#include "tests/gui/widgets/KitTest.h"

#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// A strip's height that no step of four pixels from the screen's top meets.
constexpr int kStripHeight = 21;

// The full-screen window: columns x rows cells, each with `buttons` buttons side by side along
// its top.
std::unique_ptr<QWidget> cellsWithButtons(const QRect& screen, int columns, int rows, int buttons)
{
    auto window = std::make_unique<QWidget>();
    const int cellWidth = screen.width() / columns;
    const int cellHeight = screen.height() / rows;
    const int buttonWidth = std::max(4, (cellWidth - 4) / buttons);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto* cell = new QWidget(window.get());
            cell->setGeometry(column * cellWidth, row * cellHeight, cellWidth, cellHeight);
            for (int b = 0; b < buttons; ++b) {
                auto* button = new QToolButton(cell);
                button->setGeometry(2 + b * buttonWidth, 0, buttonWidth, kStripHeight);
            }
        }
    }
    return window;
}

QList<QRect> buttonPlaces(const QWidget* window)
{
    QList<QRect> places;
    for (const QToolButton* b : window->findChildren<QToolButton*>()) {
        if (b->isVisible())
            places << QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
    }
    return places;
}

bool coversAButton(const QList<QRect>& buttons, const QRect& area)
{
    for (const QRect& r : buttons)
        if (r.intersects(area))
            return true;
    return false;
}

} // namespace

class TestClearOfFullScreenControls : public QObject
{
    Q_OBJECT

private slots:
    void movesRightUnderTheStripAboveIt_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("buttons");
        QTest::newRow("64 cells of three buttons") << 8 << 8 << 3;
        QTest::newRow("256 cells of one button") << 32 << 8 << 1;
    }
    void movesRightUnderTheStripAboveIt()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(int, buttons);
        QWidget floating(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        floating.resize(141, 45);
        kit::keepClearOfFullScreenControls(&floating);
        const QRect screen = floating.screen()->geometry();
        std::unique_ptr<QWidget> full = cellsWithButtons(screen, columns, rows, buttons);
        full->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(full.get()));
        QTRY_COMPARE(full->frameGeometry(), screen);
        // The watch waits while a button is held (the user drags the floating window): a press
        // that an earlier test left held is let go.
        for (Qt::MouseButton held : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QApplication::mouseButtons() & held)
                QTest::mouseRelease(full->windowHandle(), held, Qt::NoModifier, QPoint(1, 1));
        QCOMPARE(QApplication::mouseButtons(), Qt::NoButton);
        const QList<QRect> places = buttonPlaces(full.get());
        QCOMPARE(places.size(), columns * rows * buttons);

        // Over the strip of the second row of cells.
        const int column = screen.right() + 1 - 141 - 40;
        const QPoint own(column, screen.y() + screen.height() / rows);
        floating.move(own);
        floating.show();
        QVERIFY(QTest::qWaitForWindowExposed(&floating));
        QVERIFY(coversAButton(places, floating.frameGeometry()));
        QTRY_VERIFY(!coversAButton(places, floating.frameGeometry()));
        const QRect found = floating.frameGeometry();
        QCOMPARE(found.x(), column);
        // The nearest: a pixel higher it would cover the strip above.
        QVERIFY2(coversAButton(places, found.translated(0, -1)),
                 qPrintable(QStringLiteral("placed at %1,%2, below the nearest free place")
                                .arg(found.x())
                                .arg(found.y())));

        // Put back over a strip, it is moved off again at the next look, and each look reads each
        // button's place once: the place is worked out, not tried row by row. (A slow machine may
        // see more than one look before the test does.)
        floating.move(own);
        const int readBefore = kit::controlPlacesReadForTests();
        const int looksBefore = kit::controlLooksForTests();
        QTRY_VERIFY(!coversAButton(places, floating.frameGeometry()));
        QCOMPARE(floating.frameGeometry(), found);
        const int looks = kit::controlLooksForTests() - looksBefore;
        QVERIFY(looks >= 1);
        QCOMPARE(kit::controlPlacesReadForTests() - readBefore, looks * int(places.size()));

        // Back to its own place once nothing is full screen.
        full->hide();
        QTRY_COMPARE(floating.pos(), own);
    }
};

KIT_TEST(TestClearOfFullScreenControls);
#include "test_clear_of_controls.moc"
