/*
 * Drives a dialog title bar with simulated clicks, double clicks and drags and checks what happens
 * to the window that holds it. Each test starts from a fresh dialog of known place and size,
 * already on screen, so expected positions are worked out from the geometry set in init or read
 * just before the action. The system frame case swaps in a process-wide provider, which cleanup
 * takes out again. Button pictures are recognised by their colour in the sample skin.
 */
#include "gui/widgets/CTitleBar.h"
#include "gui/widgets/KitEnvironment.h"
#include "tests/gui/widgets/KitTest.h"
#include "tools/screens/SampleSkin.h"

#include <QIcon>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// The flat background colour of the picture a button shows.
QColor iconColour(QToolButton* button)
{
    // One pixel near the corner stands for the whole picture, which holds only while the skin's
    // pictures are flat in colour there.
    return button->icon().pixmap(20, 20).toImage().pixelColor(1, 1);
}
} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

    QWidget* m_dialog = nullptr;
    // Child of m_dialog and deleted with it, so never deleted on its own.
    CDialogTitle* m_title = nullptr;

private slots:
    // Qt Test runs this before every test function and every data row, so no row sees a window
    // moved or maximised by an earlier one.
    void init()
    {
        // Without a frame, pos() and the corner of geometry() are the same point, so the tests can
        // compare either.
        m_dialog = new QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        m_dialog->setGeometry(150, 120, 361, 401);
        m_title = new CDialogTitle(m_dialog);
        m_title->setGeometry(0, 0, 361, 20);
        m_title->setSkinPath(kittest::skinDir());
        m_title->setTitle("Channel");
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    }
    void cleanup()
    {
        delete m_dialog;
        // Done here rather than at the end of the test that sets it, because a failed check
        // returns from that test early and the provider would leak into the next.
        kit::setHasFrameProvider(nullptr);
    }

    void buttonsNamesTipsAndPlaces()
    {
        QCOMPARE(m_title->closeButton()->objectName(), QString("SysClose"));
        QCOMPARE(m_title->maxButton()->objectName(), QString("SysMax"));
        QCOMPARE(m_title->minButton()->objectName(), QString("SysMin"));
        QCOMPARE(m_title->closeButton()->toolTip(), QString("Close"));
        QCOMPARE(m_title->maxButton()->toolTip(), QString("Max"));
        QCOMPARE(m_title->minButton()->toolTip(), QString("Min"));
        QCOMPARE(m_title->objectName(), QString("DlgTitleBar"));
        QVERIFY(m_title->minButton()->isHidden()); // dialogs have no minimise
        QVERIFY(m_title->maxButton()->isCheckable());
        // In a bar 361 wide the close button starts at 336 and the maximise button at 314, ending
        // at 334: a gap of two pixels between them.
        QCOMPARE(m_title->closeButton()->geometry(), QRect(361 - 20 - 5, 0, 20, 20));
        QCOMPARE(m_title->maxButton()->geometry(), QRect(361 - 20 - 5 - 22, 0, 20, 20));
        QVERIFY(kittest::near(iconColour(m_title->closeButton()), sampleskin::closeColour()));
        QVERIFY(kittest::near(iconColour(m_title->maxButton()), sampleskin::maximiseColour()));
        QCOMPARE(m_dialog->windowTitle(), QString("Channel"));
        QCOMPARE(m_title->titleAlignment(), int(Qt::AlignCenter));
    }

    void maximiseTwiceRestores()
    {
        const QRect normal = m_dialog->geometry();
        QTest::mouseClick(m_title->maxButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->geometry(), m_dialog->screen()->availableGeometry());
        QVERIFY(m_title->isMaximized());
        QVERIFY(m_title->maxButton()->isChecked());
        QCOMPARE(m_title->maxButton()->toolTip(), QString("Normal"));
        QVERIFY(kittest::near(iconColour(m_title->maxButton()), sampleskin::normalColour()));

        QTest::mouseClick(m_title->maxButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->geometry(), normal);
        QVERIFY(!m_title->isMaximized());
        QVERIFY(!m_title->maxButton()->isChecked());
        QCOMPARE(m_title->maxButton()->toolTip(), QString("Max"));
        QVERIFY(kittest::near(iconColour(m_title->maxButton()), sampleskin::maximiseColour()));
    }

    void dragMovesTheWindowLeftButtonOnly_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("moved");
        QTest::newRow("left") << int(Qt::LeftButton) << QPoint(40, 25);
        QTest::newRow("right") << int(Qt::RightButton) << QPoint(0, 0);
    }
    void dragMovesTheWindowLeftButtonOnly()
    {
        QFETCH(int, button);
        QFETCH(QPoint, moved);
        const QPoint before = m_dialog->pos();
        // The offsets count from the press point, not from each other: the left row expects 40,25
        // in total, not 50,30.
        kittest::drag(m_title, QPoint(100, 10), {QPoint(10, 5), QPoint(40, 25)}, Qt::MouseButton(button));
        QCOMPARE(m_dialog->pos(), before + moved);
    }

    void draggingAMaximisedWindowRestoresItFirst()
    {
        const QRect normal = m_dialog->geometry();
        m_title->onMaxNormal();
        QVERIFY(m_title->isMaximized());
        const QPoint maximisedPos = m_dialog->pos();
        kittest::drag(m_title, QPoint(100, 10), {QPoint(30, 20)});
        QVERIFY(!m_title->isMaximized());
        QCOMPARE(m_dialog->size(), normal.size());
        // Only the size returns to normal. The place is the maximised corner plus the drag, not
        // the corner the window had before it was maximised.
        QCOMPARE(m_dialog->pos(), maximisedPos + QPoint(30, 20));
        kittest::drag(m_title, QPoint(100, 10), {QPoint(5, 5)}); // restored: an ordinary drag
        // Both drags add up: 30 + 5 and 20 + 5.
        QCOMPARE(m_dialog->pos(), maximisedPos + QPoint(35, 25));
        QCOMPARE(m_dialog->size(), normal.size());
    }

    // A click whose hand slips a few pixels neither moves nor restores the window.
    void aSlippedClickIsAClick()
    {
        const QPoint before = m_dialog->pos();
        // An offset of 3,2 must leave the window alone while 5,5 in the test above moves it, so
        // the limit for a slip has to stay between the two.
        kittest::drag(m_title, QPoint(100, 10), {QPoint(3, 2)});
        QCOMPARE(m_dialog->pos(), before);
        m_title->onMaxNormal();
        const QRect maximised = m_dialog->geometry();
        kittest::drag(m_title, QPoint(100, 10), {QPoint(2, 3)});
        QVERIFY(m_title->isMaximized());
        QCOMPARE(m_dialog->geometry(), maximised);
        m_title->onMaxNormal();
        // Restoring after the slip must give the old place, so the slip may not disturb the
        // remembered geometry either.
        QCOMPARE(m_dialog->pos(), before);
    }

    void doubleClickMaximisesUnlessLocked()
    {
        QTest::mouseDClick(m_title, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(m_title->isMaximized());
        QTest::mouseDClick(m_title, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(!m_title->isMaximized());
        // Besides the button, this call locks double-click maximising. The window is back to
        // normal by now, so the next double click would otherwise maximise it.
        m_title->setMinButtonHidden(true);
        QTest::mouseDClick(m_title, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(!m_title->isMaximized());
    }

    void closeHidesAndSignals()
    {
        QSignalSpy closed(m_title, &CDialogTitle::closed);
        QTest::mouseClick(m_title->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QVERIFY(m_dialog); // hidden, not deleted: its owner shows it again
    }

    void systemFrameHidesTheButtonsButKeepsTitleAndDrag()
    {
        // Set before the bar below is built. The bar from init was created without the provider,
        // so this test makes its own window.
        kit::setHasFrameProvider([] { return true; });
        QWidget window;
        window.setGeometry(100, 100, 300, 200);
        // Declared after its parent, so it is destroyed first and the window never tries to delete
        // an object on the stack.
        CDialogTitle title(&window);
        title.setGeometry(0, 0, 300, 20);
        title.setSkinPath(kittest::skinDir());
        title.setTitleColor(Qt::red);
        title.setTitle("WWWWWWWWWW");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(title.minButton()->isHidden());
        QVERIFY(title.maxButton()->isHidden());
        QVERIFY(title.closeButton()->isHidden());

        const QImage image = title.grab().toImage();
        int red = 0;
        // Each matching pixel adds one. The low green limit keeps white and grey out, so only the
        // red title text counts.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                red += image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
        QVERIFY(red > 20);

        const QPoint before = window.pos();
        kittest::drag(&title, QPoint(50, 10), {QPoint(15, 15)});
        QCOMPARE(window.pos(), before + QPoint(15, 15));
    }

    void followBarDocksItsWindowToTheRight()
    {
        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        CDialogTitle otherTitle(&other);
        m_title->setFollowBar(&otherTitle);
        kittest::drag(m_title, QPoint(100, 10), {QPoint(10, 10)});
        const QRect g = m_dialog->geometry();
        // QRect::right() is the last column inside, hence the + 1. Dragged from 150,120 to
        // 160,130, the dialog ends at column 520 and the other window starts at 521,130.
        QCOMPARE(other.pos(), QPoint(g.right() + 1, g.top()));
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
KIT_TEST(TestTitleBar);
#include "test_title_bar.moc"
