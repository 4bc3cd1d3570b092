// The display grid on the real library and the demo world: binding the play windows, restoring
// cells the library still plays, the open and close answers, the cell buttons and menu, digital
// zoom as the player shows it, colour, PTZ right and full screen. What a click did is read back
// from the library (the window's channel, record and sound state, colour), from the player (the
// shown region) and from the world (the streams it sends).
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/QSubWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/WorldSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <memory>

using worldsession::answerNextBox;
using worldsession::bindLeftOver;
using worldsession::closeWindows;
using worldsession::drawnInto;
using worldsession::playIn;
using worldsession::session;
using worldsession::setRecordDisk;
using worldsession::storeAllDayPlan;
using worldsession::toastText;
using worldsession::waitUntil;
using worldsession::windowState;

namespace {

CMonitorWidget* cellAt(const CDisplayWidget& display, int index)
{
    return qobject_cast<CMonitorWidget*>(display.grid()->widgetByWnd(display.grid()->wndAt(index)));
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << a->text();
    return out;
}

QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The region shown, or an empty list while the player shows the whole picture.
QList<int> shownRegion(int window)
{
    const PelkoPlayerView view = worldsession::playerView(window);
    if (!view.regionEnabled)
        return {};
    return {view.region.left, view.region.top, view.region.right, view.region.bottom};
}

int planEnabled(int window)
{
    RecordPlanEntry plan;
    CGlobalLogic::initRecordPlanEntry(&plan);
    return Pelko_Client_GetRecordPlan(window, &plan) == 1 ? plan.Enable : -1;
}

} // namespace

class TestDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }
    void cleanup()
    {
        CMessageBox::setAnswerHook(nullptr);
        for (int window : {65, 66, 70})
            CGlobalLogic::instance()->stopRecord(window);
        QVERIFY(closeWindows(0, 128));
    }

    // First: no window from 64 on was bound in this process yet.
    void bindsItsWindowsAndShowsWhatStillPlays()
    {
        // A page that went before left windows 64 and 66 playing, 66 recording.
        bindLeftOver(64);
        bindLeftOver(66);
        QVERIFY(playIn(64, session().lobby, 1, 1));
        QVERIFY(playIn(66, session().gate, 0, 1));
        setRecordDisk(true);
        storeAllDayPlan(66, true);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(66) == 1; }, 20000));

        CDisplayWidget display(nullptr, 0, 64, 4);
        QCOMPARE(display.createdCount(), 4);

        QCOMPARE(display.getWindowTag(0), int(session().lobby | 1 << 24));
        QCOMPARE(display.getWindowTag(1), 0);
        QCOMPARE(display.getWindowTag(2), int(session().gate));
        QVERIFY(cellAt(display, 0)->isPlaying());
        QVERIFY(!cellAt(display, 1)->isPlaying());
        QVERIFY(cellAt(display, 2)->isPlaying());
        QVERIFY(!cellAt(display, 0)->recordButton()->isChecked());
        QVERIFY(cellAt(display, 2)->recordButton()->isChecked());
        // Nothing was opened: the world sends the two streams it sent before.
        QCOMPARE(devsim::World::instance().stats(worldsession::kLobbyInWorld).streams, 1);
        QCOMPARE(devsim::World::instance().stats(worldsession::kGateInWorld).streams, 1);

        // Windows 65 and 67 draw into their cells' render surfaces; window 68 has none.
        QCOMPARE(drawnInto(65, session().lobby, 2), uintptr_t(display.grid()->wndAt(1)));
        QCOMPARE(drawnInto(67, session().lobby, 3), uintptr_t(display.grid()->wndAt(3)));
        QCOMPARE(drawnInto(68, session().lobby, 4), uintptr_t(0));
    }

    void splitCountBindsOnlyNewWindows()
    {
        // Window 70 plays and records since an earlier page.
        bindLeftOver(70);
        QVERIFY(playIn(70, session().lobby, 2, 1));
        setRecordDisk(true);
        storeAllDayPlan(70, true);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(70) == 1; }, 20000));

        CDisplayWidget display(nullptr, 0, 64, 4);
        display.setWindowMode(9);
        QCOMPARE(display.getWindowMode(), 9);
        QCOMPARE(display.getWindowTag(6), int(session().lobby | 2 << 24));
        QVERIFY(cellAt(display, 6)->isPlaying());
        // Only construction reads the record state.
        QVERIFY(!cellAt(display, 6)->recordButton()->isChecked());

        display.setWindowMode(4);
        QCOMPARE(display.createdCount(), 9);
        QCOMPARE(display.getWindowMode(), 4);
        // Windows once bound stay bound, and keep playing.
        QCOMPARE(windowState(70), 1);

        // The owner's signal reaches setWindowMode too.
        emit display.changeWindowMode(16);
        QCOMPARE(display.getWindowMode(), 16);
        QCOMPARE(display.createdCount(), 16);
        // The new windows draw into their cells; those past the split into nothing.
        QCOMPARE(drawnInto(72, session().lobby, 5), uintptr_t(display.grid()->wndAt(8)));
        QCOMPARE(drawnInto(79, session().lobby, 6), uintptr_t(display.grid()->wndAt(15)));
        QCOMPARE(drawnInto(80, session().lobby, 7), uintptr_t(0));
    }

    void zoomRegions_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QList<int>>("shown");
        const QRect none(QPoint(0, 0), QPoint(-1, -1));
        const QRect zoomed(QPoint(232, 284), QPoint(2560, 3128));
        QTest::newRow("whole frame mapped")
            << QPoint(10, 30) << QPoint(110, 130) << none << QList<int>{232, 284, 2560, 3128};
        QTest::newRow("drag in any direction")
            << QPoint(110, 130) << QPoint(10, 30) << none << QList<int>{232, 284, 2560, 3128};
        QTest::newRow("inside a shown zoom")
            << QPoint(0, 20) << QPoint(175, 163) << zoomed << QList<int>{232, 284, 1396, 1706};
        QTest::newRow("zero size is the whole frame")
            << QPoint(50, 70) << QPoint(50, 70) << none << QList<int>{0, 0, 8192, 8192};
        QTest::newRow("flat is the whole frame")
            << QPoint(10, 70) << QPoint(200, 70) << none << QList<int>{0, 0, 8192, 8192};
    }
    void zoomRegions()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, before);
        QFETCH(QList<int>, shown);
        QVERIFY(playIn(0, session().lobby, 0, 1));
        QVERIFY(waitUntil([] { return shownRegion(0).isEmpty(); }, 5000));
        CDisplayWidget display(nullptr, 0, 0, 1);
        CMonitorWidget* cell = cellAt(display, 0);
        QVERIFY(cell->isPlaying());
        // A live cell: 20 pixels of strip over a 352 by 288 picture.
        cell->resize(352, 308);
        cell->surface()->setZoomRect(before.left(), before.top(), before.right(), before.bottom());
        emit display.grid()->sig_SelectRegion(display.grid()->wndAt(0), from, to, 352, 308);
        QVERIFY2(waitUntil([&] { return shownRegion(0) == shown; }, 5000),
                 qPrintable(QStringLiteral("the player shows %1")
                                .arg(QVariant::fromValue(shownRegion(0)).toStringList().join(','))));
        QCOMPARE(cell->surface()->zoomRect(), QRect(QPoint(shown[0], shown[1]), QPoint(shown[2], shown[3])));
    }

    void contextMenus()
    {
        QVERIFY(playIn(1, session().lobby, 4, 1));
        QVERIFY(playIn(3, session().lobby, 3, 1));
        CDisplayWidget live(nullptr, 0, 0, 4);
        std::unique_ptr<QMenu> idle(live.buildContextMenu(live.grid()->wndAt(0)));
        QCOMPARE(actionTexts(idle.get()), QStringList({"Close All Video"}));
        std::unique_ptr<QMenu> playing(live.buildContextMenu(live.grid()->wndAt(3)));
        QCOMPARE(actionTexts(playing.get()), QStringList({"Close All Video", "Digital Zoom"}));

        // A playback page's cell plays once its playback page says so.
        CDisplayWidget playback(nullptr, 2, 256, 4);
        playback.grid()->setWndPlaying(playback.grid()->wndAt(0), 1);
        std::unique_ptr<QMenu> played(playback.buildContextMenu(playback.grid()->wndAt(0)));
        QCOMPARE(actionTexts(played.get()), QStringList({"Digital Zoom", "Audio"}));
        actionNamed(played.get(), "Audio")->trigger();
        QVERIFY(playback.grid()->wndSound(playback.grid()->wndAt(0)));

        // Close all: every cell of the grid closes, and the world stops sending.
        QCOMPARE(devsim::World::instance().stats(worldsession::kLobbyInWorld).streams, 2);
        actionNamed(playing.get(), "Close All Video")->trigger();
        QVERIFY(waitUntil(
            [] { return devsim::World::instance().stats(worldsession::kLobbyInWorld).streams == 0; }, 10000));
        for (int window = 0; window < 4; ++window)
            QCOMPARE(windowState(window), 0);
    }

    void digitalZoomSwitch()
    {
        QVERIFY(playIn(2, session().lobby, 5, 1));
        CDisplayWidget display(nullptr, 0, 0, 4);
        display.grid()->SetActiveWnd(2);
        CMonitorWidget* cell = cellAt(display, 2);
        cell->resize(352, 308);
        std::unique_ptr<QMenu> menu(display.buildContextMenu(display.grid()->wndAt(2)));
        QAction* zoom = actionNamed(menu.get(), "Digital Zoom");
        QVERIFY(!zoom->isChecked());
        zoom->trigger();
        QVERIFY(cell->isRegionMode());
        QVERIFY(shownRegion(2).isEmpty());
        emit display.grid()->sig_SelectRegion(display.grid()->wndAt(2), QPoint(10, 30), QPoint(110, 130), 352,
                                              308);
        QVERIFY(waitUntil([] { return shownRegion(2) == QList<int>{232, 284, 2560, 3128}; }, 5000));

        // Unchecked: the whole picture again, the cell's region cleared.
        std::unique_ptr<QMenu> again(display.buildContextMenu(display.grid()->wndAt(2)));
        QAction* checked = actionNamed(again.get(), "Digital Zoom");
        QVERIFY(checked->isChecked());
        checked->trigger();
        QVERIFY(!cell->isRegionMode());
        QVERIFY(waitUntil([] { return shownRegion(2).isEmpty(); }, 5000));
        QCOMPARE(cell->surface()->zoomRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    }

    // The program's style sheet gives every widget a background colour; the zoom outline stays
    // red under it.
    void digitalZoomOutlineIsRedUnderTheProgramSheet()
    {
        const QString sheet = qApp->styleSheet();
        qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #123456; }"));
        {
            QVERIFY(playIn(1, session().lobby, 5, 1));
            CDisplayWidget display(nullptr, 0, 0, 4);
            display.resize(704, 616);
            display.show();
            QVERIFY(QTest::qWaitForWindowExposed(&display));
            CMonitorWidget* cell = cellAt(display, 1);
            QWidget* frame = cell->renderFrame();
            QVERIFY(frame);
            emit display.grid()->sig_RectanglePoint(display.grid()->wndAt(1), QPoint(20, 30),
                                                    QPoint(120, 90));
            QVERIFY(frame->isVisible());
            // The four one-pixel sides over the frame, each painted red.
            QList<QWidget*> sides;
            for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && (child->width() == 1 || child->height() == 1))
                    sides << child;
            QCOMPARE(sides.size(), 4);
            for (QWidget* side : sides) {
                const QImage picture = side->grab().toImage();
                QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::red));
                QCOMPARE(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::red));
            }
        }
        qApp->setStyleSheet(sheet);
    }

    void cellButtons()
    {
        CDisplayWidget display(nullptr, 0, 64, 4);
        QVERIFY(playIn(65, session().lobby, 6, 1));
        void* wnd = display.grid()->wndAt(1);
        QSignalSpy stops(&display, &CDisplayWidget::stopVideo);
        QSignalSpy pages(&display, &CDisplayWidget::gotoFunctionWidget);
        lvtest::GuiThreadSpy captured(CGlobalLogic::instance(), &CGlobalLogic::capturePicture);
        emit display.grid()->wndBtnClicked(wnd, Btn_Stop);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.at(0).at(0).toInt(), 65);

        // The snapshot is a picture file of the window's channel.
        emit display.grid()->wndBtnClicked(wnd, Btn_Capture);
        QVERIFY(waitUntil([&] { return !captured.isEmpty(); }, 10000));
        QCOMPARE(captured.at(0).at(0).toLongLong(), qint64(session().lobby));
        QCOMPARE(captured.at(0).at(1).toInt(), 6);
        QVERIFY(QFileInfo(captured.at(0).at(3).toString()).size() > 0);

        emit display.grid()->wndBtnClicked(wnd, Btn_Audio);
        QVERIFY(waitUntil([] { return Pelko_Client_isSounding(65) == 1; }, 5000));
        emit display.grid()->wndBtnClicked(wnd, Btn_Audio);
        QVERIFY(waitUntil([] { return Pelko_Client_isSounding(65) == 0; }, 5000));

        // With a record disk: no question; the window's record plan switches on and it records,
        // then off again.
        setRecordDisk(true);
        storeAllDayPlan(65, false);
        QString asked;
        answerNextBox("No", &asked);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        // The switch is saved on a thread of its own.
        QTRY_COMPARE_WITH_TIMEOUT(planEnabled(65), 1, 5000);
        QVERIFY(asked.isEmpty());
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(65) == 1; }, 20000));
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QTRY_COMPARE_WITH_TIMEOUT(planEnabled(65), 0, 5000);
        QVERIFY(waitUntil([] { return Pelko_Client_isRecording(65) == 0; }, 10000));
        CMessageBox::setAnswerHook(nullptr);

        // No record disk: ask first; "Yes" leads to the record settings, and the plan switches on
        // anyway.
        setRecordDisk(false);
        cellAt(display, 1)->recordButton()->setChecked(true);
        answerNextBox("Yes", &asked);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QCOMPARE(asked, QStringLiteral("No disk has been set yet, go to set?"));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.at(0).at(0).toInt(), 8);
        QVERIFY(!cellAt(display, 1)->recordButton()->isChecked());
        // The switch is saved on a thread of its own.
        QTRY_COMPARE_WITH_TIMEOUT(planEnabled(65), 1, 5000);

        asked.clear();
        answerNextBox("No", &asked);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QCOMPARE(asked, QStringLiteral("No disk has been set yet, go to set?"));
        QCOMPARE(pages.size(), 1);
        CGlobalLogic::instance()->stopRecord(65);
    }

    void colourFollowsTheActiveCell()
    {
        CDisplayWidget display(nullptr, 0, 64, 4);
        QVERIFY(playIn(66, session().lobby, 7, 1));
        const int set[4] = {10, 20, 30, 40};
        QCOMPARE(Pelko_Client_SetColorInfo(66, set), 0);
        QVERIFY(waitUntil(
            [] {
                int values[4] = {};
                Pelko_Client_GetColorInfo(66, values);
                return values[0] == 10 && values[3] == 40;
            },
            5000));
        QSignalSpy active(&display, &CDisplayWidget::activeWnd);
        display.grid()->slot_setActiveWnd(display.grid()->wndAt(2));
        QCOMPARE(active.size(), 1);
        QCOMPARE(display.grid()->colorPanel()->brightnessSlider()->value(), 10);
        QCOMPARE(display.grid()->colorPanel()->hueSlider()->value(), 40);

        // The panel's values reach the library's decoder of the active window.
        emit display.grid()->colorChanged(1, 2, 3, 4);
        QVERIFY(waitUntil(
            [] {
                int values[4] = {};
                Pelko_Client_GetColorInfo(66, values);
                return values[0] == 1 && values[1] == 2 && values[2] == 3 && values[3] == 4;
            },
            5000));

        // An idle window shows the neutral values.
        display.grid()->slot_setActiveWnd(display.grid()->wndAt(3));
        QCOMPARE(display.grid()->colorPanel()->brightnessSlider()->value(), 64);
        QCOMPARE(display.grid()->colorPanel()->hueSlider()->value(), 64);
    }

    void doubleClickStreamChange()
    {
        CDisplayWidget display(nullptr, 0, 64, 4);
        QVERIFY(playIn(65, session().lobby, 2, 1));
        QSignalSpy changes(&display, &CDisplayWidget::changeStream);
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(1), 2);
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(1), 0);
        // An idle cell has nothing to change.
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(0), 2);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0), QVariantList({QVariant::fromValue(session().lobby), 2, 0, 1}));
        QCOMPARE(changes.at(1), QVariantList({QVariant::fromValue(session().lobby), 2, 1, 1}));
    }

    void fullScreenAndEscape()
    {
        CDisplayWidget display(nullptr, 0, 0, 4);
        display.show();
        QSignalSpy left(&display, &CDisplayWidget::setWndModeNum);
        QTest::keyClick(display.grid(), Qt::Key_Escape);
        QCOMPARE(left.size(), 0);

        display.onShowFullScreen(true);
        // The grid goes into a top-level window of its own, full screen; it never is one.
        QWidget* full = display.fullScreenWindow();
        QVERIFY(full && full->isWindow());
        QCOMPARE(display.grid()->window(), full);
        QVERIFY(!display.grid()->isWindow());
        QVERIFY(full->isFullScreen());
        QCOMPARE(toastText(), QStringLiteral("Press the key 'ESC' to exit the full screen"));
        QTest::keyClick(display.grid(), Qt::Key_Escape);
        QCOMPARE(left.size(), 1);
        QCOMPARE(display.grid()->parentWidget(), &display);
        QCOMPARE(display.grid()->window(), &display);
        QVERIFY(!full->isVisible());
        // Closed by the window manager, the full-screen window gives the grid back too.
        display.onShowFullScreen(true);
        QCOMPARE(display.fullScreenWindow(), full);
        QVERIFY(!full->close());
        QCOMPARE(left.size(), 2);
        QCOMPARE(display.grid()->parentWidget(), &display);
        QVERIFY(!full->isVisible());
    }

    // Last: it logs another user in and back.
    void ptzButtonNeedsTheRight()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        CDisplayWidget display(nullptr, 0, 0, 4);
        QSignalSpy shown(&display, &CDisplayWidget::showPtzWidget);
        QCOMPARE(logic->getUserPower(Pelko_UserRight_PTZ), 1);
        emit display.grid()->sig_onPtzClicked();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toBool(), true);

        // A user without the PTZ right.
        QVERIFY(logic->addUser(QStringLiteral("no-ptz"), QStringLiteral("no-ptz-1"),
                               1 << Pelko_UserRight_DeviceConfig) > 0);
        QCOMPARE(logic->userLogin(QStringLiteral("no-ptz"), QStringLiteral("no-ptz-1"), 0, nullptr), 1);
        QCOMPARE(logic->getUserPower(Pelko_UserRight_PTZ), 0);
        emit display.grid()->sig_onPtzClicked();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        QCOMPARE(logic->userLogin(QStringLiteral("admin"), QString::fromLatin1(worldsession::kAdminPassword),
                                  0, nullptr),
                 1);
    }
};

LIVEVIEW_TEST(TestDisplay);
#include "test_display.moc"
