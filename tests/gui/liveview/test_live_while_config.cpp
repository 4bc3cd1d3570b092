// The live windows keep drawing while the device configuration window opens: the world's gate
// camera, double-clicked in the live tree, plays in a window on the X screen while the
// configuration window is made, bound to the camera and builds its pages. The player engine's
// count of pictures drawn into the window goes on rising meanwhile.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "platform/player/PelkoPlayer.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const char* const kPassword = "config-live-5";

// What a person's double click sends: press, release, double click, release.
void doubleClick(CDeviceTreeView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

// Pictures the engine has drawn into the window of the port.
quint64 picturesDrawn(int port)
{
    PelkoPlayerDiagnostics d{};
    PelkoPlayer_GetDiagnostics(PELKO_PLAYER_FAMILY_DUNMO, port, &d);
    return d.framesDrawn;
}

} // namespace

class TestLiveWhileConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("PELKO_WORLD", PELKO_DEMO_WORLD);
        QVERIFY(lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(kPassword)));
        logic = lvtest::startAsTheProgram(kPassword);
        QVERIFY(logic);
        const int group = logic->addGroup("Site");
        QVERIFY(group > 0);
        lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
        // The demo world's gate camera and lobby recorder.
        gate =
            logic->addDevice(group, 0, "127.0.0.12", 34567, QString(), "admin", QString(), "127.0.0.12", 0);
        QVERIFY(gate > 0);
        QVERIFY(logic->addDevice(group, 0, "127.0.0.11", 34567, QString(), "admin", QString(), "127.0.0.11",
                                 0) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, gate), 5000);

        // The live page on the left of the screen; the configuration window opens beside it.
        page = lvtest::showLivePage(QRect(0, 0, 640, 560));
        QVERIFY(page);
    }

    void cleanupTestCase() { lvtest::endAsTheProgram(page); }

    void theLiveWindowDrawsWhileTheConfigurationWindowBuilds()
    {
        CDeviceTreeView* view = page->tree()->tree()->view();
        const QModelIndex camera =
            CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, gate)->index();
        QVERIFY(view->visualRect(camera).isValid());
        doubleClick(view, camera);
        QTRY_COMPARE_WITH_TIMEOUT(page->display()->getWindowTag(0), int(gate), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn(0) > 10, 15000);

        // Each turn of the GUI thread notes the count while the window is made and built.
        QList<quint64> seen;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, [&seen] { seen << picturesDrawn(0); });
        sampler.start(0);
        const quint64 atOpening = picturesDrawn(0);
        auto config = std::make_unique<CDeviceConfigWidget>();
        config->setGeometry(660, 0, 600, 700);
        config->show();
        config->selectDevice(gate);
        QTRY_VERIFY_WITH_TIMEOUT(config->allPagesBuilt(), 30000);
        sampler.stop();
        QVERIFY(QTest::qWaitForWindowExposed(config.get()));
        QVERIFY2(!seen.isEmpty() && seen.last() > atOpening,
                 qPrintable(QStringLiteral("drawn %1 at opening, %2 when built")
                                .arg(atOpening)
                                .arg(seen.value(seen.size() - 1))));
        // The count rose in several steps, seen in turns of the event loop between the pages.
        QList<quint64> steps = seen;
        steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
        qInfo("pictures drawn while the window was built: %llu to %llu, in %d counts over %d turns",
              static_cast<unsigned long long>(atOpening), static_cast<unsigned long long>(seen.last()),
              int(steps.size()), int(seen.size()));
        QVERIFY2(
            steps.size() >= 3,
            qPrintable(QStringLiteral("%1 distinct counts in %2 turns").arg(steps.size()).arg(seen.size())));

        // And goes on while the window stays open.
        const quint64 built = picturesDrawn(0);
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn(0) > built + 10, 15000);
        QVERIFY(page->display()->grid()->widgetByWnd(page->display()->grid()->wndAt(0))->isPlaying());
    }

private:
    CGlobalLogic* logic = nullptr;
    CRealPlayWidget* page = nullptr;
    long gate = 0;
};

LIVEVIEW_TEST(TestLiveWhileConfig);
#include "test_live_while_config.moc"
