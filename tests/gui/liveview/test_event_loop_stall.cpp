// The GUI thread keeps turning while the library works hard: sixteen main-stream windows that
// reopen after their device comes back, and sixty-four windows playing at once. A watchdog timer
// on the GUI thread notes the longest gap between its ticks; a turn of the event loop that blocks
// shows as a long gap.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/support/TurnWatchdog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using pelko::test::TurnWatchdog;

const char* const kPassword = "stall-watch-3";
constexpr int kDevices = 4;
constexpr int kChannels = 16;
// The longest turn the GUI thread may take while it has work to wait for: long enough that a
// loaded machine (other builds, other test programs) never trips it, short enough that a turn
// that waits on a device, a file or another thread's lock does. The test prints the longest turn;
// how short turns are is for a benchmark to judge, not a test. The checkers run every instrumented line
// slower (the thread checker several times, the address checker about twice), and so stretch each turn alike.
#if defined(__SANITIZE_THREAD__)
constexpr qint64 kLongestTurnMs = 4000;
#elif defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLongestTurnMs = 2500;
#else
constexpr qint64 kLongestTurnMs = 1000;
#endif

// Four sixteen-channel recorders sending 1080p main and CIF sub streams.
QByteArray worldJson()
{
    QByteArray json = R"({ "devices": [)";
    for (int id = 1; id <= kDevices; ++id) {
        json += QStringLiteral(
                    R"(%1{ "id": %2, "name": "Stall%2", "address": "127.0.3.%2", "port": 34567,)"
                    R"( "analogChannels": %3, "streams": { "main": "main-1920x1080.h264",)"
                    R"( "sub": "sub-352x288.h264" }, "users": [ { "name": "admin", "password": "" } ] })")
                    .arg(id > 1 ? "," : "")
                    .arg(id)
                    .arg(kChannels)
                    .toUtf8();
    }
    return json + "] }";
}

} // namespace

class TestEventLoopStall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_worldDir.isValid());
        QFile file(m_worldDir.filePath("stall.json"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(worldJson()) > 0);
        file.close();
        qputenv("PELKO_WORLD", file.fileName().toLocal8Bit());
        QVERIFY(lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(kPassword)));

        // As the program runs: the log store taking the preview records, the models, the page with
        // its device tree open.
        logic = lvtest::startAsTheProgram(kPassword);
        QVERIFY(logic);
        const int group = logic->addGroup("Site");
        QVERIFY(group > 0);
        lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
        for (int d = 1; d <= kDevices; ++d) {
            const QString address = QStringLiteral("127.0.3.%1").arg(d);
            const int id =
                logic->addDevice(group, 0, address, 34567, QString(), "admin", QString(), address, 0);
            QVERIFY(id > 0);
            devices << id;
        }
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= kDevices, 20000);

        page = lvtest::showLivePage(QRect(0, 0, 1400, 900));
        QVERIFY(page);
    }

    void cleanupTestCase()
    {
        lvtest::endAsTheProgram(page);
        CSqlLogManager::releaseInstance();
    }

    void sixteenMainStreamsReopenWithoutStall()
    {
        page->setWindowMode(16);
        for (int c = 0; c < kChannels; ++c)
            QVERIFY(logic->startPreview(devices[0], c, c, 0) > 0);
        QVERIFY(allPlaying(16, 20000));

        TurnWatchdog watchdog;
        watchdog.start();
        devsim::World::instance().setOnline(1, false);
        QTRY_VERIFY_WITH_TIMEOUT(nonePlaying(16), 20000);
        devsim::World::instance().setOnline(1, true);
        QVERIFY(allPlaying(16, 40000));
        for (int c = 0; c < kChannels; ++c)
            QCOMPARE(page->display()->getWindowTag(c), devices[0] | c << 24);
        watchdog.stop();
        report("while 16 main streams reopened", watchdog);
    }

    void sixtyFourWindowsPlayWithoutStall()
    {
        page->setWindowMode(64);
        for (int w = 0; w < 64; ++w) {
            logic->stopPreviewByWnd(w);
            QVERIFY(logic->startPreview(devices[w / kChannels], w % kChannels, w, 1) > 0);
        }
        QVERIFY(allPlaying(64, 40000));

        // Steady play: a few seconds of sixty-four streams being decoded and drawn.
        TurnWatchdog watchdog;
        watchdog.start();
        QTest::qWait(3000);
        for (int w = 0; w < 64; ++w)
            QVERIFY(cellAt(w)->isPlaying());
        watchdog.stop();
        report("with 64 windows playing", watchdog);
    }

private:
    static void report(const char* when, const TurnWatchdog& watchdog)
    {
        qInfo("longest event-loop turn %s: %lld ms, of which the GUI thread's own %lld ms", when,
              watchdog.longestGapMs(), watchdog.longestOwnMs());
        QVERIFY2(watchdog.longestOwnMs() < kLongestTurnMs,
                 qPrintable(QStringLiteral("longest turn %1 ms").arg(watchdog.longestOwnMs())));
    }
    CVideoWidget* cellAt(int i) const
    {
        return page->display()->grid()->widgetByWnd(page->display()->grid()->wndAt(i));
    }
    bool allPlaying(int count, int deadlineMs) const
    {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i) {
            while (!cellAt(i)->isPlaying()) {
                if (clock.elapsed() > deadlineMs) {
                    qWarning("cell %d is not playing", i);
                    return false;
                }
                QTest::qWait(20);
            }
        }
        return true;
    }
    bool nonePlaying(int count) const
    {
        for (int i = 0; i < count; ++i)
            if (cellAt(i)->isPlaying())
                return false;
        return true;
    }

    QTemporaryDir m_worldDir;
    CGlobalLogic* logic = nullptr;
    CRealPlayWidget* page = nullptr;
    QList<int> devices;
};

LIVEVIEW_TEST(TestEventLoopStall);
#include "test_event_loop_stall.moc"
