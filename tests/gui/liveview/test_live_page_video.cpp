// A live-view page on the real library and the demo world: a channel double-clicked in the tree
// plays in the active cell with a moving picture and leaves its start in logs.db; sixteen
// channels play in a 4 x 4 split; a device the world drops and restores comes back in its cells
// by itself.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/XScreen.h"
#include "tests/support/FaultyFolder.h"
#include "tests/support/GuiTestTools.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstring>

namespace {

const char* const kPassword = "page-video-7";

struct DemoDevice
{
    int worldId;
    const char* address;
    int port;
    int vendor;
    const char* password;
    int channels;
};

// The demo world's devices reached by address: 8 + 1 + 1 + 4 + 2 channels.
const DemoDevice kDemo[] = {{1, "127.0.0.11", 34567, 0, "", 8},
                            {2, "127.0.0.12", 34567, 0, "", 1},
                            {3, "127.0.0.13", 34567, 0, "yard1234", 1},
                            {10, "127.0.0.22", 8000, 2, "", 4},
                            {11, "127.0.0.23", 37777, 3, "", 2}};

// What a person's double click sends: press, release, double click, release.
void doubleClick(CDeviceTreeView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
}

QRect frameOnScreen(CVideoWidget* w)
{
    QPoint global;
    const QRect local = w->surfaceGeometry(&global);
    return QRect(global, local.size());
}

} // namespace

class TestLivePageVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("PELKO_WORLD", PELKO_DEMO_WORLD);
        QVERIFY(lvtest::writeAppFile("config.ini", lvtest::adminPasswordConfig(kPassword)));
        QVERIFY(m_screen.usable());

        // As the program starts: the log store and the models before the facade, the login, then
        // the user's log file.
        // Toasts go where the program sends them, set as the program sets it: after the log store
        // and the models, before the login.
        CSqlLogManager::instance();
        CModelManager::instance();
        CGlobalLogic::Hooks hooks = CGlobalLogic::instance()->hooks();
        hooks.postMessage = [](const QString& text) { postMessage(text); };
        CGlobalLogic::instance()->setHooks(hooks);
        logic = lvtest::startAsTheProgram(kPassword);
        QVERIFY(logic);

        const int group = logic->addGroup("Site");
        QVERIFY(group > 0);
        lvtest::GuiThreadSpy connected(logic, &CGlobalLogic::deviceConnected);
        for (const DemoDevice& d : kDemo) {
            const int id =
                logic->addDevice(group, 0, QString::fromLatin1(d.address), d.port, QString(), "admin",
                                 QString::fromLatin1(d.password), QString::fromLatin1(d.address), d.vendor);
            QVERIFY2(id > 0, d.address);
            devices << id;
        }
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() >= int(std::size(kDemo)), 20000);
        for (int id : devices)
            QTRY_VERIFY_WITH_TIMEOUT(CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, id), 5000);

        page = lvtest::showLivePage(QRect(0, 0, 1100, 760));
        QVERIFY(page);
    }

    void cleanupTestCase() { lvtest::endAsTheProgram(page); }

    void doubleClickPlaysAMovingPicture()
    {
        CDeviceTreeView* view = page->tree()->tree()->view();
        const QModelIndex channel =
            CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, devices[0])->child(2)->index();
        const QRect at = view->visualRect(channel);
        QVERIFY(at.isValid());
        doubleClick(view, channel);

        CVideoWidget* cell = cellAt(0);
        QTRY_VERIFY_WITH_TIMEOUT(cell->isPlaying(), 15000);
        QCOMPARE(page->display()->getWindowTag(0), devices[0] | 2 << 24);
        QCOMPARE(page->currentWindow(), 1);
        // The picture moves: what the screen shows of the frame changes between two reads.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8, 10000);
        const std::vector<lvtest::Rgb> first = m_screen.grab(frameOnScreen(cell));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.grab(frameOnScreen(cell)) != first, 10000);

        // The start is in the user's logs.db.
        CSqlLogManager* store = CSqlLogManager::instance();
        bool logged = false;
        connect(store, &CSqlLogManager::queryLogInfoResult, this, [&](Pelko_LogInfo r) {
            if (r.SubLogType == 3 && r.DeviceID == devices[0] && r.ChannelID == 2)
                logged = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                store->queryLogInfo(128, QDateTime::currentDateTime().addDays(-1),
                                    QDateTime::currentDateTime().addDays(1), 0, 0, -1, 0);
                return logged;
            }(),
            10000);
        QVERIFY(QFile::exists(store->databasePath()));
        disconnect(store, &CSqlLogManager::queryLogInfoResult, this, nullptr);

        // A second double click on the playing channel closes it.
        QTRY_VERIFY_WITH_TIMEOUT(channel.data(ModelRole::Playing).toInt() == 1, 10000);
        doubleClick(view, channel);
        QTRY_VERIFY_WITH_TIMEOUT(!cell->isPlaying(), 10000);
        QCOMPARE(page->display()->getWindowTag(0), 0);
    }

    void sixteenChannelsPlayInFourByFour()
    {
        QTest::mouseClick(page->toolBar()->splitButton(16), Qt::LeftButton);
        QCOMPARE(page->getWindowMode(), 16);
        page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(0));
        QCOMPARE(page->currentWindow(), 0);
        CDeviceTreeView* view = page->tree()->tree()->view();
        QList<int> tags;
        for (int d = 0; d < int(std::size(kDemo)); ++d) {
            QStandardItem* device = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, devices[d]);
            for (int c = 0; c < kDemo[d].channels; ++c) {
                // A single-channel device is opened from its own row.
                QStandardItem* item = device->rowCount() > 0 ? device->child(c) : device;
                doubleClick(view, item->index());
                tags << (devices[d] | c << 24);
            }
        }
        QCOMPARE(tags.size(), 16);
        for (int i = 0; i < 16; ++i) {
            CVideoWidget* cell = cellAt(i);
            QTRY_VERIFY2_WITH_TIMEOUT(cell->isPlaying(), qPrintable(QStringLiteral("cell %1").arg(i)), 20000);
            QCOMPARE(page->display()->getWindowTag(i), tags[i]);
            QTRY_VERIFY2_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8,
                                      qPrintable(QStringLiteral("cell %1").arg(i)), 10000);
        }
    }

    void droppedDeviceComesBack()
    {
        // The Gate camera plays in cell 8 since the previous case.
        CVideoWidget* cell = cellAt(8);
        QVERIFY(cell->isPlaying());
        QCOMPARE(page->display()->getWindowTag(8), devices[1]);
        devsim::World::instance().setOnline(kDemo[1].worldId, false);
        QTRY_VERIFY_WITH_TIMEOUT(!cell->isPlaying(), 15000);
        devsim::World::instance().setOnline(kDemo[1].worldId, true);
        QTRY_VERIFY_WITH_TIMEOUT(cell->isPlaying(), 30000);
        QCOMPARE(page->display()->getWindowTag(8), devices[1]);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8, 10000);
        // The other cells kept playing.
        QVERIFY(cellAt(7)->isPlaying());
        QVERIFY(cellAt(9)->isPlaying());
    }

    void fullScreenKeepsTheRenderWindows()
    {
        CVideoWidget* cell = cellAt(0);
        QVERIFY(cell->isPlaying());
        const WId before = cell->renderFrame()->winId();
        QCOMPARE(reinterpret_cast<void*>(before), cell->renderHandle());
        QTest::mouseClick(page->toolBar()->functionButton(0), Qt::LeftButton);
        CVideoWnd* grid = page->display()->grid();
        QVERIFY(grid->window() != page && grid->window()->isFullScreen());
        QVERIFY(QTest::qWaitForWindowExposed(grid->window()));
        QCOMPARE(cell->renderFrame()->winId(), before);
        // The library keeps drawing into the same window, now over the whole screen.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8, 10000);
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(grid->window(), static_cast<QWidget*>(page));
        QCOMPARE(cell->renderFrame()->winId(), before);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8, 10000);
    }

    // Recording with no record disk: the question over the page leaves the video windows showing
    // their moving pictures, and the record button does not show a recording that never began.
    void recordQuestionLeavesTheWindowsPlaying()
    {
        Pelko_RecordSettings settings;
        std::memset(&settings, 0, sizeof settings);
        Pelko_Client_GetRecordSettings(&settings);
        settings.DiskCount = 0;
        std::memset(settings.Disks, 0, sizeof settings.Disks);
        QCOMPARE(Pelko_Client_SetRecordSettings(&settings), 1);
        auto* cell = qobject_cast<CMonitorWidget*>(cellAt(1));
        QVERIFY(cell && cell->isPlaying());
        CVideoWidget* other = cellAt(2);
        QVERIFY(other->isPlaying());
        QToolButton* record = cell->recordButton();
        QVERIFY(!record->isChecked());
        // A stand-in for a pointer over the cell: its button strip shows.
        page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(1));
        QTRY_VERIFY_WITH_TIMEOUT(record->isVisible(), 5000);

        bool asked = false;
        bool kept = false;
        bool buttonShowedRecording = true;
        CMessageBox::setAnswerHook([&](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            asked = box->textLabel()->text() == QStringLiteral("No disk has been set yet, go to set?");
            buttonShowedRecording = record->isChecked();
            // Both cells go on showing a moving picture under the open box.
            kept = true;
            for (CVideoWidget* w : {static_cast<CVideoWidget*>(cell), other}) {
                const QRect at = frameOnScreen(w);
                const bool coloured =
                    pelko::test::waitRunningEvents([&] { return m_screen.colours(at) >= 8; }, 10000);
                const std::vector<lvtest::Rgb> first = m_screen.grab(at);
                const bool moving =
                    pelko::test::waitRunningEvents([&] { return m_screen.grab(at) != first; }, 10000);
                kept = kept && coloured && moving;
            }
            for (QAbstractButton* b : box->textButtons())
                if (b->text() == QStringLiteral("No"))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        QTest::mouseClick(record, Qt::LeftButton);
        CMessageBox::setAnswerHook(nullptr);
        QVERIFY(asked);
        QVERIFY2(kept, "the video windows stood still or black under the question");
        QVERIFY(!buttonShowedRecording);
        QVERIFY(!record->isChecked());
        QCOMPARE(Pelko_Client_isRecording(1), 0);
        logic->stopRecord(1);
    }

    // Two cells record onto a disk that fills up: both record buttons go off by themselves and the
    // user is told once, with why. A snapshot the full disk cannot take leaves no picture and is
    // told.
    void fullDiskEndsRecordingsAndTellsOnce()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString disk = base.path() + QStringLiteral("/disk/");
        QVERIFY(QDir().mkpath(disk));
        // The record directory is a 1 MB disk of its own, which the recordings fill.
        FaultyFolder records(disk + QStringLiteral("Records"), FaultyFolder::Kind::Full, false);
        Pelko_RecordSettings settings;
        std::memset(&settings, 0, sizeof settings);
        Pelko_Client_GetRecordSettings(&settings);
        settings.DiskCount = 1;
        settings.LeaveSpace = 1;
        std::memset(settings.Disks, 0, sizeof settings.Disks);
        std::strncpy(settings.Disks[0], disk.toLocal8Bit().constData(), sizeof settings.Disks[0] - 1);
        QCOMPARE(Pelko_Client_SetRecordSettings(&settings), 1);

        QSignalSpy toasts(FancyMessageBox::instance(), &FancyMessageBox::signal_message);
        const auto recordingToasts = [&] {
            QStringList texts;
            for (const QList<QVariant>& args : toasts) {
                if (args.at(0).toString().startsWith(QStringLiteral("The recording")))
                    texts << args.at(0).toString();
            }
            return texts;
        };
        QList<QToolButton*> buttons;
        for (int i : {1, 2}) {
            auto* cell = qobject_cast<CMonitorWidget*>(cellAt(i));
            QVERIFY(cell && cell->isPlaying());
            page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(i));
            QToolButton* record = cell->recordButton();
            QTRY_VERIFY_WITH_TIMEOUT(record->isVisible(), 5000);
            QVERIFY(!record->isChecked());
            QTest::mouseClick(record, Qt::LeftButton);
            buttons << record;
        }
        // They record, then the disk is full.
        QTRY_VERIFY_WITH_TIMEOUT(buttons[0]->isChecked() || !recordingToasts().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!buttons[0]->isChecked() && !buttons[1]->isChecked() &&
                                     Pelko_Client_isRecording(1) == 0 && Pelko_Client_isRecording(2) == 0,
                                 60000);
        // Each window is told once; the last message names both (a message replaces the one on
        // screen).
        QTRY_COMPARE_WITH_TIMEOUT(
            recordingToasts().value(recordingToasts().size() - 1),
            QStringLiteral("The recordings of windows 2 and 3 stopped because the disk is full."), 20000);
        const QStringList told = recordingToasts();
        QVERIFY2(told.size() <= 2, qPrintable(told.join(QLatin1Char('\n'))));
        // What was written of each recording is kept.
        QDirIterator files(records.folder(), {QStringLiteral("*.avi")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int kept = 0;
        while (files.hasNext())
            kept += QFileInfo(files.next()).size() > 2048 ? 1 : 0;
        QCOMPARE(kept, 2);

        // A snapshot into a full folder.
        const QString pictures = base.path() + QStringLiteral("/pictures");
        FaultyFolder full(pictures, FaultyFolder::Kind::Full);
        QVERIFY(full.failing());
        QCOMPARE(logic->setCapturePath(pictures), 1);
        auto* cell = qobject_cast<CMonitorWidget*>(cellAt(1));
        page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(1));
        QTRY_VERIFY_WITH_TIMEOUT(cell->snapshotButton()->isVisible(), 5000);
        toasts.clear();
        QTest::mouseClick(cell->snapshotButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty(), 20000);
        QCOMPARE(toasts.at(0).at(0).toString(),
                 QStringLiteral("Capture Failed! The picture was not saved because %1.")
                     .arg(full.expected() == FaultyFolder::Fault::Full ? QStringLiteral("the disk is full")
                                                                       : QStringLiteral("?")));
        const QStringList left = QDir(pictures).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty() || left == QStringList{QLatin1String(FaultyFolder::kFillerName)},
                 qPrintable(left.join(QLatin1Char(' '))));

        logic->stopRecord(1);
        logic->stopRecord(2);
        settings.DiskCount = 0;
        std::memset(settings.Disks, 0, sizeof settings.Disks);
        QCOMPARE(Pelko_Client_SetRecordSettings(&settings), 1);
    }

    // A record disk with less free space than the space to keep (a 1 MB disk, 5000 MB to keep):
    // the record button shows no recording, and the user is told why, with the disk and the space
    // to keep; with overwriting on, also that no recording is left to overwrite. No file is made.
    void aRecordDiskWithoutRoomIsToldAndNothingRecords()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        FaultyFolder small(base.path() + QStringLiteral("/disk"), FaultyFolder::Kind::Full, false);
        const QString disk = small.folder() + QLatin1Char('/');
        // Mounting may not be granted: the space to keep is then made larger than the disk's room.
        const int keep =
            small.mounted() ? 5000 : int(QStorageInfo(small.folder()).bytesAvailable() >> 20) + 5000;
        Pelko_RecordSettings settings;
        std::memset(&settings, 0, sizeof settings);
        Pelko_Client_GetRecordSettings(&settings);
        const Pelko_RecordSettings before = settings;
        settings.DiskCount = 1;
        settings.LeaveSpace = keep;
        std::memset(settings.Disks, 0, sizeof settings.Disks);
        std::strncpy(settings.Disks[0], disk.toLocal8Bit().constData(), sizeof settings.Disks[0] - 1);

        auto* cell = qobject_cast<CMonitorWidget*>(cellAt(1));
        QVERIFY(cell && cell->isPlaying());
        const int window = 1; // the library's window of cell 1
        for (const bool overwrite : {false, true}) {
            const QString name =
                overwrite ? QStringLiteral("overwriting") : QStringLiteral("not overwriting");
            settings.IsCover = overwrite ? 1 : 0;
            QCOMPARE(Pelko_Client_SetRecordSettings(&settings), 1);
            QSignalSpy toasts(FancyMessageBox::instance(), &FancyMessageBox::signal_message);
            const auto told = [&] {
                QStringList texts;
                for (const QList<QVariant>& args : toasts) {
                    if (args.at(0).toString().startsWith(QStringLiteral("Window %1 ").arg(window + 1)))
                        texts << args.at(0).toString();
                }
                return texts;
            };
            page->display()->grid()->slot_setActiveWnd(page->display()->grid()->wndAt(1));
            QToolButton* record = cell->recordButton();
            QTRY_VERIFY_WITH_TIMEOUT(record->isVisible(), 5000);
            QVERIFY2(!record->isChecked(), qPrintable(name));
            QTest::mouseClick(record, Qt::LeftButton);
            QTRY_VERIFY2_WITH_TIMEOUT(!told().isEmpty(), qPrintable(name), 20000);
            QString expected =
                QStringLiteral("Window %1 does not record: the record disk %2 has %3 MB free, less "
                               "than the %4 MB of free space to keep.")
                    .arg(window + 1)
                    .arg(disk)
                    .arg(QStorageInfo(small.folder()).bytesAvailable() >> 20)
                    .arg(keep);
            if (overwrite)
                expected += QStringLiteral(" No recording is left to overwrite.");
            QCOMPARE(told(), QStringList{expected});
            QVERIFY2(!record->isChecked(), qPrintable(name));
            QCOMPARE(Pelko_Client_isRecording(window), 0);
            QVERIFY(QDir(small.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            logic->stopRecord(window);
        }
        QCOMPARE(Pelko_Client_SetRecordSettings(&before), 1);
    }

    // Last: the rebuilt page takes the library's windows over.
    void rebuiltPageShowsWhatStillPlays()
    {
        QList<int> tags;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(cellAt(i)->isPlaying());
            tags << page->display()->getWindowTag(i);
        }
        CRealPlayWidget again(nullptr, 0);
        for (int i = 0; i < 4; ++i) {
            CVideoWidget* cell = again.display()->grid()->widgetByWnd(again.display()->grid()->wndAt(i));
            QVERIFY(cell->isPlaying());
            QCOMPARE(again.display()->getWindowTag(i), tags[i]);
        }
        // The pictures go to the rebuilt page's windows: shown where the old page was, over it,
        // each of its cells shows a moving picture.
        again.setWindowFlags(Qt::FramelessWindowHint);
        again.setGeometry(page->geometry());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        for (int i = 0; i < 4; ++i) {
            CVideoWidget* cell = again.display()->grid()->widgetByWnd(again.display()->grid()->wndAt(i));
            const QString name = QStringLiteral("cell %1").arg(i);
            QTRY_VERIFY2_WITH_TIMEOUT(m_screen.colours(frameOnScreen(cell)) >= 8, qPrintable(name), 10000);
            const std::vector<lvtest::Rgb> first = m_screen.grab(frameOnScreen(cell));
            QTRY_VERIFY2_WITH_TIMEOUT(m_screen.grab(frameOnScreen(cell)) != first, qPrintable(name), 10000);
        }
    }

private:
    CVideoWidget* cellAt(int i) const
    {
        return page->display()->grid()->widgetByWnd(page->display()->grid()->wndAt(i));
    }

    lvtest::XScreen m_screen;
    CGlobalLogic* logic = nullptr;
    CRealPlayWidget* page = nullptr;
    QList<int> devices;
};

LIVEVIEW_TEST(TestLivePageVideo);
#include "test_live_page_video.moc"
