// The TV wall's decoder preview as a user works with it: the box stays over the main window while
// the user presses in the page's trees, and a camera dragged by hand through the X server onto one
// of the decoder's digital-channel windows is bound to that channel.
#include "gui/app/ModelManager.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/widgets/CDrawerBox.h"
#include "tests/gui/desktop/DesktopTest.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QTest>

using namespace desktoptest;
using pelko::test::waitRunningEvents;

namespace {

CDrawerBoxItem* drawerItem(QWidget* page, const QString& text)
{
    for (CDrawerBoxItem* item : page->findChildren<CDrawerBoxItem*>())
        if (item->text() == text)
            return item;
    return nullptr;
}

} // namespace

class TestDecoderPreviewByHand : public QObject
{
    Q_OBJECT

    CTarvoMainWidget* m_window = nullptr;
    CDecCofingPanel* m_page = nullptr;
    long m_gate = 0;
    long m_decoder = 0;

private slots:
    void initTestCase()
    {
        m_window = mainWindow();
        QVERIFY(m_window);
        m_gate = onlineDevice("127.0.0.12", QStringLiteral("Gate"));
        m_decoder = onlineDevice("127.0.0.14", QStringLiteral("Wall"));
        QVERIFY(m_gate > 0 && m_decoder > 0);
        m_page = qobject_cast<CDecCofingPanel*>(openPage(m_window, FuncWidget_Decoder));
        QVERIFY(m_page);
    }

    void theBoxStaysInFrontAndTakesADroppedCamera()
    {
        m_page->onShowDecoderDisplay(m_decoder);
        CDecoderDisplayBox* box = m_page->displayBox();
        QVERIFY(box && box->isVisible());
        QString why;
        QVERIFY2(seenInFront(box, &why), qPrintable(why));

        // The cameras' tree, opened and pressed as a user does: the box stays in sight.
        CDrawerBoxItem* cameras = drawerItem(m_page, QStringLiteral("Cameras"));
        QVERIFY(cameras);
        click(cameras);
        QAbstractItemView* tree = m_page->cameraTree();
        QVERIFY(waitRunningEvents([&] { return tree->isVisible(); }, kWaitMs));
        QModelIndex row;
        QVERIFY(waitRunningEvents(
            [&] {
                row = deviceTreeRow(tree->model(), m_gate);
                return row.isValid();
            },
            kWaitMs));
        tree->scrollTo(row);
        QCoreApplication::processEvents();
        const QPoint from = tree->viewport()->mapToGlobal(tree->visualRect(row).center());
        click(tree->viewport(), tree->visualRect(row).center());
        QVERIFY2(seenInFront(box, &why), qPrintable(why));

        // The camera onto the decoder's first digital channel (it has no analog ones).
        CVideoWnd* grid = box->videoWnd();
        CVideoWidget* first = grid->widgetByWnd(grid->wndAt(0));
        QVERIFY(first);
        const QPoint to = first->mapToGlobal(first->rect().center());
        QVERIFY2(pelko::test::windowSeenAt(to) == xid(box),
                 qPrintable(QStringLiteral("the screen shows %1 where the box's first window is")
                                .arg(windowText(pelko::test::windowSeenAt(to)))));
        pelko::test::dragAndDrop(from, to);
        QVERIFY2(waitRunningEvents([&] { return box->wndText(0) == QStringLiteral("Gate:1"); }, kWaitMs),
                 qPrintable(QStringLiteral("the first window says \"%1\"").arg(box->wndText(0))));
        // The decoder holds it: a new preview reads the camera's address back from it.
        QVERIFY(box->showDecoder(m_decoder));
        QCOMPARE(box->wndText(0), QStringLiteral("127.0.0.12:1"));
        QVERIFY2(seenInFront(box, &why), qPrintable(why));
        box->hide();
    }
};

DESKTOP_TEST(TestDecoderPreviewByHand);

#include "test_tvwall_drag.moc"
