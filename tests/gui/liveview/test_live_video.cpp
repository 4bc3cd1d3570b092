// Sixteen grid windows bound to sixteen channels of the real library on a simulated world: every
// render frame shows its live picture, read back from the X server, and keeps it inside the frame
// when the grid is resized.
#include "gui/app/GlobalLogic.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/XScreen.h"

#include <QFile>
#include <QTest>

namespace {

const char* const kPassword = "display-7";

// Two recorders of eight channels each, streaming the built-in test pattern.
const QByteArray kWorld = R"({
  "settings": { "failDelayMs": 5 },
  "devices": [
    { "id": 1, "name": "North", "vendor": 0, "loginType": 0, "address": "127.0.0.41", "port": 34567,
      "mac": "00:12:31:a0:00:41", "deviceType": 1, "analogChannels": 8,
      "users": [ { "name": "admin", "password": "" } ] },
    { "id": 2, "name": "South", "vendor": 0, "loginType": 0, "address": "127.0.0.42", "port": 34567,
      "mac": "00:12:31:a0:00:42", "deviceType": 1, "analogChannels": 8,
      "users": [ { "name": "admin", "password": "" } ] }
  ]
})";

QRect frameOnScreen(CVideoWidget* w)
{
    QPoint global;
    const QRect local = w->surfaceGeometry(&global);
    return QRect(global, local.size());
}

} // namespace

class TestLiveVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(lvtest::writeAppFile("world.json", kWorld));
        qputenv("PELKO_WORLD", qgetenv("PELKO_APP_DIR") + "/world.json");
        QVERIFY(lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(kPassword)));
        QVERIFY(m_screen.usable());

        logic = CGlobalLogic::instance();
        QCOMPARE(logic->userLogin("admin", kPassword, 0, nullptr), 1);
        const int group = logic->addGroup("Site");
        QVERIFY(group > 0);
        lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
        for (const char* address : {"127.0.0.41", "127.0.0.42"}) {
            const int id =
                logic->addDevice(group, 0, address, 34567, QString(), "admin", QString(), address, 0);
            QVERIFY(id > 0);
            devices << id;
        }
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 2, 15000);
    }

    void cleanupTestCase()
    {
        for (int window = 0; window < 16; ++window)
            Pelko_Client_StopPreviewByWnd(window);
        CGlobalLogic::releaseInstance();
    }

    void sixteenLivePictures()
    {
        CVideoWnd grid;
        grid.init(0, 64, 6);
        grid.SetShowWndNum(16);
        grid.setWindowFlags(Qt::FramelessWindowHint);
        grid.setGeometry(0, 0, 800, 600);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        // As the display page does: each window is named to the library by its render handle, and
        // the window shows its video once the library answers that the stream runs.
        connect(logic, &CGlobalLogic::showVideoRsp, &grid,
                [&](int window, long) { grid.setWndPlaying(grid.wndAt(window), 1); });
        QList<CVideoWidget*> windows;
        for (int i = 0; i < 16; ++i) {
            CVideoWidget* w = grid.widgetByWnd(grid.wndAt(i));
            windows << w;
            QCOMPARE(Pelko_Client_CreatePlayWindow(i, PELKO_HWND(w->renderHandle()), 0), 0);
        }
        // Idle: no frame on the screen, the idle picture has a few colours at most.
        QTest::qWait(50);
        const int idleColours = m_screen.colours(frameOnScreen(windows[0]));
        QVERIFY2(idleColours >= 0 && idleColours < 5, qPrintable(QString::number(idleColours)));

        for (int i = 0; i < 16; ++i)
            QCOMPARE(Pelko_Client_StartPreview(devices[i / 8], i, i % 8, 1, 0), 1);
        for (int i = 0; i < 16; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(windows[i]->isPlaying(), 15000);
            QTRY_VERIFY2_WITH_TIMEOUT(m_screen.colours(frameOnScreen(windows[i])) >= 8,
                                      qPrintable(QStringLiteral("window %1: %2 colours")
                                                     .arg(i)
                                                     .arg(m_screen.colours(frameOnScreen(windows[i])))),
                                      10000);
        }
        const void* handle0 = windows[0]->renderHandle();

        // Larger: every frame grows with its window, and its picture with it, the border stays.
        grid.resize(1024, 768);
        QCoreApplication::processEvents();
        for (int i = 0; i < 16; ++i) {
            CVideoWidget* w = windows[i];
            const QRect frame = frameOnScreen(w);
            QCOMPARE(frame.size(), QSize(w->width() - 2, w->height() - 2 - 20));
            // The picture reaches the frame's far corner: the lower right quarter shows video too.
            const QRect corner(frame.center(), frame.bottomRight());
            QTRY_VERIFY2_WITH_TIMEOUT(m_screen.colours(corner) >= 5,
                                      qPrintable(QStringLiteral("window %1").arg(i)), 10000);
            // Nothing of the picture outside the frame: the window's border line is untouched.
            const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
            const std::vector<lvtest::Rgb> border =
                m_screen.grab(QRect(topLeft + QPoint(0, w->height() / 2), QSize(1, 1)));
            QVERIFY(!border.empty());
            const QColor expected =
                skinColor(w->isActive() ? SkinColor_VideoWidgetSelected : SkinColor_VideoWidgetUnSelected);
            QCOMPARE(QColor(border[0].r, border[0].g, border[0].b), expected);
        }
        QVERIFY(windows[0]->renderHandle() == handle0);
    }

private:
    lvtest::XScreen m_screen;
    CGlobalLogic* logic = nullptr;
    QList<int> devices;
};

LIVEVIEW_TEST(TestLiveVideo);
#include "test_live_video.moc"
