// The display grid: binding the play windows, restoring cells the library still plays, the open
// and close answers, the cell buttons and menu, digital zoom, colour, PTZ right and full screen.
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/QSubWidget.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/RecordingCalls.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>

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

QString toastText()
{
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    return toast ? toast->text() : QString();
}

// Answers the next question box with the button of that text and notes the box's text.
void answerNextBox(const QString& button, QString* seen)
{
    CMessageBox::setAnswerHook([button, seen](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        *seen = box->textLabel()->text();
        for (QAbstractButton* b : box->textButtons())
            if (b->text() == button)
                b->click();
    });
}

} // namespace

class TestDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void bindsItsWindowsAndShowsWhatStillPlays()
    {
        lvtest::RecordingCalls calls;
        calls.playing[64] = {3, 1};
        calls.playing[66] = {5, 0};
        calls.recording << 66;
        CDisplayWidget display(nullptr, 0, 64, 4);
        QCOMPARE(calls.calls("createPlayWindow"),
                 QStringList({"createPlayWindow 64 0", "createPlayWindow 65 0", "createPlayWindow 66 0",
                              "createPlayWindow 67 0"}));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(calls.handles.at(i), display.grid()->wndAt(i));
        QCOMPARE(display.createdCount(), 4);
        // Nothing is opened: the cells only show what the library plays.
        QVERIFY(calls.calls("startPreview").isEmpty());

        QCOMPARE(display.getWindowTag(0), 3 | 1 << 24);
        QCOMPARE(display.getWindowTag(1), 0);
        QCOMPARE(display.getWindowTag(2), 5);
        QVERIFY(cellAt(display, 0)->isPlaying());
        QVERIFY(!cellAt(display, 1)->isPlaying());
        QVERIFY(cellAt(display, 2)->isPlaying());
        QVERIFY(!cellAt(display, 0)->recordButton()->isChecked());
        QVERIFY(cellAt(display, 2)->recordButton()->isChecked());

        // A playback display asks for playback windows.
        calls.log.clear();
        CDisplayWidget playback(nullptr, 2, 256, 1);
        QCOMPARE(calls.calls("createPlayWindow"), QStringList({"createPlayWindow 256 1"}));
    }

    void splitCountBindsOnlyNewWindows()
    {
        lvtest::RecordingCalls calls;
        CDisplayWidget display(nullptr, 0, 64, 4);
        calls.log.clear();
        calls.playing[70] = {9, 2};
        calls.recording << 70;
        display.setWindowMode(9);
        QCOMPARE(calls.log,
                 QStringList({"setPlayRenderStatus 64 73 1", "setPlayRenderStatus 73 128 0",
                              "createPlayWindow 68 0", "createPlayWindow 69 0", "createPlayWindow 70 0",
                              "createPlayWindow 71 0", "createPlayWindow 72 0"}));
        QCOMPARE(display.getWindowMode(), 9);
        QCOMPARE(display.getWindowTag(6), 9 | 2 << 24);
        QVERIFY(cellAt(display, 6)->isPlaying());
        // Only construction reads the record state.
        QVERIFY(!cellAt(display, 6)->recordButton()->isChecked());

        calls.log.clear();
        display.setWindowMode(4);
        QCOMPARE(calls.log, QStringList({"setPlayRenderStatus 64 68 1", "setPlayRenderStatus 68 128 0"}));
        QCOMPARE(display.createdCount(), 9);
        QCOMPARE(display.getWindowMode(), 4);

        // The owner's signal reaches setWindowMode too.
        calls.log.clear();
        emit display.changeWindowMode(16);
        QCOMPARE(display.getWindowMode(), 16);
        QCOMPARE(calls.calls("createPlayWindow").size(), 7);
    }

    void openAndCloseAnswersFindOnlyTheirPage()
    {
        lvtest::RecordingCalls calls;
        CDisplayWidget first(nullptr, 0, 0, 9);
        CDisplayWidget second(nullptr, 0, 64, 9);
        const long tag = 4 | 3 << 24;
        for (CDisplayWidget* d : {&first, &second})
            d->onOpenVideo(70, tag);
        QCOMPARE(second.getWindowTag(6), int(tag));
        QVERIFY(cellAt(second, 6)->isPlaying());
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(first.getWindowTag(i), 0);
            QVERIFY(!cellAt(first, i)->isPlaying());
            if (i != 6)
                QVERIFY(!cellAt(second, i)->isPlaying());
        }
        // A window beyond the bound cells and one before the page are ignored too.
        second.onOpenVideo(64 + 40, tag);
        second.onOpenVideo(63, tag);

        cellAt(second, 6)->setSoundOn(true);
        second.onCloseVideo(70);
        QCOMPARE(second.getWindowTag(6), 0);
        QVERIFY(!cellAt(second, 6)->isPlaying());
        QVERIFY(!cellAt(second, 6)->isSoundOn());
    }

    void zoomRegions_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QRect>("after");
        const QRect none(QPoint(0, 0), QPoint(-1, -1));
        QTest::newRow("whole frame mapped")
            << QPoint(10, 30) << QPoint(110, 130) << none << "displayRegion 0 232 284 2560 3128 352 308 1"
            << QRect(QPoint(232, 284), QPoint(2560, 3128));
        QTest::newRow("drag in any direction")
            << QPoint(110, 130) << QPoint(10, 30) << none << "displayRegion 0 232 284 2560 3128 352 308 1"
            << QRect(QPoint(232, 284), QPoint(2560, 3128));
        QTest::newRow("inside a shown zoom")
            << QPoint(0, 20) << QPoint(175, 163) << QRect(QPoint(232, 284), QPoint(2560, 3128))
            << "displayRegion 0 232 284 1396 1706 352 308 1" << QRect(QPoint(232, 284), QPoint(1396, 1706));
        QTest::newRow("zero size is the whole frame")
            << QPoint(50, 70) << QPoint(50, 70) << none << "displayRegion 0 0 0 8192 8192 352 308 1"
            << QRect(QPoint(0, 0), QPoint(8192, 8192));
        QTest::newRow("flat is the whole frame")
            << QPoint(10, 70) << QPoint(200, 70) << none << "displayRegion 0 0 0 8192 8192 352 308 1"
            << QRect(QPoint(0, 0), QPoint(8192, 8192));
    }
    void zoomRegions()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, before);
        QFETCH(QString, call);
        QFETCH(QRect, after);
        lvtest::RecordingCalls calls;
        CDisplayWidget display(nullptr, 0, 0, 1);
        CMonitorWidget* cell = cellAt(display, 0);
        // A live cell: 20 pixels of strip over a 352 by 288 picture.
        cell->resize(352, 308);
        cell->surface()->setZoomRect(before.left(), before.top(), before.right(), before.bottom());
        calls.log.clear();
        emit display.grid()->sig_SelectRegion(display.grid()->wndAt(0), from, to, 352, 308);
        QCOMPARE(calls.log, QStringList({call}));
        QCOMPARE(cell->surface()->zoomRect(), after);
    }

    void failedZoomKeepsTheRegion()
    {
        lvtest::RecordingCalls calls;
        calls.regionResult = -1;
        CDisplayWidget display(nullptr, 0, 0, 1);
        CMonitorWidget* cell = cellAt(display, 0);
        cell->resize(352, 308);
        display.slot_SelectRegion(display.grid()->wndAt(0), QPoint(10, 30), QPoint(110, 130), 352, 308);
        QCOMPARE(calls.calls("displayRegion").size(), 1);
        QCOMPARE(cell->surface()->zoomRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    }

    void contextMenus()
    {
        lvtest::RecordingCalls calls;
        calls.playing[3] = {1, 0};
        CDisplayWidget live(nullptr, 0, 0, 4);
        std::unique_ptr<QMenu> idle(live.buildContextMenu(live.grid()->wndAt(0)));
        QCOMPARE(actionTexts(idle.get()), QStringList({"Close All Video"}));
        std::unique_ptr<QMenu> playing(live.buildContextMenu(live.grid()->wndAt(3)));
        QCOMPARE(actionTexts(playing.get()), QStringList({"Close All Video", "Digital Zoom"}));

        calls.playing[256] = {1, 0};
        CDisplayWidget playback(nullptr, 2, 256, 4);
        std::unique_ptr<QMenu> played(playback.buildContextMenu(playback.grid()->wndAt(0)));
        QCOMPARE(actionTexts(played.get()), QStringList({"Digital Zoom", "Audio"}));

        // Close all: every cell of the grid, by its window number.
        calls.log.clear();
        actionNamed(playing.get(), "Close All Video")->trigger();
        QStringList closed = calls.calls("stopPreviewByWnd");
        closed.sort();
        QCOMPARE(closed, QStringList({"stopPreviewByWnd 0", "stopPreviewByWnd 1", "stopPreviewByWnd 2",
                                      "stopPreviewByWnd 3"}));

        // Audio on the playback page switches the active cell's sound.
        calls.log.clear();
        actionNamed(played.get(), "Audio")->trigger();
        QCOMPARE(calls.log, QStringList({"openSound 256"}));
        QVERIFY(playback.grid()->wndSound(playback.grid()->wndAt(0)));
    }

    void digitalZoomSwitch()
    {
        lvtest::RecordingCalls calls;
        calls.playing[2] = {1, 0};
        CDisplayWidget display(nullptr, 0, 0, 4);
        display.grid()->SetActiveWnd(2);
        CMonitorWidget* cell = cellAt(display, 2);
        std::unique_ptr<QMenu> menu(display.buildContextMenu(display.grid()->wndAt(2)));
        QAction* zoom = actionNamed(menu.get(), "Digital Zoom");
        QVERIFY(!zoom->isChecked());
        zoom->trigger();
        QVERIFY(cell->isRegionMode());
        QVERIFY(calls.calls("displayRegion").isEmpty());
        cell->surface()->setZoomRect(10, 20, 300, 400);

        std::unique_ptr<QMenu> again(display.buildContextMenu(display.grid()->wndAt(2)));
        QAction* checked = actionNamed(again.get(), "Digital Zoom");
        QVERIFY(checked->isChecked());
        checked->trigger();
        QVERIFY(!cell->isRegionMode());
        QCOMPARE(calls.calls("displayRegion"), QStringList({"displayRegion 2 0 0 0 0 0 0 0"}));
        QCOMPARE(cell->surface()->zoomRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    }

    void cellButtons()
    {
        lvtest::RecordingCalls calls;
        CDisplayWidget display(nullptr, 0, 64, 4);
        void* wnd = display.grid()->wndAt(1);
        QSignalSpy stops(&display, &CDisplayWidget::stopVideo);
        QSignalSpy pages(&display, &CDisplayWidget::gotoFunctionWidget);
        calls.log.clear();
        emit display.grid()->wndBtnClicked(wnd, Btn_Stop);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.at(0).at(0).toInt(), 65);
        emit display.grid()->wndBtnClicked(wnd, Btn_Capture);
        emit display.grid()->wndBtnClicked(wnd, Btn_Audio);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QCOMPARE(calls.log, QStringList({"captureByWnd 65", "toggleSound 65", "toggleRecord 65"}));

        // No record disk: ask first; "Yes" leads to the record settings, and recording toggles anyway.
        calls.diskCount = 0;
        calls.log.clear();
        cellAt(display, 1)->recordButton()->setChecked(true);
        QString asked;
        answerNextBox("Yes", &asked);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QCOMPARE(asked, QStringLiteral("No disk has been set yet, go to set?"));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.at(0).at(0).toInt(), 8);
        QVERIFY(!cellAt(display, 1)->recordButton()->isChecked());
        QCOMPARE(calls.log, QStringList({"toggleRecord 65"}));

        answerNextBox("No", &asked);
        emit display.grid()->wndBtnClicked(wnd, Btn_Record);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(calls.calls("toggleRecord").size(), 2);
    }

    void colourFollowsTheActiveCell()
    {
        lvtest::RecordingCalls calls;
        calls.colours[66] = {10, 20, 30, 40};
        calls.recording << 66;
        CDisplayWidget display(nullptr, 0, 64, 4);
        QSignalSpy active(&display, &CDisplayWidget::activeWnd);
        display.grid()->slot_setActiveWnd(display.grid()->wndAt(2));
        QCOMPARE(active.size(), 1);
        QCOMPARE(display.grid()->colorPanel()->brightnessSlider()->value(), 10);
        QCOMPARE(display.grid()->colorPanel()->hueSlider()->value(), 40);
        QVERIFY(cellAt(display, 2)->recordButton()->isChecked());

        calls.log.clear();
        emit display.grid()->colorChanged(1, 2, 3, 4);
        QCOMPARE(calls.log, QStringList({"setColorInfo 66 1 2 3 4"}));

        // A window whose colour cannot be read shows the neutral values.
        display.grid()->slot_setActiveWnd(display.grid()->wndAt(3));
        QCOMPARE(display.grid()->colorPanel()->brightnessSlider()->value(), 64);
        QCOMPARE(display.grid()->colorPanel()->hueSlider()->value(), 64);
    }

    void ptzButtonNeedsTheRight()
    {
        lvtest::RecordingCalls calls;
        CDisplayWidget display(nullptr, 0, 0, 4);
        QSignalSpy shown(&display, &CDisplayWidget::showPtzWidget);
        calls.rights.remove(Pelko_UserRight_PTZ);
        emit display.grid()->sig_onPtzClicked();
        QCOMPARE(shown.size(), 0);
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        calls.rights.insert(Pelko_UserRight_PTZ);
        emit display.grid()->sig_onPtzClicked();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toBool(), true);
    }

    void doubleClickStreamChange()
    {
        lvtest::RecordingCalls calls;
        calls.playing[65] = {7, 2};
        CDisplayWidget display(nullptr, 0, 64, 4);
        QSignalSpy changes(&display, &CDisplayWidget::changeStream);
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(1), 2);
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(1), 0);
        // An idle cell has nothing to change.
        display.onDoubleClickChangedStreamType(display.grid()->wndAt(0), 2);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0), QVariantList({QVariant::fromValue(7L), 2, 0, 1}));
        QCOMPARE(changes.at(1), QVariantList({QVariant::fromValue(7L), 2, 1, 1}));
    }

    void fullScreenAndEscape()
    {
        lvtest::RecordingCalls calls;
        CDisplayWidget display(nullptr, 0, 0, 4);
        display.show();
        QSignalSpy left(&display, &CDisplayWidget::setWndModeNum);
        QTest::keyClick(display.grid(), Qt::Key_Escape);
        QCOMPARE(left.size(), 0);

        display.onShowFullScreen(true);
        QVERIFY(display.grid()->isWindow());
        QVERIFY(display.grid()->isFullScreen());
        QCOMPARE(toastText(), QStringLiteral("Press the key 'ESC' to exit the full screen"));
        QTest::keyClick(display.grid(), Qt::Key_Escape);
        QCOMPARE(left.size(), 1);
        QVERIFY(!display.grid()->isWindow());
        QCOMPARE(display.grid()->parentWidget(), &display);
    }
};

LIVEVIEW_TEST(TestDisplay);
#include "test_display.moc"
