// Pictures of the live view: grids in their splits, sixteen windows with live video from the
// library on a small world, the enlarged window, the colour and PTZ panels, the cruise dialog,
// the grid tool bar, the tree filter and the side bar.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CColorControlWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CPointTourDialog.h"
#include "gui/liveview/CPtzCtrlPanel.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/FilterWidget.h"
#include "gui/liveview/SideBar.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Keeps the event loop turning until the condition holds or the time is up, and tells which it
// was. The condition is looked at before the clock, so one that is met in the last round still
// counts. With a condition that is always false it serves as a pause during which signals, timers
// and video go on.
bool waitFor(const std::function<bool()>& done, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What the screen shows under a window, the library's pictures in the native frames included.
QImage screenOf(QWidget* w)
{
    // Takes the pixels from the screen at the window's place, because a widget's own rendering
    // would leave out what the library draws into the native frames. Whatever else lies over that
    // place gets into the picture too, so the window has to be in front and fully on the screen.
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

// Needs no login and no world: the windows stay idle. Each split gets a grid of its own, so
// nothing of one picture carries over into the next.
void gridShots(ScreenBook& book, const QString& sheet)
{
    const struct
    {
        int count;
        const char* name;
        const char* caption;
    } splits[] = {
        {4, "liveview-grid-4", "Grid of 4 idle windows, the second one active (lighter border)"},
        {6, "liveview-grid-6", "Grid of 6: window 0 spans 2 x 2"},
        {8, "liveview-grid-8", "Grid of 8: window 0 spans 3 x 3"},
        {13, "liveview-grid-13", "Grid of 13: window 0 in the middle, 2 x 2"},
        {20, "liveview-grid-20", "Grid of 20: two 3 x 3 windows over three rows of six"},
        {7, "liveview-grid-7", "Grid of 7: two columns of four rows, the last row half empty"},
    };
    for (const auto& s : splits) {
        CVideoWnd grid;
        grid.setStyleSheet(sheet);
        // The grid is set up first, then the split is chosen, and only then is a window asked for
        // by its number.
        grid.init(0, 64, 6);
        grid.SetShowWndNum(s.count);
        grid.resize(640, 480);
        // The split of 4 marks window 1, the second one, as its caption says; the others mark
        // window 0.
        grid.SetActiveWnd(grid.wndAt(s.count == 4 ? 1 : 0), true);
        book.addWidget(s.name, s.caption, &grid);
    }
    CVideoWnd tour;
    // The first argument 5 makes this the tour grid, where the grids above and the live one pass
    // 0.
    tour.init(5, 64, 6);
    tour.SetShowWndNum(4);
    tour.resize(640, 480);
    tour.SetActiveWnd(tour.wndAt(0), false);
    tour.setWndTitle(tour.wndAt(0), QStringLiteral("Tour window 1"));
    tour.setWndPlaying(tour.wndAt(0), 0);
    book.addWidget("liveview-grid-tour",
                   "Tour grid: no idle picture; only the active window shows title and close", &tour);
}

// The live-view page on the demo world: its grid with 4 and with 16 playing windows, the tool
// bar below and the device tree beside it.
void pageShots(ScreenBook& book, const QString& sheet, const QList<QPair<int, int>>& channels)
{
    CRealPlayWidget page(nullptr, 0);
    page.setStyleSheet(sheet);
    // Without a frame and at the screen's corner, the window's area is just the page, which is
    // what screenOf cuts out.
    page.setWindowFlags(Qt::FramelessWindowHint);
    page.setGeometry(0, 0, 1200, 800);
    page.show();
    // The same page is used for both splits, so the four windows of the first round are still open
    // when the second begins.
    for (int count : {4, 16}) {
        page.setWindowMode(count);
        CVideoWnd* grid = page.display()->grid();
        // Back to window 0 for each round: every open moves the active window on, so the second
        // round would otherwise begin where the first one stopped, and the channels would land in
        // the wrong windows.
        grid->SetActiveWnd(0);
        page.onActiveWnd(0);
        // As double clicks in the tree: each open moves the active cell on.
        for (int i = 0; i < count && i < channels.size(); ++i)
            page.onRealPlay(channels[i].first, channels[i].second, 1, 0);
        // Done when each window that was given a channel is playing. The result is not used: after
        // 15 seconds the page is pictured with what it has.
        waitFor(
            [&] {
                for (int i = 0; i < count && i < channels.size(); ++i) {
                    if (!grid->widgetByWnd(grid->wndAt(i))->isPlaying())
                        return false;
                }
                return true;
            },
            15000);
        waitFor([] { return false; }, 800); // a few pictures into every frame
        if (count == 4)
            book.addImage("liveview-page-4",
                          "Live-view page, 4 windows playing the Lobby NVR's first channels; the tree shows "
                          "the demo world's devices and channels, the playing ones marked",
                          screenOf(&page));
        else
            book.addImage("liveview-page-16",
                          "Live-view page, 16 windows playing: Lobby NVR, Gate, Yard, Entrance HK and "
                          "Loading Dock DH",
                          screenOf(&page));
        // Uses the name of the picture just added and runs while the page still shows the same
        // state.
        book.checkScreen(count == 4 ? QStringLiteral("liveview-page-4") : QStringLiteral("liveview-page-16"),
                         &page);
    }
    // Covers all 64 windows, not just the 16 shown. It runs before the page goes, so that the
    // library does not draw into frames that no longer exist.
    for (int i = 0; i < 64; ++i)
        CGlobalLogic::instance()->stopPreviewByWnd(i);
    // Gives the stops a moment to take effect while the page is still there.
    waitFor([] { return false; }, 300);
}

void liveShots(ScreenBook& book, const QString& sheet)
{
    // The demo world, as the program's other shots use it: one process loads one world.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    // The device tree of the live-view page shows the models' devices. Models left by an earlier
    // area follow the facade that area released: they start again with this one.
    CModelManager::releaseInstance();
    CModelManager::instance();
    CGlobalLogic* logic = CGlobalLogic::instance();
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1)
        return;
    // All five devices go into this one group.
    const int group = logic->addGroup(QStringLiteral("Site"));
    int connected = 0;
    // Connected before the first device is added, so no connection is missed. The lambda holds the
    // counter by reference, which works because the facade that sends the signal is released
    // before this function ends.
    QObject::connect(logic, &CGlobalLogic::deviceConnected, logic, [&](long) { ++connected; });
    const struct
    {
        const char* address;
        const char* password;
        const char* name;
    } demo[] = {{"127.0.0.11", "", "Lobby"}, {"127.0.0.12", "", "Gate"}, {"127.0.0.13", "yard1234", "Yard"}};
    // Keeps the order of the table above: entry 0 is Lobby, 1 Gate, 2 Yard. The previews and the
    // list of channels below rely on it.
    QList<int> devices;
    for (const auto& d : demo)
        devices << logic->addDevice(group, 0, QString::fromLatin1(d.address), 34567, QString(),
                                    QStringLiteral("admin"), QString::fromLatin1(d.password),
                                    QString::fromLatin1(d.name), 0);
    // Two more recorders of other makers for the sixteen windows of the live-view page.
    const int hk = logic->addDevice(group, 0, QStringLiteral("127.0.0.22"), 8000, QString(),
                                    QStringLiteral("admin"), QString(), QStringLiteral("Entrance HK"), 2);
    // These two differ from the first three in the port and in the last argument, 2 and 3 instead
    // of 0. Their ids are kept apart from the list, since only the page shots use them.
    const int dh = logic->addDevice(group, 0, QStringLiteral("127.0.0.23"), 37777, QString(),
                                    QStringLiteral("admin"), QString(), QStringLiteral("Loading Dock DH"), 3);
    // Five is the three devices of the table plus the two recorders. With fewer after 15 seconds
    // the shots go on, and windows of a missing device stay dark.
    waitFor([&] { return connected >= 5; }, 15000);

    {
        // The block ends the grid before the page shots begin, as both use the library's window
        // numbers from 0 up.
        CVideoWnd grid;
        grid.setStyleSheet(sheet);
        grid.setWindowFlags(Qt::FramelessWindowHint);
        grid.init(0, 64, 6);
        grid.SetShowWndNum(16);
        grid.setGeometry(0, 0, 960, 720);
        grid.show();
        // The grid is the context object, so the connection ends with it. Without that, the same
        // signal during the page shots would reach a grid that is gone.
        QObject::connect(logic, &CGlobalLogic::showVideoRsp, &grid,
                         [&](int window, long) { grid.setWndPlaying(grid.wndAt(window), 1); });
        // Ten channels of the demo world; the last six windows stay idle, one with a status text.
        for (int i = 0; i < 10; ++i) {
            void* h = grid.wndAt(i);
            // Ties the library's window number i to the native frame of cell i. It has to come
            // before the preview, which names its target only by that number.
            Pelko_Client_CreatePlayWindow(i, PELKO_HWND(h), 0);
            // Windows 0 to 7 show Lobby's channels 0 to 7. Window 8 gives 8 - 7 = 1, the first
            // channel of Gate, and window 9 gives 2, the first channel of Yard.
            const int device = i < 8 ? 0 : i - 7;
            const int channel = i < 8 ? i : 0;
            grid.setWndTitle(
                h, QStringLiteral("%1 - %2").arg(QString::fromLatin1(demo[device].name)).arg(channel + 1));
            // The 1 after the channel asks for the sub stream; the single window further down
            // passes 0 for the main stream.
            Pelko_Client_StartPreview(devices[device], i, channel, 1, 0);
        }
        // Window 12 is one of the six without a preview, so the text does not lie over a picture.
        grid.setWndText(grid.wndAt(12), QStringLiteral("No video"));
        grid.SetActiveWnd(grid.wndAt(5), true);
        // Waits for the ten windows that were given a channel; the idle ones would never report
        // that they play.
        waitFor(
            [&] {
                for (int i = 0; i < 10; ++i) {
                    if (!grid.widgetByWnd(grid.wndAt(i))->isPlaying())
                        return false;
                }
                return true;
            },
            15000);
        waitFor([] { return false; }, 600); // a few pictures into every frame
        book.addImage("liveview-grid-16-live",
                      "Sixteen windows, ten with live video from the demo world (sub streams; "
                      "Yard is H.265), six idle, one with a status text; window 5 active",
                      screenOf(&grid));
        book.checkScreen(QStringLiteral("liveview-grid-16-live"), &grid);

        grid.resize(1200, 800);
        // The frames have their new size at once, but the pictures fill them only when the next
        // ones are drawn.
        waitFor([] { return false; }, 600);
        book.addImage("liveview-grid-16-live-resized",
                      "The same grid resized to 1200 x 800: every picture fills its "
                      "grown frame",
                      screenOf(&grid));

        grid.setKeepProportion(true);
        auto* w = qobject_cast<CMonitorWidget*>(grid.widgetByWnd(grid.wndAt(5)));
        // Calls the slot a double click would reach. The second call after the picture puts the
        // window back, and the keep-proportion setting is reset with it, so the next shot starts
        // from the normal grid.
        grid.slot_dbWndClick(grid.wndAt(5));
        // Entry 2 is the 4:3 of the caption; a change in the selector's order has to be followed
        // here.
        w->proportionSelector()->setCurrentIndex(2);
        waitFor([] { return false; }, 600);
        book.addImage("liveview-grid-enlarged-4-3",
                      "Window 5 enlarged by a double click, proportion 4:3 (keep "
                      "proportion on): the picture centred between dark bars",
                      screenOf(&grid));
        grid.slot_dbWndClick(grid.wndAt(5));
        grid.setKeepProportion(false);

        grid.SetShowWndNum(1);
        // Window 0 has shown Lobby's first channel until now and is given another device and
        // stream.
        Pelko_Client_StartPreview(devices[1], 0, 0, 0, 0); // Gate camera, main stream
        grid.setWndText(grid.wndAt(1), QString());
        // A fixed pause, because window 0 was already marked as playing in the earlier shots and
        // could not tell when the new stream has arrived.
        waitFor([] { return false; }, 1500);
        book.addImage("liveview-grid-1-main", "One window, main stream 1920 x 1080", screenOf(&grid));
        // Stops every window while its frame still exists; the pause after it lets the stops take
        // effect before the block ends the grid.
        for (int i = 0; i < 16; ++i)
            Pelko_Client_StopPreviewByWnd(i);
        waitFor([] { return false; }, 300);
    }
    // The order decides which window shows what: the first four have to be Lobby's for the picture
    // with 4 windows. Together 8 + 1 + 1 + 4 + 2 = 16 entries fill the larger split exactly.
    QList<QPair<int, int>> channels;
    for (int c = 0; c < 8; ++c)
        channels << qMakePair(devices[0], c);
    channels << qMakePair(devices[1], 0) << qMakePair(devices[2], 0);
    for (int c = 0; c < 4; ++c)
        channels << qMakePair(hk, c);
    channels << qMakePair(dh, 0) << qMakePair(dh, 1);
    pageShots(book, sheet, channels);
    CGlobalLogic::releaseInstance();
    CModelManager::releaseInstance();
}

void panelShots(ScreenBook& book, const QString& sheet)
{
    CColorControlWidget colour(nullptr);
    colour.setStyleSheet(sheet);
    // As the caption reads them, the first value is the brightness and the third the saturation;
    // these two differ from the 64 of the others, so that a mix-up would show.
    colour.setColorValues(80, 64, 50, 64);
    book.addWidget("liveview-colour-panel", "Colour panel (VideoColor) with brightness 80 and saturation 50",
                   &colour);
    // The panels stay in front of whatever is shown after them, as a user's open panel does: each
    // is closed once it is taken, so that it covers no later shot.
    colour.hide();

    CPtzCtrlPanel ptz(nullptr);
    ptz.setStyleSheet(sheet);
    book.addWidget("liveview-ptz-panel", "PTZ panel: pad, zoom/iris/focus, speed 5, presets and cruise",
                   &ptz);
    ptz.hide();

    CPointTourDialog cruise(nullptr);
    cruise.setStyleSheet(sheet);
    book.addWidget("liveview-cruise-dialog", "Cruise dialog: cruise 1, preset 1, stay time 5", &cruise);

    CMonitorToolBar bar(nullptr);
    bar.resize(760, 25);
    bar.SetShowWndNo(4);
    book.addWidget("liveview-grid-toolbar",
                   "Grid tool bar (made only by the TV-wall box), four windows chosen", &bar);

    // Declared before the model, so the host widget with its filter box and view is the last of
    // them to go. Both children belong to it and need no delete.
    QWidget tree;
    tree.setStyleSheet(sheet);
    auto* layout = new QVBoxLayout(&tree);
    auto* filter = new FilterWidget(&tree, 1);
    auto* view = new CMyFilterTreeView(&tree);
    QStandardItemModel model;
    // Each device gets three channels whose names do not contain the filter word, so the picture
    // shows that a matching parent stays although its children do not match.
    for (const char* name : {"Lobby NVR", "Gate Camera 1080p", "Yard Camera H.265"}) {
        auto* item = new QStandardItem(QString::fromLatin1(name));
        for (int c = 1; c <= 3; ++c)
            item->appendRow(new QStandardItem(QStringLiteral("Channel %1").arg(c)));
        model.appendRow(item);
    }
    view->setModel(&model);
    // Has to be in place before the text is typed, or the tree would not hear of the filter.
    QObject::connect(filter, &FilterWidget::filterChanged, view, &CMyFilterTreeView::searchActived);
    layout->addWidget(filter);
    layout->addWidget(view);
    tree.resize(260, 300);
    book.addWidget("liveview-filter-empty", "Tree filter box (placeholder \"Filter\") over a filtered tree",
                   &tree);
    filter->editor()->setText(QStringLiteral("camera"));
    // setText() does not send textEdited, which a line edit reserves for a user's typing, so the
    // signal is sent by hand to set off the filter.
    emit filter->editor()->textEdited(QStringLiteral("camera"));
    // The clear button fades in over some turns of the event loop; the picture waits until it is
    // fully visible, for a second at most.
    waitFor([&] { return filter->clearButton()->fader() >= 1.0f; }, 1000);
    book.addWidget(
        "liveview-filter-camera",
        "Filter \"camera\": the two cameras stay (their channels do not match); the clear button faded in",
        &tree);

    QWidget host;
    host.resize(300, 200);
    // Owned by the host. It is in no layout, so its size and place are set by hand below.
    auto* side = new SideBar(&host);
    side->attachTo(&host);
    side->setLocked(true);
    side->resize(side->sizeHint());
    side->move(260, 40);
    book.addWidget("liveview-side-bar", "Side bar, locked open: the PTZ and VideoColor items", &host);
}

} // namespace

PELKO_SCREENS(liveview)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // The grids and panels need no world. The live shots come last, as they log in and release the
    // facade and the models when they are done.
    gridShots(book, sheet);
    panelShots(book, sheet);
    liveShots(book, sheet);
}
