// A tour of two projects runs in the library against the demo world and steps a live grid: the
// windows' channels follow the projects, and the page refuses to delete while it runs.
//
// The grid stands in for a live-view page: its 64 windows are named to the library by their
// render handles, each window keeps the channel the library reports for it, and the page is
// registered with the facade as the touring page, whose split count follows every tour step.
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CTourConfigWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/WorldSession.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstring>

using worldsession::session;
using worldsession::waitUntil;

namespace {

long tag(long device, int channel)
{
    return long((uint32_t(device) & 0x00FFFFFFu) | (uint32_t(channel) << 24));
}

} // namespace

class TestTourRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void twoProjectsAlternateOnALiveGrid()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        logic->stopTour();
        Pelko_ProjectInfo p;
        for (int r = Pelko_Client_GetFirstTourProject(&p); r > 0; r = Pelko_Client_GetFirstTourProject(&p))
            Pelko_Client_RemoveTourProject(p.TourIndex);

        const long lobby = session().lobby;
        const long gate = session().gate;
        // Front: two recorder channels in four windows; Back: the camera alone in one window.
        Pelko_ProjectInfo front;
        std::memset(&front, 0, sizeof front);
        std::strcpy(front.Name, "Front");
        front.StayTime = 2;
        front.WindowMode = 4;
        front.WndInfo[0] = {1, {}, int32_t(lobby), 0, 1};
        front.WndInfo[1] = {1, {}, int32_t(lobby), 1, 1};
        Pelko_ProjectInfo back;
        std::memset(&back, 0, sizeof back);
        std::strcpy(back.Name, "Back");
        back.StayTime = 2;
        back.WindowMode = 1;
        back.WndInfo[0] = {1, {}, int32_t(gate), 0, 1};
        QCOMPARE(Pelko_Client_AppendTourProject(&front), 1);
        QCOMPARE(Pelko_Client_AppendTourProject(&back), 1);

        QWidget page;
        auto* grid = new CVideoWnd(&page);
        grid->init(0, 64, 6);
        grid->SetShowWndNum(64);
        grid->SetShowWndNum(4);
        grid->resize(640, 480);
        for (int i = 0; i < 64; ++i)
            QCOMPARE(Pelko_Client_CreatePlayWindow(i, PELKO_HWND(grid->wndAt(i)), 0), 0);
        connect(logic, &CGlobalLogic::showVideoRsp, grid, [grid](int window, long channelTag) {
            grid->setWndChannel(grid->wndAt(window), int(channelTag));
        });
        connect(logic, &CGlobalLogic::closeVideoRsp, grid,
                [grid](int window) { grid->setWndChannel(grid->wndAt(window), 0); });
        connect(logic, &CGlobalLogic::tourChangeWindowMode, grid, &CVideoWnd::SetShowWndNum);
        logic->m_tourPage = &page;

        // What the first two windows show, and how many windows the page has.
        auto map = [grid] {
            return QList<long>{grid->wndChannel(grid->wndAt(0)), grid->wndChannel(grid->wndAt(1)),
                               grid->requestedWndNum()};
        };
        const QList<long> showsFront{tag(lobby, 0), tag(lobby, 1), 4};
        const QList<long> showsBack{tag(gate, 0), 0, 1};

        CTourConfigWidget config(nullptr);
        QCOMPARE(config.tileCount(), 2);
        QCOMPARE(logic->startTour(0), 1);
        QVERIFY2(waitUntil([&] { return map() == showsFront; }, 15000), qPrintable(QDebug::toString(map())));
        QElapsedTimer stay;
        stay.start();

        // Deleting while the tour runs is refused, for every project.
        FancyMessageBox::instance()->setText(QString());
        config.tile(back.TourIndex)->closeButton()->click();
        QCOMPARE(FancyMessageBox::instance()->text(), QStringLiteral("please stop tour first"));
        QCOMPARE(Pelko_Client_GetTourProjectsCount(), 2);
        QCOMPARE(config.tileCount(), 2);

        QVERIFY2(waitUntil([&] { return map() == showsBack; }, 15000), qPrintable(QDebug::toString(map())));
        // The runner counts whole seconds: Front stayed at least one of its two.
        QVERIFY2(stay.elapsed() >= 1000, qPrintable(QString::number(stay.elapsed())));
        QVERIFY2(waitUntil([&] { return map() == showsFront; }, 15000), qPrintable(QDebug::toString(map())));

        QCOMPARE(logic->stopTour(), 1);
        logic->m_tourPage = nullptr;
        QCOMPARE(logic->isTouring(), 0);
        for (int i = 0; i < 64; ++i)
            Pelko_Client_StopPreviewByWnd(i);
        // Stopped, the page deletes again.
        config.tile(back.TourIndex)->closeButton()->click();
        QCOMPARE(Pelko_Client_GetTourProjectsCount(), 1);
        QVERIFY(waitUntil([&] { return grid->wndChannel(grid->wndAt(0)) == 0; }, 10000));
    }
};
LIVEVIEW_TEST(TestTourRun);

#include "test_tour_run.moc"
